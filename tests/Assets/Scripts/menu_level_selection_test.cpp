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
                                           ProgressCase{5, 5, 5}, ProgressCase{19, 19, 19},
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

TEST(MenuLevelSelectionFlow, EachButtonShowsItsCourseNameSmallerWhenLong) {
  GameHarness g;
  g.prefs().setInt("stuntlevelcomplete", 19);
  g.start(1);
  g.frames(2);
  g.at("/MenuCanvas/LevelSelectionPanel").setActive(true);
  g.frames(2);
  const std::string slot = "/MenuCanvas/LevelSelectionPanel/Levels/Slot";
  g.script("expect text " + slot + "1/Level/Open/Caption == \"First Flight\"");
  g.script("expect text " + slot + "15/Level/Open/Caption == \"Downforce Spiral\"");
  const auto* shortName = g.at(slot + "1/Level/Open/Caption").getComponent<vorn::Label>();
  const auto* longName = g.at(slot + "15/Level/Open/Caption").getComponent<vorn::Label>();
  ASSERT_TRUE(shortName && longName);
  EXPECT_LT(longName->fontSize, shortName->fontSize);
  EXPECT_LE(longName->fontSize * 0.56f * 16.f, 100.5f);
}
