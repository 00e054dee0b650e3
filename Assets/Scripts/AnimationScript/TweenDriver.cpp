/*
 * Passes scaled and unscaled frame time to the manager; without a driver, lookups give null.
 */
#include "Assets/Scripts/AnimationScript/TweenDriver.h"

void TweenDriver::afterRoutines(vorn::Runtime& rt) {
  manager_.update(rt.time().deltaTime, rt.time().unscaledDeltaTime);
}

vorn::tween::TweenManager* TweenDriver::managerOf(vorn::Runtime& rt) {
  TweenDriver* d = rt.system<TweenDriver>();
  return d ? &d->manager() : nullptr;
}
