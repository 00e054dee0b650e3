/*
 * Flips an integer preference from a button and shows the result on a label. The state is read
 * from the preferences on each call, so no copy here can go stale.
 */
#include "Assets/Scripts/GhostSwitch.h"

#include "Assets/Scripts/SoundVorn_System.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

void GhostSwitch::start() { show(); }

// Any nonzero value is on. With no saved value onByDefault decides, so the first press stores its
// opposite.
bool GhostSwitch::on() { return runtime().prefs().getInt(key, onByDefault ? 1 : 0) != 0; }

void GhostSwitch::GhostsBtn() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
  runtime().prefs().setInt(key, on() ? 0 : 1);
  show();
}

void GhostSwitch::show() {
  if (auto* l = label.get()) l->setText(caption + (on() ? " ON" : " OFF"));
}

void GhostSwitch::describe(vorn::TypeBuilder<GhostSwitch>& t) {
  t.field("label", &GhostSwitch::label);
  t.field("key", &GhostSwitch::key);
  t.field("caption", &GhostSwitch::caption);
  t.field("onByDefault", &GhostSwitch::onByDefault);
  t.handler("GhostsBtn", &GhostSwitch::GhostsBtn);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<GhostSwitch>("GhostSwitch");
