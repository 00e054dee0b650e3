/*
 * Two independent clocks start together: update() fills the circle and the percentage, while a
 * timed call loads the menu. At 0.17 per second the fill is complete after about 5.9 seconds, just
 * before the call at 6, but the scene change does not wait for it.
 */
#include "Assets/Scripts/VornStuntLoading.h"

#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

void VornStuntLoading::start() {
  // Found by name, so the text must match the handler registered in describe().
  invokeLater("VornLoading", kMenuDelay);
  runtime().platform().setScreenSleepTimeout(vorn::ScreenSleep::Never);
}

void VornStuntLoading::update() {
  if (isComplete) return;
  progress += runtime().time().deltaTime * kFillRate;
  if (auto* img = Cercleimge.get()) img->fillAmount = progress;
  // The cast cuts off the fraction: progress 0.479 reads "47%".
  if (auto* label = progresstext.get()) label->setText(std::to_string(static_cast<int>(progress * 100.f)) + "%");
  if (progress >= 1.f) {
    isComplete = true;
    progress = 1.f;
  }
}

void VornStuntLoading::VornLoading() { runtime().loadScene(kMenuScene); }

void VornStuntLoading::describe(vorn::TypeBuilder<VornStuntLoading>& t) {
  t.field("Cercleimge", &VornStuntLoading::Cercleimge);
  t.field("progresstext", &VornStuntLoading::progresstext);
  t.field("progress", &VornStuntLoading::progress);
  t.field("isComplete", &VornStuntLoading::isComplete);
  t.handler("VornLoading", &VornStuntLoading::VornLoading);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<VornStuntLoading>("VornStuntLoading");
