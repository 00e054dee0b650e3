/*
 * Runs an endless two-leg cycle in which MoveImage starts a tween, its completion calls arrived,
 * and arrived flips the direction and schedules MoveImage again. With the default timings the
 * image is hidden for 1.5 seconds per round: the 0.5 wait at the target plus the 1.0 return.
 */
#include "Assets/Scripts/AnimationScript/Shiner/Shiner.h"

#include "Assets/Scripts/AnimationScript/TweenDriver.h"
#include "Assets/Scripts/AnimationScript/TweenTargets.h"

void Shiner::onEnable() {
  if (runOnEnable) MoveImage();
}

void Shiner::start() {
  if (runOnStart) MoveImage();
}

void Shiner::MoveImage() {
  vorn::Image* image = imageToMove.get();
  vorn::Transform* goal = movingToTarget ? targetPosition.get() : startPosition.get();
  vorn::tween::TweenManager* m = TweenDriver::managerOf(runtime());
  if (!image || !goal || !m) return;  // a missing part ends the cycle
  // Copied so the callback reports the leg it was started for, even if the member changes
  // meanwhile.
  const bool towardsTarget = movingToTarget;
  // The callback holds a reference instead of this, and does nothing if the component is gone when
  // the tween ends.
  vorn::Ref<Shiner> self(this);
  m->to(TweenTargets::worldPosition(&image->transform()), goal->position(), moveDuration)
      .setEase(vorn::tween::Ease::Linear)
      .onComplete([self, towardsTarget] {
        if (Shiner* s = self.get()) s->arrived(towardsTarget);
      });
}

void Shiner::arrived(bool atTarget) {
  if (vorn::Image* image = imageToMove.get()) image->object().setActive(!atTarget);
  movingToTarget = !atTarget;
  // The text must match the handler name registered in describe.
  invokeLater("MoveImage", delayBetweenMovements);
}

void Shiner::describe(vorn::TypeBuilder<Shiner>& t) {
  t.field("imageToMove", &Shiner::imageToMove);
  t.field("startPosition", &Shiner::startPosition);
  t.field("targetPosition", &Shiner::targetPosition);
  t.field("runOnStart", &Shiner::runOnStart);
  t.field("runOnEnable", &Shiner::runOnEnable);
  t.field("moveDuration", &Shiner::moveDuration);
  t.field("delayBetweenMovements", &Shiner::delayBetweenMovements);
  t.field("movingToTarget", &Shiner::movingToTarget);
  t.handler("MoveImage", &Shiner::MoveImage);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Shiner>("Shiner");
