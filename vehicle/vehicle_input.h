#pragma once
/// The driver's controls: keyboard (arrows/WASD, space, shift), gamepad and the dashboard's
/// on-screen controls, merged once per frame. Held digital controls ramp up with the
/// settings' sensitivity and fall back with their gravity; analog ones pass straight.
#include "engine/core/input.h"
#include "vehicle/car_physics.h"
#include "vehicle/vehicle_manager.h"

namespace vorn {

/// What the on-screen controls report this frame (all zero while they are hidden).
struct OnScreenControls {
  bool shown = false;
  bool gas = false, brake = false, left = false, right = false;
  bool handbrake = false;
  float wheel = 0.f;  ///< steering wheel, -1..1
  float tilt = 0.f;   ///< device tilt (or the mouse's stand-in), -1..1
};

/// Nitrous switch edges of a frame.
enum class NitrousEdge { None, Pressed, Released };

class DriverInput {
 public:
  /// Reads this frame's controls and advances the ramps by `dt` seconds.
  void update(const Input& input, const OnScreenControls& screen, const VehicleSettings& settings, float dt);
  /// The controls for the car now.
  const CarInput& value() const { return value_; }
  /// Keyboard or gamepad nitrous went down or up this frame.
  NitrousEdge nitrousEdge() const { return nitrous_; }
  void reset() { *this = DriverInput(); }

 private:
  CarInput digital_;
  CarInput value_;
  NitrousEdge nitrous_ = NitrousEdge::None;
  bool nitroHeld_ = false;
};

/// Tilt from the mouse's horizontal position when the device has no accelerometer.
float tiltFromMouse(const Input& input);

// Key and pad codes the driver uses (platform scancodes and game-controller indices).
inline constexpr int kKeyRight = 79, kKeyLeft = 80, kKeyDown = 81, kKeyUp = 82;
inline constexpr int kKeyA = 4, kKeyD = 7, kKeyS = 22, kKeyW = 26, kKeySpace = 44;
inline constexpr int kKeyLeftShift = 225, kKeyRightShift = 229;
inline constexpr int kPadAxisLeftX = 0, kPadAxisTriggerLeft = 4, kPadAxisTriggerRight = 5;
inline constexpr int kPadButtonA = 0, kPadButtonB = 1, kPadButtonX = 2, kPadButtonRightShoulder = 10;

}  // namespace vorn
