// Golden pictures of the menu scene: the main menu, the garage with an owned and a locked
// car, the level selection and the coin-video popup, drawn offscreen as the game draws them.
#include <string>

#include "tests/Assets/Scripts/game_pictures.h"

namespace {

// The panels' entrance animations settle within a second.
class MenuPictures : public GamePictures<> {
 protected:
  void check(const std::string& name) { GamePictures::check(name, 60); }
};

TEST_F(MenuPictures, MainMenu) {
  g.prefs().setInt("coins", 12500);
  g.start(1);
  g.frames(2);
  check("menu_main");
}

TEST_F(MenuPictures, GarageWithTheOwnedFirstCar) {
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  check("menu_garage_owned");
}

TEST_F(MenuPictures, GarageWithALockedCar) {
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  g.press("/MenuCanvas/GaragePanel/SafeArea/CarButton3");
  check("menu_garage_locked");
}

TEST_F(MenuPictures, LevelSelectionAtProgressSix) {
  g.prefs().setInt("stuntlevelcomplete", 6);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.loadingF");
  check("menu_levels");
}

TEST_F(MenuPictures, CoinVideoPopup) {
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/WatchVideoButton");
  check("menu_coin_video");
}

TEST_F(MenuPictures, SettingsPanelWithItsPresetSelector) {
  g.prefs().setInt("graphicsquality", 1);
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/SettingsButton");
  check("menu_settings");
}

// The Low preset: the same interface (always at full resolution); the garage's car is
// drawn with the cheaper shadows.
TEST_F(MenuPictures, MainMenuAtLow) {
  quality = vorn::Quality::Low;
  g.prefs().setInt("coins", 12500);
  g.start(1);
  g.frames(2);
  check("menu_main_low");
}

TEST_F(MenuPictures, GarageAtLow) {
  quality = vorn::Quality::Low;
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  check("menu_garage_owned_low");
}

}  // namespace
