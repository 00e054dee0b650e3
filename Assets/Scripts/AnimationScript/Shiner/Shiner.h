#pragma once
// Sweeps a shine image across to a target point, hides it there, brings it back unseen to
// the start and shows it again, for ever; the moves follow the game's time scale.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class Shiner : public vorn::Component {
 public:
  vorn::Ref<vorn::Image> imageToMove;
  vorn::Ref<vorn::Transform> startPosition;
  vorn::Ref<vorn::Transform> targetPosition;
  bool runOnStart = true;
  bool runOnEnable = false;
  float moveDuration = 1.f;
  float delayBetweenMovements = 0.5f;

  void onEnable() override;
  void start() override;

  static void describe(vorn::TypeBuilder<Shiner>& t);

 private:
  bool movingToTarget = true;

  void MoveImage();
  void arrived(bool atTarget);
};
