#pragma once
// Turns the finish-point camera about its own up axis while the level-complete sequence runs.
#include "engine/reflect/type_builder.h"

class FinishPointCamerarotitaion : public vorn::Component {
 public:
  float cameraspeed = 0.f;  // degrees per second of game time

  void update() override;

  static void describe(vorn::TypeBuilder<FinishPointCamerarotitaion>& t);
};
