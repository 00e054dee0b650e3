/*
 * Converts between Euler degrees and quaternions, builds look rotations and inverts matrices, with
 * a fallback for each degenerate input.
 */
#include "engine/core/math.h"

#include <cmath>

namespace vorn {

// The tween library reads angles the same way; it stands alone, so it keeps its own copy.
glm::quat quatFromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first: roll, then pitch, then yaw.
  return qy * qx * qz;
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
  const glm::quat q = glm::normalize(qIn);
  const glm::mat3 m = glm::mat3_cast(q);
  // m = Ry * Rx * Rz; m[col][row].
  const float sx = -m[2][1];
  float x, y, z;
  if (std::abs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    // At a pitch of 90 degrees either way, yaw and roll turn about one axis, so only their
    // combination can be recovered.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    deg[i] = std::fmod(deg[i], 360.f);
    if (deg[i] < 0.f) deg[i] += 360.f;
    // A tiny negative angle such as -0.0001 has just become 359.9999; it snaps to 0.
    if (deg[i] >= 359.9995f) deg[i] = 0.f;
  }
  return deg;
}

glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up) {
  if (glm::dot(direction, direction) < 1e-12f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = glm::normalize(direction);
  glm::vec3 u = up;
  // An up parallel to the view gives no sideways axis. Looking straight up, f.y is 1, so +Z
  // replaces it.
  if (std::abs(glm::dot(glm::normalize(u), f)) > 0.9999f) u = std::abs(f.y) < 0.9f ? kUp : glm::vec3(0, 0, 1);
  return glm::quatLookAt(f, glm::normalize(u));
}

std::optional<glm::mat4> inverseIfRegular(const glm::mat4& m) {
  const float det = glm::determinant(m);
  if (!std::isfinite(det) || std::abs(det) < 1e-30f) return std::nullopt;
  const glm::mat4 inv = glm::inverse(m);
  // A small determinant that passed can still overflow the division.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(inv[c][r])) return std::nullopt;
  return inv;
}

}  // namespace vorn
