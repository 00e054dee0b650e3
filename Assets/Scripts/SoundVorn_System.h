#pragma once
// The one shared sound player: kept across scene loads, plays the clip table's one-shots.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/reflect/type_builder.h"

class SoundVorn_System : public vorn::Component {
 public:
  static vorn::Ref<SoundVorn_System> instaSound;

  std::vector<const vorn::AudioClip*> clips;
  vorn::Ref<vorn::AudioSource> audiosource;

  void awake() override;
  void start() override;

  void ThreeSound() { play(0); }
  void TwoSound() { play(1); }
  void OneSound() { play(2); }
  void GoSound() { play(3); }
  void crowdsound() { play(4); }
  void ButtonSound() { play(5); }

  static void describe(vorn::TypeBuilder<SoundVorn_System>& t);

 private:
  void play(size_t index);
};
