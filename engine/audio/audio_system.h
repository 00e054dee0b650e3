#pragma once
/// The audio model the game sees: a clip table by name, sources with a volume, and one
/// global listener volume multiplying everything. A backend does the playing.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace vorn {

class AudioSystem {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioBackend& backend() const { return *backend_; }

  // --- clips ---------------------------------------------------------------------------
  /// Adds a clip to the table and hands it to the backend. Clips live as long as the
  /// system, so pointers to them stay valid. A second clip of the same name is refused
  /// (error line) and the first is returned.
  const AudioClip* addClip(AudioClip clip);
  /// Loads every .wav file of `folder`, named after the file stems; a bad file is skipped
  /// with an error line naming it. Returns the number loaded.
  int loadClips(const std::filesystem::path& folder);
  /// The clip named `name`, or nullptr.
  const AudioClip* clip(std::string_view name) const;
  /// Every clip, by name.
  std::vector<const AudioClip*> clips() const;
  /// Whether a scene naming the clip `name`, which is not loaded, plays nothing instead of
  /// failing to load: true for a clip whose file was skipped as damaged, and for any name
  /// once missingClipsSilent is set (the game: a deleted file must not stop it). The first
  /// time a name is missing it says so in an error line.
  bool silentIfMissing(std::string_view name);
  /// The game sets this; tools and tests keep the strict check that catches typing errors.
  void setMissingClipsSilent(bool on) { missingSilent_ = on; }

  // --- listener ------------------------------------------------------------------------
  /// Global volume, 0..1 (clamped).
  void setListenerVolume(float volume);
  float listenerVolume() const { return listener_; }

  // --- sources -------------------------------------------------------------------------
  /// A new source at volume 1.
  SourceId createSource();
  /// Stops the source's sounds and forgets it.
  void destroySource(SourceId source);
  /// Source volume, 0..1 (clamped); playing one-shots follow it.
  void setSourceVolume(SourceId source, float volume);
  float sourceVolume(SourceId source) const;
  /// Plays `clip` once, overlapping what the source plays; a null clip or an unknown
  /// source plays nothing.
  void playOneShot(SourceId source, const AudioClip* clip, float volumeScale = 1.f);
  /// Ends every one-shot of the source; the next one-shot plays normally.
  void stop(SourceId source);
  /// Starts or updates the source's looping voice (an engine, or any looped clip: wind,
  /// music); one per source.
  void setEngineVoice(SourceId source, const EngineVoice& voice);
  void stopEngineVoice(SourceId source);
  /// `clip` is heard only as a looped voice: the device need not keep a one-shot copy of it.
  void voiceOnly(const AudioClip* clip);
  /// The voice the source plays now (as last set, clamped), or nullptr.
  const EngineVoice* engineVoice(SourceId source) const;
  /// The source plays a voice that is heard: its volume, the source's and the listener's
  /// are all above 0.
  bool voiceAudible(SourceId source) const;

  // --- counts for tests and scenario scripts, whatever the backend ---------------------
  /// One-shots of the clip named `name` since the last markCounts().
  int oneShotCount(std::string_view name) const;
  void markCounts() { counts_.clear(); }

 private:
  // Clips before the backend, so the backend (which may still be preparing them on a
  // thread of its own) goes first.
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
  std::unique_ptr<AudioBackend> backend_;
  std::unordered_map<SourceId, float> sources_;
  std::unordered_map<SourceId, EngineVoice> voices_;
  std::map<std::string, int, std::less<>> counts_;
  std::set<std::string, std::less<>> damaged_, reported_;
  bool missingSilent_ = false;
  SourceId nextSource_ = 1;
  float listener_ = 1.f;
};

}  // namespace vorn
