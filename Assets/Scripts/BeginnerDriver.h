#pragma once
// A new player at the keyboard, for scripts and tests: the up key held the whole way, left or
// right pressed only to head back to the road's middle, everything seen `reactionFrames`
// frames late. The keys go through the game's own input ramps, once a frame.
#include <deque>

#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"
#include "vehicle/vehicle_input.h"

class BeginnerDriver : public vorn::Component {
 public:
  int reactionFrames = 12;

  void onEnable() override;
  void onDisable() override;
  void update() override;

  static void describe(vorn::TypeBuilder<BeginnerDriver>& t);

 private:
  static constexpr float kLook = 0.5f;  // seconds ahead the player judges where the car goes
  static constexpr float kTap = 0.8f;   // metres off the middle before a key is tapped
  static constexpr float kHold = 2.5f;  // ... and before it is held down
  static constexpr int kTapEvery = 3;   // frames

  std::deque<float> seen_;  // offsets from the middle, oldest first (+ right)
  vorn::DriverInput input_;
  size_t station_ = 0;
  int frame_ = 0;
};
