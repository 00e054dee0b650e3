/*
 * Runs the start countdown as one routine begun in start(): each step puts a text on the label and
 * plays its sound, and the last step hides the label and hands over to driving. The waits add up
 * to 4.5 seconds before the car is freed: 0.5 ahead of "3", then 1 after each of the four texts.
 */
#include "Assets/Scripts/VornCountDownSc.h"

#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/driving_links.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

vorn::Ref<VornCountDownSc> VornCountDownSc::instaCd;

void VornCountDownSc::start() {
  // The first instance keeps the static reference; a later one leaves it alone but still runs its
  // own countdown.
  if (!instaCd.get()) instaCd = this;
  startRoutine(countdownF());
}

// `sound` is a plain function pointer, so the lambdas passed in capture nothing and look up the
// sound system when called. A missing label does not stop the sound.
void VornCountDownSc::showNumber(const char* text, void (*sound)(), bool switchOff) {
  vorn::SceneObject* label = countDowntimer.get();
  // Off and on again, so whatever animates the label when it is switched on runs again.
  if (label && switchOff) label->setActive(false);
  if (label)
    if (auto* l = label->getComponent<vorn::Label>()) l->setText(text);
  if (label) label->setActive(true);
  if (instaCd.get()) sound();
}

vorn::Routine VornCountDownSc::countdownF() {
  co_await vorn::waitSeconds(0.5f);
  // No earlier step has switched the label on, so this one skips the off-and-on restart that the
  // later texts ask for.
  showNumber(
      "3",
      [] {
        if (auto* s = SoundVorn_System::instaSound.get()) s->ThreeSound();
      },
      false);
  co_await vorn::waitSeconds(1.f);
  showNumber(
      "2",
      [] {
        if (auto* s = SoundVorn_System::instaSound.get()) s->TwoSound();
      },
      true);
  co_await vorn::waitSeconds(1.f);
  showNumber(
      "1",
      [] {
        if (auto* s = SoundVorn_System::instaSound.get()) s->OneSound();
      },
      true);
  co_await vorn::waitSeconds(1.f);
  showNumber(
      "Go",
      [] {
        if (auto* s = SoundVorn_System::instaSound.get()) s->GoSound();
      },
      true);
  co_await vorn::waitSeconds(1.f);
  if (auto* label = countDowntimer.get()) label->setActive(false);
  driving::showControls(runtime(), true);
  driving::releaseCar(runtime());
}

void VornCountDownSc::describe(vorn::TypeBuilder<VornCountDownSc>& t) {
  t.staticField("instaCd", &VornCountDownSc::instaCd);
  t.field("countDowntimer", &VornCountDownSc::countDowntimer);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<VornCountDownSc>("VornCountDownSc");
