// The run timer, the best time and its record, and the ghost, in the real driving scene:
// level 1 driven by the reference driver from the release to the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/StuntVornCarSc.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/reference_run.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

class RunTimerTest : public ::testing::Test {
 protected:
  void begin(int level = 0) {
    g.prefs().setInt("stuntLevel", level);
    g.prefs().setInt("currentstuntcar", 0);
    g.start(2);
    g.frames(1);
    g.script("drive autopilot");
  }
  RunTimer& timer() { return *RunTimer::instance.get(); }
  /// Frames until the finish; fails the test after two minutes.
  void finish() {
    for (int i = 0; i < 120 * 60 && !timer().finished(); ++i) g.frames(1);
    ASSERT_TRUE(timer().finished());
  }
  size_t errorsStartingWith(const std::string& prefix) {
    size_t n = 0;
    for (const auto& l : g.log().lines())
      if (l.level == vorn::LogLevel::Error && l.text.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  static std::string levelOneRecord() {
    std::string error;
    auto r = vornstunt::referenceRun(VORN_SOURCE_DIR, 0, error);
    EXPECT_TRUE(r) << error;
    return r ? r->encode() : std::string();
  }

  GameHarness g;
};

TEST_F(RunTimerTest, CountsGameStepsSoAPauseAndSlowMotionCannotCheatIt) {
  begin();
  g.simulate(1);
  EXPECT_EQ(timer().steps(), 0) << "nothing counts before the release";
  g.simulate(4);
  ASSERT_TRUE(timer().released());
  const double realAtRelease = g.rt().time().unscaledTime - (timer().steps() / 120.0);
  finish();
  const RunRecord plain = timer().record();
  const double realSpent = g.rt().time().unscaledTime - realAtRelease;
  EXPECT_EQ(timer().seconds(), plain.steps.size() / 120.0);
  EXPECT_EQ(g.at("/GameplayCanvas/RunTime").getComponent<vorn::Label>()->text, RunTimer::format(timer().steps()));
  // The jump's slow motion made the run longer in real time, not on the clock.
  EXPECT_GT(realSpent, timer().seconds() + 1.0);
  g.simulate(3);
  EXPECT_EQ(timer().record().steps.size(), plain.steps.size()) << "stopped at the finish";

  // The same run with a pause in the middle: the same steps, the same finish, bit for bit.
  g.restart();
  begin();
  g.simulate(7.5);
  g.press("/GameplayCanvas/PauseButton");
  g.simulate(1);
  ASSERT_EQ(g.rt().timeScale(), 0.f);
  const int paused = timer().steps();
  g.simulate(5);
  EXPECT_EQ(timer().steps(), paused);
  g.script("call GameManagerSc.ResumeBtn");
  finish();
  EXPECT_EQ(timer().record().steps, plain.steps);
  EXPECT_EQ(timer().record().finish, plain.finish);
}

TEST_F(RunTimerTest, BestTimeOnlyImprovesAndIsSavedWithTheReward) {
  const std::string kept = levelOneRecord();
  g.prefs().setInt(RunTimer::bestKey(0), 100);  // faster than anyone can drive it
  g.prefs().setBlob(RunTimer::recordKey(0), kept);
  begin();
  finish();
  EXPECT_EQ(g.prefs().getInt(RunTimer::bestKey(0)), 100);
  EXPECT_EQ(g.prefs().getBlob(RunTimer::recordKey(0)), kept);
  EXPECT_EQ(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/Best").getComponent<vorn::Label>()->text,
            "best 0:00.83");
  EXPECT_EQ(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/ThisRun").getComponent<vorn::Label>()->text,
            "this run " + RunTimer::format(timer().steps()));
  EXPECT_TRUE(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/ThisRun").activeSelf());
  EXPECT_FALSE(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/NewBest").activeSelf());

  g.restart();
  g.prefs().setInt(RunTimer::bestKey(0), 99999);
  begin();
  auto& memory = static_cast<vorn::MemoryPrefs&>(g.prefs());
  for (int i = 0; i < 120 * 60 && !timer().finished(); ++i) {
    const int before = memory.commitCount();
    g.frames(1);
    if (timer().finished()) {
      // The finish frame's one commit holds the reward and the best time with its record.
      EXPECT_EQ(memory.commitCount(), before + 1);
      EXPECT_EQ(memory.lastCommitSize(), 3u) << "coins, best time, record (level 1 was open already)";
    }
  }
  ASSERT_TRUE(timer().finished());
  EXPECT_EQ(g.prefs().getInt("coins"), 2000);
  const int best = g.prefs().getInt(RunTimer::bestKey(0));
  EXPECT_EQ(best, timer().steps());
  std::string error;
  auto saved = RunRecord::decode(g.prefs().getBlob(RunTimer::recordKey(0)), error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(saved->steps.size(), static_cast<size_t>(best));
  EXPECT_TRUE(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/NewBest").activeSelf());
  EXPECT_FALSE(g.at("/PanelCanvas/LevelCompletePanel/Card/RunResult/ThisRun").activeSelf());
}

TEST_F(RunTimerTest, GhostDrivesTheBestRunAndNeverTouchesThePlayers) {
  begin();
  finish();
  const RunRecord alone = timer().record();
  EXPECT_EQ(g.rt().findFirst<GhostCar>()->visible(), false) << "no saved run yet";

  g.restart();  // the saved run is now the ghost's
  begin();
  g.simulate(0.5);
  GhostCar& ghost = *g.rt().findFirst<GhostCar>();
  ASSERT_TRUE(ghost.run());
  EXPECT_TRUE(ghost.visible());
  vorn::SceneObject& model = g.at("/Ghost");
  EXPECT_EQ(model.getComponentInChildren<vorn::Collider>(true), nullptr);
  EXPECT_EQ(model.getComponentInChildren<vorn::Rigidbody>(true), nullptr);
  g.simulate(10);
  EXPECT_TRUE(ghost.visible());
  // Driving the same line, the ghost sits where the player's car is.
  EXPECT_LT(glm::distance(model.transform().position(), g.at("/Cars/Car0").transform().position()), 0.05f);
  finish();
  EXPECT_EQ(timer().record().steps, alone.steps);
  EXPECT_EQ(timer().record().finish, alone.finish);
  g.frames(1);
  EXPECT_FALSE(ghost.visible()) << "gone once the player has crossed the line";

  // Switched off in the settings: no ghost on the next run.
  g.restart();
  g.prefs().setInt(GhostCar::kSwitchKey, 0);
  begin();
  g.simulate(6);
  EXPECT_FALSE(g.rt().findFirst<GhostCar>()->visible());
}

// A run with a fall off the side (the respawn moves the car back) and a press of the reset
// button (a push and a turn) drives again from its record to the same pose, bit for bit.
TEST_F(RunTimerTest, AFallAndAResetAreKeptAndReplayed) {
  g.start(2);
  g.frames(1);
  g.simulate(4.6);
  g.script("drive throttle 1 steer 0.2");
  auto& run = *g.at("/Cars/Car0").getComponent<StuntVornCarSc>();
  for (int i = 0; i < 900 && run.respawnCount == 0; ++i) g.frames(1);
  ASSERT_EQ(run.respawnCount, 1) << "the car did not fall off";
  const int atFall = timer().steps();
  g.script("drive throttle 1");
  g.simulate(0.5);
  g.press("/GameplayCanvas/ResetButton");
  g.simulate(1.0);
  EXPECT_GT(timer().steps(), atFall + 100) << "the timer runs on through the respawn";

  // The run so far, closed where the car is now.
  RunRecord rec = timer().record();
  std::erase_if(rec.events, [&](const RunEvent& e) { return e.beforeStep >= rec.steps.size(); });
  const vorn::PhysicsBody& body = *timer().car()->physics()->body();
  rec.finish = RunRecord::finishChecksum(rec.steps.size(), body.position(), body.rotation());
  int respawns = 0, pushes = 0;
  for (const RunEvent& e : rec.events) {
    respawns += e.kind == RunEvent::Kind::Respawn;
    pushes += e.kind == RunEvent::Kind::Push;
  }
  EXPECT_GE(respawns, 1);
  EXPECT_EQ(pushes, 1);
  std::string error;
  auto stored = RunRecord::decode(rec.encode(), error);
  ASSERT_TRUE(stored) << error;
  auto again = GhostRun::simulate(*stored, vorn::PhysicsSystem::of(g.rt())->world(), timer().carBody(), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->poses().back().position, body.position());

  // Without the events it is another run: they are what kept it the same.
  RunRecord bare = *stored;
  bare.events.clear();
  EXPECT_FALSE(GhostRun::simulate(bare, vorn::PhysicsSystem::of(g.rt())->world(), timer().carBody(), error));
}

// Level 1's booster pushes the car on every step it is on the strip; the record keeps each
// push, only the driven car's, and the replay makes them at the same points.
TEST_F(RunTimerTest, TheBoostersPushesAreKeptAndReplayed) {
  begin();
  finish();
  const RunRecord& rec = timer().record();
  std::vector<uint32_t> boosted;
  for (const RunEvent& e : rec.events)
    if (e.kind == RunEvent::Kind::Boost) {
      boosted.push_back(e.beforeStep);
      EXPECT_GT(e.speed, 0.f);
      EXPECT_NEAR(glm::length(e.position), 1.f, 1e-4f);
    }
  ASSERT_GT(boosted.size(), 10u) << "the reference driver went over level 1's booster";
  EXPECT_TRUE(std::is_sorted(boosted.begin(), boosted.end()));
  EXPECT_EQ(std::adjacent_find(boosted.begin(), boosted.end()), boosted.end()) << "one push a step, not one a car";

  const vorn::PhysicsWorld& world = vorn::PhysicsSystem::of(g.rt())->world();
  std::string error;
  auto again = GhostRun::simulate(rec, world, timer().carBody(), error);
  ASSERT_TRUE(again) << error;
  // Without the pushes it is another run: they are what kept it the same.
  RunRecord bare = rec;
  std::erase_if(bare.events, [](const RunEvent& e) { return e.kind == RunEvent::Kind::Boost; });
  EXPECT_FALSE(GhostRun::simulate(bare, world, timer().carBody(), error));
}

// "print best LEVEL" prints the saved time and its medal against the course's own targets;
// the runner's own "print" still takes every other line.
TEST_F(RunTimerTest, PrintBestShowsTheSavedTimeAndItsMedal) {
  g.prefs().setInt(RunTimer::bestKey(0), 2000);    // 16.67 s: under the reference driver's time
  g.prefs().setInt(RunTimer::bestKey(19), 99999);  // slower than silver on level 20
  g.start(2);
  g.frames(1);
  testing::internal::CaptureStdout();
  const bool ok = g.tryScript("print best 1\nprint best 20\nprint best 2\nprint pref int stuntbest0");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0:16.66 author\n13:53.32 bronze\n(missing)\n2000\n");
  EXPECT_TRUE(ok);
  for (const char* bad : {"print best", "print best 0", "print best 21", "print best 1 2", "print best one"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.tryScript(bad)) << bad;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("print best"), std::string::npos) << bad << ": " << err;
  }
}

TEST_F(RunTimerTest, DamagedRecordIsDroppedWithOneLogLineAndTheBestTimeKept) {
  const std::string good = levelOneRecord();
  ASSERT_FALSE(good.empty());
  std::string error;
  RunRecord retuned = *RunRecord::decode(good, error);
  retuned.finish ^= 1;  // a build whose tuning no longer reaches the same finish
  std::string badCrc = good;
  badCrc.back() = static_cast<char>(badCrc.back() ^ 0x55);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"wrong checksum", badCrc},
      {"no longer replays", retuned.encode()},
  };
  for (const Case& c : cases) {
    g.restart();
    g.log().clear();
    g.prefs().setInt(RunTimer::bestKey(0), 2000);
    g.prefs().setBlob(RunTimer::recordKey(0), c.bytes);
    begin();
    g.simulate(6);
    EXPECT_EQ(errorsStartingWith("ghost: level 1: dropped the saved run: "), 1u) << c.what;
    EXPECT_EQ(g.prefs().getInt(RunTimer::bestKey(0)), 2000) << c.what;
    EXPECT_EQ(g.prefs().getBlob(RunTimer::recordKey(0)), "") << c.what;
    EXPECT_FALSE(g.rt().findFirst<GhostCar>()->visible()) << c.what;
    EXPECT_TRUE(timer().released()) << c.what << ": the run goes on";
    EXPECT_GT(timer().steps(), 100) << c.what;
  }
}

}  // namespace
