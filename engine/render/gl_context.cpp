#include "engine/render/gl_context.h"

#include <SDL2/SDL.h>
#include "engine/render/gl.h"

#include <cstdlib>

namespace vorn {

namespace {
void setError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + SDL_GetError();
}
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
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // The scene is drawn into our own framebuffer, so the window's needs no multisampling
  // unless asked.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaaSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaaSamples);
}

std::unique_ptr<GlContext> GlContext::forWindow(SDL_Window* window, std::string* error) {
  std::unique_ptr<GlContext> ctx(new GlContext());
  ctx->window_ = window;
  if (!ctx->init(error)) return nullptr;
  return ctx;
}

std::unique_ptr<GlContext> GlContext::offscreen(int width, int height, std::string* error) {
  std::unique_ptr<GlContext> ctx(new GlContext());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // No display reachable: the offscreen driver draws through EGL without one.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setError(error, "cannot start video (offscreen driver)");
        return nullptr;
      }
    } else {
      setError(error, "cannot start video");
      return nullptr;
    }
  }
  ctx->ownsVideo_ = true;
  setWindowAttributes(0);
  ctx->window_ = SDL_CreateWindow("vorn offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!ctx->window_) {
    setError(error, "cannot create hidden window");
    return nullptr;
  }
  ctx->ownsWindow_ = true;
  if (!ctx->init(error)) return nullptr;
  return ctx;
}

bool GlContext::init(std::string* error) {
  if (!window_) {
    if (error) *error = "no window for the GL context";
    return false;
  }
  setVersionAttributes();
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    setError(error, "cannot create an OpenGL 3.3 core context");
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
#ifndef __EMSCRIPTEN__
  if (epoxy_gl_version() < 33) {
    if (error) *error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version());
    return false;
  }
#endif
  renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return true;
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
