# Toolchain of the browser build (the "web" preset): Debian's emscripten.
set(_em /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${_em})
  message(FATAL_ERROR "emscripten is not installed (bash tools/deps.sh --web installs it)")
endif()
include(${_em})
if(NOT DEFINED ENV{NODE_PATH})
  # Debian's emscripten finds its JavaScript modules (acorn) there.
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
# The game catches bad input from files as C++ exceptions, as on the desktop.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -isystem ${CMAKE_CURRENT_LIST_DIR}/web-include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
