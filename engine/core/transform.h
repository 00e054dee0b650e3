#pragma once
/// Position, rotation and scale of a scene object relative to its parent.
#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace vorn {

class SceneObject;
class RectTransform;

class Transform : public Handled {
 public:
  explicit Transform(SceneObject& owner, bool rect = false) : owner_(&owner), rect_(rect) {}
  ~Transform() override = default;

  SceneObject& object() const { return *owner_; }
  /// The parent's transform, or nullptr at a root.
  Transform* parent() const;

  /// For an interface element this is derived from its anchors and anchored position.
  glm::vec3 localPosition() const { return rect_ ? rectLocalPosition() : localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p);
  void setLocalRotation(const glm::quat& q);
  void setLocalScale(const glm::vec3& s);
  glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

  /// World-space pose.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  void setPosition(const glm::vec3& world);
  void setRotation(const glm::quat& world);
  /// Sets position and rotation together (one change, one body teleport).
  void setPositionAndRotation(const glm::vec3& world, const glm::quat& rotation);
  glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }

  glm::vec3 forward() const { return rotation() * kForward; }
  glm::vec3 up() const { return rotation() * kUp; }
  glm::vec3 right() const { return rotation() * kRight; }

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  /// Inverse of localToWorld; identity when a scale of 0 makes it singular.
  glm::mat4 worldToLocal() const { return inverseIfRegular(localToWorld()).value_or(glm::mat4(1.f)); }

  /// Grows whenever code sets this transform (or an ancestor moves it). Physics compares it
  /// with the count it last wrote to notice bodies that code moved.
  uint64_t changeCount() const { return changeCount_; }
  /// Physics writes poses through this so its own writes do not look like teleports.
  void setWorldPoseFromPhysics(const glm::vec3& world, const glm::quat& rotation);

  virtual RectTransform* asRect() { return nullptr; }
  virtual const RectTransform* asRect() const { return nullptr; }

 protected:
  void touched();
  glm::vec3 rectLocalPosition() const;
  void setRectLocalPosition(const glm::vec3& p);

 private:
  SceneObject* owner_;
  bool rect_;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  uint64_t changeCount_ = 0;
};

/// A transform of an interface element: a rectangle placed inside its parent's rectangle.
/// localPosition is derived by the UI layout; code sets the anchored fields.
class RectTransform : public Transform {
 public:
  explicit RectTransform(SceneObject& owner) : Transform(owner, true) {}

  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f, 0.f};
  glm::vec2 sizeDelta{100.f, 100.f};
  glm::vec2 pivot{0.5f, 0.5f};

  void setAnchoredPosition(const glm::vec2& p) {
    anchoredPosition = p;
    touched();
  }
  void setSizeDelta(const glm::vec2& s) {
    sizeDelta = s;
    touched();
  }

  /// Size of the rectangle in its own units (the parent's size times the anchor spread,
  /// plus sizeDelta).
  glm::vec2 size() const;
  /// The rectangle in local coordinates: (min corner, max corner) around the pivot.
  glm::vec2 localMin() const { return -size() * pivot; }
  glm::vec2 localMax() const { return size() * (1.f - pivot); }
  /// Where the anchors put the pivot in the parent's local coordinates.
  glm::vec2 anchorReference() const;
  /// The parent's rect transform, or nullptr at a canvas root.
  const RectTransform* parentRect() const;

 private:
  RectTransform* asRect() override { return this; }
  const RectTransform* asRect() const override { return this; }
};

}  // namespace vorn
