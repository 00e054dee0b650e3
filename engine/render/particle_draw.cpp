#include "engine/render/particle_draw.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/frustum.h"
#include "engine/render/program_cache.h"

namespace vorn {

namespace {

static_assert(sizeof(ParticleQuad) == 48, "the instance layout below reads 48-byte quads");

// Written in the shared subset of GLSL 330 core and GLSL ES 300. The quads come laid out in
// the world, so a software driver's vertex stage (on the game's own thread) stays cheap.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterShape;
layout(location = 2) in vec3 aAcross;
layout(location = 3) in vec3 aAlong;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aReach;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vCorner;
flat out int vShape;
void main() {
  vShape = int(aCenterShape.w + 0.5);
  vColor = aColor;
  vCorner = aCorner * aReach;
  gl_Position = uViewProj * vec4(aCenterShape.xyz + vCorner.x * aAcross + vCorner.y * aAlong, 1.0);
}
)";

const char* const kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
flat in int vShape;
out vec4 fragColor;
void main() {
  // The shape follows how the quad is laid: a soft puff, a streak, a mark, a card.
  int shape = vShape - (vShape / 4) * 4;
  float a = 1.0;
  if (shape == 0) {
    float d = length(vCorner);
    a = clamp(1.0 - d, 0.0, 1.0);
    a = a * a;
  } else if (shape == 1) {
    a = clamp(1.0 - abs(vCorner.x), 0.0, 1.0) * clamp(1.2 - abs(vCorner.y), 0.0, 1.0);
  } else if (shape == 2) {
    a = clamp((1.0 - abs(vCorner.x)) * 6.0, 0.0, 1.0);
  }
  // Premultiplied: a glowing quad adds its light and covers nothing behind it.
  float alpha = vColor.a * a;
  fragColor = vec4(vColor.rgb * alpha, vShape >= 4 ? 0.0 : alpha);
}
)";

constexpr float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};  // a strip of two triangles
constexpr float kFadedOut = 0.5f / 255.f;                   // adds less than the frame can show

uint32_t packColor(const glm::vec4& c) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(std::clamp(c[i], 0.f, 1.f) * 255.f + 0.5f) << (8 * i);
  return out;
}

}  // namespace

void layOutParticles(const std::vector<ParticleInstance>& in, bool glows, const glm::mat4& viewProj,
                     const glm::vec3& eye, std::vector<ParticleQuad>& out) {
  const Frustum view(viewProj);
  const glm::vec3 up(0.f, 1.f, 0.f);
  for (const ParticleInstance& q : in) {
    if (out.size() == out.capacity()) return;
    if (q.color.a < kFadedOut) continue;
    const glm::vec3 c(q.centerSize);
    const float size = q.centerSize.w;
    const glm::vec3 axis(q.axis);
    const int shape = static_cast<int>(q.axis.w + 0.5f);
    const glm::vec3 d = eye - c;
    const float dl = glm::length(d);
    const glm::vec3 toEye = dl > 1e-6f ? d / dl : glm::vec3(0.f, 0.f, 1.f);
    glm::vec3 across, along;
    if (shape == 0) {
      // Billboard: the camera's own right and up around the centre.
      const glm::vec3 right = glm::normalize(glm::cross(up, toEye) + glm::vec3(1e-4f, 0.f, 0.f));
      across = right * size;
      along = glm::cross(toEye, right) * size;
    } else if (shape == 2) {
      // Flat on the road: along its axis, across on the surface.
      along = axis;
      across = glm::normalize(glm::cross(axis, up) + glm::vec3(1e-4f, 0.f, 0.f)) * size;
    } else {
      // Streak or tumbling card: along its axis, its width turned to the camera.
      along = axis + glm::vec3(0.f, 1e-4f, 0.f);
      const glm::vec3 side = glm::normalize(glm::cross(along, toEye) + glm::vec3(0.f, 0.f, 1e-4f));
      across = side * (shape == 1 ? size : size * 0.6f);
    }
    if (!view.sees(c, glm::length(across) + glm::length(along))) continue;
    // A soft puff fades as (1 - d)^2 from its middle: past the ring where it adds less than
    // the frame can show there is nothing to draw, and a software rasteriser pays per pixel.
    const float reach = shape == 0 ? 1.f - std::sqrt(kFadedOut / std::min(q.color.a, 1.f)) : 1.f;
    out.push_back(
        {glm::vec4(c, static_cast<float>(shape + (glows ? 4 : 0))), across, along, packColor(q.color), reach});
  }
}

ParticleDraw::ParticleDraw(ProgramCache* cache) {
  std::string error;
  // From the cache a later start never wakes the shader compiler (several MB on a software
  // renderer).
  if (!buildProgram(cache, program_, "particles", kVertex, kFragment, &error)) {
    logError("particles: " + error);
    return;
  }
  // Room for every pool full and every mark laid.
  const ParticleSystem budgets;
  size_t most = ParticleSystem::kSkidMarks, all = ParticleSystem::kSkidMarks;
  for (int k = 0; k < kParticleKinds; ++k) {
    const auto b = static_cast<size_t>(budgets.budget(static_cast<ParticleKind>(k)));
    most = std::max(most, b);
    all += b;
  }
  quads_.reserve(all);
  one_.reserve(most);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &corners_);
  glGenBuffers(1, &instances_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, corners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all * sizeof(ParticleQuad)), nullptr, GL_STREAM_DRAW);
  const GLsizei stride = sizeof(ParticleQuad);
  auto field = [&](unsigned loc, int n, GLenum type, bool normalized, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    glVertexAttribDivisor(loc, 1);
  };
  field(1, 4, GL_FLOAT, false, offsetof(ParticleQuad, centerShape));
  field(2, 3, GL_FLOAT, false, offsetof(ParticleQuad, across));
  field(3, 3, GL_FLOAT, false, offsetof(ParticleQuad, along));
  field(4, 4, GL_UNSIGNED_BYTE, true, offsetof(ParticleQuad, color));
  field(5, 1, GL_FLOAT, false, offsetof(ParticleQuad, reach));
  glBindVertexArray(0);
  ok_ = true;
}

ParticleDraw::~ParticleDraw() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (corners_) glDeleteBuffers(1, &corners_);
  if (instances_) glDeleteBuffers(1, &instances_);
}

void ParticleDraw::draw(const ParticleSystem& particles, const glm::mat4& viewProj, const glm::vec3& eye,
                        FrameStats& stats) {
  if (!ok_ || !particles.enabled()) return;
  // Skid marks first, on the road, then the kinds that cover (smoke, dust, confetti), then
  // those that glow over them.
  quads_.clear();
  for (int pass = 0; pass < 2; ++pass)
    for (int k = -1; k < kParticleKinds; ++k) {
      const auto kind = k < 0 ? ParticleKind::Count : static_cast<ParticleKind>(k);
      const bool glows = kind != ParticleKind::Count && particles.look(kind).additive;
      if (glows != (pass == 1)) continue;
      particles.instances(kind, one_);
      layOutParticles(one_, glows, viewProj, eye, quads_);
    }
  if (quads_.empty()) return;
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  // Written in place: re-creating the store each frame measured slower on the software driver.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads_.size() * sizeof(ParticleQuad)), quads_.data());
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(quads_.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<int64_t>(quads_.size()) * 2;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace vorn
