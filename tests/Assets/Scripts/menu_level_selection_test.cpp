// The level selection in the menu scene: which buttons open for a saved progress, the
// newest-level marker, picking a level and the back button.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Assets/Scripts/Vorn_LevelSelection.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

std::string level(int i) { return "/MenuCanvas/LevelSelectionPanel/Levels/Slot" + std::to_string(i + 1) + "/Level"; }

struct ProgressCase {
  std::optional<int> stored;  // "stuntlevelcomplete", or none
  int lastOpen;               // buttons 0..lastOpen interactable with the open marker
  int newest;                 // the one button with the newest-level marker
};

class MenuLevelSelection : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(MenuLevelSelection, OpensTheButtonsTheProgressAllows) {
  const ProgressCase c = GetParam();
  GameHarness g;
  if (c.stored) g.prefs().setInt("stuntlevelcomplete", *c.stored);
  g.start(1);
  g.frames(2);
  for (int i = 0; i < 20; ++i) {
    vorn::SceneObject& b = g.at(level(i));
    EXPECT_EQ(b.getComponent<vorn::Button>()->interactable, i <= c.lastOpen) << "level " << i;
    EXPECT_EQ(b.child(1)->activeSelf(), i <= c.lastOpen) << "open marker " << i;
    EXPECT_EQ(b.child(0)->activeSelf(), i == c.newest) << "newest marker " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Progress, MenuLevelSelection,
                         ::testing::Values(ProgressCase{std::nullopt, 0, 0},  // fresh install
                                           ProgressCase{5, 5, 5},
                                           ProgressCase{19, 19, 19},
                                           // every level finished: one past the last button
                                           ProgressCase{20, 19, 19},
                                           // saved data out of range either way
                                           ProgressCase{35, 19, 19}, ProgressCase{-3, 0, 0}));

TEST(MenuLevelSelectionFlow, PickingALevelStoresItAtOnceAndLoadsTheDrivingSceneFourSecondsLater) {
  GameHarness g;
  g.prefs().setInt("stuntlevelcomplete", 5);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.loadingF\nmark");
  g.press(level(3));
  g.script(R"(expect pref int stuntLevel == 3
expect sound click count == 1
expect inactive /MenuCanvas/LevelSelectionPanel
expect active /MenuCanvas/LevelLoading
expect visible /MenuCanvas/LevelLoading/Percent
frames 239
expect scene == 1
expect active /MenuCanvas/LevelLoading)");
  g.frames(1);
  EXPECT_EQ(g.rt().activeScene(), 2);
}

TEST(MenuLevelSelectionFlow, BackReturnsToTheGarageNotTheMainMenu) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/PlayButton");
  g.simulate(4);
  g.press("/MenuCanvas/GaragePanel/SafeArea/SelectButton");
  g.simulate(4);
  g.press("/MenuCanvas/LevelSelectionPanel/BackButton");
  g.script(R"(expect inactive /MenuCanvas/LevelSelectionPanel
expect active /MenuCanvas/GaragePanel
expect inactive /MenuCanvas/MainMenuPanel)");
}

// Opening the selection says nothing: a bare number in the log helps no one.
TEST(MenuLevelSelectionFlow, WritesNoBareProgressLine) {
  GameHarness g;
  g.prefs().setInt("stuntlevelcomplete", 20);
  g.start(1);
  g.frames(2);
  for (const auto& l : g.log().lines()) EXPECT_NE(l.text, "20");
}

}  // namespace
