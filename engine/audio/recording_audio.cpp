/*
 * Stores audio requests in plain containers instead of playing them, and the getters read them
 * back. Volumes and engine voices keep just the latest value per source, while loaded clips,
 * one-shots and stops accumulate until mark clears the last two.
 */
#include "engine/audio/recording_audio.h"

namespace vorn {

void RecordingAudio::loadClip(const AudioClip& clip) { loaded_.push_back(clip.name); }

void RecordingAudio::playOneShot(SourceId source, const AudioClip& clip, float scale) {
  // The volume is worked out now, so later volume changes leave the entry alone. Listener 0.5, a
  // source never set (1) and scale 0.8 give 0.4.
  oneShots_.push_back({source, clip.name, scale, listener_ * sourceVolume(source).value_or(1.f) * scale});
}

void RecordingAudio::setSourceVolume(SourceId source, float volume) { volumes_[source] = volume; }

void RecordingAudio::stopSource(SourceId source) {
  ++stops_[source];
  ++totalStops_;
}

void RecordingAudio::setEngineVoice(SourceId source, const EngineVoice& voice) { engines_[source] = voice; }

int RecordingAudio::oneShotCount(std::string_view clip) const {
  int n = 0;
  for (const auto& s : oneShots_) n += s.clip == clip;
  return n;
}

int RecordingAudio::stopCount(SourceId source) const {
  auto it = stops_.find(source);
  return it == stops_.end() ? 0 : it->second;
}

std::optional<float> RecordingAudio::sourceVolume(SourceId source) const {
  auto it = volumes_.find(source);
  if (it == volumes_.end()) return std::nullopt;
  return it->second;
}

std::optional<EngineVoice> RecordingAudio::engineVoice(SourceId source) const {
  auto it = engines_.find(source);
  if (it == engines_.end()) return std::nullopt;
  return it->second;
}

void RecordingAudio::mark() {
  oneShots_.clear();
  stops_.clear();
  totalStops_ = 0;
}

}  // namespace vorn
