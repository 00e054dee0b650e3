#pragma once
// Bobs its object up by moveDistance and back down, for ever, on unscaled time.
#include "engine/reflect/type_builder.h"

class BallonsUpanddownani : public vorn::Component {
 public:
  float moveDistance = 100.f;
  float moveDuration = 1.f;

  void start() override;

  static void describe(vorn::TypeBuilder<BallonsUpanddownani>& t);
};
