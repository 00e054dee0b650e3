/*
 * Drives the menu scene by switching panels on and off in answer to button handlers. Slow
 * hand-overs show the loading panel and finish in a second handler that invokeLater() calls by
 * name; links and the coin video use the same mechanism to wait for a clip's length first. Coins
 * and volume live in the preferences, which update() and start() read back. Other code, including
 * the reward callback, reaches the menu through the static instance.
 */
#include "Assets/Scripts/VornStunt_MainMenu.h"

#include <string>

#include "Assets/Scripts/AdsMediationDemo.h"
#include "Assets/Scripts/Garage_stunt_vorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/coin_balance.h"
#include "Assets/Scripts/pref_keys.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"

vorn::Ref<VornStunt_MainMenu> VornStunt_MainMenu::instance;

namespace {

// An empty reference is skipped, so a panel that is not wired up does not break the rest of a
// hand-over.
void setActive(const vorn::Ref<vorn::SceneObject>& o, bool active) {
  if (auto* obj = o.get()) obj->setActive(active);
}

using coins::addCoins;

}  // namespace

void VornStunt_MainMenu::click() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
}

// Gives a clip of this length time to play before the delayed step; with no clip set the delay is
// zero.
float VornStunt_MainMenu::clipDelay() const { return audioClip ? audioClip->length : 0.f; }

void VornStunt_MainMenu::start() {
  // The first menu keeps the static reference, which the reward callback in watch() relies on.
  if (!instance.get()) instance = this;
  // The sound system's source, when there is one, replaces whatever the scene wired into the
  // field.
  if (auto* sound = SoundVorn_System::instaSound.get()) audiosource = sound->audiosource;
  auto* slider = SoundSlider.get();
  if (slider) {
    // Attached before the stored value is applied, so applying it notifies this handler.
    slider->onValueChanged.push_back(
        vorn::HandlerBinding{vorn::Ref<vorn::Component>(this), "VornStunt_MainMenu", "OnVolumeChanged", std::nullopt});
  }
  auto& prefs = runtime().prefs();
  // With no saved volume the slider's own position is the default, or full volume when there is no
  // slider either.
  const float v = prefs.getFloat(prefkeys::kMaxSound, slider ? slider->value() : 1.f);
  if (slider) slider->setValue(v);
  // Set directly as well, because without a slider there is no change handler to do it.
  if (auto* src = audiosource.get()) src->setVolume(v);
  if (auto* ads = AdsMediationDemo::Instance.get()) ads->ShowBannerAtTop();
}

// The balance is read again each frame, so coins added by other code show up here without any
// notification. Missing labels are skipped.
void VornStunt_MainMenu::update() {
  const std::string coins = std::to_string(runtime().prefs().getInt(prefkeys::kCoins, 0));
  for (auto* label : {coinstextgamplay.get(), garageCoinstext.get(), coinslevelselectiontext.get()})
    if (label) label->setText(coins);
}

// Takes the value from the slider itself, so it needs no argument. It both applies the volume and
// saves it, which is how the next start() finds it.
void VornStunt_MainMenu::OnVolumeChanged() {
  auto* slider = SoundSlider.get();
  if (!slider) return;
  const float v = slider->value();
  if (auto* src = audiosource.get()) src->setVolume(v);
  runtime().prefs().setFloat(prefkeys::kMaxSound, v);
}

// --- panels ----------------------------------------------------------------------------

void VornStunt_MainMenu::PlayMainMenuBtn() {
  click();
  setActive(MainMenuPop, false);
  setActive(loadingPop, true);
  // The loading panel stays up for the 4-second delay, then GarageF() swaps it for the garage.
  invokeLater("GarageF", kTransitionDelay);
}

// Takes the same route to the garage as PlayMainMenuBtn(), with an interstitial ad requested while
// the loading panel is up.
void VornStunt_MainMenu::GarageMainMenuBtn() {
  setActive(MainMenuPop, false);
  setActive(loadingPop, true);
  invokeLater("GarageF", kTransitionDelay);
  click();
  if (auto* ads = AdsMediationDemo::Instance.get()) ads->ShowInterstitialAd();
}

// Second half of both garage hand-overs: the panel underneath was already switched off by the
// button, so only the loading panel has to go.
void VornStunt_MainMenu::GarageF() {
  setActive(GaragePop, true);
  setActive(loadingPop, false);
}

void VornStunt_MainMenu::GrageExitBtn() {
  setActive(GaragePop, false);
  setActive(MainMenuPop, true);
  click();
}

