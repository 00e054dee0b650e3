// The coin video's reward routed through the instance references: paid once per shown video,
// and nothing when the menu that asked for it is gone.
#include <gtest/gtest.h>

#include "Assets/Scripts/AdsMediationDemo.h"
#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

void openCoinVideoAndWatch(GameHarness& g) {
  g.start(1);
  g.simulate(1);  // the rewarded video has loaded
  g.press("/MenuCanvas/MainMenuPanel/WatchVideoButton");
  g.press("/MenuCanvas/CashPopup/Panel/WatchButton");
  g.frames(3);
  ASSERT_EQ(g.ads().showing(), vorn::ads::AdKind::Rewarded);
}

TEST(MenuReward, APaidVideoOpensTheCongratulationOnce) {
  GameHarness g;
  openCoinVideoAndWatch(g);
  g.script("mark");
  ASSERT_TRUE(g.ads().earn());
  g.frames(1);
  EXPECT_FALSE(g.ads().earn());  // a shown video pays once
  g.simulate(6);
  g.script(R"(expect inactive /MenuCanvas/CashPopup
expect active /MenuCanvas/CongratulationPopup
expect sound click count == 1
expect pref missing coins)");
  ASSERT_TRUE(g.ads().close());
  g.frames(2);
  g.press("/MenuCanvas/CongratulationPopup/Panel/MainMenuCollect");
  EXPECT_EQ(g.prefs().getInt("coins"), 1000);
}

TEST(MenuReward, ARewardForAMenuThatIsGoneActsOnNothing) {
  GameHarness g;
  openCoinVideoAndWatch(g);
  g.rt().loadSceneNow(2);  // the driving scene: no main menu to pay
  g.frames(1);
  EXPECT_EQ(VornStunt_MainMenu::instance.get(), nullptr);
  ASSERT_TRUE(g.ads().earn());
  g.frames(2);
  EXPECT_FALSE(g.prefs().hasKey("coins"));
  EXPECT_EQ(g.rt().activeScene(), 2);
}

TEST(MenuReward, AMenuLoadedAgainTakesOverTheReferences) {
  // The first menu's components die with their scene; the next menu's must receive the
  // reward and set the garage's message, not the dead ones.
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.rt().loadSceneNow(2);
  g.frames(2);
  g.rt().loadSceneNow(1);
  g.simulate(1);
  g.script("set /MenuCanvas/CashPopup/Panel/Message text \"stale\"");
  g.press("/MenuCanvas/MainMenuPanel/WatchVideoButton");
  g.script("expect text /MenuCanvas/CashPopup/Panel/Message == \"WATCH VEDIO TO GET 1000 COINS\"");
  g.press("/MenuCanvas/CashPopup/Panel/WatchButton");
  g.frames(3);
  ASSERT_TRUE(g.ads().earn());
  g.frames(2);
  g.script("expect inactive /MenuCanvas/CashPopup\nexpect active /MenuCanvas/CongratulationPopup");
}

TEST(MenuReward, AKindOtherThanOneOrTwoPaysNobody) {
  // Both receivers live in the menu scene (the main menu and the panels' VornUi); a video
  // shown before any request chose a kind must reach neither.
  GameHarness g;
  g.start(1);
  g.simulate(1);
  ASSERT_EQ(AdsMediationDemo::Instance->rewardKind(), 0);
  g.script("mark\ncall AdsMediationDemo.ShowRewardedAd\nframes 2");
  ASSERT_EQ(g.ads().showing(), vorn::ads::AdKind::Rewarded);
  ASSERT_TRUE(g.ads().earn());
  g.frames(2);
  g.script(R"(expect inactive /MenuCanvas/CongratulationPopup
expect active /MenuCanvas/MainMenuPanel
expect pref missing coins
expect sound click count == 0)");
}

TEST(MenuReward, NoVideoReadyLeavesThePopupOpenAndClosable) {
  GameHarness g;
  g.ads().configure("rewarded.fill=0");
  g.start(1);
  g.simulate(1);
  g.press("/MenuCanvas/MainMenuPanel/WatchVideoButton");
  g.press("/MenuCanvas/CashPopup/Panel/WatchButton");
  g.simulate(6);
  EXPECT_EQ(g.ads().showing(), std::nullopt);
  EXPECT_EQ(AdsMediationDemo::Instance->rewardKind(), 2);
  g.press("/MenuCanvas/CashPopup/Panel/MainMenuClose");
  g.script("expect inactive /MenuCanvas/CashPopup\nexpect active /MenuCanvas/MainMenuPanel\nexpect pref missing coins");
}

}  // namespace
