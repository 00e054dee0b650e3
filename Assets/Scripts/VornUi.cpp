/*
 * Handles the control-scheme selector, the Done buttons of the menu's and the gameplay's settings
 * panels, and the rewarded ad for extra coins. The scheme is stored in the preferences and applied
 * again at start through the same method a button calls. Panels belong to the menu and game
 * manager components, reached through their static instances and skipped when absent.
 */
#include "Assets/Scripts/VornUi.h"

#include "Assets/Scripts/AdsMediationDemo.h"
#include "Assets/Scripts/GameManagerSc.h"
#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "Assets/Scripts/coin_balance.h"
#include "Assets/Scripts/driving_links.h"
#include "Assets/Scripts/pref_keys.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

vorn::Ref<VornUi> VornUi::instance;

namespace {
using links::click;
using links::saveVolume;
using links::show;
}  // namespace

void VornUi::start() {
  if (!instance.get()) instance = this;
  // Applies the saved scheme, or 0 when there is none, and brings the selector's looks in line
  // with it.
  ControllBtn(runtime().prefs().getInt(prefkeys::kControlScheme, 0));
}

void VornUi::ControllBtn(int vallue) {
  auto& prefs = runtime().prefs();
  // Only schemes 0 to 2 are passed on to the driving code.
  if (vallue >= 0 && vallue <= 2) driving::setMobileScheme(runtime(), vallue);
  prefs.setInt(prefkeys::kControlScheme, vallue);
  for (size_t j = 0; j < ArrayControlls.size(); ++j) {
    vorn::SceneObject* entry = ArrayControlls[j].get();
    if (!entry) continue;
    // Reads back the value saved just above. With scheme 2, the third entry shows its child 0 and
    // the others show their child 1.
    const bool selected = static_cast<int>(j) == prefs.getInt(prefkeys::kControlScheme, 1);
    if (auto* look = entry->child(0)) look->setActive(selected);
    if (auto* look = entry->child(1)) look->setActive(!selected);
  }
  // Keeps the call from start() silent while the settings panel is closed; a press inside the open
  // panel clicks.
  if (auto* panel = setting.get(); panel && panel->activeInHierarchy()) click();
}

void VornUi::DoneBtn() {
  click();
  if (auto* menu = VornStunt_MainMenu::instance.get()) {
    show(menu->settingPop, false);
    show(menu->MainMenuPop, true);
  }
  // The volume is saved whether or not a menu was found.
  saveVolume();
  runtime().setTimeScale(1.f);
}

// Closes the settings during a run: besides swapping the panels it brings back the driving
// controls and hides the banner ad.
void VornUi::DoneBtnGameplay() {
  click();
  driving::showControls(runtime(), true);
  if (auto* gm = GameManagerSc::instaGm.get()) {
    show(gm->canvsgplay, true);
    show(gm->settingPopg, false);
  }
  saveVolume();
  if (auto* ads = AdsMediationDemo::Instance.get()) ads->HideBannerAtTop();
  // Done last, so game time runs at normal speed only after the panels and controls are switched
  // back.
  runtime().setTimeScale(1.f);
}

void VornUi::TwoXbutton() {
  click();
  // The reward arrives through a callback that finds this component by its static reference, so
  // RewarDone() runs only if one is set at that moment.
  if (auto* ads = AdsMediationDemo::Instance.get())
    ads->ShowReward_ToGet2xCoin([] {
      if (auto* ui = VornUi::instance.get()) ui->RewarDone();
    });
}

void VornUi::RewarDone() {
  click();
  auto& prefs = runtime().prefs();
  coins::addCoins(prefs, kDoubledCoins);
  // A fixed text, not a figure worked out from the balance.
  if (auto* l = coins2x.get()) l->setText("2000");
  // With the button gone, the player cannot ask for the same reward again from it.
  show(Adbutton, false);
}

void VornUi::describe(vorn::TypeBuilder<VornUi>& t) {
  t.staticField("instance", &VornUi::instance);
  t.field("ArrayControlls", &VornUi::ArrayControlls);
  t.field("Adbutton", &VornUi::Adbutton);
  t.field("setting", &VornUi::setting);
  t.field("coins2x", &VornUi::coins2x);
  t.handler("ControllBtn", &VornUi::ControllBtn);
  t.handler("DoneBtn", &VornUi::DoneBtn);
  t.handler("DoneBtnGameplay", &VornUi::DoneBtnGameplay);
  t.handler("TwoXbutton", &VornUi::TwoXbutton);
  t.handler("RewarDone", &VornUi::RewarDone);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<VornUi>("VornUi");