// Leaves the garage for level selection in two steps; loadingF() completes it after the delay.
void VornStunt_MainMenu::SelectBtn() {
  setActive(GaragePop, false);
  setActive(loadingPop, true);
  invokeLater("loadingF", kTransitionDelay);
  click();
}

void VornStunt_MainMenu::loadingF() {
  setActive(loadingPop, false);
  setActive(LevelSlectionPop, true);
}

void VornStunt_MainMenu::SettingMainMenuBtn() {
  setActive(MainMenuPop, false);
  setActive(settingPop, true);
  click();
}

void VornStunt_MainMenu::settingVibrateOnbtn() {
  setActive(vibrationOnbtn, false);
  setActive(vibrationOffbtn, true);
  click();
}

// Reverses the button swap of settingVibrateOnbtn() and, unlike it, vibrates the device once.
void VornStunt_MainMenu::settingVibrateOffbtn() {
  runtime().platform().vibrate();
  setActive(vibrationOnbtn, true);
  setActive(vibrationOffbtn, false);
  click();
}

void VornStunt_MainMenu::DoneBtnN() {
  setActive(settingPop, false);
  setActive(MainMenuPop, true);
  // Back to normal speed: the panel hand-overs are timed in game time and would stretch or stall
  // at another scale.
  runtime().setTimeScale(1.f);
  click();
}

void VornStunt_MainMenu::ExitMainMenubtn() {
  setActive(MainMenuPop, false);
  setActive(Exit_Pop, true);
  click();
}

void VornStunt_MainMenu::YesExitPopbtn() {
  runtime().platform().requestQuit();
  click();
}

void VornStunt_MainMenu::NoExitPopbtn() {
  setActive(MainMenuPop, true);
  setActive(Exit_Pop, false);
  click();
}

// --- coin video --------------------------------------------------------------------------

void VornStunt_MainMenu::WatchVideoMainMenuBtn() {
  // The cash popup is shared by the main menu and the garage. Which collect and cross buttons are
  // on decides where the player returns to, so both pairs are set on each opening; otherwise the
  // pair from the last visit would remain.
  setActive(MainMenuPop, false);
  setActive(CashPop, true);
  setActive(gragecollectbtn, false);
  setActive(mainmenucollectbtn, true);
  setActive(garagecrossbtn, false);
  setActive(mainmenucrossbtn, true);
  auto* garage = Garage_stunt_vorn::insta.get();
  // The garage component may be absent, so its button and label are touched only when it is found.
  if (garage) setActive(garage->collect1, true);
  click();
  if (garage)
    if (auto* label = garage->PANNEL.get()) label->setText("WATCH VEDIO TO GET 1000 COINS");
}

// Opens the same popup from the garage, with the button pairs the other way round so that closing
// or collecting leads back there.
void VornStunt_MainMenu::GetCoinsBtn() {
  setActive(GaragePop, false);
  setActive(CashPop, true);
  setActive(gragecollectbtn, true);
  setActive(mainmenucollectbtn, false);
  setActive(mainmenucrossbtn, false);
  setActive(garagecrossbtn, true);
  click();
}

// Plays the click, then leaves the ad to watch() once the clip's length has passed.
void VornStunt_MainMenu::watchSound() {
  click();
  invokeLater("watch", clipDelay());
}

// Asks for the rewarded ad. The callback captures nothing and looks the menu up when it runs, so
// it holds no pointer to this object and does nothing if the reference is empty by then.
void VornStunt_MainMenu::watch() {
  if (auto* ads = AdsMediationDemo::Instance.get())
    ads->ShowReward_ToGetCoin([] {
      if (auto* menu = VornStunt_MainMenu::instance.get()) menu->WatchVideoDone();
    });
}

// Only swaps the popups. The coins are paid later, by collectBtn() or collectBtnG(), when the
// player collects them.
void VornStunt_MainMenu::WatchVideoDone() {
  setActive(CashPop, false);
  setActive(congratulationPop, true);
  click();
}

// Pays the 1000 coins and returns to the main menu. The labels need no call here, since update()
// picks up the new balance.
void VornStunt_MainMenu::collectBtn() {
  setActive(congratulationPop, false);
  setActive(MainMenuPop, true);
  addCoins(runtime().prefs(), kVideoCoins);
  click();
}

