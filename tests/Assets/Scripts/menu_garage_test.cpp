// The garage in the menu scene: ownership from the two saved keys, bad saved data, the
// balance checked again at the congratulation button, a purchase saved in one commit and
// the turntable under the cars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Scripts/Garage_stunt_vorn.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

// Tests that need the scene build their own GameHarness, seed the preferences and then call
// openGarage, so the saved values are in place before the menu scene loads. From there they act
// through pointer presses, script lines or direct calls on the component. Results are read from
// the component's fields, from the active state of scene objects and from the preferences, which
// together show whether memory, screen and storage agree.
constexpr const char* kGarage = "/MenuCanvas/GaragePanel";

// Valid only once the menu scene is running, because the static insta is dereferenced without a
// null check.
Garage_stunt_vorn& garage() { return *Garage_stunt_vorn::insta.get(); }

// Calls the menu's handler directly, which skips the loading wait behind the play button. No frame
// runs after the call, so a test that needs one must run it itself.
void openGarage(GameHarness& g) {
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
}

TEST(MenuGarage, PriceLabel) {
  EXPECT_EQ(Garage_stunt_vorn::priceLabel(2500), "购买 2500 $");
  EXPECT_EQ(Garage_stunt_vorn::priceLabel(0), "购买 0 $");
}

// Keys are a car's name and that name plus "pricce". Either a name key of 1 or a price key of 0 is
// enough to own a car, and car 0 is owned with nothing saved for it.
TEST(MenuGarage, EitherSavedRecordOfAPurchaseMakesTheCarOwned) {
  GameHarness g;
  g.prefs().setInt("vornblaze", 1);        // name key alone
  g.prefs().setInt("vornviperpricce", 0);  // price key alone
  g.prefs().setInt("vorntitan", 0);        // a stored 0 is not owned
  g.prefs().setInt("vornhyperpricce", 30000);
  openGarage(g);
  ASSERT_NE(Garage_stunt_vorn::insta.get(), nullptr);
  const auto& cars = garage().stuntCarattributes;
  // Stops the test here if the roster is short, since indexes up to 5 are read below.
  ASSERT_GE(cars.size(), 6u);
  EXPECT_TRUE(cars[0].stuntunlocked);
  EXPECT_TRUE(cars[1].stuntunlocked);
  EXPECT_TRUE(cars[2].stuntunlocked);
  EXPECT_EQ(cars[2].stuntprice, 0);
  EXPECT_FALSE(cars[3].stuntunlocked);
  EXPECT_EQ(cars[5].stuntprice, 30000);  // a saved price overrides the roster's
  g.frames(1);
  for (int i : {0, 1, 2})
    EXPECT_FALSE(g.at(std::string(kGarage) + "/SafeArea/CarButton" + std::to_string(i) + "/Lock").activeSelf());
  EXPECT_TRUE(g.at(std::string(kGarage) + "/SafeArea/CarButton3/Lock").activeSelf());
  EXPECT_TRUE(g.at(std::string(kGarage) + "/InfoPanels/Info3/Lock").activeSelf());
}

// An index of 17 falls back to car 0, and a price of -500 gives way to the roster's 2500. The
// negative price must not count as owned the way a stored 0 does.
TEST(MenuGarage, BadSavedDataFallsBackToTheRoster) {
  GameHarness g;
  g.prefs().setInt("currentstuntcar", 17);
  g.prefs().setInt("vornblazepricce", -500);
  g.prefs().setInt("coins", 100);
  openGarage(g);
  EXPECT_EQ(garage().CurrentStuntCarindex, 0);
  EXPECT_TRUE(g.at("/GarageStage/Turntable/Car0").activeSelf());
  EXPECT_EQ(garage().stuntCarattributes[1].stuntprice, 2500);
  EXPECT_FALSE(garage().stuntCarattributes[1].stuntunlocked);
  g.script(R"(expect error starts "Garage_stunt_vorn: saved \"currentstuntcar\" 17"
expect error starts "Garage_stunt_vorn: saved \"vornblazepricce\" is negative")");
}

