/*
 * Adds a looping engine sound to a buffer, one block at a time. It plays a float loop, or 16-bit
 * samples mixed down to mono, or a made-up tone when there is no usable loop. Position and last
 * gain carry over between blocks, so consecutive blocks join smoothly.
 */
#include "engine/audio/engine_tone.h"

#include <cmath>
#include <numbers>

namespace vorn {

void EngineTone::setLoop(std::vector<float> loop, int loopRate) {
  setLoop(loop.empty() ? nullptr : std::make_shared<const std::vector<float>>(std::move(loop)), loopRate);
}

void EngineTone::setLoop(std::shared_ptr<const std::vector<float>> loop, int loopRate) {
  loop_ = loop && !loop->empty() ? std::move(loop) : nullptr;
  pcm_ = {};
  loopRate_ = loopRate;
  // The position counts frames in a loop but cycles in the tone, so an old value would mean
  // nothing for the new sound.
  phase_ = 0.0;
}

void EngineTone::setLoop(std::span<const int16_t> interleaved, int channels, int loopRate) {
  loop_ = nullptr;
  pcmChannels_ = channels > 0 ? channels : 1;
  // Only a view is kept, so the samples must outlive their use here. Less than one full frame
  // counts as no loop.
  pcm_ = interleaved.size() >= size_t(pcmChannels_) ? interleaved : std::span<const int16_t>{};
  loopRate_ = loopRate;
  phase_ = 0.0;
}

size_t EngineTone::loopFrames() const { return loop_ ? loop_->size() : pcm_.size() / size_t(pcmChannels_); }

float EngineTone::loopSample(size_t frame) const {
  if (loop_) return (*loop_)[frame];
  const size_t at = frame * size_t(pcmChannels_);
  int sum = 0;
  for (int c = 0; c < pcmChannels_; ++c) sum += pcm_[at + size_t(c)];
  // Averages the channels: 16384 and 0 in stereo give 16384 / 65536 = 0.25.
  return float(sum) / (32768.f * float(pcmChannels_));
}

void EngineTone::restart() {
  phase_ = 0.0;
  // A negative gain means no previous block, so the next render starts at its own gain without a
  // ramp.
  lastGain_ = -1.f;
}

void EngineTone::render(float* out, int frames, int rate, float pitch, float gain) {
  if (frames <= 0 || rate <= 0) return;
  const float from = lastGain_ < 0.f ? gain : lastGain_;
  lastGain_ = gain;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const size_t n = loopRate_ > 0 ? loopFrames() : 0;
  for (int i = 0; i < frames; ++i) {
    // Ramps to the new gain to avoid a click: from 0 to 1 over 4 frames gives 0.25, 0.5, 0.75, 1.
    const float g = from + (gain - from) * static_cast<float>(i + 1) / static_cast<float>(frames);
    float s;
    if (n > 0) {
      const size_t a = static_cast<size_t>(phase_) % n;
      const float t = static_cast<float>(phase_ - std::floor(phase_));
      const float x0 = loopSample(a), x1 = loopSample((a + 1) % n);
      s = x0 + (x1 - x0) * t;  // linear interpolation
      // A 22050 Hz loop at 44100 Hz output advances 0.5 frames per sample at pitch 1, and 1 at
      // pitch 2.
      phase_ += static_cast<double>(pitch) * loopRate_ / rate;
      // One step can be longer than a short loop, so a single subtraction would not be enough.
      if (phase_ >= static_cast<double>(n)) phase_ = std::fmod(phase_, static_cast<double>(n));
    } else {
      // A few harmonics of the firing frequency and a rough edge of saw.
      const double x = kTwoPi * phase_;
      const double saw = 2.0 * (phase_ - std::floor(phase_)) - 1.0;
      s = static_cast<float>(0.5 * std::sin(x) + 0.25 * std::sin(2 * x) + 0.12 * std::sin(3 * x) + 0.13 * saw);
      phase_ += static_cast<double>(kBaseHz) * pitch / rate;
      if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    }
    out[i] += s * g;
  }
}

}  // namespace vorn
