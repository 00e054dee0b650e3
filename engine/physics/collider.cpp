/*
 * Turns the settings of each collider type into a collision shape. The setters store a value and
 * call shapeChanged(), which drops the cached shape and tells the physics system the collider is
 * registered with. That system later asks shape() for the shape at the object's world scale, and
 * shape() calls the subclass's buildShape() when the cache is empty or the scale differs. Enabling
 * registers the collider and disabling removes it.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/type_builder.h"

namespace vorn {

void Collider::setIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  shapeChanged();
}

void Collider::setCenter(const glm::vec3& c) {
  center_ = c;
  shapeChanged();
}

void Collider::setRotation(const glm::quat& r) {
  rotation_ = r;
  shapeChanged();
}

const std::string& Collider::tag() const { return object().tag(); }
bool Collider::compareTag(std::string_view tag) const { return object().compareTag(tag); }
Rigidbody* Collider::attachedRigidbody() const { return owner_; }

void Collider::onEnable() {
  if (PhysicsSystem* s = runtime().system<PhysicsSystem>()) s->add(*this);
}

void Collider::onDisable() {
  if (system_) system_->remove(*this);
}

void Collider::shapeChanged() {
  // PhysicsSystem::buildStructure() takes an empty shape_ as the sign to refresh the collider's
  // own body, so a new centre or rotation must clear it too, though buildShape() uses neither.
  shape_.reset();
  if (system_) system_->shapeChanged(*this);
}

ShapePtr Collider::shape(const glm::vec3& scale) {
  // A null result is not a cache hit: a mesh without vertices is tried again on each call.
  // shapeScale_ is still stored, and pullTransforms() compares against it.
  if (!shape_ || scale != shapeScale_) {
    shape_ = buildShape(scale);
    shapeScale_ = scale;
  }
  return shape_;
}

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("isTrigger", &Collider::isTrigger_);
  t.field("center", &Collider::center_);
}

// --- shapes ------------------------------------------------------------------------------

void BoxCollider::setSize(const glm::vec3& s) {
  size_ = s;
  shapeChanged();
}

ShapePtr BoxCollider::buildShape(const glm::vec3& scale) const {
  const glm::vec3 half = glm::abs(size_ * scale) * 0.5f;
  // Static pieces (floors, walls, ramps) are often huge: a mesh box keeps wheel rays exact.
  if (!isTrigger() && !attachedRigidbody()) return makeStaticBoxShape(half);
  return makeBoxShape(half);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.base<Collider>();
  t.field("size", &BoxCollider::size_);
}

void SphereCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

ShapePtr SphereCollider::buildShape(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, -3, 2) gives 1.5.
  return makeSphereShape(radius_ * std::max({s.x, s.y, s.z}));
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.base<Collider>();
  t.field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
  height_ = h;
  shapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

ShapePtr CapsuleCollider::buildShape(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  // describe() exposes direction_ itself, so a value may arrive without the clamp in
  // setDirection().
  const int axis = std::clamp(direction_, 0, 2);
  // The radius follows the larger scale across the axis: radius 0.5 and height 2 along y at scale
  // (2, 3, 1) give 1 and 6.
  const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  return makeCapsuleShape(radius_ * across, height_ * s[axis], axis);
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  t.base<Collider>();
  t.field("radius", &CapsuleCollider::radius_);
  t.field("height", &CapsuleCollider::height_);
  t.field("direction", &CapsuleCollider::direction_);
}

void MeshCollider::setMesh(std::shared_ptr<const TriangleMeshData> mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}
void MeshCollider::setConvex(bool convex) {
  convex_ = convex;
  shapeChanged();
}

ShapePtr MeshCollider::buildShape(const glm::vec3& scale) const {
  if (!mesh_ || mesh_->vertices.empty()) return nullptr;
  if (convex_) return makeConvexHullShape(mesh_->vertices, scale);
  return makeTriangleMeshShape(mesh_, scale);
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  t.base<Collider>();
  t.field("convex", &MeshCollider::convex_);
}

}  // namespace vorn
