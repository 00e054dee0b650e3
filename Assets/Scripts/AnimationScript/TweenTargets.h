#pragma once
// What the game's tweens drive: small accessors over engine objects held by weak refs, so a
// tween whose object is destroyed is dropped by the manager without touching it.
//
// Interface elements: a rect's world position is in canvas units (origin bottom-left, y up);
// its local position follows from its anchored position.
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"
#include "tween/target.h"

namespace TweenTargets {

/// Base of the transform accessors: alive while the transform exists.
struct OnTransform {
  vorn::Ref<vorn::Transform> ref;
  bool alive() const { return ref.get() != nullptr; }
};

/// The local scale.
struct LocalScale : OnTransform {
  using Value = glm::vec3;
  glm::vec3 get() const { return ref.get()->localScale(); }
  void set(const glm::vec3& v) { ref.get()->setLocalScale(v); }
};

/// The local position (an element's follows its anchored position).
struct LocalPosition : OnTransform {
  using Value = glm::vec3;
  glm::vec3 get() const { return ref.get()->localPosition(); }
  void set(const glm::vec3& v) { ref.get()->setLocalPosition(v); }
};

/// The world position.
struct WorldPosition : OnTransform {
  using Value = glm::vec3;
  glm::vec3 get() const { return ref.get()->position(); }
  void set(const glm::vec3& v) { ref.get()->setPosition(v); }
};

/// The local orientation.
struct LocalRotation : OnTransform {
  using Value = glm::quat;
  glm::quat get() const { return ref.get()->localRotation(); }
  void set(const glm::quat& q) { ref.get()->setLocalRotation(q); }
};

/// The world orientation.
struct WorldRotation : OnTransform {
  using Value = glm::quat;
  glm::quat get() const { return ref.get()->rotation(); }
  void set(const glm::quat& q) { ref.get()->setRotation(q); }
};

/// An element's anchored position.
struct Anchored {
  using Value = glm::vec2;
  vorn::Ref<vorn::RectTransform> ref;
  bool alive() const { return ref.get() != nullptr; }
  glm::vec2 get() const { return ref.get()->anchoredPosition; }
  void set(const glm::vec2& v) { ref.get()->setAnchoredPosition(v); }
};

/// All four channels of an image's or a label's colour.
struct GraphicColor {
  using Value = glm::vec4;
  vorn::Ref<vorn::Graphic> ref;
  bool alive() const { return ref.get() != nullptr; }
  glm::vec4 get() const { return ref.get()->color; }
  void set(const glm::vec4& c) { ref.get()->color = c; }
};

/// The alpha of an image's or a label's colour.
struct GraphicAlpha {
  using Value = float;
  vorn::Ref<vorn::Graphic> ref;
  bool alive() const { return ref.get() != nullptr; }
  float get() const { return ref.get()->color.a; }
  void set(float a) { ref.get()->color.a = a; }
};

inline LocalScale localScale(vorn::Transform* t) { return {{t}}; }
inline LocalPosition localPosition(vorn::Transform* t) { return {{t}}; }
inline WorldPosition worldPosition(vorn::Transform* t) { return {{t}}; }
inline LocalRotation localRotation(vorn::Transform* t) { return {{t}}; }
inline WorldRotation worldRotation(vorn::Transform* t) { return {{t}}; }
inline Anchored anchored(vorn::RectTransform* r) { return {r}; }
inline GraphicColor color(vorn::Graphic* g) { return {g}; }
inline GraphicAlpha alpha(vorn::Graphic* g) { return {g}; }

/// One axis of the local scale (scale X, scale Y).
inline auto localScaleAxis(vorn::Transform* t, int axis) { return vorn::tween::axis(localScale(t), axis); }
/// One axis of the world position (move Y).
inline auto worldPositionAxis(vorn::Transform* t, int axis) { return vorn::tween::axis(worldPosition(t), axis); }
/// One axis of the local position.
inline auto localPositionAxis(vorn::Transform* t, int axis) { return vorn::tween::axis(localPosition(t), axis); }
/// One axis of the anchored position (anchored X, anchored Y).
inline auto anchoredAxis(vorn::RectTransform* r, int axis) { return vorn::tween::axis(anchored(r), axis); }

}  // namespace TweenTargets