// The garage's counterpart of collectBtn(): it pays the same amount, but returns to the garage,
// switches its safeArea back on and hides its watchvideo object.
void VornStunt_MainMenu::collectBtnG() {
  setActive(congratulationPop, false);
  setActive(GaragePop, true);
  auto* garage = Garage_stunt_vorn::insta.get();
  if (garage) setActive(garage->safeArea, true);
  addCoins(runtime().prefs(), kVideoCoins);
  if (garage) setActive(garage->watchvideo, false);
  click();
}

// Closes the popup without paying anything; GarageCrossBtnCash() does the same for a visit from
// the garage.
void VornStunt_MainMenu::CrossBtnCash() {
  setActive(CashPop, false);
  setActive(MainMenuPop, true);
  click();
}

void VornStunt_MainMenu::GarageCrossBtnCash() {
  setActive(CashPop, false);
  setActive(GaragePop, true);
  // Needed besides the panel itself, as safeArea is a separate object with its own active state.
  if (auto* garage = Garage_stunt_vorn::insta.get()) setActive(garage->safeArea, true);
  click();
}

// --- links ---------------------------------------------------------------------------------

std::string VornStunt_MainMenu::storeListingUrl() const {
  return storeBaseUrl + "/store/apps/details?id=" + runtime().platform().appIdentifier();
}

// The page opens in PlaySoundAndOpenURL() after the clip's length, so the click can be heard
// before the game loses the screen.
void VornStunt_MainMenu::PrivacyMainMenuBtn() {
  click();
  invokeLater("PlaySoundAndOpenURL", clipDelay());
}

void VornStunt_MainMenu::PlaySoundAndOpenURL() { runtime().platform().openUrl(privacyUrl); }

// Despite the start of its name this leads to the store listing, not the privacy page: it is the
// click step, and RateUsMainMenuBtn() opens the address.
void VornStunt_MainMenu::PrivacyMainMenuBtnrateus() {
  click();
  invokeLater("RateUsMainMenuBtn", clipDelay());
}

void VornStunt_MainMenu::RateUsMainMenuBtn() { runtime().platform().openUrl(storeListingUrl()); }

// Click step of sharing; ShareMainMenuBtn() does the work after the delay.
void VornStunt_MainMenu::sharebutton() {
  click();
  invokeLater("ShareMainMenuBtn", clipDelay());
}

// Shares a text with the store listing through Android's own share sheet, built call by call over
// the Java bridge: a send intent is filled in, wrapped in a chooser and started from the current
// activity.
void VornStunt_MainMenu::ShareMainMenuBtn() {
  const std::string body = "Check out this awesome game: " + storeListingUrl();
  vorn::JavaBridge& bridge = runtime().platform().javaBridge();
  // The class handle serves the static constants and createChooser; the object made next is the
  // intent that gets filled in.
  const vorn::JavaClass intentClass = bridge.findClass("android.content.Intent");
  const vorn::JavaObject intent = bridge.newObject("android.content.Intent", {});
  // The action and the extra keys are read from Android's Intent class instead of being spelled
  // out here.
  bridge.call(intent, "setAction", {bridge.getStaticString(intentClass, "ACTION_SEND")});
  // The type decides which apps are offered: those that accept plain text.
  bridge.call(intent, "setType", {std::string("text/plain")});
  bridge.call(intent, "putExtra",
              {bridge.getStaticString(intentClass, "EXTRA_SUBJECT"), std::string("Check out this game!")});
  bridge.call(intent, "putExtra", {bridge.getStaticString(intentClass, "EXTRA_TEXT"), body});
  const vorn::JavaObject activity = bridge.currentActivity();
  // Wrapping the intent makes Android show a list of apps under this title; the wrapped intent,
  // not the original, is the one to start.
  const vorn::JavaObject chooser = bridge.callStatic(intentClass, "createChooser", {intent, std::string("Share via")});
  bridge.call(activity, "startActivity", {chooser});
}

