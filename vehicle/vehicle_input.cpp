/*
 * Merges keyboard, gamepad and on-screen controls into one set of car inputs. Held digital
 * controls are ramped in digital_, which is then copied to value_ and overlaid with the analog
 * ones, so an analog reading never feeds back into the ramps. Nitrous is reported as a change
 * since the previous call, so update() must run once per frame for no edge to be lost or repeated.
 */
#include "vehicle/vehicle_input.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr float kPadDeadZone = 0.15f;

// Moves `v` towards `target`: away from rest at `rise`, back towards rest at `fall`.
float ramp(float v, float target, float rise, float fall, float dt) {
  // Outward means growing on the target's side of zero. From -0.5 towards 1 the signs differ, so
  // the value returns at `fall` and goes on at `rise` after reaching zero.
  const bool outward = target != 0.f && v * target >= 0.f && std::abs(target) > std::abs(v);
  const float rate = outward ? rise : fall;
  const float step = rate * dt;
  if (target > v) return std::min(v + step, target);
  return std::max(v - step, target);
}

float deadZone(float x) {
  if (std::abs(x) < kPadDeadZone) return 0.f;
  // Rescaled so the output starts from 0 at the zone's edge and still reaches 1: 0.575 gives 0.425
  // / 0.85 = 0.5.
  return (x - std::copysign(kPadDeadZone, x)) / (1.f - kPadDeadZone);
}

}  // namespace

float tiltFromMouse(const Input& input) {
  if (input.hasAccelerometer) return std::clamp(input.tilt, -1.f, 1.f);
  if (!input.tiltStandIn) return 0.f;
  // At least 1, so a window of zero width doesn't divide by zero.
  const float w = std::max(input.windowSize.x, 1.f);
  return std::clamp(input.mousePosition.x / w * 2.f - 1.f, -1.f, 1.f);
}

void DriverInput::update(const Input& in, const OnScreenControls& ui, const VehicleSettings& s, float dt) {
  const bool gas = in.key(kKeyUp) || in.key(kKeyW) || (ui.shown && ui.gas);
  const bool brake = in.key(kKeyDown) || in.key(kKeyS) || (ui.shown && ui.brake);
  const bool left = in.key(kKeyLeft) || in.key(kKeyA) || (ui.shown && ui.left);
  const bool right = in.key(kKeyRight) || in.key(kKeyD) || (ui.shown && ui.right);
  const bool hand =
      in.key(kKeySpace) || in.gamepadButton(kPadButtonB) || in.gamepadButton(kPadButtonX) || (ui.shown && ui.handbrake);
  const float rise = std::max(s.uiButtonSensitivity, 0.f), fall = std::max(s.uiButtonGravity, 0.f);

  // Digital controls ramp; the ramped value is kept apart from the analog ones.
  digital_.throttle = ramp(digital_.throttle, gas ? 1.f : 0.f, rise, fall, dt);
  digital_.brake = ramp(digital_.brake, brake ? 1.f : 0.f, rise, fall, dt);
  // Left and right held together cancel to 0.
  digital_.steer = ramp(digital_.steer, (right ? 1.f : 0.f) - (left ? 1.f : 0.f), rise, fall, dt);
  digital_.handbrake = ramp(digital_.handbrake, hand ? 1.f : 0.f, rise * 2.f, fall * 2.f, dt);

  value_ = digital_;
  if (in.gamepadConnected) {
    value_.throttle = std::max(value_.throttle, std::clamp(in.gamepadAxis(kPadAxisTriggerRight), 0.f, 1.f));
    value_.brake = std::max(value_.brake, std::clamp(in.gamepadAxis(kPadAxisTriggerLeft), 0.f, 1.f));
    // The stick steers only while the digital ramp rests at zero, so keys win until they have
    // fully fallen back.
    if (const float x = deadZone(in.gamepadAxis(kPadAxisLeftX)); x != 0.f && value_.steer == 0.f) value_.steer = x;
  }
  if (ui.shown && value_.steer == 0.f) {
    if (s.mobileController == MobileController::Tilt) value_.steer = std::clamp(ui.tilt, -1.f, 1.f);
    if (s.mobileController == MobileController::SteeringWheel) value_.steer = std::clamp(ui.wheel, -1.f, 1.f);
  }

  const bool nitro = in.key(kKeyLeftShift) || in.key(kKeyRightShift) || in.gamepadButton(kPadButtonA) ||
                     in.gamepadButton(kPadButtonRightShoulder);
  nitrous_ = nitro == nitroHeld_ ? NitrousEdge::None : (nitro ? NitrousEdge::Pressed : NitrousEdge::Released);
  nitroHeld_ = nitro;
}

}  // namespace vorn
