#pragma once
/// Draws a particle system in two instanced calls (covering kinds and skid marks, then the
/// glowing kinds). Made and used with the renderer's GL context current.
#include <memory>
#include <vector>

#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace vorn {

class ParticleDraw {
 public:
  /// With `cache` the program comes from (and goes to) the renderer's program cache.
  explicit ParticleDraw(ProgramCache* cache = nullptr);
  ~ParticleDraw();
  ParticleDraw(const ParticleDraw&) = delete;
  ParticleDraw& operator=(const ParticleDraw&) = delete;
  bool ok() const { return ok_; }

  /// Draws into the bound target over the scene's depth; counts its calls in `stats`.
  void draw(const ParticleSystem& particles, const glm::mat4& viewProj, const glm::vec3& eye, FrameStats& stats);

 private:
  ShaderProgram program_;
  unsigned vao_ = 0, corners_ = 0, instances_ = 0;
  size_t capacity_ = 0;                    // instances the buffer holds: every pool full
  std::vector<ParticleInstance> scratch_;  // the frame's quads, all kinds, sized once
  std::vector<ParticleInstance> one_;      // one kind's, while gathering
  bool ok_ = false;
};

}  // namespace vorn
