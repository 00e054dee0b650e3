#pragma once
/// The GL entry points: libepoxy on the desktop (GL 3.3 core), the GLES 3 headers in the
/// browser (WebGL 2). The renderer includes only this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
