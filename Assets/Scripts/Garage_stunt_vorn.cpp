/*
 * Keeps the garage's roster, its panels and the saved purchases in step. start merges saved prices
 * and ownership into the roster and shows the saved car; after that UpdateUI redraws buttons and
 * lock marks from the roster on each update, so the handlers mostly change data and open panels. A
 * purchase runs CarUnlock, CongratsBuyCar, collectbtn, and coins are spent only in the last.
 * Roster, AllCars, carPop and allbuttons share one index per car.
 */
#include "Assets/Scripts/Garage_stunt_vorn.h"

#include <string>

#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "Assets/Scripts/coin_balance.h"
#include "Assets/Scripts/pref_keys.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"

vorn::Ref<Garage_stunt_vorn> Garage_stunt_vorn::insta;

namespace {

// A null object is passed over, so a panel left unset in the scene does not stop the steps after
// it.
void setActive(vorn::SceneObject* o, bool active) {
  if (o) o->setActive(active);
}
void setActive(const vorn::Ref<vorn::SceneObject>& o, bool active) { setActive(o.get(), active); }

// Child `index` of list element `i`, or null when either is missing.
vorn::SceneObject* childOf(const std::vector<vorn::Ref<vorn::SceneObject>>& list, size_t i, size_t index) {
  if (i >= list.size()) return nullptr;
  auto* o = list[i].get();
  return o ? o->child(index) : nullptr;
}

using links::click;

}  // namespace

std::string Garage_stunt_vorn::priceLabel(int32_t price) { return "购买 " + std::to_string(price) + " $"; }

// Null when the index is outside the roster, which includes index 0 of an empty roster. The
// pointer goes into the vector, so don't keep it across a change to the roster's size.
StuntCarattributes* Garage_stunt_vorn::currentCar() {
  if (CurrentStuntCarindex < 0 || static_cast<size_t>(CurrentStuntCarindex) >= stuntCarattributes.size())
    return nullptr;
  return &stuntCarattributes[static_cast<size_t>(CurrentStuntCarindex)];
}

void Garage_stunt_vorn::start() {
  if (!insta.get()) insta = this;
  // Must come before the loop below, which counts a price of 0 as owned: a saved price of 0 has to
  // be in the roster by then.
  LoadCarPrices();
  auto& prefs = runtime().prefs();
  for (auto& car : stuntCarattributes)
    car.stuntunlocked = car.stuntprice == 0 || prefs.getInt(prefkeys::carOwned(car.stuntcarname), 0) != 0;
  CurrentStuntCarindex = prefs.getInt(prefkeys::kCurrentStuntCar, 0);
  if (CurrentStuntCarindex < 0 || static_cast<size_t>(CurrentStuntCarindex) >= stuntCarattributes.size()) {
    // Saved data naming a car the roster does not have shows the first car instead.
    vorn::logError("Garage_stunt_vorn: saved \"currentstuntcar\" " + std::to_string(CurrentStuntCarindex) +
                   " is not a car of the roster (" + std::to_string(stuntCarattributes.size()) +
                   " cars); showing car 0");
    // Only the member is corrected; the saved value stays as it was until a car is picked or
    // bought.
    CurrentStuntCarindex = 0;
  }
  for (auto& car : AllCars) setActive(car, false);
  const auto i = static_cast<size_t>(CurrentStuntCarindex);
  // AllCars is a separate list and may be shorter than the roster, so the index is checked again
  // here.
  if (i < AllCars.size()) setActive(AllCars[i], true);
  setActive(childOf(allbuttons, i, 0), true);
}

// Saved prices override the roster's own; a car with no saved price keeps the one it has.
// Ownership is not worked out again here, only in start.
void Garage_stunt_vorn::LoadCarPrices() {
  auto& prefs = runtime().prefs();
  for (auto& car : stuntCarattributes) {
    const std::string key = prefkeys::carPrice(car.stuntcarname);
    if (!prefs.hasKey(key)) continue;
    const int32_t stored = prefs.getInt(key);
    if (stored < 0) {
      // A negative price would pay the buyer; the roster's price stands.
      vorn::logError("Garage_stunt_vorn: saved \"" + key + "\" is negative (" + std::to_string(stored) +
                     "); keeping the price " + std::to_string(car.stuntprice));
      continue;
    }
    car.stuntprice = stored;
  }
}

void Garage_stunt_vorn::UpdateUI() {
  // With no current car the buy and select buttons keep their state, while the lock marks below
  // are still refreshed.
  if (StuntCarattributes* c = currentCar()) {
    vorn::SceneObject* buy = Buybutton.get() ? &Buybutton->object() : nullptr;
    if (c->stuntunlocked) {
      setActive(buy, false);
      setActive(selectButton, true);
    } else {
      setActive(selectButton, false);
      setActive(buy, true);
      // The label is rewritten only while the car is locked, so a price of 2500 reads "购买 2500 $"
      // and is hidden along with the button once the car is owned.
      if (auto* label = Carprice.get()) label->setText(priceLabel(c->stuntprice));
    }
  }
  for (size_t i = 0; i < stuntCarattributes.size(); ++i) {
    const bool locked = !stuntCarattributes[i].stuntunlocked;
    // Child 1 of each car button and panel is its lock mark; child 0 of the button is the
    // selection mark that showOnly switches. Reordering these children in the scene would mix them
    // up.
    setActive(childOf(allbuttons, i, 1), locked);
    setActive(childOf(carPop, i, 1), locked);
  }
}

