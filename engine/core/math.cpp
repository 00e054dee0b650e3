#include "engine/core/math.h"

#include <cmath>

#include "tween/rotation.h"

namespace vorn {

// Transforms and tweens must read angles alike, so there is one conversion: the tween library's.
glm::quat quatFromEuler(const glm::vec3& degrees) { return tween::eulerToQuat(degrees); }

glm::vec3 eulerFromQuat(const glm::quat& q) { return tween::quatToEuler(q); }

glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up) {
  if (glm::dot(direction, direction) < 1e-12f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = glm::normalize(direction);
  glm::vec3 u = up;
  if (std::abs(glm::dot(glm::normalize(u), f)) > 0.9999f) u = std::abs(f.y) < 0.9f ? kUp : glm::vec3(0, 0, 1);
  return glm::quatLookAt(f, glm::normalize(u));
}

}  // namespace vorn
