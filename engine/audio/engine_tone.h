#pragma once
/// The engine voice's sound: a looped sample (or a made-up engine hum) resampled so that its
/// pitch follows the vehicle. Pure code, so that tests can listen to it sample by sample.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vorn {

class EngineTone {
 public:
  /// Base frequency of the made-up hum at pitch 1.
  static constexpr float kBaseHz = 55.f;

  /// Loops `loop` (mono, at `loopRate`); an empty loop plays the made-up hum.
  void setLoop(std::vector<float> loop, int loopRate);
  /// The same, sharing a loop already converted (the mixer converts each clip once).
  void setLoop(std::shared_ptr<const std::vector<float>> loop, int loopRate);
  /// Loops a clip's own 16-bit samples (`channels` interleaved, mixed down as it plays), without
  /// a copy: they must outlive the tone.
  void setLoop(std::span<const int16_t> interleaved, int channels, int loopRate);
  /// Adds `frames` mono samples to `out` at `gain`, at `rate`, `pitch` times the loop's speed.
  /// The gain glides from the previous call's to this one's, so volume steps do not click.
  void render(float* out, int frames, int rate, float pitch, float gain);
  /// Starts the next render at the loop's beginning, at full gain.
  void restart();

 private:
  size_t loopFrames() const;
  float loopSample(size_t frame) const;

  std::shared_ptr<const std::vector<float>> loop_;
  std::span<const int16_t> pcm_;
  int pcmChannels_ = 1;
  int loopRate_ = 0;
  double phase_ = 0.0;  // loop position in samples, or hum phase in cycles
  float lastGain_ = -1.f;
};

}  // namespace vorn
