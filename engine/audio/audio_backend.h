#pragma once
/// The one narrow interface between the audio model and a sound device.
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace vorn {

/// Identifies an audio source to a backend; 0 is no source.
using SourceId = uint32_t;

/// A looping engine sound whose pitch follows the vehicle.
struct EngineVoice {
  /// Looped clip; nullptr lets the backend make its own engine tone.
  const AudioClip* clip = nullptr;
  /// 1 plays the clip (or the base tone) as it is; 2 an octave higher.
  float pitch = 1.f;
  float volume = 1.f;
};

/// Volumes given to a backend are already clamped to 0..1. The backend multiplies every
/// sound by the listener volume itself, so that changing it reaches sounds already playing.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Prepares a clip; called once per clip, before it is first played. The clip outlives
  /// every use the backend makes of it.
  virtual void loadClip(const AudioClip& clip) = 0;
  /// Plays `clip` once on `source`, over whatever the source already plays. It sounds at
  /// listener volume × source volume × `scale`.
  virtual void playOneShot(SourceId source, const AudioClip& clip, float scale) = 0;
  /// Source volume (1 until set); sounds of the source that are playing follow it.
  virtual void setSourceVolume(SourceId source, float volume) = 0;
  /// Ends every one-shot that `source` is playing.
  virtual void stopSource(SourceId source) = 0;
  /// Global volume multiplying everything, engine voices included.
  virtual void setListenerVolume(float volume) = 0;
  /// Starts the engine voice of `source`, or updates it when it plays already.
  virtual void setEngineVoice(SourceId source, const EngineVoice& voice) = 0;
  virtual void stopEngineVoice(SourceId source) = 0;
  /// Says that `clip` is heard only as a looped engine voice, so a backend need not keep a
  /// copy of it made for one-shots (playing it once still works).
  virtual void voiceOnly(const AudioClip& /*clip*/) {}
};

}  // namespace vorn
