#pragma once
/// The dashboard display: the speed read-out and the on-screen controls group (gas, brake,
/// left, right, handbrake, steering wheel). The game shows and hides `controls`; the
/// dashboard itself never does, and stays active so that a search of the scene finds it.
#include "engine/core/component.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_input.h"

namespace vorn {

template <class T>
class TypeBuilder;

/// An on-screen steering wheel: turns with the pointer that holds it, springs back when let go.
class SteeringWheel final : public Component {
 public:
  float maxAngle = 180.f;     ///< degrees of turn for full lock
  float returnSpeed = 400.f;  ///< degrees per second back to centre when released

  /// -1 (full left) .. 1 (full right).
  float value() const { return maxAngle > 0.f ? angle_ / maxAngle : 0.f; }
  float angle() const { return angle_; }
  bool held() const { return pointer_ >= 0; }

  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onDisable() override;
  void update() override;
  bool receivesPointer() const override { return true; }
  static void describe(TypeBuilder<SteeringWheel>& t);

 private:
  float pointerAngle(glm::vec2 screen) const;
  int pointer_ = -1;
  float angle_ = 0.f;
  float lastPointerAngle_ = 0.f;
  float shownAngle_ = 0.f;
};

class Dashboard final : public Component {
 public:
  Ref<SceneObject> controls;  ///< the on-screen controls group
  Ref<Button> gasButton;
  Ref<Button> brakeButton;
  Ref<Button> leftButton;
  Ref<Button> rightButton;
  Ref<Button> handbrakeButton;
  Ref<SteeringWheel> steeringWheel;
  Ref<Label> speedLabel;  ///< shows the player car's speed in whole km/h

  /// What the on-screen controls say this frame; nothing while the group is hidden.
  OnScreenControls read() const;

  void update() override;
  static void describe(TypeBuilder<Dashboard>& t);
};

}  // namespace vorn
