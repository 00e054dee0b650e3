/*
 * Drives AudioSource components inside a live Runtime whose AudioSystem plays into a recording
 * backend. Each test acts on the component, then reads the system's counts and the backend's
 * record of what reached it. The fixture attaches the audio system before it makes a source,
 * because a source without one keeps the id 0. The last tests go through the clip codec and the
 * type registry, with a stub reader that collects errors.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/audio/recording_audio.h"
#include "engine/core/runtime.h"

namespace vorn {
namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() : audio(std::make_unique<RecordingAudio>()) {
    // The cast holds because audio was built around a RecordingAudio one line up. The pointer is
    // borrowed: audio owns the backend.
    rec = static_cast<RecordingAudio*>(&audio.backend());
    rt.setAudio(&audio);
    click = audio.addClip({"click", 0.04f});
  }
  ~AudioSourceTest() override {
    // The scene goes while audio is still attached, so that dying sources can still be forgotten
    // there; only then is the pointer withdrawn.
    rt.clear();
    rt.setAudio(nullptr);
  }
  AudioSource& makeSource(const char* name = "Sound") { return rt.createObject(name).addComponent<AudioSource>(); }

  AudioSystem audio;
  RecordingAudio* rec;
  Runtime rt;
  const AudioClip* click;
};

TEST_F(AudioSourceTest, PlaysStopsAndSetsItsVolume) {
  AudioSource& s = makeSource();
  ASSERT_NE(s.sourceId(), 0u);
  s.setVolume(0.4f);
  s.playOneShot(click);
  s.playOneShot(click);
  s.stop();
  EXPECT_EQ(audio.oneShotCount("click"), 2);
  EXPECT_EQ(rec->stopCount(s.sourceId()), 1);
  EXPECT_FLOAT_EQ(audio.sourceVolume(s.sourceId()), 0.4f);
  EXPECT_FLOAT_EQ(rec->oneShots()[0].volume, 0.4f);
  s.setVolume(3.f);
  EXPECT_EQ(s.volume(), 1.f);
}

TEST_F(AudioSourceTest, EachSourceStopsOnlyItsOwnSounds) {
  AudioSource& a = makeSource("A");
  AudioSource& b = makeSource("B");
  EXPECT_NE(a.sourceId(), b.sourceId());
  a.stop();
  EXPECT_EQ(rec->stopCount(a.sourceId()), 1);
  EXPECT_EQ(rec->stopCount(b.sourceId()), 0);
}

// An inactive object or a disabled source is silent; hiding it ends what it played.
TEST_F(AudioSourceTest, InactiveSourceIsSilent) {
  AudioSource& s = makeSource();
  const SourceId id = s.sourceId();
  // Hiding the object stops the source at once, without waiting for a frame.
  s.object().setActive(false);
  EXPECT_EQ(rec->stopCount(id), 1);
  s.playOneShot(click);
  // Enabling the source does not override its inactive object, and the sound refused above is
  // dropped, not saved for later.
  s.setEnabled(true);
  EXPECT_EQ(audio.oneShotCount("click"), 0);

  s.object().setActive(true);
  s.setEnabled(false);
  s.playOneShot(click);
  EXPECT_EQ(audio.oneShotCount("click"), 0);
  s.setEnabled(true);
  s.playOneShot(click);
  EXPECT_EQ(audio.oneShotCount("click"), 1);
}

TEST_F(AudioSourceTest, DestroyedSourceIsForgotten) {
  AudioSource& s = makeSource();
  const SourceId id = s.sourceId();
  s.setEngineVoice({nullptr, 1.2f, 1.f});
  ASSERT_TRUE(rec->engineVoice(id));
  s.object().destroy();
  // destroy() only takes effect at the end of a frame, so one must run before the voice is gone.
  rt.frame(1.f / 60.f);
  EXPECT_FALSE(rec->engineVoice(id));
  // The old id is used directly, past the component: the system must ignore it too.
  audio.playOneShot(id, click);
  EXPECT_EQ(audio.oneShotCount("click"), 0);
}

TEST(AudioSourceNoAudio, DoesNothingWithoutAnAudioSystem) {
  Runtime rt;
  AudioSource& s = rt.createObject("Sound").addComponent<AudioSource>();
  EXPECT_EQ(s.sourceId(), 0u);
  AudioClip clip{"click", 0.1f};
  s.playOneShot(&clip);
  s.stop();
  s.setVolume(0.5f);
  // The volume lives in the component as well, so it reads back with no system to hold it.
  EXPECT_EQ(s.volume(), 0.5f);
}

class FakeReader final : public FieldReader {
 public:
  explicit FakeReader(Runtime& rt) : rt_(rt) {}
  void fail(std::string message) override { errors.push_back(std::move(message)); }
  // Deferred work is dropped, so this reader suits only fields that resolve during read itself.
  void resolveLater(std::string, std::function<void(SceneObject*, FieldReader&)>) override {}
  Runtime& runtime() override { return rt_; }
  std::vector<std::string> errors;

 private:
  Runtime& rt_;
};

TEST_F(AudioSourceTest, ClipFieldsNameLoadedClips) {
  audio.addClip({"go", 0.4f});
  struct Case {
    Json value;
    const char* clip;   // expected clip name, or nullptr
    const char* error;  // expected error, or nullptr
  };
  const Case cases[] = {
      {"go", "go", nullptr},
      {nullptr, nullptr, nullptr},
      {"Go", nullptr, "no clip named \"Go\" (loaded: click, go)"},  // names are exact
      {3, nullptr, "expected a clip name, got an integer"},
  };
  for (const auto& c : cases) {
    FakeReader r(rt);
    // Starts on a real clip, so the null case passes only if read overwrites it with null.
    const AudioClip* v = click;
    FieldCodec<const AudioClip*>::read(v, c.value, r);
    if (c.error) {
      ASSERT_EQ(r.errors.size(), 1u) << c.value;
      EXPECT_EQ(r.errors[0], c.error);
    } else {
      EXPECT_TRUE(r.errors.empty()) << c.value;
      EXPECT_EQ(v ? v->name : std::string("(none)"), c.clip ? c.clip : "(none)");
      // Writing the value back must give the JSON it came from, null included.
      EXPECT_EQ(FieldCodec<const AudioClip*>::write(v), c.value);
    }
  }
}

// Scripts may write the editor field after the source woke; the next sound uses it.
TEST_F(AudioSourceTest, VolumeFieldWrittenAfterWakeIsHonoured) {
  TypeRegistry registry;
  registerAudioTypes(registry);
  const TypeInfo* t = registry.find("AudioSource");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->create);
  const FieldInfo* f = t->field("volume");
  ASSERT_NE(f, nullptr);

  AudioSource& s = makeSource();
  FakeReader r(rt);
  f->read(s, Json(0.25), r);
  s.playOneShot(click);
  EXPECT_FLOAT_EQ(rec->oneShots().at(0).volume, 0.25f);
  // An out-of-range number is clamped to 1 and is not reported as an error.
  f->read(s, Json(4.0), r);
  EXPECT_EQ(s.volume(), 1.f);
  EXPECT_TRUE(r.errors.empty());
}

}  // namespace
}  // namespace vorn
