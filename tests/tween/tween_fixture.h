#pragma once
// Shared fixture: a manager stepped in fixed 1/60 s frames.
#include <gtest/gtest.h>

#include <cmath>

#include "tween/rotation.h"
#include "tween/tween_manager.h"

namespace vorn::tween {

inline constexpr float kFrame = 1.f / 60.f;

class TweenFixture : public ::testing::Test {
 protected:
  // Frames of scaled and unscaled time alike.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) manager.update(kFrame, kFrame);
  }
  void simulate(double seconds) { step(int(std::lround(seconds * 60.0))); }

  TweenManager manager;
};

// Angle in degrees between two rotations (0 when they are the same orientation).
inline float angleBetween(const glm::quat& a, const glm::quat& b) {
  const float d = std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.f * std::acos(d));
}

// Accessor over a value with a liveness switch, counting writes.
struct Watched {
  float value = 0.f;
  bool alive = true;
  int writes = 0;
};
struct WatchedAccessor {
  using Value = float;
  Watched* w;
  bool alive() const { return w->alive; }
  float get() const { return w->value; }
  void set(float v) {
    w->value = v;
    ++w->writes;
  }
};

}  // namespace vorn::tween
