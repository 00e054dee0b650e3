#pragma once
// What the element and text animator tests share: the angle between two rotations, and a
// player that steps its own game forwards to a frame and reads the animated object there.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "tests/Assets/Scripts/game_harness.h"

inline float angleBetween(const glm::quat& a, const glm::quat& b) {
  const float d = std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.f * std::acos(d));
}

// `Self` reads the state with snap(); `Anim` is the animator under test.
template <class Self, class Anim, class State>
class EffectPlayer {
 public:
  // The state after `frame` frames of play (frames only move forwards).
  State at(int frame) {
    while (frame_ < frame) {
      g.frames(1);
      ++frame_;
    }
    return static_cast<Self&>(*this).snap();
  }
  bool running() const { return anim->tweens().size() == 1 && anim->tweens()[0].isActive(); }

  GameHarness g;
  Anim* anim = nullptr;
  State s0{};

 private:
  int frame_ = 0;
};
