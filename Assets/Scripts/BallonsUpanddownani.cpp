/*
 * Sets one endless tween on the object's world height when the component starts; without a tween
 * manager nothing is set up.
 */
#include "Assets/Scripts/BallonsUpanddownani.h"

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/AnimationScript/TweenTargets.h"

void BallonsUpanddownani::start() {
  vorn::tween::TweenManager* m = TweenDriver::managerOf(runtime());
  if (!m) return;
  const float y0 = transform().position().y;
  // The end value is worked out once, here: from a height of 5 the default distance aims at 105,
  // and a later change of moveDistance has no effect on it.
  m->to(TweenTargets::worldPositionAxis(&transform(), 1), y0 + moveDistance, moveDuration)
      .setLoops(-1, vorn::tween::LoopType::Yoyo)
      .setUpdateType(vorn::tween::UpdateType::Unscaled);
}

void BallonsUpanddownani::describe(vorn::TypeBuilder<BallonsUpanddownani>& t) {
  t.field("moveDistance", &BallonsUpanddownani::moveDistance);
  t.field("moveDuration", &BallonsUpanddownani::moveDuration);
}

// Registered next to the class: scene files find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<BallonsUpanddownani>("BallonsUpanddownani");
