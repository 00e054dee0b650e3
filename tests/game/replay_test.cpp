// Every course's reference run, recorded in the driving scene, is the same run each time it
// is driven, and the saved record drives again to the same finish step and the same final
// pose, bit for bit, when the level is next played (the ghost's replay); so does the copy
// shipped beside the course for the author ghost.
#include <gtest/gtest.h>

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/RunTimer.h"
#include "game/reference_run.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

class ReferenceRecord : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceRecord, ReplaysToTheSameFinishBitForBit) {
  const int level = GetParam();
  std::string error;
  auto first = vornstunt::referenceRun(VORN_SOURCE_DIR, level, error);
  ASSERT_TRUE(first) << error;
  auto second = vornstunt::referenceRun(VORN_SOURCE_DIR, level, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(first->encode(), second->encode()) << "the same driver drove two different runs";

  GameHarness g;
  g.prefs().setInt("stuntLevel", level);
  g.prefs().setInt(GhostCar::kAuthorSwitchKey, 1);  // and the shipped run of the reference driver
  g.prefs().setInt(RunTimer::bestKey(level), static_cast<int>(first->steps.size()));
  g.prefs().setBlob(RunTimer::recordKey(level), first->encode());
  g.start(2);
  g.frames(3);
  const GhostCar* ghost = g.rt().findFirst<GhostCar>();
  ASSERT_TRUE(ghost);
  for (const auto& l : g.log().lines()) EXPECT_NE(l.level, vorn::LogLevel::Error) << l.text;
  ASSERT_TRUE(ghost->run()) << "the record did not replay";
  const auto& poses = ghost->run()->poses();
  ASSERT_EQ(poses.size(), first->steps.size() + 1);
  EXPECT_EQ(RunRecord::finishChecksum(first->steps.size(), poses.back().position, poses.back().rotation),
            first->finish);
  EXPECT_TRUE(ghost->visible());
  bool authorShown = false;
  for (const GhostCar* c : ghost->object().getComponents<GhostCar>())
    if (c->author) authorShown = c->visible() && c->run()->poses().size() == first->steps.size() + 1;
  EXPECT_TRUE(authorShown) << "the shipped reference run (course_NN.author) did not replay";
}

INSTANTIATE_TEST_SUITE_P(EveryCourse, ReferenceRecord, ::testing::Range(0, 20),
                         [](const auto& info) { return "Level" + std::to_string(info.param + 1); });

}  // namespace
