// The main menu component in the real menu scene: its start (volume, banner), the coin
// labels, the volume slider, the vibration switch, settings and exit.
#include <gtest/gtest.h>

#include <string>

#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "engine/scene/scene_loader.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

constexpr const char* kSlider = "/MenuCanvas/SettingsPanel/VolumeSlider";

vorn::Slider& slider(GameHarness& g) { return *g.at(kSlider).getComponent<vorn::Slider>(); }
float soundSourceVolume() { return SoundVorn_System::instaSound->audiosource->volume(); }

TEST(MenuMainMenu, StartAppliesTheStoredVolumeThroughItsOwnNotification) {
  // The stored 0.3 reaches the slider, the sound system's source and stays stored; the
  // order of attaching and applying is pinned by the next test.
  GameHarness g;
  g.prefs().setFloat("MaxSound", 0.3f);
  g.start(0);
  g.script("until scene == 1 within 7\nframes 1");
  VornStunt_MainMenu* menu = VornStunt_MainMenu::instance.get();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->audiosource.get(), SoundVorn_System::instaSound->audiosource.get());
  ASSERT_FALSE(slider(g).onValueChanged.empty());
  EXPECT_EQ(slider(g).onValueChanged.back().handler, "OnVolumeChanged");
  EXPECT_FLOAT_EQ(slider(g).value(), 0.3f);
  EXPECT_FLOAT_EQ(soundSourceVolume(), 0.3f);
  EXPECT_FLOAT_EQ(g.prefs().getFloat("MaxSound"), 0.3f);
  g.script("expect ad banner visible");
}

TEST(MenuMainMenu, TheVolumeNotificationIsAttachedBeforeTheStoredValueIsApplied) {
  // In the scene the panel's own slider component has already shown the stored value, so a
  // menu on a slider of its own shows the order: one that cannot go past 0.5 clamps the
  // stored 0.8, and only a handler attached before the value is applied hears the change
  // and stores what the slider shows.
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.prefs().setFloat("MaxSound", 0.8f);
  g.script("new /Probe canvas\nnew /Probe/Volume image\nadd /Probe/Volume Slider {\"maxValue\": 0.5, \"value\": 0.2}");
  auto& menu = g.at("/Probe").addComponent<VornStunt_MainMenu>();
  auto set = vorn::setFieldsFromJson(menu, {{"SoundSlider", "/Probe/Volume"}});
  ASSERT_TRUE(set) << set.error();
  g.frames(1);
  EXPECT_FLOAT_EQ(g.at("/Probe/Volume").getComponent<vorn::Slider>()->value(), 0.5f);
  EXPECT_FLOAT_EQ(g.prefs().getFloat("MaxSound"), 0.5f);
}

TEST(MenuMainMenu, MovingTheSliderStoresEachValueAndSetsTheSoundSystemsVolume) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  for (float v : {0.8f, 0.25f, 0.f}) {
    slider(g).setValue(v);
    EXPECT_FLOAT_EQ(g.prefs().getFloat("MaxSound"), v);
    EXPECT_FLOAT_EQ(soundSourceVolume(), v);
  }
  // The settings slider also drives the listener (its own panel component).
  g.script("expect listener == 0");
}

TEST(MenuMainMenu, CoinLabelsFollowAnyChangeOfTheBalanceOnTheNextFrame) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  for (int coins : {0, 7, 123456, -50}) {
    g.prefs().setInt("coins", coins);
    g.frames(1);
    const std::string want = std::to_string(coins);
    for (const char* path : {"/MenuCanvas/MainMenuPanel/CoinBar/Coins", "/MenuCanvas/GaragePanel/CoinBar/Coins",
                             "/MenuCanvas/LevelSelectionPanel/CoinBar/Coins"})
      EXPECT_EQ(g.at(path).getComponent<vorn::Label>()->text, want) << path;
  }
}

