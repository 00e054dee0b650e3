#pragma once
/// Maths conventions of the engine: right-handed, +Y up, objects face -Z ("forward").
/// Euler angles are degrees, applied as roll (Z), then pitch (X), then yaw (Y).
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorn {

using Color = glm::vec4;  ///< r, g, b, a in 0..1

inline constexpr glm::vec3 kForward{0.f, 0.f, -1.f};
inline constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
inline constexpr glm::vec3 kRight{1.f, 0.f, 0.f};

/// Rotation from Euler angles in degrees (x pitch, y yaw, z roll).
glm::quat quatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees (each in [0, 360)) of a rotation; inverse of quatFromEuler.
glm::vec3 eulerFromQuat(const glm::quat& q);
/// Rotation whose forward looks along `direction` with `up` as near as possible to up.
glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up = kUp);
/// Inverse of `m`, or nothing when it is singular (a scale of 0 on some axis) or not finite:
/// the plain inverse would divide by zero.
std::optional<glm::mat4> inverseIfRegular(const glm::mat4& m);

}  // namespace vorn
