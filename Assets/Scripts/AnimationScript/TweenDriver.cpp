#include "Assets/Scripts/AnimationScript/TweenDriver.h"

void TweenDriver::afterRoutines(vorn::Runtime& rt) {
  manager_.update(rt.time().deltaTime, rt.time().unscaledDeltaTime);
}

TweenDriver* TweenDriver::of(vorn::Runtime& rt) {
  for (vorn::System* s : rt.systems())
    if (auto* d = dynamic_cast<TweenDriver*>(s)) return d;
  return nullptr;
}

vorn::tween::TweenManager* TweenDriver::managerOf(vorn::Runtime& rt) {
  TweenDriver* d = of(rt);
  return d ? &d->manager() : nullptr;
}
