#pragma once
/// The planes of a view volume (normals inwards, normalised), for sphere tests.
#include <algorithm>

#include "engine/core/math.h"

namespace vorn {

struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& viewProj) {
    const glm::mat4 t = glm::transpose(viewProj);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  }
  /// Whether a sphere at `c` of radius `r` is at least partly inside.
  bool sees(const glm::vec3& c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

}  // namespace vorn
