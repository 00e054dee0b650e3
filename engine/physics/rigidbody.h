#pragma once
/// The rigid body of a scene object: its colliders (on the object and below) move together
/// under forces, contacts and code.
#include <span>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace vorn {

template <class T>
class TypeBuilder;
struct EnumName;
class PhysicsSystem;

/// Scene-file names of the common freeze sets; other sets are written as numbers.
std::span<const EnumName> enumNames(Constraint);

class Rigidbody final : public Component {
 public:
  float mass() const { return mass_; }
  void setMass(float mass);
  /// Linear drag: each step the velocity is scaled by 1 / (1 + drag·dt).
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  /// Moved only by code; forces do nothing.
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool kinematic);
  /// Frozen axes (Constraint bits). kFreezeAll holds the body still; kFreezeNone frees it.
  uint8_t constraints() const { return static_cast<uint8_t>(constraints_); }
  void setConstraints(uint8_t constraints);
  /// Draw between fixed steps (the transform lags the body by under one step).
  bool interpolate() const { return interpolate_; }
  void setInterpolate(bool on) { interpolate_ = on; }
  /// Centre of mass in the object's frame.
  const glm::vec3& centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(const glm::vec3& c);

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& w);
  /// The body's own pose (not interpolated).
  glm::vec3 position() const;
  glm::quat rotation() const;
  void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  /// Turns the body at the next physics step.
  void moveRotation(const glm::quat& rotation);
  /// Moves the body at the next physics step.
  void movePosition(const glm::vec3& position);

  /// The simulated body, built now if needed; nullptr without a physics system or while off.
  PhysicsBody* body();

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsSystem;
  void applyTo(PhysicsBody& b) const;

  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  Constraint constraints_ = kFreezeNone;
  bool interpolate_ = false;
  glm::vec3 centerOfMass_{0.f};
  // Values asked for before the body exists.
  glm::vec3 velocity_{0.f};
  glm::vec3 angularVelocity_{0.f};
  // Kept by the physics system.
  PhysicsSystem* system_ = nullptr;
  PhysicsBody* body_ = nullptr;
  bool shapeDirty_ = true;
  uint64_t seenChange_ = ~0ull;
};

}  // namespace vorn
