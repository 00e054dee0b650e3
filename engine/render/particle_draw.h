#pragma once
/// Draws a particle system in one instanced call: skid marks, the kinds that cover, then those
/// that glow, in that order, with premultiplied alpha (a glowing quad adds its light and hides
/// nothing). Quads outside the view or faded out are dropped on the CPU before the upload.
/// Made and used with the renderer's GL context current.
#include <cstdint>
#include <vector>

#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace vorn {

/// One quad as the GPU reads it: laid out in the world already, so the vertex shader only
/// places a corner.
struct ParticleQuad {
  glm::vec4 centerShape;  ///< xyz centre; w the shape (0 soft, 1 streak, 2 mark, 3 card) + 4 if it glows
  glm::vec3 across;       ///< from the centre to the right edge
  glm::vec3 along;        ///< from the centre to the top edge
  uint32_t color;         ///< RGBA, 8 bits each, red lowest
  float reach;            ///< share of the quad drawn, out from the centre (the rest shows nothing)
};

/// Lays out `in` for a camera at `eye` seeing `viewProj` and appends what can show to `out`
/// (up to its capacity): quads wholly outside the view or faded out are left out.
void layOutParticles(const std::vector<ParticleInstance>& in, bool glows, const glm::mat4& viewProj,
                     const glm::vec3& eye, std::vector<ParticleQuad>& out);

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
  std::vector<ParticleQuad> quads_;    // the frame's quads, all kinds; capacity: every pool full
  std::vector<ParticleInstance> one_;  // one kind's, while gathering
  bool ok_ = false;
};

}  // namespace vorn
