// The interface in both languages as a player sees it: the driving HUD and the garage in
// English (the Chinese ones are the other pictures), and the settings panels with their
// music slider and language switch.
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

class Words : public GamePictures<> {};

TEST_F(Words, DrivingHudInEnglish) {
  g.prefs().setInt("stuntLevel", 0);
  g.start(2);
  g.script("lang en");
  g.simulate(4.6);
  g.script("drive throttle 1");
  g.simulate(1.5);
  g.script("expect shown /GameplayCanvas/LevelLabel == \"Level: 1\"");
  check("words_hud_en");
}

TEST_F(Words, GarageInEnglishPricesInCoins) {
  g.prefs().setInt("coins", 3100);
  g.start(1);
  g.script("lang en");
  g.frames(2);
  g.script("call VornStunt_MainMenu.GarageF");
  g.press("/MenuCanvas/GaragePanel/SafeArea/CarButton3");
  g.script("expect shown /MenuCanvas/GaragePanel/SafeArea/BuyButton/Text == \"Buy 9000 \xee\x80\x80\"");
  check("words_garage_en", 60);
}

TEST_F(Words, MenuSettingsSwitchToEnglishAtOnceAndRemember) {
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.SettingMainMenuBtn");
  g.frames(60);
  g.press("/MenuCanvas/SettingsPanel/MusicAndLanguage/LanguageButton");
  g.frames(2);
  g.script(
      "expect shown /MenuCanvas/SettingsPanel/Panel/Header/Title == \"SETTINGS\"\n"
      "expect pref int Language == 1");
  check("words_menu_settings_en");
}

TEST_F(Words, DrivingSettingsInChinese) {
  g.prefs().setInt("stuntLevel", 0);
  g.start(2);
  g.simulate(4.6);
  g.script("call GameManagerSc.settingBtn");
  g.simulate(1.0);
  check("words_driving_settings_zh");
}

}  // namespace
