#pragma once
/// A backend for tests: plays nothing and remembers everything it was asked.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace vorn {

class RecordingAudio final : public AudioBackend {
 public:
  struct OneShot {
    SourceId source;
    std::string clip;
    float scale;
    /// listener × source × scale when it was played.
    float volume;
  };

  void loadClip(const AudioClip& clip) override;
  void playOneShot(SourceId source, const AudioClip& clip, float scale) override;
  void setSourceVolume(SourceId source, float volume) override;
  void stopSource(SourceId source) override;
  void setListenerVolume(float volume) override { listener_ = volume; }
  void setEngineVoice(SourceId source, const EngineVoice& voice) override;
  void stopEngineVoice(SourceId source) override { engines_.erase(source); }

  /// One-shots of the clip named `clip` since the last mark().
  int oneShotCount(std::string_view clip) const;
  /// Every one-shot since the last mark(), in order.
  const std::vector<OneShot>& oneShots() const { return oneShots_; }
  /// Times stopSource(source) was called since the last mark().
  int stopCount(SourceId source) const;
  int totalStops() const { return totalStops_; }
  float listenerVolume() const { return listener_; }
  /// Last volume given to the source (by setSourceVolume), if any.
  std::optional<float> sourceVolume(SourceId source) const;
  /// The engine voice of `source`, when one plays.
  std::optional<EngineVoice> engineVoice(SourceId source) const;
  const std::vector<std::string>& loadedClips() const { return loaded_; }
  /// Forgets the counts (one-shots, stops); volumes and engine voices stay.
  void mark();

 private:
  std::vector<std::string> loaded_;
  std::vector<OneShot> oneShots_;
  std::map<SourceId, int> stops_;
  int totalStops_ = 0;
  std::map<SourceId, float> volumes_;
  std::map<SourceId, EngineVoice> engines_;
  float listener_ = 1.f;
};

}  // namespace vorn
