#pragma once
/// The real sound device, through SDL_mixer. With SDL_AUDIODRIVER=dummy it runs headless.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/engine_tone.h"

struct Mix_Chunk;

namespace vorn {

class MixerAudio final : public AudioBackend {
 public:
  /// Opens the default device at `frequency`; nullptr (and one error line) when there is
  /// no device or a MixerAudio is open already (the mixer is one per process).
  static std::unique_ptr<MixerAudio> open(int frequency = 44100);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  /// Queues the clip for conversion to the device's format on the mixer's own thread, so
  /// that loading every clip at start does not hold up the first frame. A clip played
  /// before its turn is converted there and then.
  void loadClip(const AudioClip& clip) override;
  void playOneShot(SourceId source, const AudioClip& clip, float scale) override;
  void setSourceVolume(SourceId source, float volume) override;
  void stopSource(SourceId source) override;
  void setListenerVolume(float volume) override;
  void setEngineVoice(SourceId source, const EngineVoice& voice) override;
  void stopEngineVoice(SourceId source) override;
  /// Drops the clip's one-shot copy (and its place in the converter's queue) unless it is
  /// playing; a later one-shot converts it again.
  void voiceOnly(const AudioClip& clip) override;

  /// One-shots of `source` playing now.
  int playingCount(SourceId source) const;
  /// Mixer volumes (0..128) of the channels playing one-shots of `source`.
  std::vector<int> channelVolumes(SourceId source) const;
  /// Engine voices playing now.
  int engineVoiceCount() const;
  /// Seconds of sound the clip's converted samples last, once it has been played; 0 before.
  double playedSeconds(const AudioClip& clip) const;
  int deviceRate() const { return rate_; }
  int deviceChannels() const { return deviceChannels_; }
  /// `clip` as the device plays it (16-bit, interleaved), converted on first need; empty when
  /// it cannot be.
  std::vector<int16_t> deviceSamples(const AudioClip& clip);
  /// Bytes the converted clips played so far hold.
  size_t heldBytes() const;

 private:
  struct Chunk {
    std::vector<uint8_t> pcm;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  struct Voice {
    SourceId source = 0;
    const AudioClip* clip = nullptr;
    bool loopSet = false;
    float pitch = 1.f;
    float volume = 1.f;
    float sourceVolume = 1.f;
    EngineTone tone;
  };
  struct Channel {
    SourceId source = 0;
    float scale = 1.f;
  };
  struct Converted {
    std::vector<uint8_t> pcm;
    std::string error;  // empty when converted
  };

  MixerAudio(int rate, int channels);
  int volumeOf(SourceId source, float scale) const;
  float sourceVolumeOf(SourceId source) const;
  const Chunk* chunkOf(const AudioClip& clip);
  Converted takeConverted(const AudioClip& clip);
  static Converted convert(const AudioClip& clip, int rate, int channels);
  void runConverter();
  int freeChannel();
  static void mixVoices(void* self, uint8_t* stream, int len);

  int rate_;
  int deviceChannels_;
  float listener_ = 1.f;
  std::unordered_map<const AudioClip*, Chunk> chunks_;
  std::unordered_map<SourceId, float> sourceVolumes_;
  std::vector<Channel> channels_;
  std::vector<float> scratch_;  // audio thread only
  // Engine voices are rendered on the audio thread; this guards them and listener_'s copy.
  mutable std::mutex voiceMutex_;
  std::vector<std::unique_ptr<Voice>> voices_;
  float voiceListener_ = 1.f;
  // Clips waiting for the converter thread, and what it has made of them.
  std::mutex convertMutex_;
  std::condition_variable convertChanged_;
  std::deque<const AudioClip*> toConvert_;
  const AudioClip* converting_ = nullptr;
  std::unordered_map<const AudioClip*, Converted> converted_;
  std::unordered_set<const AudioClip*> voiceOnly_;  // not converted ahead of a one-shot
  bool stopConverter_ = false;
  std::thread converter_;
};

}  // namespace vorn
