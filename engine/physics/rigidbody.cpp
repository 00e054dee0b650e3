/*
 * Keeps a component's physics settings in its own fields and mirrors them to a simulated body
 * while body_ is set. Setters store the value first and forward it second, so a value set before
 * the body exists is kept for applyTo() to hand over. Forces and moves store nothing: they go
 * through body(), which may ask the physics system to sync first. onEnable() joins that system and
 * onDisable() leaves it.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <array>

#include "engine/physics/physics_system.h"
#include "engine/reflect/type_builder.h"

namespace vorn {

std::span<const EnumName> enumNames(Constraint) {
  // Static storage keeps the array alive after the return, which the span needs because it owns
  // nothing.
  static constexpr std::array<EnumName, 4> kNames{{{"None", kFreezeNone},
                                                   {"FreezePosition", kFreezePosition},
                                                   {"FreezeRotation", kFreezeRotation},
                                                   {"FreezeAll", kFreezeAll}}};
  return kNames;
}

void Rigidbody::setMass(float mass) {
  // Zero and negative masses become 1e-6, so after setMass(0) mass() returns 0.000001 and the body
  // gets a positive mass.
  mass_ = std::max(mass, 1e-6f);
  if (body_) body_->setMass(mass_);
}
void Rigidbody::setDrag(float drag) {
  drag_ = std::max(drag, 0.f);
  if (body_) body_->setDrag(drag_);
}
void Rigidbody::setAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.f);
  if (body_) body_->setAngularDrag(angularDrag_);
}
void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  if (body_) body_->setUseGravity(use);
}
void Rigidbody::setIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  if (body_) body_->setKinematic(kinematic);
}
void Rigidbody::setConstraints(uint8_t constraints) {
  // The mask drops bits outside kFreezeAll before they reach the field or the body.
  constraints_ = static_cast<Constraint>(constraints & kFreezeAll);
  if (body_) body_->setConstraints(constraints_);
}
void Rigidbody::setCenterOfMass(const glm::vec3& c) {
  centerOfMass_ = c;
  // The body gets no direct call here; the physics system is told of the change instead. Without a
  // system only the field changes.
  if (system_) system_->shapeChanged(*this);
}

// Reads body_ and not body(), so a const read starts no sync; without a body it returns the stored
// velocity_.
glm::vec3 Rigidbody::velocity() const { return body_ ? body_->velocity() : velocity_; }
void Rigidbody::setVelocity(const glm::vec3& v) {
  velocity_ = v;
  if (body_) body_->setVelocity(v);
}
glm::vec3 Rigidbody::angularVelocity() const { return body_ ? body_->angularVelocity() : angularVelocity_; }
void Rigidbody::setAngularVelocity(const glm::vec3& w) {
  angularVelocity_ = w;
  if (body_) body_->setAngularVelocity(w);
}
glm::vec3 Rigidbody::position() const { return body_ ? body_->position() : transform().position(); }
glm::quat Rigidbody::rotation() const { return body_ ? body_->rotation() : transform().rotation(); }

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
  // Without a body the force is dropped, not queued for later, unlike a velocity set early.
  if (PhysicsBody* b = body()) b->addForce(f, mode);
}
void Rigidbody::addForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  if (PhysicsBody* b = body()) b->addForceAtPosition(f, p, mode);
}
void Rigidbody::addTorque(const glm::vec3& t, ForceMode mode) {
  if (PhysicsBody* b = body()) b->addTorque(t, mode);
}
void Rigidbody::moveRotation(const glm::quat& q) {
  if (PhysicsBody* b = body()) b->moveRotation(q);
}
void Rigidbody::movePosition(const glm::vec3& p) {
  if (PhysicsBody* b = body()) b->movePosition(p);
}

PhysicsBody* Rigidbody::body() {
  // A changed shape or a missing body is brought up to date before the caller acts on it. With
  // neither, the sync is skipped, so repeated forces in a step cost only this test.
  if (system_ && (shapeDirty_ || !body_)) system_->sync();
  return body_;
}

void Rigidbody::applyTo(PhysicsBody& b) const {
  b.setMass(mass_);
  b.setDrag(drag_);
  b.setAngularDrag(angularDrag_);
  b.setUseGravity(useGravity_);
  b.setConstraints(constraints_);
  b.setVelocity(velocity_);
  b.setAngularVelocity(angularVelocity_);
}

void Rigidbody::onEnable() {
  if (PhysicsSystem* s = runtime().system<PhysicsSystem>()) s->add(*this);
}

void Rigidbody::onDisable() {
  if (system_) system_->remove(*this);
}

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass_);
  t.field("drag", &Rigidbody::drag_);
  t.field("angularDrag", &Rigidbody::angularDrag_);
  t.field("useGravity", &Rigidbody::useGravity_);
  t.field("isKinematic", &Rigidbody::isKinematic_);
  t.field("constraints", &Rigidbody::constraints_);
  t.field("interpolate", &Rigidbody::interpolate_);
  t.field("centerOfMass", &Rigidbody::centerOfMass_);
}

}  // namespace vorn
