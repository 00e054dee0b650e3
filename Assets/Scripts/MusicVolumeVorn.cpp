/*
 * Ties a slider to the saved music volume: start() loads the preference into the slider, and
 * changeMusic() writes the slider's value back.
 */
#include "Assets/Scripts/MusicVolumeVorn.h"

#include <algorithm>

#include "Assets/Scripts/GameAudio.h"
#include "engine/prefs/prefs.h"

void MusicVolumeVorn::start() {
  if (auto* s = slider.get())
    s->setValueWithoutNotify(
        std::clamp(runtime().prefs().getFloat(GameAudio::kMusicKey, GameAudio::kDefaultMusic), 0.f, 1.f));
}

void MusicVolumeVorn::changeMusic() {
  if (auto* s = slider.get()) runtime().prefs().setFloat(GameAudio::kMusicKey, s->value());
}

void MusicVolumeVorn::describe(vorn::TypeBuilder<MusicVolumeVorn>& t) {
  t.field("slider", &MusicVolumeVorn::slider);
  t.handler("changeMusic", &MusicVolumeVorn::changeMusic);
}

static const vorn::TypeInfo& kRegistered = vorn::registerType<MusicVolumeVorn>("MusicVolumeVorn");