void VornStunt_MainMenu::describe(vorn::TypeBuilder<VornStunt_MainMenu>& t) {
  t.staticField("instance", &VornStunt_MainMenu::instance);
  t.field("MainMenuPop", &VornStunt_MainMenu::MainMenuPop);
  t.field("Exit_Pop", &VornStunt_MainMenu::Exit_Pop);
  t.field("settingPop", &VornStunt_MainMenu::settingPop);
  t.field("CashPop", &VornStunt_MainMenu::CashPop);
  t.field("GaragePop", &VornStunt_MainMenu::GaragePop);
  t.field("LevelSlectionPop", &VornStunt_MainMenu::LevelSlectionPop);
  t.field("vibrationOnbtn", &VornStunt_MainMenu::vibrationOnbtn);
  t.field("vibrationOffbtn", &VornStunt_MainMenu::vibrationOffbtn);
  t.field("loadingPop", &VornStunt_MainMenu::loadingPop);
  t.field("congratulationPop", &VornStunt_MainMenu::congratulationPop);
  t.field("gragecollectbtn", &VornStunt_MainMenu::gragecollectbtn);
  t.field("mainmenucollectbtn", &VornStunt_MainMenu::mainmenucollectbtn);
  t.field("garagecrossbtn", &VornStunt_MainMenu::garagecrossbtn);
  t.field("mainmenucrossbtn", &VornStunt_MainMenu::mainmenucrossbtn);
  t.field("garageCoinstext", &VornStunt_MainMenu::garageCoinstext);
  t.field("coinstextgamplay", &VornStunt_MainMenu::coinstextgamplay);
  t.field("coinslevelselectiontext", &VornStunt_MainMenu::coinslevelselectiontext);
  t.field("audiosource", &VornStunt_MainMenu::audiosource);
  t.field("SoundSlider", &VornStunt_MainMenu::SoundSlider);
  t.field("audioClip", &VornStunt_MainMenu::audioClip);
  t.field("privacyUrl", &VornStunt_MainMenu::privacyUrl);
  t.field("storeBaseUrl", &VornStunt_MainMenu::storeBaseUrl);
  // These names are also used as plain text by the slider binding in start() and by the
  // invokeLater() calls, so renaming a handler means changing both places. The compiler will not
  // notice a mismatch.
  t.handler("OnVolumeChanged", &VornStunt_MainMenu::OnVolumeChanged);
  t.handler("PlayMainMenuBtn", &VornStunt_MainMenu::PlayMainMenuBtn);
  t.handler("GarageMainMenuBtn", &VornStunt_MainMenu::GarageMainMenuBtn);
  t.handler("GarageF", &VornStunt_MainMenu::GarageF);
  t.handler("GrageExitBtn", &VornStunt_MainMenu::GrageExitBtn);
  t.handler("SelectBtn", &VornStunt_MainMenu::SelectBtn);
  t.handler("loadingF", &VornStunt_MainMenu::loadingF);
  t.handler("SettingMainMenuBtn", &VornStunt_MainMenu::SettingMainMenuBtn);
  t.handler("settingVibrateOnbtn", &VornStunt_MainMenu::settingVibrateOnbtn);
  t.handler("settingVibrateOffbtn", &VornStunt_MainMenu::settingVibrateOffbtn);
  t.handler("DoneBtnN", &VornStunt_MainMenu::DoneBtnN);
  t.handler("ExitMainMenubtn", &VornStunt_MainMenu::ExitMainMenubtn);
  t.handler("YesExitPopbtn", &VornStunt_MainMenu::YesExitPopbtn);
  t.handler("NoExitPopbtn", &VornStunt_MainMenu::NoExitPopbtn);
  t.handler("WatchVideoMainMenuBtn", &VornStunt_MainMenu::WatchVideoMainMenuBtn);
  t.handler("GetCoinsBtn", &VornStunt_MainMenu::GetCoinsBtn);
  t.handler("watchSound", &VornStunt_MainMenu::watchSound);
  t.handler("watch", &VornStunt_MainMenu::watch);
  t.handler("WatchVideoDone", &VornStunt_MainMenu::WatchVideoDone);
  t.handler("collectBtn", &VornStunt_MainMenu::collectBtn);
  t.handler("collectBtnG", &VornStunt_MainMenu::collectBtnG);
  t.handler("CrossBtnCash", &VornStunt_MainMenu::CrossBtnCash);
  t.handler("GarageCrossBtnCash", &VornStunt_MainMenu::GarageCrossBtnCash);
  t.handler("PrivacyMainMenuBtn", &VornStunt_MainMenu::PrivacyMainMenuBtn);
  t.handler("PlaySoundAndOpenURL", &VornStunt_MainMenu::PlaySoundAndOpenURL);
  t.handler("PrivacyMainMenuBtnrateus", &VornStunt_MainMenu::PrivacyMainMenuBtnrateus);
  t.handler("RateUsMainMenuBtn", &VornStunt_MainMenu::RateUsMainMenuBtn);
  t.handler("sharebutton", &VornStunt_MainMenu::sharebutton);
  t.handler("ShareMainMenuBtn", &VornStunt_MainMenu::ShareMainMenuBtn);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<VornStunt_MainMenu>("VornStunt_MainMenu");
