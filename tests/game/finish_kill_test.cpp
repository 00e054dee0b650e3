// A finish saves the reward, the best time and its record in one commit: a kill -9 right
// after the finish frame finds all of them saved, one frame earlier none of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Assets/Scripts/RunTimer.h"
#include "engine/app/game_session.h"
#include "engine/core/log.h"
#include "engine/prefs/sqlite_prefs.h"
#include "game/game_setup.h"
#include "vehicle/vehicle_script.h"

namespace {

std::unique_ptr<vorn::GameSession> driveLevelOne(const std::filesystem::path& dataDir) {
  vorn::SessionOptions o;
  o.assetRoot = VORN_SOURCE_DIR;
  o.scenes = vornstunt::sceneFiles();
  o.testDoubles = true;
  o.memoryPrefs = dataDir.empty();
  o.dataDir = dataDir;
  o.launchBrowser = false;
  auto s = std::make_unique<vorn::GameSession>(o, vornstunt::configureSession);
  s->boot();
  s->runtime().loadSceneNow(2);
  s->frame();
  vorn::vehicle_script::drive(s->runtime(), {"autopilot"});
  return s;
}

class FinishKill : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vorn-finish-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// Plays `frames` frames of level 1 in a child on a real database, then kills it with -9.
  void killAfter(int frames) {
    std::filesystem::remove_all(dir_);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      vorn::setLogRecorder(nullptr);
      auto s = driveLevelOne(dir_);
      for (int i = 0; i < frames; ++i) s->frame();
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  std::filesystem::path dir_;
};

TEST_F(FinishKill, RewardBestTimeAndRecordAreSavedAllOrNone) {
  // Where the finish falls, found in memory: the same run, frame for frame.
  int finishFrame = 0;
  {
    auto s = driveLevelOne({});
    while (finishFrame < 60 * 120 && !(RunTimer::instance.get() && RunTimer::instance.get()->finished())) {
      s->frame();
      ++finishFrame;
    }
    ASSERT_TRUE(RunTimer::instance.get()->finished());
  }
  struct Case {
    int frames;
    bool saved;
  };
  for (const Case c : {Case{finishFrame - 1, false}, Case{finishFrame, true}}) {
    killAfter(c.frames);
    vorn::SqlitePrefs p(dir_ / "prefs.db");
    std::string error;
    const bool record = RunRecord::decode(p.getBlob(RunTimer::recordKey(0)), error).has_value();
    EXPECT_EQ(p.getInt("coins") == 1000, c.saved) << c.frames;
    EXPECT_EQ(p.getInt("stuntlevelcomplete") == 1, c.saved) << c.frames;
    EXPECT_EQ(p.getInt(RunTimer::bestKey(0)) > 0, c.saved) << c.frames;
    EXPECT_EQ(record, c.saved) << c.frames << ": " << error;
  }
}

}  // namespace
