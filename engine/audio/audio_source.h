#pragma once
/// The audio source component: plays one-shots that overlap, stops them all, has a volume.
#include "engine/audio/audio_system.h"
#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"

namespace vorn {

class AudioSource : public Component {
 public:
  /// 0..1 (clamped); one-shots already playing follow it.
  float volume() const;
  void setVolume(float volume);
  /// Plays `clip` once over whatever the source plays. Nothing plays for a null clip, while
  /// the source is disabled or its object inactive, or without an audio system.
  void playOneShot(const AudioClip* clip, float volumeScale = 1.f);
  /// Ends every one-shot this source plays; the next one-shot plays normally.
  void stop();
  /// Starts or updates the looping engine voice (the vehicle's engine sound).
  void setEngineVoice(const EngineVoice& voice);
  void stopEngineVoice();
  /// The source in the audio system, 0 before the component woke or without audio.
  SourceId sourceId() const { return source_; }

  void awake() override;
  void onDisable() override;
  void onDestroy() override;

  static void describe(TypeBuilder<AudioSource>& t);

 private:
  /// The audio system, with the source's volume brought up to date (the editor field may
  /// have been written directly, after the component woke).
  AudioSystem* audio();

  float volume_ = 1.f;
  float sentVolume_ = -1.f;
  SourceId source_ = 0;
};

/// Registers the audio components (AudioSource).
void registerAudioTypes(TypeRegistry& registry = TypeRegistry::global());

/// Clip fields in scene files name a loaded clip ("three"), or null for none.
template <>
struct FieldCodec<const AudioClip*> {
  static void read(const AudioClip*& v, const Json& j, FieldReader& r);
  static Json write(const AudioClip* const& v);
};

}  // namespace vorn
