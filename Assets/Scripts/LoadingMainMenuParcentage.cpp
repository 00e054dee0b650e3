#include "Assets/Scripts/LoadingMainMenuParcentage.h"

#include <algorithm>
#include <string>

void LoadingMainMenuParcentage::onEnable() { count_ = startRoutine(TimerUpdatedr()); }

void LoadingMainMenuParcentage::onDisable() {
  if (count_) stopRoutine(count_);
  count_ = {};
  if (auto* label = progresstext.get()) label->setText("0%");
}

void LoadingMainMenuParcentage::show(int value) {
  if (auto* label = progresstext.get()) label->setText(std::to_string(value) + "%");
}

vorn::Routine LoadingMainMenuParcentage::TimerUpdatedr() {
  // 32-bit floats on purpose: the steps sum to just under 5.5, so the loop waits 101 times.
  const float s = 1.f, e = 100.f, d = 5.5f;
  float t = 0.f;
  show(static_cast<int>(s));
  while (t < d) {
    const float w = d / (e - s + 1.f);
    co_await vorn::waitSeconds(w);
    t += w;
    show(static_cast<int>(s + (e - s) * std::clamp(t / d, 0.f, 1.f)));
  }
  show(static_cast<int>(e));
}

void LoadingMainMenuParcentage::describe(vorn::TypeBuilder<LoadingMainMenuParcentage>& t) {
  t.field("progresstext", &LoadingMainMenuParcentage::progresstext);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<LoadingMainMenuParcentage>("LoadingMainMenuParcentage");
