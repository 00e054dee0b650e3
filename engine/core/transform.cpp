/*
 * Computes world poses by walking up the parents on each call, without caching, so the cost grows
 * with depth. Setters convert to local space, store the result and call touched, which raises the
 * change count through the whole subtree. For a rectangle inside another rectangle, local x and y
 * come from the anchors plus anchoredPosition, and only z is read from localPosition_.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"

namespace vorn {

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::touched() {
  ++changeCount_;
  for (size_t i = 0, n = owner_->childCount(); i < n; ++i) owner_->child(i)->transform().touched();
}

void Transform::setLocalPosition(const glm::vec3& p) {
  if (rect_) return setRectLocalPosition(p);
  localPosition_ = p;
  touched();
}

glm::vec3 Transform::rectLocalPosition() const {
  const auto* r = static_cast<const RectTransform*>(this);
  if (!r->parentRect()) return localPosition_;
  const glm::vec2 xy = r->anchorReference() + r->anchoredPosition;
  return {xy.x, xy.y, localPosition_.z};
}

// Inverse of rectLocalPosition. If anchorReference is (100, 50), setting (90, 40) stores an
// anchoredPosition of (-10, -10).
void Transform::setRectLocalPosition(const glm::vec3& p) {
  auto* r = static_cast<RectTransform*>(this);
  if (r->parentRect()) r->anchoredPosition = glm::vec2(p) - r->anchorReference();
  localPosition_ = p;
  touched();
}

const RectTransform* RectTransform::parentRect() const {
  const Transform* p = parent();
  return p ? p->asRect() : nullptr;
}

// Equal anchors give no spread, leaving just sizeDelta. Anchors from 0 to 1 in a 200 by 100 parent
// with a sizeDelta of (-20, -20) give 180 by 80.
glm::vec2 RectTransform::size() const {
  const RectTransform* p = parentRect();
  if (!p) return sizeDelta;
  return p->size() * (anchorMax - anchorMin) + sizeDelta;
}

glm::vec2 RectTransform::anchorReference() const {
  const RectTransform* p = parentRect();
  if (!p) return {0.f, 0.f};
  const glm::vec2 ps = p->size();
  // The parent's origin is its pivot, so its min corner lies at minus size times pivot. For a 200
  // by 100 parent with a centred pivot that is (-100, -50); both anchors at (1, 1) then yield
  // (100, 50).
  const glm::vec2 parentMin = -ps * p->pivot;
  const glm::vec2 a = anchorMin + (anchorMax - anchorMin) * pivot;
  return parentMin + ps * a;
}
void Transform::setLocalRotation(const glm::quat& q) {
  // The matrix conversion and the products in rotation() expect a unit quaternion.
  localRotation_ = glm::normalize(q);
  touched();
}
void Transform::setLocalScale(const glm::vec3& s) {
  localScale_ = s;
  touched();
}

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition());
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
  const Transform* p = parent();
  return p ? p->localToWorld() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? glm::vec3(p->localToWorld() * glm::vec4(localPosition(), 1.f)) : localPosition();
}

glm::quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

// Multiplies per axis and ignores rotation, so it is inexact under a rotated child of an unevenly
// scaled parent.
glm::vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const glm::vec3& world) {
  const Transform* p = parent();
  setLocalPosition(p ? glm::vec3(p->worldToLocal() * glm::vec4(world, 1.f)) : world);
}

void Transform::setRotation(const glm::quat& world) {
  const Transform* p = parent();
  setLocalRotation(p ? glm::inverse(p->rotation()) * world : world);
}

void Transform::setPositionAndRotation(const glm::vec3& world, const glm::quat& rot) {
  const Transform* p = parent();
  const glm::vec3 local = p ? glm::vec3(p->worldToLocal() * glm::vec4(world, 1.f)) : world;
  // Written directly, not through setLocalRotation, so that the pose counts as one change.
  localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * rot : rot);
  if (rect_) return setRectLocalPosition(local);
  localPosition_ = local;
  touched();
}

void Transform::setWorldPoseFromPhysics(const glm::vec3& world, const glm::quat& rot) {
  // Our own count stays, so the body does not see its own write as a teleport.
  const uint64_t before = changeCount_;
  setPositionAndRotation(world, rot);
  // Only this transform's count is restored; descendants keep their increase, so they still
  // register as moved.
  changeCount_ = before;
}

}  // namespace vorn
