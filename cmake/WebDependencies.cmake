# The browser build's libraries: static ones that tools/web_deps.sh built with emscripten from
# Debian's sources into VORN_WEB_DEPS, and the Debian header-only ones seen through it (never
# the desktop's whole /usr/include, whose C library headers would shadow emscripten's).
if(NOT VORN_WEB_DEPS OR NOT EXISTS "${VORN_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "VORN_WEB_DEPS must name the folder tools/web_deps.sh prints (got \"${VORN_WEB_DEPS}\")")
endif()
set(_d "${VORN_WEB_DEPS}")

function(vorn_web_lib name)
  cmake_parse_arguments(L "" "" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(l IN LISTS L_LIBS)
    list(APPEND libs "${_d}/lib/lib${l}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}")
  if(L_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}")
  endif()
  if(L_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${L_OPTIONS}")
  endif()
endfunction()

# One thread: no pthreads, so the page needs no cross-origin isolation.
vorn_web_lib(Threads::Threads)
vorn_web_lib(glm::glm INCLUDES "${_d}/include")
vorn_web_lib(nlohmann_json::nlohmann_json INCLUDES "${_d}/include")
vorn_web_lib(SQLite::SQLite3 LIBS sqlite3 INCLUDES "${_d}/include")
vorn_web_lib(ZLIB::ZLIB LIBS z INCLUDES "${_d}/include")
vorn_web_lib(Freetype::Freetype LIBS freetype INCLUDES "${_d}/include/freetype2")
vorn_web_lib(vorn::bullet LIBS BulletDynamics BulletCollision LinearMath INCLUDES "${_d}/include/bullet")
vorn_web_lib(PkgConfig::SDL2 LIBS SDL2 INCLUDES "${_d}/include/SDL2;${_d}/include" OPTIONS "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")
vorn_web_lib(PkgConfig::SDL2_MIXER LIBS SDL2_mixer SDL2 INCLUDES "${_d}/include/SDL2")
# The GLES 3 headers come with emscripten; libepoxy has no part here.
vorn_web_lib(PkgConfig::EPOXY)
unset(_d)