// 2500 coins exactly cover car 1, so the purchase gets as far as the congratulation popup. Payment
// happens at CollectButton, where a balance one coin short must leave coins, keys and ownership
// untouched.
TEST(MenuGarage, TheCongratulationButtonChecksTheBalanceAgain) {
  GameHarness g;
  g.prefs().setInt("coins", 2500);
  openGarage(g);
  g.press(std::string(kGarage) + "/SafeArea/CarButton1");
  g.press(std::string(kGarage) + "/SafeArea/BuyButton");
  g.press(std::string(kGarage) + "/BuyCarPopup/Panel/YesButton");
  g.prefs().setInt("coins", 2499);  // spent elsewhere meanwhile
  g.press(std::string(kGarage) + "/CarCongratsPopup/Panel/CollectButton");
  EXPECT_EQ(g.prefs().getInt("coins"), 2499);
  EXPECT_FALSE(g.prefs().hasKey("vornblaze"));
  EXPECT_FALSE(garage().stuntCarattributes[1].stuntunlocked);
  EXPECT_TRUE(g.at(std::string(kGarage) + "/CarCongratsPopup").activeSelf());  // nothing else happens
}

TEST(MenuGarage, APurchaseIsSavedInOneCommit) {
  GameHarness g;
  g.prefs().setInt("coins", 6000);
  openGarage(g);
  g.press(std::string(kGarage) + "/SafeArea/CarButton2");
  g.press(std::string(kGarage) + "/SafeArea/BuyButton");
  g.press(std::string(kGarage) + "/BuyCarPopup/Panel/YesButton");
  // The cast relies on the harness setting memoryPrefs.
  auto& store = static_cast<vorn::MemoryPrefs&>(g.prefs());
  // Counted just before the last press, so commits made while opening the popups are left out.
  const int before = store.commitCount();
  g.press(std::string(kGarage) + "/CarCongratsPopup/Panel/CollectButton");
  EXPECT_EQ(store.commitCount(), before + 1);
  EXPECT_EQ(store.lastCommitSize(), 4u);  // the car's two keys, the current car and the coins
  // 6000 less the 5000 that car 2 costs.
  EXPECT_EQ(g.prefs().getInt("coins"), 1000);
  EXPECT_EQ(g.prefs().getInt("vornviper"), 1);
  EXPECT_EQ(g.prefs().getInt("vornviperpricce"), 0);
  EXPECT_EQ(g.prefs().getInt("currentstuntcar"), 2);
}

TEST(MenuGarage, NoInTheBuyPopupReturnsToTheGarageControls) {
  GameHarness g;
  g.prefs().setInt("coins", 2500);
  openGarage(g);
  g.press(std::string(kGarage) + "/SafeArea/CarButton1");
  g.press(std::string(kGarage) + "/SafeArea/BuyButton");
  g.script(R"(expect inactive /MenuCanvas/CashPopup/Panel/MainMenuClose
press /MenuCanvas/GaragePanel/BuyCarPopup/Panel/NoButton
expect inactive /MenuCanvas/GaragePanel/BuyCarPopup
expect active /MenuCanvas/GaragePanel/SafeArea
expect pref int coins == 2500)");
}

TEST(MenuGarage, ACarButtonOutsideTheRosterActsOnNothing) {
  GameHarness g;
  openGarage(g);
  garage().SetActiveCarPanel(6);
  garage().SetActiveCarPanel(-1);
  EXPECT_EQ(garage().CurrentStuntCarindex, 0);
  EXPECT_FALSE(g.prefs().hasKey("currentstuntcar"));
}

// Degrees turned about the object's own up axis since `from` (positive: the way a positive
// speed turns).
float turnedSince(const glm::quat& from, const vorn::Transform& t) {
  // The turn since from, expressed in the object's own frame.
  const glm::quat d = glm::inverse(from) * t.localRotation();
  // For a turn by angle a about the up axis, y is sin(a/2) and w is cos(a/2), so atan2 yields half
  // the angle and keeps its sign.
  return glm::degrees(2.f * std::atan2(d.y, d.w));
}

TEST(MenuGarage, TheTurntableTurnsAtItsSpeedInGameTime) {
  GameHarness g;
  openGarage(g);
  vorn::Transform& plate = g.at("/GarageStage/Turntable").transform();
  glm::quat from = plate.localRotation();
  g.simulate(1);
  EXPECT_NEAR(turnedSince(from, plate), 24.f, 0.05f);  // the scene's 24 degrees a second
  from = plate.localRotation();
  g.rt().setTimeScale(0.f);
  g.simulate(0.5);
  EXPECT_NEAR(turnedSince(from, plate), 0.f, 1e-4f);
  // The plate stood still while paused, so from still holds: one second at half scale adds 24 *
  // 0.5 = 12 degrees.
  g.rt().setTimeScale(0.5f);
  g.simulate(1);
  EXPECT_NEAR(turnedSince(from, plate), 12.f, 0.05f);
}

}  // namespace
