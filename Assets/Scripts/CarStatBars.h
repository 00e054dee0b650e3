#pragma once
// The garage's SPEED, GRIP and NITRO bars of one car, drawn from the car's figures measured
// by driving it (top speed, nitrous 0-100) and its tyre grip, against the roster's best, so
// the bars always agree with how the cars drive.
#include <cstdint>

#include "engine/reflect/type_builder.h"

class CarStatBars : public vorn::Component {
 public:
  /// Index into the car roster.
  int32_t car = 0;
  /// The fills; each grows from the left edge of its track, up to `trackWidth`.
  vorn::Ref<vorn::SceneObject> speedFill;
  vorn::Ref<vorn::SceneObject> gripFill;
  vorn::Ref<vorn::SceneObject> nitroFill;
  float trackWidth = 200.f;
  /// The share of the track the roster's weakest car fills.
  float floor = 0.3f;

  void awake() override;

  /// A fill's share of its track for `value` between the roster's `worst` and `best`.
  static float share(float value, float worst, float best, float floor);

  static void describe(vorn::TypeBuilder<CarStatBars>& t);

 private:
  void setFill(vorn::SceneObject* fill, float share) const;
};
