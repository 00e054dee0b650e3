// The real mixer on SDL's dummy driver: nothing is heard, but channels, volumes and the
// engine voice's audio thread all run.
#include "engine/audio/mixer_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

namespace vorn {
namespace {

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // CTest sets it; this covers a direct run
    auto m = MixerAudio::open();
    ASSERT_NE(m, nullptr);
    mixer = m.get();
    audio = std::make_unique<AudioSystem>(std::move(m));
    ASSERT_EQ(audio->loadClips(std::filesystem::path(VORN_SOURCE_DIR) / "Assets" / "Audio"), 19);  // every shipped clip
  }
  MixerAudio* mixer = nullptr;
  std::unique_ptr<AudioSystem> audio;
};

// The crowd clip lasts 1.8 s of real playback, so it is still playing when checked.
TEST_F(MixerAudioTest, OneShotsOverlapAndStopPerSource) {
  SourceId a = audio->createSource();
  SourceId b = audio->createSource();
  audio->playOneShot(a, audio->clip("crowd"));
  audio->playOneShot(a, audio->clip("crowd"));
  audio->playOneShot(b, audio->clip("crowd"));
  EXPECT_EQ(mixer->playingCount(a), 2);
  EXPECT_EQ(mixer->playingCount(b), 1);

  audio->stop(a);
  EXPECT_EQ(mixer->playingCount(a), 0);
  EXPECT_EQ(mixer->playingCount(b), 1);

  audio->playOneShot(a, audio->clip("crowd"));
  EXPECT_EQ(mixer->playingCount(a), 1);
}

TEST_F(MixerAudioTest, VolumesReachPlayingChannels) {
  SourceId s = audio->createSource();
  audio->setSourceVolume(s, 0.5f);
  audio->playOneShot(s, audio->clip("crowd"));
  EXPECT_EQ(mixer->channelVolumes(s), std::vector<int>{64});
  audio->setListenerVolume(0.5f);
  EXPECT_EQ(mixer->channelVolumes(s), std::vector<int>{32});
  audio->setSourceVolume(s, 1.f);
  EXPECT_EQ(mixer->channelVolumes(s), std::vector<int>{64});
  audio->setListenerVolume(0.f);
  EXPECT_EQ(mixer->channelVolumes(s), std::vector<int>{0});
}

TEST_F(MixerAudioTest, ManyOneShotsGrowTheMixer) {
  SourceId s = audio->createSource();
  for (int i = 0; i < 40; ++i) audio->playOneShot(s, audio->clip("crowd"));
  EXPECT_EQ(mixer->playingCount(s), 40);
}

TEST_F(MixerAudioTest, EngineVoicesStartUpdateAndStop) {
  SourceId car = audio->createSource();
  audio->setEngineVoice(car, {audio->clip("engine_loop"), 1.f, 1.f});
  audio->setEngineVoice(car, {audio->clip("engine_loop"), 2.f, 0.5f});
  EXPECT_EQ(mixer->engineVoiceCount(), 1);
  SourceId other = audio->createSource();
  audio->setEngineVoice(other, {nullptr, 1.f, 1.f});
  EXPECT_EQ(mixer->engineVoiceCount(), 2);
  audio->destroySource(car);
  EXPECT_EQ(mixer->engineVoiceCount(), 1);
}

// Clips are converted to the device's format on the mixer's own thread after loading. One
// played at once (last first, so some are taken before the thread reaches them and one may be
// in its hands) still plays in full.
TEST_F(MixerAudioTest, ClipsPlayedRightAfterLoadingPlayWhole) {
  audio.reset();  // the device is one per process
  auto m = MixerAudio::open();
  ASSERT_NE(m, nullptr);
  MixerAudio* mix = m.get();
  auto fresh = std::make_unique<AudioSystem>(std::move(m));
  ASSERT_EQ(fresh->loadClips(std::filesystem::path(VORN_SOURCE_DIR) / "Assets" / "Audio"), 19);
  std::vector<const AudioClip*> clips = fresh->clips();
  ASSERT_EQ(clips.size(), 19u);
  for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
    SourceId s = fresh->createSource();
    fresh->playOneShot(s, *it);
    EXPECT_EQ(mix->playingCount(s), 1) << (*it)->name;
    EXPECT_NEAR(mix->playedSeconds(**it), (*it)->length, 0.01) << (*it)->name;
  }
}

