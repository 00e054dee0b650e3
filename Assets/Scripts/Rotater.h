#pragma once
// Turns its object about its own z axis (in the screen plane) at Speed degrees per second
// of game time; a paused game stops it.
#include "engine/reflect/type_builder.h"

class Rotater : public vorn::Component {
 public:
  float Speed = 0.f;

  void update() override;

  static void describe(vorn::TypeBuilder<Rotater>& t);
};
