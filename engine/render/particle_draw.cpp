#include "engine/render/particle_draw.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <array>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"

namespace vorn {

namespace {

// Written in the shared subset of GLSL 330 core and GLSL ES 300.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aAxis;
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec4 vColor;
out vec2 vCorner;
flat out int vMode;
void main() {
  vMode = int(aAxis.w + 0.5);
  vec3 c = aCenterSize.xyz;
  float size = aCenterSize.w;
  vec3 toEye = normalize(uEye - c);
  vec3 p;
  if (aAxis.w < 0.5) {
    // Billboard: the camera's own right and up around the centre.
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), toEye) + vec3(1e-4, 0.0, 0.0));
    vec3 up = cross(toEye, right);
    p = c + (aCorner.x * right + aCorner.y * up) * size;
  } else if (aAxis.w < 1.5 || aAxis.w > 2.5) {
    // Streak or tumbling card: along its axis, its width turned to the camera.
    vec3 along = aAxis.xyz + vec3(0.0, 1e-4, 0.0);
    vec3 side = normalize(cross(along, toEye) + vec3(0.0, 0.0, 1e-4));
    float width = aAxis.w < 1.5 ? size : size * 0.6;
    p = c + aCorner.y * along + aCorner.x * side * width;
  } else {
    // Flat on the road: along its axis, across on the surface.
    vec3 across = normalize(cross(aAxis.xyz, vec3(0.0, 1.0, 0.0)) + vec3(1e-4, 0.0, 0.0));
    p = c + aCorner.y * aAxis.xyz + aCorner.x * across * size;
  }
  vColor = aColor;
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* const kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
flat in int vMode;
out vec4 fragColor;
void main() {
  // The shape follows how the quad is laid: a soft puff, a streak, a mark, a card.
  float a = 1.0;
  if (vMode == 0) {
    float d = length(vCorner);
    a = clamp(1.0 - d, 0.0, 1.0);
    a = a * a;
  } else if (vMode == 1) {
    a = clamp(1.0 - abs(vCorner.x), 0.0, 1.0) * clamp(1.2 - abs(vCorner.y), 0.0, 1.0);
  } else if (vMode == 2) {
    a = clamp((1.0 - abs(vCorner.x)) * 6.0, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

constexpr float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};  // a strip of two triangles

}  // namespace

ParticleDraw::ParticleDraw(ProgramCache* cache) {
  std::string error;
  // From the cache a later start never wakes the shader compiler (several MB on a software
  // renderer).
  const bool built = cache ? cache->build(program_, "particles", kVertex, kFragment, &error)
                           : program_.build("particles", kVertex, kFragment, &error);
  if (!built) {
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
  capacity_ = all;
  scratch_.resize(capacity_);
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
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
  for (unsigned i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(1 + i);
    glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(i * sizeof(glm::vec4))));
    glVertexAttribDivisor(1 + i, 1);
  }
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
  // All quads in one buffer, uploaded at once, drawn in two instanced calls: the kinds that
  // cover (skid marks first, on the road, then smoke, dust, confetti), then those that glow.
  size_t total = 0, covering = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = -1; k < kParticleKinds; ++k) {
      const auto kind = k < 0 ? ParticleKind::Count : static_cast<ParticleKind>(k);
      const bool glows = kind != ParticleKind::Count && particles.look(kind).additive;
      if (glows != (pass == 1)) continue;
      particles.instances(kind, one_);
      const size_t n = std::min(one_.size(), capacity_ - total);
      std::copy(one_.begin(), one_.begin() + static_cast<std::ptrdiff_t>(n),
                scratch_.begin() + static_cast<std::ptrdiff_t>(total));
      total += n;
    }
    if (pass == 0) covering = total;
  }
  if (total == 0) return;
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(program_.uniform("uEye"), 1, glm::value_ptr(eye));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  // Written in place: re-creating the store each frame measured slower on the software driver.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total * sizeof(ParticleInstance)), scratch_.data());
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  const size_t first[2] = {0, covering}, count[2] = {covering, total - covering};
  for (int pass = 0; pass < 2; ++pass) {
    if (count[pass] == 0) continue;
    glBlendFunc(GL_SRC_ALPHA, pass == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    for (unsigned i = 0; i < 3; ++i)
      glVertexAttribPointer(
          1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
          reinterpret_cast<const void*>(first[pass] * sizeof(ParticleInstance) + i * sizeof(glm::vec4)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count[pass]));
    ++stats.drawCalls;
    stats.triangles += static_cast<int64_t>(count[pass]) * 2;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace vorn
