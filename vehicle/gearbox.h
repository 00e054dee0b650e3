#pragma once
/// A simple automatic gearbox for the engine sound: road speed picks the gear, the gear
/// gives the engine speed. Revs climb through each gear and drop at every upshift.
#include <array>

namespace vorn {

class Gearbox {
 public:
  static constexpr int kGears = 5;
  static constexpr float kIdleRpm = 900.f;
  static constexpr float kShiftRpm = 6200.f;  ///< upshift here
  static constexpr float kMaxRpm = 7000.f;

  /// Advances by `dt` seconds at `speedKmh` (absolute) with the car's `topSpeedKmh` and
  /// `throttle` 0..1. Free revs (in the air, wheels spinning) are left to the caller.
  void update(float speedKmh, float topSpeedKmh, float throttle, float dt);
  /// 1.. kGears.
  int gear() const { return gear_; }
  float rpm() const { return rpm_; }
  /// 0 at idle, 1 at the upshift point.
  float revs() const { return (rpm_ - kIdleRpm) / (kShiftRpm - kIdleRpm); }
  void reset();

  /// Road speed (km/h) at `rpm` in `gear`, for a car whose top gear reaches `topSpeedKmh` at
  /// the upshift point.
  static float speedAt(int gear, float rpm, float topSpeedKmh);

 private:
  int gear_ = 1;
  float rpm_ = kIdleRpm;
};

}  // namespace vorn