TEST(MenuMainMenu, VibrationSwitchVibratesOnlyWhenTurnedOn) {
  // A fresh install has vibration off, so the switch opens on its off face.
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/SettingsButton");
  g.script(R"(expect active /MenuCanvas/SettingsPanel
expect inactive /MenuCanvas/MainMenuPanel
expect active /MenuCanvas/SettingsPanel/Panel/VibrationOff
expect inactive /MenuCanvas/SettingsPanel/Panel/VibrationOn
mark
press /MenuCanvas/SettingsPanel/Panel/VibrationOff
expect vibrations == 1
expect active /MenuCanvas/SettingsPanel/Panel/VibrationOn
expect inactive /MenuCanvas/SettingsPanel/Panel/VibrationOff
press /MenuCanvas/SettingsPanel/Panel/VibrationOn
expect inactive /MenuCanvas/SettingsPanel/Panel/VibrationOn
expect active /MenuCanvas/SettingsPanel/Panel/VibrationOff
expect vibrations == 1
expect sound click count == 2)");
}

TEST(MenuMainMenu, DoneClosesSettingsAndRestoresTheTimeScale) {
  // The popup's button (the in-game panels' DoneBtn) and the main menu's own DoneBtnN.
  for (const char* done : {"press /MenuCanvas/SettingsPanel/Panel/DoneButton", "call VornStunt_MainMenu.DoneBtnN"}) {
    SCOPED_TRACE(done);
    GameHarness g;
    g.start(1);
    g.frames(2);
    g.press("/MenuCanvas/MainMenuPanel/SettingsButton");
    g.rt().setTimeScale(0.f);
    g.script("mark");
    g.script(done);
    g.script(R"(expect inactive /MenuCanvas/SettingsPanel
expect active /MenuCanvas/MainMenuPanel
expect timescale == 1
expect sound click count == 1)");
  }
}

TEST(MenuMainMenu, ExitPopupNoReturnsAndYesQuitsWithAClick) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/ExitButton");
  g.script(R"(expect active /MenuCanvas/ExitPopup
expect inactive /MenuCanvas/MainMenuPanel
press /MenuCanvas/ExitPopup/Panel/NoButton
expect inactive /MenuCanvas/ExitPopup
expect active /MenuCanvas/MainMenuPanel)");
  EXPECT_FALSE(g.session().quitRequested());
  g.press("/MenuCanvas/MainMenuPanel/ExitButton");
  g.script("mark\npress /MenuCanvas/ExitPopup/Panel/YesButton\nexpect sound click count == 1");
  EXPECT_TRUE(g.session().quitRequested());
}

TEST(MenuMainMenu, SelectHandsOverToTheLevelSelectionAfterFourSeconds) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  g.press("/MenuCanvas/GaragePanel/SafeArea/SelectButton");
  g.script(R"(expect inactive /MenuCanvas/GaragePanel
expect active /MenuCanvas/LoadingPanel
frames 239
expect inactive /MenuCanvas/LevelSelectionPanel
frames 1
expect active /MenuCanvas/LevelSelectionPanel
expect inactive /MenuCanvas/LoadingPanel)");
}

TEST(MenuMainMenu, AnEmptyReferenceActsOnNothing) {
  // Scene data that leaves fields unset must not crash any handler.
  GameHarness g;
  g.start(1);
  g.frames(2);
  auto& o = g.rt().createObject("BareMenu");
  auto& bare = o.addComponent<VornStunt_MainMenu>();
  g.frames(1);
  for (auto h :
       {&VornStunt_MainMenu::PlayMainMenuBtn, &VornStunt_MainMenu::GarageMainMenuBtn,
        &VornStunt_MainMenu::WatchVideoMainMenuBtn, &VornStunt_MainMenu::GetCoinsBtn,
        &VornStunt_MainMenu::WatchVideoDone, &VornStunt_MainMenu::collectBtnG, &VornStunt_MainMenu::GarageCrossBtnCash,
        &VornStunt_MainMenu::OnVolumeChanged, &VornStunt_MainMenu::watchSound, &VornStunt_MainMenu::sharebutton})
    (bare.*h)();
  g.simulate(4.5);
  EXPECT_EQ(g.prefs().getInt("coins"), 1000);  // collectBtnG still pays
}

}  // namespace
