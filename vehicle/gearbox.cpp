#include "vehicle/gearbox.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Share of the top speed each gear reaches at the upshift point.
constexpr std::array<float, Gearbox::kGears> kGearTop = {0.22f, 0.40f, 0.58f, 0.78f, 1.0f};
// Downshift once the gear below would turn under this share of its upshift point: the gap
// keeps a car at a shift speed from hunting between two gears.
constexpr float kDownshiftShare = 0.8f;
}  // namespace

float Gearbox::speedAt(int gear, float rpm, float topSpeedKmh) {
  const int g = std::clamp(gear, 1, kGears);
  return topSpeedKmh * kGearTop[static_cast<size_t>(g - 1)] * rpm / kShiftRpm;
}

void Gearbox::reset() {
  gear_ = 1;
  rpm_ = kIdleRpm;
}

void Gearbox::update(float speedKmh, float topSpeedKmh, float throttle, float dt) {
  const float top = std::max(topSpeedKmh, 1.f);
  const float speed = std::isfinite(speedKmh) ? std::abs(speedKmh) : 0.f;
  auto rpmIn = [&](int g) { return speed / speedAt(g, 1.f, top); };
  while (gear_ < kGears && rpmIn(gear_) > kShiftRpm) ++gear_;
  while (gear_ > 1 && rpmIn(gear_ - 1) < kShiftRpm * kDownshiftShare) --gear_;
  // Throttle at a standstill lifts the revs a little above idle, like a clutch slipping.
  const float floor = kIdleRpm + std::clamp(throttle, 0.f, 1.f) * 1400.f * (gear_ == 1 ? 1.f : 0.f);
  const float target = std::clamp(std::max(rpmIn(gear_), floor), kIdleRpm, kMaxRpm);
  // Revs follow quickly, but not within one frame: an instant jump would click.
  const float k = 1.f - std::exp(-std::max(dt, 0.f) * 18.f);
  rpm_ += (target - rpm_) * k;
}

}  // namespace vorn
