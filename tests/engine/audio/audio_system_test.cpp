/*
 * Tests AudioSystem directly by source id, with no runtime or components. Calls go in through the
 * system, which checks ids, multiplies and clamps volumes and counts plays by clip name; the
 * results are compared with what the recording backend received. The later tests cover the clip
 * table: duplicate names, and loading a folder in which some files are unusable. Those two swap in
 * a log recorder, since the message is part of the result.
 */
#include "engine/audio/audio_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "engine/audio/recording_audio.h"
#include "engine/core/log.h"

namespace vorn {
namespace {

class AudioSystemTest : public ::testing::Test {
 protected:
  AudioSystemTest() {
    auto r = std::make_unique<RecordingAudio>();
    // Taken before the move, which leaves r empty; audio owns the backend from then on.
    rec = r.get();
    audio = std::make_unique<AudioSystem>(std::move(r));
    three = audio->addClip({"three", 0.4f});
    crowd = audio->addClip({"crowd", 1.8f});
  }
  RecordingAudio* rec;
  std::unique_ptr<AudioSystem> audio;
  const AudioClip* three;
  const AudioClip* crowd;
};

TEST_F(AudioSystemTest, OneShotsOverlapAndAreCountedByName) {
  SourceId s = audio->createSource();
  audio->playOneShot(s, three);
  audio->playOneShot(s, three);
  audio->playOneShot(s, crowd);
  EXPECT_EQ(audio->oneShotCount("three"), 2);
  EXPECT_EQ(rec->oneShotCount("three"), 2);
  EXPECT_EQ(rec->oneShotCount("crowd"), 1);
  EXPECT_EQ(rec->stopCount(s), 0);  // nothing cut the first one short

  audio->stop(s);
  EXPECT_EQ(rec->stopCount(s), 1);
  audio->playOneShot(s, three);  // a stopped source plays the next one normally
  EXPECT_EQ(audio->oneShotCount("three"), 3);

  // Counts run from the last mark, so the three plays so far drop to 0 without any sound being
  // stopped.
  audio->markCounts();
  EXPECT_EQ(audio->oneShotCount("three"), 0);
}

TEST_F(AudioSystemTest, NothingPlaysWithoutAClipOrASource) {
  SourceId s = audio->createSource();
  audio->playOneShot(s, nullptr);
  // 999 stands for an id that createSource did not hand out.
  audio->playOneShot(999, three);
  audio->destroySource(s);
  audio->playOneShot(s, three);
  EXPECT_TRUE(rec->oneShots().empty());
  EXPECT_EQ(audio->oneShotCount("three"), 0);
}

// Two volumes multiply: the listener (everything) and the source (its own clips).
TEST_F(AudioSystemTest, ListenerAndSourceVolumesMultiply) {
  SourceId s = audio->createSource();
  audio->setSourceVolume(s, 0.5f);
  audio->setListenerVolume(0.4f);
  audio->playOneShot(s, three, 0.5f);
  ASSERT_EQ(rec->oneShots().size(), 1u);
  // The third factor is the volume passed with the call: 0.4 * 0.5 * 0.5 = 0.1 reaches the
  // backend, already multiplied out.
  EXPECT_FLOAT_EQ(rec->oneShots()[0].volume, 0.4f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(rec->listenerVolume(), 0.4f);
  EXPECT_EQ(rec->sourceVolume(s), 0.5f);
}

TEST_F(AudioSystemTest, VolumesAreClampedToTheUnitRange) {
  struct Case {
    float in, out;
  };
  // NaN must come out as 0. It fails every comparison, so a plain min/max clamp could let it
  // through, and EXPECT_EQ would then fail because NaN equals nothing.
  const Case cases[] = {{-1.f, 0.f}, {0.f, 0.f}, {0.25f, 0.25f}, {1.f, 1.f}, {7.f, 1.f}, {std::nanf(""), 0.f}};
  SourceId s = audio->createSource();
  for (const auto& c : cases) {
    audio->setListenerVolume(c.in);
    audio->setSourceVolume(s, c.in);
    EXPECT_EQ(audio->listenerVolume(), c.out) << c.in;
    EXPECT_EQ(audio->sourceVolume(s), c.out) << c.in;
    EXPECT_EQ(rec->listenerVolume(), c.out) << c.in;
  }
}

TEST_F(AudioSystemTest, EngineVoiceFollowsPitchAndStopsWithItsSource) {
  SourceId s = audio->createSource();
  audio->setEngineVoice(s, {nullptr, 1.5f, 0.8f});
  ASSERT_TRUE(rec->engineVoice(s));
  EXPECT_EQ(rec->engineVoice(s)->pitch, 1.5f);
  // A second call for the same source updates its voice; no stop is needed in between.
  audio->setEngineVoice(s, {nullptr, 2.5f, 0.8f});
  EXPECT_EQ(rec->engineVoice(s)->pitch, 2.5f);
  audio->destroySource(s);
  EXPECT_FALSE(rec->engineVoice(s));
}

TEST_F(AudioSystemTest, ClipNamesAreUnique) {
  LogRecorder log;
  auto* prev = setLogRecorder(&log);
  setLogEcho(false);
  const AudioClip* again = audio->addClip({"three", 9.f});
  // The recorder is a local, so the previous one goes back before any ASSERT can leave the test
  // early.
  setLogRecorder(prev);
  setLogEcho(true);
  // The caller gets the clip loaded first, with its length of 0.4 and not 9, so pointers handed
  // out earlier stay good.
  EXPECT_EQ(again, three);
  EXPECT_EQ(audio->clip("three")->length, 0.4f);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "audio: a clip named \"three\" is already loaded; the second one is ignored");
}

TEST_F(AudioSystemTest, LoadsAFolderSkippingBadFilesWithAMessage) {
  // mkdtemp replaces the X's in place, so it needs a writable string, and tmpl holds the real
  // folder name afterwards.
  std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "clipsXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::filesystem::path dir = tmpl;
  const std::filesystem::path shipped = std::filesystem::path(VORN_SOURCE_DIR) / "Assets" / "Audio";
  std::filesystem::copy_file(shipped / "click.wav", dir / "click.wav");
  std::filesystem::copy_file(shipped / "go.wav", dir / "go.wav");
  std::ofstream(dir / "broken.wav") << "not audio";
  std::ofstream(dir / "notes.txt") << "ignored: not a .wav";

  LogRecorder log;
  auto* prev = setLogRecorder(&log);
  setLogEcho(false);
  // Four files, two clips: broken.wav fails with one log line, and notes.txt is passed over
  // without any. With the missing folder below, that makes the two lines checked.
  EXPECT_EQ(audio->loadClips(dir), 2);
  EXPECT_EQ(audio->loadClips(dir / "missing"), 0);
  setLogRecorder(prev);
  setLogEcho(true);

  ASSERT_NE(audio->clip("go"), nullptr);
  EXPECT_NEAR(audio->clip("go")->length, 0.4f, 0.1f);
  EXPECT_EQ(audio->clip("broken"), nullptr);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text,
            "audio: " + (dir / "broken.wav").string() + ": not a WAV file; that sound stays silent");
  // rfind with position 0 is a "starts with" test; whatever follows the prefix is left open.
  EXPECT_EQ(log.lines()[1].text.rfind("audio: " + (dir / "missing").string() + ": cannot list clips", 0), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorn
