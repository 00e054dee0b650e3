#include "engine/audio/engine_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace vorn {
namespace {

constexpr int kRate = 44100;

// Upward zero crossings in one second of output: the sound's fundamental frequency.
int frequencyOf(EngineTone& tone, float pitch) {
  std::vector<float> out(kRate, 0.f);
  tone.render(out.data(), kRate, kRate, pitch, 1.f);
  int n = 0;
  for (size_t i = 1; i < out.size(); ++i) n += out[i - 1] < 0.f && out[i] >= 0.f;
  return n;
}

TEST(EngineTone, LoopPitchScalesItsFrequency) {
  std::vector<float> loop(kRate / 100);  // one cycle of 100 Hz
  for (size_t i = 0; i < loop.size(); ++i)
    loop[i] =
        static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(loop.size())));
  EngineTone tone;
  tone.setLoop(loop, kRate);
  for (float pitch : {0.5f, 1.f, 2.f, 3.5f}) {
    tone.restart();
    EXPECT_NEAR(frequencyOf(tone, pitch), 100.f * pitch, 1.f) << pitch;
  }
}

TEST(EngineTone, MadeUpHumFollowsPitchToo) {
  EngineTone tone;
  const int base = frequencyOf(tone, 1.f);
  tone.restart();
  const int doubled = frequencyOf(tone, 2.f);
  EXPECT_GT(base, 0);
  EXPECT_NEAR(doubled, 2 * base, 2);
}

// A volume change glides over one buffer instead of stepping (a step is an audible click).
TEST(EngineTone, GainGlidesBetweenBuffers) {
  std::vector<float> loop(64, 1.f);  // constant signal: output equals the gain
  EngineTone tone;
  tone.setLoop(loop, kRate);
  std::vector<float> a(100, 0.f), b(100, 0.f);
  tone.render(a.data(), 100, kRate, 1.f, 1.f);
  tone.render(b.data(), 100, kRate, 1.f, 0.f);
  EXPECT_FLOAT_EQ(a.back(), 1.f);
  EXPECT_NEAR(b.front(), 0.99f, 1e-5);
  EXPECT_FLOAT_EQ(b.back(), 0.f);
  for (size_t i = 1; i < b.size(); ++i) EXPECT_LE(std::abs(b[i] - b[i - 1]), 0.0101f);
}

// A clip's own 16-bit samples loop as they are, channels mixed down: the same sound as the
// float loop made from them, with no copy held.
TEST(EngineTone, PlaysAClipsSamplesWithoutACopy) {
  std::vector<float> mono(kRate / 100);
  std::vector<int16_t> stereo;
  for (size_t i = 0; i < mono.size(); ++i) {
    const double x = std::sin(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(mono.size()));
    const auto left = static_cast<int16_t>(std::lround(30000.0 * x)), right = static_cast<int16_t>(left / 3);
    stereo.insert(stereo.end(), {left, right});
    mono[i] = (float(left) + float(right)) / (2.f * 32768.f);
  }
  EngineTone fromFloat, fromClip;
  fromFloat.setLoop(mono, kRate);
  fromClip.setLoop(stereo, 2, kRate);
  for (float pitch : {1.f, 1.7f}) {
    std::vector<float> a(2000, 0.f), b(2000, 0.f);
    fromFloat.render(a.data(), 2000, kRate, pitch, 0.8f);
    fromClip.render(b.data(), 2000, kRate, pitch, 0.8f);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5f) << pitch << " at " << i;
    EXPECT_GT(*std::max_element(b.begin(), b.end()), 0.4f);
  }
  EXPECT_NEAR(frequencyOf(fromClip, 2.f), 200.f, 1.f);
  // Fewer samples than one frame: the made-up hum, not a read past the end.
  EngineTone torn;
  const int16_t one = 1000;
  torn.setLoop(std::span<const int16_t>(&one, 1), 2, kRate);
  EXPECT_GT(frequencyOf(torn, 1.f), 0);
}

}  // namespace
}  // namespace vorn
