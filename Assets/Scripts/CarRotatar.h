#pragma once
// Turns its object about its own vertical axis at Speed degrees per second of game time
// (the garage turntable); a paused game stops it.
#include "engine/reflect/type_builder.h"

class CarRotatar : public vorn::Component {
 public:
  float Speed = 0.f;

  void update() override;

  static void describe(vorn::TypeBuilder<CarRotatar>& t);
};
