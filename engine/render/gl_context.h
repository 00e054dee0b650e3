#pragma once
/// An OpenGL 3.3 core context on an SDL window, visible or hidden (offscreen drawing).
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/result.h"

struct SDL_Window;

namespace vorn {

class GlContext {
 public:
  /// Window flags and attributes a window needs before forWindow(); call before creating it.
  static void setWindowAttributes(int msaaSamples = 0);
  /// Context for a window made with SDL_WINDOW_OPENGL.
  static Result<std::unique_ptr<GlContext>> forWindow(SDL_Window* window);
  /// A hidden window of `width` x `height` with its own context; initialises SDL video,
  /// falling back to the offscreen driver when no display is reachable.
  static Result<std::unique_ptr<GlContext>> offscreen(int width, int height);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void makeCurrent();
  SDL_Window* window() const { return window_; }
  /// True for contexts made by offscreen().
  bool ownsWindow() const { return ownsWindow_; }
  /// Size of the window's drawable in pixels (high-DPI aware).
  glm::ivec2 drawableSize() const;
  /// Vertical sync on or off; false when the driver refuses.
  bool setVsync(bool on);
  /// Shows the default framebuffer.
  void swap();
  /// GL_RENDERER and GL_VERSION strings, for logs.
  const std::string& rendererName() const { return renderer_; }
  const std::string& versionName() const { return version_; }

 private:
  GlContext() = default;
  Result<void> init();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool ownsWindow_ = false;
  bool ownsVideo_ = false;
  std::string renderer_, version_;
};

}  // namespace vorn
