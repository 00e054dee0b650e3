/*
 * Finds the selected car's body once at start, then on a press pushes it up, turns it along its
 * velocity and starts a cool-down that update() counts back to zero. The push and turn are also
 * reported to the run timer, with the same values the body received.
 */
#include "Assets/Scripts/VornResetCar.h"

#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/pref_keys.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

void VornResetCar::start() {
  const int index = runtime().prefs().getInt(prefkeys::kCurrentStuntCar);
  // An index outside the list leaves target and myRigidbody as the scene set them.
  if (index < 0 || static_cast<size_t>(index) >= transforms.size()) return;
  target = transforms[static_cast<size_t>(index)];
  if (auto* t = target.get()) myRigidbody = t->object().getComponent<vorn::Rigidbody>();
}

void VornResetCar::update() {
  if (restTime == 0.f) return;
  restTime -= runtime().time().deltaTime;
  // Clamped to exactly 0 because both this method and MyReset() compare with 0: 0.01 left minus a
  // 0.02 frame would otherwise stay at -0.01 and keep the button blocked.
  if (restTime < 0.f) restTime = 0.f;
}

void VornResetCar::MyReset() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
  // A press during the cool-down still makes its sound but does not touch the car.
  if (restTime != 0.f) return;
  if (auto* rb = myRigidbody.get()) {
    rb->addForce(kUpForce * vorn::kUp);
    const glm::vec3 v = rb->velocity();
    const float length = glm::length(v);
    // Velocity (0, -3, 4) has length 5 and gives (0, -0.6, 0.8), so the vertical part of the
    // motion counts too. The threshold avoids dividing by zero for a car at rest.
    const glm::vec3 direction = length > 0.00001f ? v / length : glm::vec3(0.f);
    const glm::quat turn = vorn::lookRotation(direction, vorn::kUp);
    rb->moveRotation(turn);
    if (auto* timer = RunTimer::instance.get()) timer->notePush(kUpForce * vorn::kUp, turn);
  }
  restTime = kCoolDown;
}

void VornResetCar::describe(vorn::TypeBuilder<VornResetCar>& t) {
  t.field("transforms", &VornResetCar::transforms);
  t.field("target", &VornResetCar::target);
  t.field("myRigidbody", &VornResetCar::myRigidbody);
  t.field("restTime", &VornResetCar::restTime);
  t.handler("MyReset", &VornResetCar::MyReset);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<VornResetCar>("VornResetCar");
