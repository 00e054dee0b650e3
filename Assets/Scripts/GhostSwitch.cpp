#include "Assets/Scripts/GhostSwitch.h"

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

void GhostSwitch::start() { show(); }

void GhostSwitch::GhostsBtn() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
  auto& prefs = runtime().prefs();
  prefs.setInt(GhostCar::kSwitchKey, prefs.getInt(GhostCar::kSwitchKey, 1) == 0 ? 1 : 0);
  show();
}

void GhostSwitch::show() {
  if (auto* l = label.get()) l->setText(runtime().prefs().getInt(GhostCar::kSwitchKey, 1) == 0 ? "GHOST OFF" : "GHOST ON");
}

void GhostSwitch::describe(vorn::TypeBuilder<GhostSwitch>& t) {
  t.field("label", &GhostSwitch::label);
  t.handler("GhostsBtn", &GhostSwitch::GhostsBtn);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<GhostSwitch>("GhostSwitch");
