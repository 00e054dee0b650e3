#include "engine/render/particle_draw.h"

#include <epoxy/gl.h>

#include <algorithm>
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
void main() {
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
uniform int uShape;
out vec4 fragColor;
void main() {
  float a = 1.0;
  if (uShape == 0) {
    float d = length(vCorner);
    a = clamp(1.0 - d, 0.0, 1.0);
    a = a * a;
  } else if (uShape == 1) {
    a = clamp(1.0 - abs(vCorner.x), 0.0, 1.0) * clamp(1.2 - abs(vCorner.y), 0.0, 1.0);
  } else if (uShape == 3) {
    a = clamp((1.0 - abs(vCorner.x)) * 6.0, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

constexpr float kCorners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};

}  // namespace

ParticleDraw::ParticleDraw() {
  std::string error;
  if (!program_.build("particles", kVertex, kFragment, &error)) {
    logError("particles: " + error);
    return;
  }
  size_t most = ParticleSystem::kSkidMarks;
  for (int k = 0; k < kParticleKinds; ++k) most = std::max(most, static_cast<size_t>(ParticleSystem().budget(static_cast<ParticleKind>(k))));
  capacity_ = most;
  scratch_.reserve(capacity_);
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
  bool ready = false;
  // Skid marks first (on the road, under everything), then each kind.
  for (int k = -1; k < kParticleKinds; ++k) {
    const auto kind = k < 0 ? ParticleKind::Count : static_cast<ParticleKind>(k);
    particles.instances(kind, scratch_);
    if (scratch_.empty()) continue;
    if (!ready) {
      program_.use();
      glUniformMatrix4fv(program_.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform3fv(program_.uniform("uEye"), 1, glm::value_ptr(eye));
      glBindVertexArray(vao_);
      glBindBuffer(GL_ARRAY_BUFFER, instances_);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      ready = true;
    }
    const bool marks = kind == ParticleKind::Count;
    const ParticleLook look = marks ? ParticleLook{} : particles.look(kind);
    const int shape = marks ? 2 : look.square ? 2 : look.streak ? 1 : 0;
    glUniform1i(program_.uniform("uShape"), marks ? 3 : shape);
    if (look.additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const size_t n = std::min(scratch_.size(), capacity_);
    // Orphan the buffer so the driver need not wait for the last frame's draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(ParticleInstance)), scratch_.data());
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(n));
    ++stats.drawCalls;
    stats.triangles += static_cast<int64_t>(n) * 2;
  }
  if (!ready) return;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace vorn
