/*
 * Turns touches on the screen into driving controls and shows the car's speed. The steering wheel
 * follows the one pointer that pressed it, adding up that pointer's angular movement around the
 * wheel's centre, and springs back once let go. The dashboard's update shows the steering parts of
 * the chosen scheme, and its read samples whatever is on screen. A hidden part thus reads as
 * untouched, without read knowing the scheme.
 */
#include "vehicle/dashboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_builder.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace vorn {

// --- steering wheel ------------------------------------------------------------------------

float SteeringWheel::pointerAngle(glm::vec2 screen) const {
  const Graphic* g = object().getComponent<Graphic>();
  // With no graphic the centre is the pointer itself, so the angle is 0 everywhere and dragging
  // turns nothing.
  const glm::vec2 c = g ? g->screenCentre() : screen;
  const glm::vec2 d = screen - c;
  // Window y points down, so a clockwise drag gives a growing angle.
  return glm::degrees(std::atan2(d.y, d.x));
}

void SteeringWheel::onPointerDown(const PointerEvent& e) {
  pointer_ = e.pointerId;
  // Taking the grab angle as reference keeps the wheel from jumping to the finger: only later
  // movement counts.
  lastPointerAngle_ = pointerAngle(e.position);
}

void SteeringWheel::onPointerUp(const PointerEvent& e) {
  // A second finger lifting elsewhere must not release the wheel.
  if (e.pointerId == pointer_) pointer_ = -1;
}

void SteeringWheel::onDisable() {
  pointer_ = -1;
  // shownAngle_ keeps its old value, so the next update sees a difference and redraws the wheel
  // upright.
  angle_ = 0.f;
}

void SteeringWheel::update() {
  const Input& in = runtime().input();
  const Pointer* p = nullptr;
  if (pointer_ >= 0)
    for (const Pointer& q : in.pointers())
      if (q.id == pointer_ && q.down) p = &q;
  // Also lets go when the pointer vanished without an up event; otherwise the wheel would stay
  // turned.
  if (!p) pointer_ = -1;
  if (p) {
    const float now = pointerAngle(p->position);
    float delta = now - lastPointerAngle_;
    // The angle jumps at ±180: from 175 to -175 the raw delta is -350, which becomes 10. This
    // holds while the pointer moves less than half a turn between updates.
    if (delta > 180.f) delta -= 360.f;
    if (delta < -180.f) delta += 360.f;
    lastPointerAngle_ = now;
    // The reference angle moves on even at the stop, so dragging back turns the wheel at once.
    angle_ = std::clamp(angle_ + delta, -maxAngle, maxAngle);
  } else {
    // Unscaled time, so the return speed doesn't depend on the game's time scale. The max and min
    // below stop it at 0 without overshoot.
    const float step = returnSpeed * runtime().time().unscaledDeltaTime;
    angle_ = angle_ > 0.f ? std::max(angle_ - step, 0.f) : std::min(angle_ + step, 0.f);
  }
  // The interface's y points up: a clockwise turn is a negative turn about z.
  if (angle_ != shownAngle_) {
    shownAngle_ = angle_;
    transform().setLocalRotation(glm::angleAxis(glm::radians(-angle_), glm::vec3(0, 0, 1)));
  }
}

void SteeringWheel::describe(TypeBuilder<SteeringWheel>& t) {
  t.field("maxAngle", &SteeringWheel::maxAngle);
  t.field("returnSpeed", &SteeringWheel::returnSpeed);
}

// --- dashboard -----------------------------------------------------------------------------

namespace {
bool held(const Ref<Button>& b) {
  const Button* button = b.get();
  return button && button->isActiveAndEnabled() && button->interactable && button->pressed();
}
}  // namespace

OnScreenControls Dashboard::read() const {
  OnScreenControls c;
  const SceneObject* group = controls.get();
  c.shown = group && group->activeInHierarchy();
  // With the group hidden, everything else keeps its default, tilt included.
  if (!c.shown) return c;
  c.gas = held(gasButton);
  c.brake = held(brakeButton);
  c.left = held(leftButton);
  c.right = held(rightButton);
  c.handbrake = held(handbrakeButton);
  if (const SteeringWheel* w = steeringWheel.get(); w && w->isActiveAndEnabled()) c.wheel = w->value();
  c.tilt = tiltFromMouse(runtime().input());
  return c;
}

namespace {
template <class T>
void showOwner(const Ref<T>& part, bool shown) {
  // Acts only on a change, so calling it every frame is cheap.
  if (T* p = part.get(); p && p->object().activeSelf() != shown) p->object().setActive(shown);
}
}  // namespace

void Dashboard::update() {
  VehicleManager* m = runtime().system<VehicleManager>();
  // Only the chosen scheme's steering is on screen: arrows, nothing (tilt) or the wheel.
  if (m) {
    const MobileController scheme = m->settings().mobileController;
    const Input& in = runtime().input();
    // Tilt without a sensor or a stand-in for one steers with the arrows.
    const bool arrows = scheme == MobileController::Buttons ||
                        (scheme == MobileController::Tilt && !in.hasAccelerometer && !in.tiltStandIn);
    showOwner(leftButton, arrows);
    showOwner(rightButton, arrows);
    showOwner(steeringWheel, scheme == MobileController::SteeringWheel);
  }
  Label* label = speedLabel.get();
  if (!label) return;
  // Without a manager, the first controller found supplies the speed.
  const VehicleController* car = m ? m->activePlayerVehicle(runtime()) : runtime().findFirst<VehicleController>();
  const Rigidbody* rb = car ? car->rigidbody() : nullptr;
  // The body's speed, not the controller's read-out, which the game may have zeroed.
  const long kmh = rb ? std::lround(glm::length(rb->velocity()) * 3.6f) : 0;
  label->setText(std::to_string(kmh));
}

void Dashboard::describe(TypeBuilder<Dashboard>& t) {
  t.field("controls", &Dashboard::controls);
  t.field("gasButton", &Dashboard::gasButton);
  t.field("brakeButton", &Dashboard::brakeButton);
  t.field("leftButton", &Dashboard::leftButton);
  t.field("rightButton", &Dashboard::rightButton);
  t.field("handbrakeButton", &Dashboard::handbrakeButton);
  t.field("steeringWheel", &Dashboard::steeringWheel);
  t.field("speedLabel", &Dashboard::speedLabel);
}

}  // namespace vorn