// Closing while clips still wait for conversion: the thread stops before the clips go.
TEST_F(MixerAudioTest, ClosesWithClipsStillQueued) {
  audio.reset();
  for (int round = 0; round < 3; ++round) {
    auto m = MixerAudio::open();
    ASSERT_NE(m, nullptr);
    AudioSystem a(std::move(m));
    EXPECT_EQ(a.loadClips(std::filesystem::path(VORN_SOURCE_DIR) / "Assets" / "Audio"), 19);
  }
  EXPECT_NE(MixerAudio::open(), nullptr);  // and the device was given back each time
}

// Clips reach the device's rate and channels whole: several conversion blocks long, nothing
// dropped at their seams or the end, each channel carrying the clip, and no more memory held
// than the converted sound itself.
TEST_F(MixerAudioTest, ClipsAreConvertedWholeToTheDeviceFormat) {
  struct Case {
    const char* what;
    int rate, channels;
    float seconds;
  };
  const size_t before = mixer->heldBytes();
  size_t expectedBytes = 0;
  std::vector<std::unique_ptr<AudioClip>> clips;  // the mixer knows a clip by its address
  for (const Case& c : {Case{"mono at half rate", 22050, 1, 2.5f}, Case{"stereo at the device rate", 44100, 2, 0.9f},
                        Case{"mono, a few samples", 22050, 1, 0.01f}}) {
    SCOPED_TRACE(c.what);
    AudioClip& clip = *clips.emplace_back(std::make_unique<AudioClip>());
    clip.name = c.what;
    clip.sampleRate = c.rate;
    clip.channels = c.channels;
    const size_t frames = size_t(c.seconds * float(c.rate));
    clip.length = float(frames) / float(c.rate);
    // A slow ramp: each moment of the clip has a level of its own.
    for (size_t f = 0; f < frames; ++f)
      for (int ch = 0; ch < c.channels; ++ch) clip.samples.push_back(int16_t(20000.0 * double(f) / double(frames)));
    const std::vector<int16_t> out = mixer->deviceSamples(clip);
    const int dc = mixer->deviceChannels();
    ASSERT_GT(dc, 0);
    const double outFrames = double(out.size()) / dc;
    const double wantFrames = double(clip.length) * mixer->deviceRate();
    EXPECT_NEAR(outFrames, wantFrames, 64.0);  // nothing lost at the end
    expectedBytes += size_t(wantFrames) * size_t(dc) * sizeof(int16_t);
    if (frames < 1000) continue;
    for (double at : {0.25, 0.5, 0.75}) {
      const size_t f = size_t(at * outFrames);
      for (int ch = 0; ch < dc; ++ch) EXPECT_NEAR(out[f * size_t(dc) + size_t(ch)], 20000.0 * at, 300.0) << at;
    }
  }
  EXPECT_LE(mixer->heldBytes() - before, size_t(double(expectedBytes) * 1.05));
}

// Clips heard only as loops (the music above all) keep no one-shot copy, whether they were
// converted already or still wait in the converter's queue; played once, they still play whole.
TEST_F(MixerAudioTest, LoopedClipsKeepNoOneShotCopy) {
  const AudioClip* music = audio->clip("music_menu");
  const AudioClip* wind = audio->clip("wind");
  ASSERT_TRUE(music && wind);
  const SourceId first = audio->createSource();
  audio->playOneShot(first, music);  // converted for sure
  audio->stop(first);
  const size_t before = mixer->heldBytes();
  const size_t musicBytes = size_t(music->length * float(mixer->deviceRate())) * size_t(mixer->deviceChannels()) * 2;
  ASSERT_GE(before, musicBytes);
  SourceId a = audio->createSource(), b = audio->createSource();
  audio->setEngineVoice(a, {music, 1.f, 1.f});
  audio->voiceOnly(wind);
  audio->setEngineVoice(b, {wind, 1.f, 1.f});
  EXPECT_EQ(mixer->engineVoiceCount(), 2);
  EXPECT_LE(mixer->heldBytes(), before - musicBytes + musicBytes / 50);
  SourceId once = audio->createSource();
  audio->playOneShot(once, wind);
  EXPECT_EQ(mixer->playingCount(once), 1);
  EXPECT_NEAR(mixer->playedSeconds(*wind), wind->length, 0.01);
}

TEST_F(MixerAudioTest, TheDeviceOpensOnce) {
  LogRecorder log;
  auto* prev = setLogRecorder(&log);
  setLogEcho(false);
  EXPECT_EQ(MixerAudio::open(), nullptr);
  setLogRecorder(prev);
  setLogEcho(true);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "audio: the sound device is open already");
}

}  // namespace
}  // namespace vorn
