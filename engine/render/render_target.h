#pragma once
/// An offscreen colour + depth framebuffer the renderer draws into (optionally multisampled).
#include <cstddef>

#include <glm/vec2.hpp>

#include "engine/render/picture.h"

namespace vorn {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  /// (Re)creates the buffers when the size or sample count changes; false when incomplete.
  /// A `textured` target (without multisampling) keeps its colour in a texture, for
  /// colorTexture().
  bool ensure(glm::ivec2 size, int samples, bool textured = false);
  /// The colour texture of a textured target (0 otherwise).
  unsigned colorTexture() const { return texture_; }
  /// Draws straight into the window's own framebuffer of `size` (no copy when presenting).
  void useWindow(glm::ivec2 size);
  bool isWindow() const { return window_; }
  void bind() const;
  glm::ivec2 size() const { return size_; }
  /// The finished picture, rows from the top (resolves multisampling first). A window
  /// target has it only until the frame is shown.
  Picture readPixels() const;
  /// Copies the picture into the window's framebuffer of `drawable` size, scaled to fit.
  void blitToDefault(glm::ivec2 drawable) const;
  /// Copies the picture over all of `dst` (resolving multisampling), smoothly scaled.
  void blitTo(const RenderTarget& dst) const;
  /// Copies `size` pixels of `src` at `from` to `to` in this target, unscaled (GL pixel
  /// coordinates: rows from the bottom). Either may be the window.
  void copyFrom(const RenderTarget& src, glm::ivec2 from, glm::ivec2 to, glm::ivec2 size) const;
  /// Gives the buffers back; ensure() makes them again.
  void release();
  /// Bytes the target's own buffers hold (colour and depth; none for the window).
  size_t bytes() const;

 private:
  /// Resolves multisampling into a colour buffer of its own, made on first need (a frame
  /// that only goes to the window never needs it).
  void resolve() const;
  unsigned fbo_ = 0, color_ = 0, depth_ = 0, texture_ = 0;
  mutable unsigned resolveFbo_ = 0, resolveColor_ = 0;  // only when multisampled
  mutable bool directResolve_ = true;                   // the window takes the multisampled copy as it is
  glm::ivec2 size_{0};
  int samples_ = 0;
  bool window_ = false;
};

}  // namespace vorn
