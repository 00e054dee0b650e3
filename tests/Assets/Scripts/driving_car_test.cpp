// The player car's run in the real driving scene and real physics: the start freeze, the
// course's zones by tag, falls and respawns, the finish, the reset button and driving aids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Assets/Scripts/Downforce.h"
#include "Assets/Scripts/NosVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/VornResetCar.h"
#include "courses/CourseGeometry.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace {

constexpr double kRelease = 4.5;  // the countdown frees the car

// A driving scene on level `level` with car `car`, run until just after the release.
class DrivingCar : public ::testing::Test {
 protected:
  void begin(int level = 0, int car = 0, bool release = true) {
    g.prefs().setInt("stuntLevel", level);
    g.prefs().setInt("currentstuntcar", car);
    g.start(2);
    g.frames(1);
    carPath = "/Cars/Car" + std::to_string(car);
    levelPath = "/Levels/Level" + std::to_string(level);
    if (release) g.simulate(kRelease + 0.05);
  }
  vorn::SceneObject& car() { return g.at(carPath); }
  StuntVornCarSc& run() { return *car().getComponent<StuntVornCarSc>(); }
  vorn::Rigidbody& body() { return *car().getComponent<vorn::Rigidbody>(); }
  vorn::VehicleController& controller() { return *car().getComponent<vorn::VehicleController>(); }
  glm::vec3 zone(const std::string& name) { return g.at(levelPath + "/" + name).transform().position(); }
  /// Puts the car at `p` (upright, still); the physics picks it up at the next step.
  void teleport(const glm::vec3& p) {
    car().transform().setPositionAndRotation(p, glm::quat(1, 0, 0, 0));
    body().setVelocity(glm::vec3(0.f));
  }
  /// Drives at full throttle for `frames`, recording the car's pose at the end of each frame.
  void drive(int frames, std::vector<glm::vec3>* poses = nullptr) {
    vorn::CarInput in;
    in.throttle = 1.f;
    controller().setScriptedInput(in);
    for (int i = 0; i < frames; ++i) {
      g.frames(1);
      if (poses) poses->push_back(car().transform().position());
    }
    controller().setScriptedInput(std::nullopt);
  }

  GameHarness g;
  std::string carPath, levelPath;
};

}  // namespace

TEST_F(DrivingCar, HeldFrozenUntilTheCountdownReleasesItEvenWithFullThrottle) {
  begin(0, 0, false);
  vorn::CarInput in;
  in.throttle = 1.f;
  controller().setScriptedInput(in);
  const glm::vec3 start = car().transform().position();
  EXPECT_EQ(body().constraints(), vorn::kFreezeAll);
  g.simulate(4.4);
  EXPECT_LT(glm::length(car().transform().position() - start), 1e-3f);
  EXPECT_EQ(body().constraints(), vorn::kFreezeAll);
  g.simulate(0.15);
  EXPECT_EQ(body().constraints(), vorn::kFreezeNone);
  g.simulate(1.0);
  EXPECT_GT(glm::length(car().transform().position() - start), 1.f);
}

namespace {
// Notes the label's text each time the countdown label is switched on.
struct SwitchOnProbe : vorn::Component {
  std::vector<std::string> texts;
  int offs = 0;
  void onEnable() override {
    if (auto* l = object().getComponent<vorn::Label>()) texts.push_back(l->text);
  }
  void onDisable() override { ++offs; }
};
}  // namespace

TEST_F(DrivingCar, CountdownSwitchesItsLabelOffAndOnForEveryNumberWithTheNewText) {
  begin(0, 0, false);
  auto& probe = g.at("/GameplayCanvas/CountDown").addComponent<SwitchOnProbe>();
  g.simulate(kRelease + 0.05);
  // On with its text already set, so the label's animation plays each number afresh.
  EXPECT_EQ(probe.texts, (std::vector<std::string>{"3", "2", "1", "Go"}));
  EXPECT_EQ(probe.offs, 4);  // before "2", "1", "Go", and at the release
}

TEST_F(DrivingCar, LevelLabelShowsTheLevelNumberFromOne) {
  for (int level : {0, 19}) {
    GameHarness h;
    h.prefs().setInt("stuntLevel", level);
    h.start(2);
    h.frames(2);
    h.script("expect text /GameplayCanvas/LevelLabel == \"关卡: " + std::to_string(level + 1) + "\"");
  }
}

