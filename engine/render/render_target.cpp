/*
 * Owns the framebuffer a frame is drawn into and moves its pixels on: to the window, to another
 * target or into a picture. ensure() builds the buffers or useWindow() points the target at the
 * window, bind() readies it for drawing, and the blit and read methods follow. Those that scale or
 * read first go through resolve(), which turns multisampled colour into plain colour. While
 * window_ is set fbo_ stays 0, which is also GL's name for the window's framebuffer.
 */
#include "engine/render/render_target.h"

#include "engine/render/gl.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

RenderTarget::~RenderTarget() { release(); }

// Eight bytes a sample: four of RGBA8 colour and four of depth with stencil. At 100x100 with 4
// samples that is 320000 bytes, plus 40000 once resolve() has made its single-sample buffer.
size_t RenderTarget::bytes() const {
  if (!fbo_) return 0;
  const size_t pixels = size_t(size_.x) * size_t(size_.y) * size_t(std::max(samples_, 1));
  return pixels * 8 + (resolveColor_ ? size_t(size_.x) * size_t(size_.y) * 4 : 0);
}

void RenderTarget::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  // GL skips names that are 0 here, so the three need no checks of their own.
  GLuint rbs[3] = {color_, depth_, resolveColor_};
  glDeleteRenderbuffers(3, rbs);
  if (texture_) glDeleteTextures(1, &texture_);
  fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = texture_ = 0;
  size_ = {0, 0};
}

void RenderTarget::useWindow(glm::ivec2 size) {
  // Own buffers go first: a nonzero fbo_ would make bind() draw offscreen instead of into the
  // window.
  if (!window_) release();
  window_ = true;
  size_ = glm::max(size, glm::ivec2(1));
}

bool RenderTarget::ensure(glm::ivec2 size, int samples, bool textured) {
  size = glm::max(size, glm::ivec2(1));
  // A multisampled target keeps its colour in a renderbuffer, so the request for a texture is
  // dropped here and colorTexture() stays 0.
  textured = textured && samples <= 0;
  if (window_) {
    window_ = false;
    size_ = {0, 0};
  }
  // With nothing changed the contents are kept and the framebuffer is not bound, so callers must
  // still call bind().
  if (fbo_ && size == size_ && samples == samples_ && textured == (texture_ != 0)) return true;
  release();
  size_ = size;
  samples_ = samples;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (textured) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  } else {
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    // With 0 samples this allocates ordinary single-sample storage, so one call serves both cases.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  }
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // New buffers may suit the window where the old ones did not, so blitToDefault() tries the
  // direct copy again.
  directResolve_ = true;
  return ok;
}

void RenderTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_.x, size_.y);
}

void RenderTarget::resolve() const {
  if (samples_ <= 0 || !fbo_ || window_) return;
  if (!resolveFbo_) {
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
  }
  // GL allows no scaling when it resolves samples, so source and destination rectangles are the
  // same here; callers scale from the resolved buffer afterwards.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

Picture RenderTarget::readPixels() const {
  Picture img(size_.x, size_.y);
  if (!fbo_ && !window_) return img;
  resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_ ? resolveFbo_ : fbo_);
  if (window_) glReadBuffer(GL_BACK);  // the frame, until the swap
  // Rows are copied below with a stride of exactly width times 4, so GL must not pad them.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(img.pixels.size());
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = size_t(size_.x) * 4;
  // GL rows run from the bottom; pictures from the top.
  for (int y = 0; y < size_.y; ++y)
    std::memcpy(&img.pixels[size_t(y) * stride], &rows[size_t(size_.y - 1 - y) * stride], stride);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return img;
}

void RenderTarget::blitToDefault(glm::ivec2 drawable) const {
  if (!fbo_ || window_) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.x, drawable.y);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (samples_ > 0 && size_ == drawable && directResolve_) {
    // Resolved straight into the window, without a full-frame colour buffer between. A window
    // whose format differs refuses that; then the frame goes through a buffer of its own.
    while (glGetError() != GL_NO_ERROR) {}
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (glGetError() == GL_NO_ERROR) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return;
    }
    // Remembered until ensure() rebuilds the buffers, so that later frames go straight to the
    // two-step copy.
    directResolve_ = false;
  }
  resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_ ? resolveFbo_ : fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                    size_ == drawable ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::blitTo(const RenderTarget& dst) const {
  if (!fbo_ || window_) return;
  resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_ ? resolveFbo_ : fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo_);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, dst.size_.x, dst.size_.y, GL_COLOR_BUFFER_BIT,
                    size_ == dst.size_ ? GL_NEAREST : GL_LINEAR);
  // Leaves `dst` bound with its own viewport, so drawing can go on over the copy.
  dst.bind();
}

void RenderTarget::copyFrom(const RenderTarget& src, glm::ivec2 from, glm::ivec2 to, glm::ivec2 size) const {
  // A target without buffers has fbo_ 0 too, so window_ must tell it from the window; otherwise
  // the copy would touch the window by mistake.
  if ((!fbo_ && !window_) || (!src.fbo_ && !src.window_)) return;
  // The window's framebuffer is 0, as a window target's fbo_ is.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo_);
  if (src.window_) glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glBlitFramebuffer(from.x, from.y, from.x + size.x, from.y + size.y, to.x, to.y, to.x + size.x, to.y + size.y,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace vorn