// Turns on element `index` and turns off the others, moving the selection mark along: with index 2
// of five, only element 2 and the mark of button 2 stay on. Buttons beyond the end of `list` are
// not touched.
void Garage_stunt_vorn::showOnly(const std::vector<vorn::Ref<vorn::SceneObject>>& list, int index) {
  for (size_t i = 0; i < list.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    setActive(list[i], on);
    setActive(childOf(allbuttons, i, 0), on);
  }
}

void Garage_stunt_vorn::SetActiveCarPanel(int index) {
  if (index < 0 || static_cast<size_t>(index) >= stuntCarattributes.size()) return;  // no such car: nothing
  showOnly(carPop, index);
  showOnly(AllCars, index);
  // Saved at once, so the next start opens on this car.
  runtime().prefs().setInt(prefkeys::kCurrentStuntCar, index);
  CurrentStuntCarindex = index;
  click();
}

// Only opens a panel and takes no coins. With a price of 2500, a balance of 2500 is enough for the
// purchase panel, while 2499 leads to the video offer.
void Garage_stunt_vorn::CarUnlock() {
  setActive(safeArea, false);
  if (auto* menu = VornStunt_MainMenu::instance.get()) setActive(menu->mainmenucrossbtn, false);
  click();
  StuntCarattributes* c = currentCar();
  if (!c) return;
  if (runtime().prefs().getInt(prefkeys::kCoins, 0) >= c->stuntprice) {
    setActive(BuyCar, true);
    return;
  }
  setActive(watchvideo, true);
  if (auto* label = PANNEL.get()) label->setText("您的硬币数量不足。");
  setActive(collect1, false);
  setActive(collect2, true);
  // The offer opens over the garage after step 1 hid the main-menu close button; without the
  // garage's close it could only be left by watching a video.
  if (auto* menu = VornStunt_MainMenu::instance.get()) setActive(menu->garagecrossbtn, true);
}

// Only swaps the panels; the car is still locked and the coins unspent until collectbtn runs.
void Garage_stunt_vorn::CongratsBuyCar() {
  click();
  setActive(BuyCar, false);
  setActive(congrtsbuycar, true);
}

void Garage_stunt_vorn::BuystuntCarNo() {
  click();
  setActive(BuyCar, false);
  setActive(safeArea, true);
}

void Garage_stunt_vorn::collectbtn() {
  click();
  StuntCarattributes* c = currentCar();
  if (!c) return;
  auto& prefs = runtime().prefs();
  const int32_t coins = prefs.getInt(prefkeys::kCoins, 0);
  // The balance is tested again here, at the point of payment, since CarUnlock's test was made
  // some presses earlier. When short, nothing is written and the panels stay as they are.
  if (coins < c->stuntprice) return;
  // These writes land in one frame, so the store commits them together.
  prefs.setInt(prefkeys::carOwned(c->stuntcarname), 1);
  prefs.setInt(prefkeys::kCurrentStuntCar, CurrentStuntCarindex);
  c->stuntunlocked = true;
  setActive(selectButton, true);
  // Has to run before the price is cleared on the next line, or the purchase would cost 0.
  coins::spendCoins(prefs, c->stuntprice);
  c->stuntprice = 0;
  // The saved 0 comes back through LoadCarPrices, so the next start finds the car owned by its
  // price as well as by its ownership key.
  prefs.setInt(prefkeys::carPrice(c->stuntcarname), 0);
  setActive(congrtsbuycar, false);
  setActive(safeArea, true);
}

// Scene data and buttons refer to these strings, so renaming one breaks the link even though the
// code still compiles.
void Garage_stunt_vorn::describe(vorn::TypeBuilder<Garage_stunt_vorn>& t) {
  t.staticField("insta", &Garage_stunt_vorn::insta);
  t.field("carPop", &Garage_stunt_vorn::carPop);
  t.field("allbuttons", &Garage_stunt_vorn::allbuttons);
  t.field("stuntCarattributes", &Garage_stunt_vorn::stuntCarattributes);
  t.field("AllCars", &Garage_stunt_vorn::AllCars);
  t.field("Buybutton", &Garage_stunt_vorn::Buybutton);
  t.field("selectButton", &Garage_stunt_vorn::selectButton);
  t.field("BuyCar", &Garage_stunt_vorn::BuyCar);
  t.field("congrtsbuycar", &Garage_stunt_vorn::congrtsbuycar);
  t.field("watchvideo", &Garage_stunt_vorn::watchvideo);
  t.field("collect1", &Garage_stunt_vorn::collect1);
  t.field("collect2", &Garage_stunt_vorn::collect2);
  t.field("safeArea", &Garage_stunt_vorn::safeArea);
  t.field("CurrentStuntCarindex", &Garage_stunt_vorn::CurrentStuntCarindex);
  t.field("Carprice", &Garage_stunt_vorn::Carprice);
  t.field("PANNEL", &Garage_stunt_vorn::PANNEL);
  t.handler("UpdateUI", &Garage_stunt_vorn::UpdateUI);
  t.handler("SetActiveCarPanel", &Garage_stunt_vorn::SetActiveCarPanel);
  t.handler("CarUnlock", &Garage_stunt_vorn::CarUnlock);
  t.handler("CongratsBuyCar", &Garage_stunt_vorn::CongratsBuyCar);
  t.handler("BuystuntCarNo", &Garage_stunt_vorn::BuystuntCarNo);
  t.handler("collectbtn", &Garage_stunt_vorn::collectbtn);
  t.handler("LoadCarPrices", &Garage_stunt_vorn::LoadCarPrices);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Garage_stunt_vorn>("Garage_stunt_vorn");
