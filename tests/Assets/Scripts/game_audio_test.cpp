// The game's own sound on the real driving scene, heard through the recording backend: the
// engine voice through a run of course 1, and which clip each driving event plays.
#include "Assets/Scripts/GameAudio.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "vehicle/gearbox.h"

namespace {

// In seconds from the start of the scene. begin() runs 0.05 s beyond it so that the tests start
// with the car already released.
constexpr double kRelease = 4.5;  // the countdown frees the car

class GameAudioTest : public ::testing::Test {
 public:  // the event table's steps reach in
  void begin() {
    g.prefs().setInt("stuntLevel", 0);
    g.start(2);
    g.simulate(kRelease + 0.05);
  }
  // These accessors look their object up on each call and dereference it unchecked, so they are
  // for use after begin() has started the scene.
  GameAudio& sound() { return *GameAudio::of(g.rt()); }
  vorn::SceneObject& car() { return g.at("/Cars/Car0"); }
  vorn::Rigidbody& body() { return *car().getComponent<vorn::Rigidbody>(); }
  vorn::VehicleController& controller() { return *car().getComponent<vorn::VehicleController>(); }

  GameHarness g;
};

TEST_F(GameAudioTest, EngineVoiceClimbsThroughTheGearsFromReleaseToFinishThenFallsSilent) {
  begin();
  ASSERT_TRUE(sound().enginePlaying()) << "idling at the start line";
  g.script("drive autopilot");
  struct Sample {
    float pitch;
    int gear;
  };
  std::vector<Sample> run;
  vorn::SceneObject& finishCamera = g.at("/FinishCamera");
  // The limit is 90 seconds at 60 frames per second, so a driver that gets stuck ends in the
  // assertion after the loop instead of hanging the test.
  for (int i = 0; i < 90 * 60 && !finishCamera.activeInHierarchy(); ++i) {
    g.frames(1);
    // The finish may come during the frame just run. Leaving here keeps that frame out of the
    // samples and out of the check that the engine is playing.
    if (finishCamera.activeInHierarchy()) break;
    ASSERT_TRUE(sound().enginePlaying()) << "engine silent " << i / 60.0 << " s after the release";
    run.push_back({sound().enginePitch(), sound().gear()});
  }
  ASSERT_TRUE(finishCamera.activeInHierarchy()) << "the reference driver did not finish";

  // Revs rise with speed inside first gear, and every upshift drops the pitch.
  float firstGearTop = 0.f;
  // Compares the highest first-gear pitch with the pitch of the first sample: a start at 1.0 must
  // climb past 1.6 before the car leaves the gear.
  for (const Sample& s : run)
    if (s.gear == 1) firstGearTop = std::max(firstGearTop, s.pitch);
  EXPECT_GT(firstGearTop, run.front().pitch * 1.6f);
  int upshifts = 0;
  // Adding 30 to the index, not taking it from the size, avoids unsigned wrap-around on a short
  // run. It also skips shifts so close to the end that the 30-frame window below would not fit.
  for (size_t i = 1; i + 30 < run.size(); ++i) {
    if (run[i].gear <= run[i - 1].gear) continue;
    ++upshifts;
    // The revs glide down over a few frames (slower in slow motion): the lowest point shows it.
    float after = run[i].pitch;
    // The search stops when the gear changes again, so a later shift cannot lend its low pitch to
    // this one.
    for (size_t k = i; k < i + 30 && run[k].gear == run[i].gear; ++k) after = std::min(after, run[k].pitch);
    // The lowest pitch must be more than 8 percent under the last one before the shift: from 1.50
    // it has to go below 1.38.
    EXPECT_LT(after, run[i - 1].pitch * 0.92f) << "no drop at the shift into gear " << run[i].gear;
  }
  EXPECT_GE(upshifts, 3);

  g.frames(1);
  EXPECT_FALSE(sound().enginePlaying()) << "the car is parked at the finish";
  g.simulate(2.1);  // the level-complete panel
  EXPECT_FALSE(sound().enginePlaying());
  EXPECT_FALSE(sound().musicPlaying()) << "the panel silences everything";
}

TEST_F(GameAudioTest, PauseSilencesEngineAndMusicAndResumeBringsThemBack) {
  begin();
  EXPECT_TRUE(sound().musicPlaying());
  g.press("/GameplayCanvas/PauseButton");
  // Counted in frames because the game clock is about to stop; the press needs a few frames to
  // take effect.
  g.frames(3);
  ASSERT_EQ(g.rt().timeScale(), 0.f);
  EXPECT_FALSE(sound().enginePlaying());
  EXPECT_FALSE(sound().musicPlaying());
  g.press("/PanelCanvas/PausePanel/Card/Resume");
  g.frames(3);
  EXPECT_TRUE(sound().enginePlaying());
  EXPECT_TRUE(sound().musicPlaying());
}

TEST_F(GameAudioTest, EachBodyHasItsOwnNote) {
  // Compares neighbours only, from bodies 0 and 1 up to 8 and 9. Two bodies further apart could
  // share a note and still pass.
  for (int i = 0; i < 9; ++i) EXPECT_NE(GameAudio::bodySemitones(i), GameAudio::bodySemitones(i + 1)) << i;
}

// Event → clip → count: each driving event plays its clip, once per event.
struct EventCase {
  const char* what;
  const char* clip;
  // Both bounds are inclusive. A row with 0 and 0 asserts that the clip stays silent during the
  // step.
  int atLeast, atMost;
  std::function<void(GameAudioTest&)> act;
};

// The parameter is a row number in eventCases(), not the row itself.
class GameAudioEvents : public GameAudioTest, public ::testing::WithParamInterface<int> {};

std::vector<EventCase> eventCases() {
  return {
      {"nitrous opens", "nitro", 1, 1,
       [](GameAudioTest& t) {
         // The nitrous is held for a whole second yet may sound once only, so a clip replayed on
         // each frame would fail.
         t.g.script("drive throttle 1 nitro 1");
         t.g.simulate(1);
       }},
      {"booster fires", "booster", 1, 1,
       [](GameAudioTest& t) {
         t.g.script("booster");
         t.g.frames(2);
       }},
      {"checkpoint", "checkpoint", 1, 1,
       [](GameAudioTest& t) {
         t.g.script("teleport slowcar");
         t.g.frames(3);
       }},
      {"finish", "fanfare", 1, 1,
       [](GameAudioTest& t) {
         t.g.script("teleport complete");
         t.g.frames(3);
       }},
      {"jump and land", "land", 1, 1,
       [](GameAudioTest& t) {
         t.car().transform().setPosition(t.body().position() + glm::vec3(0, 6, 0));
         t.g.simulate(2);
       }},
      {"handbrake turn at speed", "squeal", 1, 8,
       [](GameAudioTest& t) {
         // Forward is the body's negative Z axis, so the rotation turns 25 m/s (90 km/h) into the
         // world direction the car faces.
         t.body().setVelocity(t.body().rotation() * glm::vec3(0, 0, -25));
         t.g.script("drive handbrake 1 steer 1");
         t.g.simulate(0.8);
       }},
      {"sudden stop", "crash", 1, 1,
       [](GameAudioTest& t) {
         t.body().setVelocity(t.body().rotation() * glm::vec3(0, 0, -25));
         // This frame lets the game see the car moving. Without it the zero below would overwrite
         // the speed before any update ran, and there would be no stop to hear.
         t.g.frames(1);
         t.body().setVelocity(glm::vec3(0.f));
         t.g.frames(2);
       }},
      {"driving into a wall", "crash", 1, 2,
       [](GameAudioTest& t) {
         const glm::quat facing = t.body().rotation();
         vorn::SceneObject& wall = t.g.rt().createObject("Wall");
         // The wall's centre is 45 units ahead and 1 up. Being 1 thick, its near face is 44.5 from
         // the body's starting position, and the facing is saved first because the car may turn on
         // impact.
         wall.transform().setPositionAndRotation(t.body().position() + facing * glm::vec3(0, 1, -45), facing);
         wall.addComponent<vorn::BoxCollider>().setSize({30.f, 4.f, 1.f});
         const glm::vec3 from = t.body().position();
         t.g.script("drive throttle 1");
         float fastest = 0.f;
         for (int i = 0; i < 5 * 60; ++i) {
           t.g.frames(1);
           // The top speed is tracked in km/h over the whole run, as the final speed alone cannot
           // tell a crash from a car that never got going.
           fastest = std::max(fastest, glm::length(t.body().velocity()) * 3.6f);
         }
         EXPECT_GT(fastest, 60.f) << "it hit the wall at speed";
         // Progress along the original heading must pass 40 of the 44.5 units to the wall, which
         // rules out a car that stopped early.
         EXPECT_GT(glm::dot(t.body().position() - from, facing * glm::vec3(0, 0, -1)), 40.f);
         EXPECT_LT(glm::length(t.body().velocity()) * 3.6f, 20.f) << "the wall stopped the car";
       }},
      {"a jump at speed and its landing", "crash", 0, 0,
       [](GameAudioTest& t) {
         t.g.script("drive throttle 1");
         t.g.simulate(2);
         t.car().transform().setPosition(t.body().position() + glm::vec3(0, 3, 0));
         t.g.simulate(2.5);
         // Guards the zero count: a car that never landed would also play no crash, and the row
         // would pass without testing anything.
         EXPECT_GE(t.g.rt().audio().oneShotCount("land"), 1) << "it came down on the road";
       }},
      {"cruising", "crash", 0, 0,
       [](GameAudioTest& t) {
         t.g.script("drive throttle 1");
         t.g.simulate(2);
       }},
  };
}

TEST_P(GameAudioEvents, PlaysItsClip) {
  // The table is rebuilt for each test, so steps cannot carry state from one row to another.
  const EventCase c = eventCases()[static_cast<size_t>(GetParam())];
  begin();
  g.session().mark();
  c.act(*this);
  const int n = g.rt().audio().oneShotCount(c.clip);
  EXPECT_GE(n, c.atLeast) << c.what << " → " << c.clip;
  EXPECT_LE(n, c.atMost) << c.what << " → " << c.clip;
}

// The range takes its size from the table, so a new row becomes a test by itself. Building the
// table here only stores the steps; none of them runs.
INSTANTIATE_TEST_SUITE_P(Table, GameAudioEvents, ::testing::Range(0, static_cast<int>(eventCases().size())));

TEST(Gearbox, RevsRiseInEachGearAndDropAtEveryUpshift) {
  vorn::Gearbox box;
  float last = box.rpm();
  int gear = 1, drops = 0;
  for (float kmh = 0.f; kmh <= 200.f; kmh += 0.5f) {
    // Each speed is held for 30 updates, half a second, so the revs settle before they are
    // compared with those of the previous speed.
    for (int i = 0; i < 30; ++i) box.update(kmh, 200.f, 1.f, 1.f / 60.f);
    if (box.gear() != gear) {
      EXPECT_EQ(box.gear(), gear + 1) << "one gear at a time, at " << kmh;
      EXPECT_LT(box.rpm(), last * 0.85f) << "drop at " << kmh;
      ++drops;
      gear = box.gear();
    } else {
      // One rpm of slack absorbs small settling differences between neighbouring speeds.
      EXPECT_GE(box.rpm() + 1.f, last) << "revs fell in gear at " << kmh;
    }
    last = box.rpm();
  }
  // Together with the one-gear-at-a-time check, this count proves that the sweep ends in top gear.
  EXPECT_EQ(drops, vorn::Gearbox::kGears - 1);
  EXPECT_LE(box.rpm(), vorn::Gearbox::kMaxRpm);
}

TEST(Gearbox, HoldsItsGearAroundAShiftSpeedAndShiftsDownWhenSlowing) {
  vorn::Gearbox box;
  // The speed at which second gear reaches the shift revs. One km/h above it must give third, and
  // 3 km/h below it must not drop back, so the gearbox cannot flutter around the threshold.
  const float shift = vorn::Gearbox::speedAt(2, vorn::Gearbox::kShiftRpm, 200.f);
  for (int i = 0; i < 60; ++i) box.update(shift + 1.f, 200.f, 1.f, 1.f / 60.f);
  ASSERT_EQ(box.gear(), 3);
  for (int i = 0; i < 60; ++i) box.update(shift - 3.f, 200.f, 1.f, 1.f / 60.f);
  EXPECT_EQ(box.gear(), 3) << "a little under the shift speed keeps the gear";
  for (int i = 0; i < 60; ++i) box.update(10.f, 200.f, 0.f, 1.f / 60.f);
  EXPECT_EQ(box.gear(), 1);
  // A speed that is not a number must not leak into the revs, which would otherwise stay
  // not-a-number in later arithmetic.
  box.update(std::nanf(""), 200.f, 0.f, 1.f / 60.f);
  EXPECT_TRUE(std::isfinite(box.rpm()));
}

}  // namespace
