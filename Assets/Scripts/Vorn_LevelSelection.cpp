/*
 * Unlocks level buttons from saved progress when the scene starts, then turns a press into a
 * stored level and a timed scene change. Progress and the chosen level live under two separate
 * preference keys: start() only reads the first and vornLevel() only writes the second. The
 * delayed step reaches LoadScene() by name, so it depends on the handler entries in describe().
 */
#include "Assets/Scripts/Vorn_LevelSelection.h"

#include <algorithm>
#include <string>

#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "Assets/Scripts/pref_keys.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"

namespace {

// Callers pass the result of child() straight in, so null is skipped here.
void setActive(vorn::SceneObject* o, bool active) {
  if (o) o->setActive(active);
}

using links::click;

}  // namespace

void Vorn_LevelSelection::start() {
  const int p = runtime().prefs().getInt(prefkeys::kStuntLevelComplete, 0);
  const int count = static_cast<int>(vornlevelselection.size());
  // After the last level progress is one past the last button: every level is open and
  // the last button carries the newest-level marker. A negative saved value opens level 0.
  const int last = count == 0 ? -1 : std::clamp(p, 0, count - 1);
  if (last >= 0)
    if (auto* newest = vornlevelselection[static_cast<size_t>(last)].get()) setActive(newest->child(0), true);
  // With 20 buttons, progress 3 opens indices 0 to 3, and progress 20 is clamped to 19. With no
  // buttons last is -1 and the loop does not run.
  for (int i = 0; i <= last; ++i) {
    auto* button = vornlevelselection[static_cast<size_t>(i)].get();
    // An empty slot is passed over, so the levels after it still open.
    if (!button) continue;
    if (auto* b = button->getComponent<vorn::Button>()) b->interactable = true;
    setActive(button->child(1), true);
  }
}

void Vorn_LevelSelection::vornLevel(int x) {
  click();
  if (auto* o = vornloading.get()) o->setActive(true);
  if (auto* o = vornLevelSlectionPop.get()) o->setActive(false);
  runtime().prefs().setInt(prefkeys::kStuntLevel, x);
  // The string must match the handler name registered in describe(). The level is stored before
  // this wait starts.
  invokeLater("LoadScene", kLoadDelay);
}

void Vorn_LevelSelection::LoadScene() { runtime().loadScene(kDrivingScene); }

void Vorn_LevelSelection::ExitBtn() {
  if (auto* o = vornLevelSlectionPop.get()) o->setActive(false);
  if (auto* menu = VornStunt_MainMenu::instance.get())
    if (auto* garage = menu->GaragePop.get()) garage->setActive(true);
  click();
}

void Vorn_LevelSelection::describe(vorn::TypeBuilder<Vorn_LevelSelection>& t) {
  t.field("vornlevelselection", &Vorn_LevelSelection::vornlevelselection);
  t.field("vornloading", &Vorn_LevelSelection::vornloading);
  t.field("vornLevelSlectionPop", &Vorn_LevelSelection::vornLevelSlectionPop);
  t.handler("vornLevel", &Vorn_LevelSelection::vornLevel);
  t.handler("LoadScene", &Vorn_LevelSelection::LoadScene);
  t.handler("ExitBtn", &Vorn_LevelSelection::ExitBtn);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<Vorn_LevelSelection>("Vorn_LevelSelection");
