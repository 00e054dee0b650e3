#include "engine/render/gl_context.h"

#include <SDL2/SDL.h>
#include "engine/render/gl.h"

#include <cstdlib>

namespace vorn {

namespace {
Failure sdlFailure(const std::string& what) { return fail(what + ": " + SDL_GetError()); }
}  // namespace

namespace {
// OpenGL 3.3 core on the desktop; OpenGL ES 3.0 (WebGL 2) in the browser.
void setVersionAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
}
}  // namespace

void GlContext::setWindowAttributes(int msaaSamples) {
  setVersionAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Every 3D view draws into a target of the renderer's own with its depth: a window's depth
  // buffer would be a full frame of memory (on a software renderer, the process's) never used.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // The scene is drawn into our own framebuffer, so the window's needs no multisampling
  // unless asked.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaaSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaaSamples);
}

Result<std::unique_ptr<GlContext>> GlContext::forWindow(SDL_Window* window) {
  std::unique_ptr<GlContext> ctx(new GlContext());
  ctx->window_ = window;
  if (auto made = ctx->init(); !made) return fail(made.error());
  return ctx;
}

Result<std::unique_ptr<GlContext>> GlContext::offscreen(int width, int height) {
  std::unique_ptr<GlContext> ctx(new GlContext());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // No display reachable: the offscreen driver draws through EGL without one.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlFailure("cannot start video (offscreen driver)");
    } else {
      return sdlFailure("cannot start video");
    }
  }
  ctx->ownsVideo_ = true;
  setWindowAttributes(0);
  ctx->window_ = SDL_CreateWindow("vorn offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!ctx->window_) return sdlFailure("cannot create hidden window");
  ctx->ownsWindow_ = true;
  if (auto made = ctx->init(); !made) return fail(made.error());
  return ctx;
}

Result<void> GlContext::init() {
  if (!window_) return fail("no window for the GL context");
  setVersionAttributes();
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return sdlFailure("cannot create an OpenGL 3.3 core context");
  SDL_GL_MakeCurrent(window_, context_);
#ifndef __EMSCRIPTEN__
  if (epoxy_gl_version() < 33)
    return fail("OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version()));
#endif
  renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return success();
}

GlContext::~GlContext() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

glm::ivec2 GlContext::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

bool GlContext::setVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void GlContext::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace vorn
