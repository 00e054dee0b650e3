#pragma once
// The menu scene's panels and their hand-overs: main menu, settings, exit, loading, the
// coin-video and congratulation popups, the coin labels, the master volume and the links
// that leave the game (privacy, rate, share).
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class VornStunt_MainMenu : public vorn::Component {
 public:
  /// Delay of the garage and level-selection hand-overs, seconds of game time.
  static constexpr float kTransitionDelay = 4.f;
  /// Coins a collected coin video pays.
  static constexpr int kVideoCoins = 1000;

  static vorn::Ref<VornStunt_MainMenu> instance;

  vorn::Ref<vorn::SceneObject> MainMenuPop;
  vorn::Ref<vorn::SceneObject> Exit_Pop;
  vorn::Ref<vorn::SceneObject> settingPop;
  vorn::Ref<vorn::SceneObject> CashPop;
  vorn::Ref<vorn::SceneObject> GaragePop;
  vorn::Ref<vorn::SceneObject> LevelSlectionPop;
  vorn::Ref<vorn::SceneObject> vibrationOnbtn;
  vorn::Ref<vorn::SceneObject> vibrationOffbtn;
  vorn::Ref<vorn::SceneObject> loadingPop;
  vorn::Ref<vorn::SceneObject> congratulationPop;
  vorn::Ref<vorn::SceneObject> gragecollectbtn;
  vorn::Ref<vorn::SceneObject> mainmenucollectbtn;
  vorn::Ref<vorn::SceneObject> garagecrossbtn;
  vorn::Ref<vorn::SceneObject> mainmenucrossbtn;
  vorn::Ref<vorn::Label> garageCoinstext;
  vorn::Ref<vorn::Label> coinstextgamplay;
  vorn::Ref<vorn::Label> coinslevelselectiontext;
  vorn::Ref<vorn::AudioSource> audiosource;
  vorn::Ref<vorn::Slider> SoundSlider;
  const vorn::AudioClip* audioClip = nullptr;

  /// The privacy-policy document (a setting).
  std::string privacyUrl = "https://vornstunt.example/privacy";
  /// The app store's base address; the listing adds its path and this app's identifier.
  std::string storeBaseUrl = "https://play.example.com";

  void start() override;
  void update() override;

  void OnVolumeChanged();

  void PlayMainMenuBtn();
  void GarageMainMenuBtn();
  void GarageF();
  void GrageExitBtn();
  void SelectBtn();
  void loadingF();
  void SettingMainMenuBtn();
  void settingVibrateOnbtn();
  void settingVibrateOffbtn();
  void DoneBtnN();
  void ExitMainMenubtn();
  void YesExitPopbtn();
  void NoExitPopbtn();

  // Coin video (reward delivery).
  void WatchVideoMainMenuBtn();
  void GetCoinsBtn();
  void watchSound();
  void watch();
  void WatchVideoDone();
  void collectBtn();
  void collectBtnG();
  void CrossBtnCash();
  void GarageCrossBtnCash();

  // Links out of the game.
  void PrivacyMainMenuBtn();
  void PlaySoundAndOpenURL();
  void PrivacyMainMenuBtnrateus();
  void RateUsMainMenuBtn();
  void sharebutton();
  void ShareMainMenuBtn();

  /// The store listing of the running app: base + "/store/apps/details?id=" + identifier.
  std::string storeListingUrl() const;

  static void describe(vorn::TypeBuilder<VornStunt_MainMenu>& t);

 private:
  void click();
  float clipDelay() const;
};