// Saved values out of range: the label's "+ 1" cannot overflow, and a level with no course
// says why the road is empty, once.
TEST_F(DrivingCar, OutOfRangeSavedLevelsAreShownAndTold) {
  for (int level : {25, 2147483647, -3}) {
    GameHarness h;
    h.prefs().setInt("stuntLevel", level);
    h.start(2);
    h.frames(2);
    h.script("expect text /GameplayCanvas/LevelLabel == \"关卡: " + std::to_string(static_cast<long long>(level) + 1) +
             "\"");
    int told = 0;
    for (const auto& l : h.log().lines())
      told += l.text == "GameManagerSc: saved level " + std::to_string(level) +
                            " has no course (levels are 0 to 19); the road stays empty";
    EXPECT_EQ(told, 1) << level;
  }
}

// A car whose state turns NaN or runs away is put back at the respawn point with one line,
// not counted as a fall; a sound car is left alone.
TEST_F(DrivingCar, RunawayOrNaNStateRespawnsTheCar) {
  struct Case {
    const char* what;
    glm::vec3 velocity;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{"NaN velocity", {nan, 0.f, 0.f}}, {"runaway velocity", {0.f, 1500.f, 0.f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    begin();
    drive(90);
    ASSERT_TRUE(run().grounded);
    g.frames(20);  // the trailing respawn point settles
    const glm::vec3 spot = run().spwanPoint.get()->position();
    g.log().clear();
    body().setVelocity(c.velocity);
    g.frames(1);
    EXPECT_TRUE(std::isfinite(body().velocity().x));
    EXPECT_LT(glm::length(body().velocity()), 1.f);
    EXPECT_LT(glm::length(car().transform().position() - spot), 2.f);
    EXPECT_EQ(run().respawnCount, 0);
    int lines = 0;
    for (const auto& l : g.log().lines()) lines += l.text.find("the car's state ran away") != std::string::npos;
    EXPECT_EQ(lines, 1);
    g.frames(30);
    EXPECT_TRUE(std::isfinite(car().transform().position().y));
  }
}

TEST_F(DrivingCar, TrailingRespawnPointIsThePoseOfSixteenFramesBefore) {
  begin();
  std::vector<glm::vec3> poses;
  drive(90, &poses);
  ASSERT_TRUE(run().grounded);
  ASSERT_GT(glm::length(poses.back() - poses[poses.size() - 17]), 0.5f);  // it really moved
  const glm::vec3 expected = poses[poses.size() - 17];
  ASSERT_GT(glm::length(body().velocity()), 3.f);
  run().Respawncar();
  // Back at that place along and across the straight, standing on the road a little up.
  const glm::vec3 at = car().transform().position();
  EXPECT_LT(glm::length(glm::vec2(at.x - expected.x, at.z - expected.z)), 0.05f);
  EXPECT_NEAR(at.y, CourseGeometry::kRideHeight + 0.25f, 0.05f);
  EXPECT_EQ(body().velocity(), glm::vec3(0.f));
  EXPECT_EQ(body().angularVelocity(), glm::vec3(0.f));
  EXPECT_EQ(run().respawnCount, 1);
  EXPECT_EQ(controller().speed(), 0.f);
}

TEST_F(DrivingCar, ThreeFallsRespawnAndTheFourthOpensTheExitPanel) {
  g.prefs().setInt("off", 1);
  begin();
  drive(60);
  g.session().mark();
  for (int fall = 1; fall <= 4; ++fall) {
    const glm::vec3 before = car().transform().position();
    teleport(zone("Fall"));
    g.frames(1);
    EXPECT_EQ(g.platform().vibrations(), fall) << "fall " << fall;
    if (fall < 4) {
      EXPECT_EQ(run().respawnCount, fall);
      EXPECT_GT(car().transform().position().y, -1.f) << "back on the course after fall " << fall;
      EXPECT_LT(glm::length(car().transform().position() - before), 30.f);
      g.script("expect inactive /PanelCanvas/ExitPanel\nexpect timescale == 1");
      drive(30);
    }
  }
  EXPECT_EQ(run().respawnCount, 0);
  EXPECT_TRUE(body().isKinematic());
  EXPECT_FALSE(controller().engineRunning());
  g.script("expect active /PanelCanvas/ExitPanel\nexpect timescale == 0");
  g.frames(5);
  g.script("expect ad shown interstitial0 count == 1\nads close");
  g.frames(2);
  // Restart leaves the run and replays the level at normal speed.
  g.press("/PanelCanvas/ExitPanel/Card/Restart");
  g.frames(2);
  g.script("expect scene == 2\nexpect timescale == 1\nexpect listener == 1\nexpect inactive /PanelCanvas/ExitPanel");
}

TEST_F(DrivingCar, FallWithVibrationOffDoesNotVibrate) {
  begin();
  g.session().mark();
  teleport(zone("Fall"));
  g.frames(1);
  EXPECT_EQ(run().respawnCount, 1);
  EXPECT_EQ(g.platform().vibrations(), 0);
}

struct FinishCase {
  int level;
  int open;  // "stuntlevelcomplete" before
  int openAfter;
};

class DrivingFinish : public DrivingCar, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(DrivingFinish, PaysOnceOpensTheNextLevelOnlyFromTheNewestAndShowsThePanelTwoSecondsLater) {
  const FinishCase c = GetParam();
  g.prefs().setInt("stuntlevelcomplete", c.open);
  g.prefs().setInt("coins", 250);
  begin(c.level, 3);
  g.session().mark();
  teleport(zone("Finish"));
  g.frames(1);
  EXPECT_EQ(g.prefs().getInt("stuntlevelcomplete"), c.openAfter);
  EXPECT_EQ(g.prefs().getInt("coins"), 1250);
  g.script(
      "expect sound crowd count == 1\n"
      "expect inactive /Cars/Car3\nexpect active /EndCars/EndCar3\n"
      "expect inactive /MainCamera\nexpect active /FinishCamera\nexpect inactive /GameplayCanvas\n"
      "expect inactive /PanelCanvas/LevelCompletePanel\nexpect listener == 1");
  const glm::vec3 marker = g.at("/FinishPodium/Marker" + std::to_string(c.level)).transform().position();
  EXPECT_LT(glm::length(g.at("/EndCars/EndCar3").transform().position() - marker), 1e-4f);
  g.simulate(1.95);
  g.script("expect inactive /PanelCanvas/LevelCompletePanel\nexpect ad shown interstitial0 count == 0");
  auto* sound = SoundVorn_System::instaSound.get();
  ASSERT_NE(sound, nullptr);
  const int stopsBefore = g.audio().stopCount(sound->audiosource->sourceId());
  g.simulate(0.1);
  g.script("expect active /PanelCanvas/LevelCompletePanel\nexpect listener == 0");
  // The crowd, if still cheering, ends with the panel.
  EXPECT_EQ(g.audio().stopCount(sound->audiosource->sourceId()), stopsBefore + 1);
  g.frames(5);
  g.script("expect ad shown interstitial0 count == 1");
  EXPECT_EQ(g.prefs().getInt("coins"), 1250);  // paid once
}

INSTANTIATE_TEST_SUITE_P(Levels, DrivingFinish,
                         ::testing::Values(FinishCase{4, 4, 5},    // the newest level opens the next
                                           FinishCase{2, 4, 4},    // an older one leaves progress
                                           FinishCase{19, 19, 20}  // the last: every level open
                                           ));

TEST_F(DrivingCar, SlowMotionZoneRunsAtPointThreeAndResumeInsideItLeavesOne) {
  begin();
  teleport(zone("SlowMotion1"));
  g.frames(1);
  g.script("expect timescale == 0.3\nexpect active /ColliderCamera\nexpect inactive /MainCamera");
  // Pause and resume inside the zone: normal speed for the rest of it.
  g.script("call GameManagerSc.pausedBtn\nexpect timescale == 0\ncall GameManagerSc.ResumeBtn");
  g.frames(3);
  g.script("expect timescale == 1\nexpect active /ColliderCamera");
  teleport(CourseGeometry::startPose().position);  // back on the first straight, out of every zone
  g.frames(2);
  g.script("expect timescale == 1\nexpect inactive /ColliderCamera\nexpect active /MainCamera");
}

TEST_F(DrivingCar, CheckpointStoresItsSpotFreesTheCarAndStopsTheSoundSystem) {
  begin(0, 0, false);
  g.frames(30);
  g.session().mark();
  ASSERT_EQ(body().constraints(), vorn::kFreezeAll);
  const glm::vec3 p = zone("Checkpoint1");
  teleport(p);
  g.frames(1);
  EXPECT_EQ(body().constraints(), vorn::kFreezeNone);
  EXPECT_LT(glm::length(run().spawan - p), 0.2f);
  g.script("expect log \"cube\"");
  auto* sound = SoundVorn_System::instaSound.get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(g.audio().stopCount(sound->audiosource->sourceId()), 1);
  // ResetPosition puts the car at the stored spot upright, frozen for one second of game time.
  // (A spot away from the checkpoint, whose zone would free the car again at once.)
  const glm::vec3 spot = p + glm::vec3(0, 0.2f, 12);
  run().spawan = spot;
  teleport(p + glm::vec3(3, 0, -20));
  car().transform().setRotation(glm::angleAxis(1.f, glm::vec3(0, 0, 1)));
  g.frames(1);
  run().ResetPosition();
  EXPECT_EQ(car().transform().position(), spot);
  EXPECT_EQ(car().transform().rotation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(body().constraints(), vorn::kFreezeAll);
  g.simulate(0.95);
  EXPECT_EQ(body().constraints(), vorn::kFreezeAll);
  g.simulate(0.1);
  EXPECT_EQ(body().constraints(), vorn::kFreezeNone);
}

TEST_F(DrivingCar, ResetTurnsUprightAlongTheVelocityAndCoolsDownForTwoSeconds) {
  begin();
  auto* reset = g.at("/GameManager").getComponent<VornResetCar>();
  ASSERT_NE(reset, nullptr);
  ASSERT_EQ(reset->myRigidbody.get(), &body());
  // Moving along +x, rolled over: faces +x, upright.
  car().transform().setRotation(glm::angleAxis(2.5f, glm::vec3(0, 0, 1)));
  body().setVelocity({8.f, 0.f, 0.f});
  g.frames(1);
  g.session().mark();
  g.press("/GameplayCanvas/ResetButton");
  g.frames(1);
  EXPECT_GT(glm::dot(car().transform().forward(), glm::vec3(1, 0, 0)), 0.98f);
  EXPECT_GT(car().transform().up().y, 0.98f);
  EXPECT_GT(reset->restTime, 1.9f);
  // A second press a second later only clicks; two seconds after the first it resets again.
  car().transform().setRotation(glm::angleAxis(2.5f, glm::vec3(0, 0, 1)));
  g.simulate(1.0);
  const glm::quat rolled = car().transform().rotation();
  g.press("/GameplayCanvas/ResetButton");
  g.frames(1);
  EXPECT_GT(std::abs(glm::dot(car().transform().rotation(), rolled)), 0.95f);  // not turned
  g.script("expect sound click count == 2");
  // The cool-down holds while paused.
  g.rt().setTimeScale(0.f);
  const float left = reset->restTime;
  g.simulate(1.0);
  EXPECT_EQ(reset->restTime, left);
  g.rt().setTimeScale(1.f);
  g.simulate(1.0);
  EXPECT_EQ(reset->restTime, 0.f);
  body().setVelocity(glm::vec3(0.f));
  car().transform().setRotation(glm::angleAxis(0.8f, glm::vec3(1, 0, 0)));
  g.frames(1);
  body().setVelocity(glm::vec3(0.f));
  reset->MyReset();  // standing still: the identity rotation
  g.frames(1);
  EXPECT_GT(std::abs(glm::dot(car().transform().rotation(), glm::quat(1, 0, 0, 0))), 0.995f);
}

TEST_F(DrivingCar, ResetWithNoSelectedCarOnlyClicks) {
  g.prefs().setInt("currentstuntcar", 17);
  g.start(2);
  g.frames(2);
  auto* reset = g.at("/GameManager").getComponent<VornResetCar>();
  EXPECT_EQ(reset->myRigidbody.get(), nullptr);
  g.session().mark();
  reset->MyReset();
  g.script("expect sound click count == 1");
  EXPECT_EQ(reset->restTime, 2.f);  // the cool-down still starts, as the press itself is the same
}
