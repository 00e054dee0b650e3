#pragma once
/// Euler angles as the tweens use them: degrees, applied z (roll), then x, then y, the
/// same order as the engine's transforms.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorn::tween {

/// Rotation from Euler angles in degrees.
glm::quat eulerToQuat(const glm::vec3& degrees);

/// Euler angles in degrees, each in [0, 360), of a rotation; inverse of eulerToQuat.
glm::vec3 quatToEuler(const glm::quat& q);

}  // namespace vorn::tween
