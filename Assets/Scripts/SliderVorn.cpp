#include "Assets/Scripts/SliderVorn.h"

#include "Assets/Scripts/pref_keys.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

vorn::Ref<SliderVorn> SliderVorn::instanceSC;

void SliderVorn::start() {
  if (!instanceSC.get()) instanceSC = this;
  auto& prefs = runtime().prefs();
  if (!prefs.hasKey(prefkeys::kMaxSound)) prefs.setFloat(prefkeys::kMaxSound, 1.f);
  Load();
}

void SliderVorn::Load() {
  // Setting the value notifies the slider's handlers, so a bound cahangevalume follows.
  if (auto* s = audioSource.get()) s->setValue(runtime().prefs().getFloat(prefkeys::kMaxSound));
}

void SliderVorn::cahangevalume() {
  if (auto* s = audioSource.get()) runtime().audio().setListenerVolume(s->value());
}

void SliderVorn::save() {
  if (auto* s = audioSource.get()) runtime().prefs().setFloat(prefkeys::kMaxSound, s->value());
}

void SliderVorn::describe(vorn::TypeBuilder<SliderVorn>& t) {
  t.staticField("instanceSC", &SliderVorn::instanceSC);
  t.field("audioSource", &SliderVorn::audioSource);
  t.handler("Load", &SliderVorn::Load);
  t.handler("cahangevalume", &SliderVorn::cahangevalume);
  t.handler("save", &SliderVorn::save);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<SliderVorn>("SliderVorn");
