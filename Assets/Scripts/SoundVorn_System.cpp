#include "Assets/Scripts/SoundVorn_System.h"

#include "Assets/Scripts/pref_keys.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"

vorn::Ref<SoundVorn_System> SoundVorn_System::instaSound;

void SoundVorn_System::awake() {
  if (!instaSound.get()) instaSound = this;
  // Every sound system survives loads, also one that did not become the instance.
  object().keepAcrossLoads();
}

void SoundVorn_System::start() {
  audiosource = object().getComponent<vorn::AudioSource>();
  auto& prefs = runtime().prefs();
  const float volume = prefs.getFloat(prefkeys::kMaxSound, 1.f);
  prefs.setFloat(prefkeys::kMaxSound, volume);
  if (auto* src = audiosource.get()) src->setVolume(volume);
  runtime().platform().setScreenSleepTimeout(vorn::ScreenSleep::Never);
}

void SoundVorn_System::play(size_t index) {
  if (index >= clips.size()) return;  // a short table leaves the missing sounds silent
  if (auto* src = audiosource.get()) src->playOneShot(clips[index]);
}

void SoundVorn_System::describe(vorn::TypeBuilder<SoundVorn_System>& t) {
  t.staticField("instaSound", &SoundVorn_System::instaSound);
  t.field("clips", &SoundVorn_System::clips);
  t.field("audiosource", &SoundVorn_System::audiosource);
  t.handler("ThreeSound", &SoundVorn_System::ThreeSound);
  t.handler("TwoSound", &SoundVorn_System::TwoSound);
  t.handler("OneSound", &SoundVorn_System::OneSound);
  t.handler("GoSound", &SoundVorn_System::GoSound);
  t.handler("crowdsound", &SoundVorn_System::crowdsound);
  t.handler("ButtonSound", &SoundVorn_System::ButtonSound);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<SoundVorn_System>("SoundVorn_System");
