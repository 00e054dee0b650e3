# Installing the game like any desktop game: the program in bin/, its data in
# share/vornstunt/ (where the program looks, relative to itself), a menu entry, icons,
# AppStream metadata and a man page; and a Debian package through CPack.
include(GNUInstallDirs)

set(VORN_APP_ID "example.vornstunt.game")
set(VORN_HOMEPAGE "https://vornstunt.example/" CACHE STRING "Project homepage (ends in /); screenshots live under it")
set(VORN_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
configure_file(dist/vornstunt.metainfo.xml.in "${VORN_DIST_DIR}/${VORN_APP_ID}.metainfo.xml" @ONLY)
configure_file(dist/vornstunt.6.in "${VORN_DIST_DIR}/vornstunt.6" @ONLY)
configure_file(dist/changelog.in "${VORN_DIST_DIR}/changelog" @ONLY)

# Compressed the Debian way (-n: no time stamp, so the package is reproducible).
find_program(VORN_GZIP gzip REQUIRED)
foreach(doc vornstunt.6 changelog)
  add_custom_command(OUTPUT "${VORN_DIST_DIR}/${doc}.gz"
    COMMAND ${VORN_GZIP} -9 -n -c "${VORN_DIST_DIR}/${doc}" > "${VORN_DIST_DIR}/${doc}.gz"
    DEPENDS "${VORN_DIST_DIR}/${doc}")
  list(APPEND VORN_DIST_GZ "${VORN_DIST_DIR}/${doc}.gz")
endforeach()
add_custom_target(vornstunt-docs ALL DEPENDS ${VORN_DIST_GZ})

# Store screenshots, drawn by the game itself (needs offscreen GL, so not part of ALL).
set(VORN_SCREENSHOT_DIR "${VORN_DIST_DIR}/screenshots")
file(MAKE_DIRECTORY "${VORN_SCREENSHOT_DIR}")
add_custom_target(vornstunt-screenshots
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
          $<TARGET_FILE:vornstunt> --asset-root "${CMAKE_SOURCE_DIR}" --script "${CMAKE_SOURCE_DIR}/dist/screenshots.scn"
  WORKING_DIRECTORY "${VORN_SCREENSHOT_DIR}"
  DEPENDS vornstunt
  COMMENT "Taking the store screenshots")

install(TARGETS vornstunt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian keeps games in games/; a link there, so the program still finds its data from bin/.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games\")
  file(CREATE_LINK ../${CMAKE_INSTALL_BINDIR}/vornstunt \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/vornstunt\" SYMBOLIC)")
# Everything under Assets/ but the game's source code.
install(DIRECTORY Assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vornstunt/Assets
  PATTERN Scripts EXCLUDE)
install(FILES dist/vornstunt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS VORN_ICON_SIZES)
  install(FILES "${VORN_ICON_DIR}/vornstunt-${size}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vornstunt.png)
endforeach()
install(FILES "${VORN_ICON_DIR}/vornstunt.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES "${VORN_DIST_DIR}/${VORN_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${VORN_DIST_DIR}/vornstunt.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornstunt)
install(FILES "${VORN_DIST_DIR}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornstunt)
install(FILES "${VORN_SCREENSHOT_DIR}/menu.png" "${VORN_SCREENSHOT_DIR}/garage.png" "${VORN_SCREENSHOT_DIR}/driving.png"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vornstunt/screenshots OPTIONAL)

# The Debian package. Library dependencies are read off the program by dpkg-shlibdeps, so
# they name the runtime packages (libsdl2-2.0-0, not libsdl2-dev); the font and the GL
# driver are loaded at run time and so are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornstunt)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Vorn Stunt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D car-stunt game over giant ramps")
# CPack indents each line of the long description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pick a car in the garage, pick one of twenty levels and drive over giant
stunt ramps to the finish: a countdown, checkpoints, slow-motion jumps,
nitrous, downforce and air-drag zones. Finishing pays coins and opens the
next level; coins buy faster cars. Keyboard, gamepad and mouse.")
set(CPACK_PACKAGE_CONTACT "The Vorn Stunt developers <dev@vornstunt.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
