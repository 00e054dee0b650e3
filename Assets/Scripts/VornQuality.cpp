/*
 * Works out which graphics preset is in force and keeps the panel's buttons in step with it. A
 * press drops the run's override, stores the index and redraws, and the redraw asks current()
 * again instead of trusting the pressed index.
 */
#include "Assets/Scripts/VornQuality.h"

#include "Assets/Scripts/scene_links.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

std::optional<vorn::Quality> VornQuality::runOverride;

vorn::Quality VornQuality::current(const vorn::Prefs& prefs, vorn::Quality fallback) {
  if (runOverride) return *runOverride;
  if (!prefs.hasKey(kKey)) return fallback;
  // A saved number that matches no preset ends in the fallback, just like a missing key.
  return vorn::qualityFromSaved(prefs.getInt(kKey, static_cast<int>(fallback))).value_or(fallback);
}

void VornQuality::start() { showChoice(); }

void VornQuality::QualityBtn(int index) {
  const auto q = vorn::qualityFromSaved(index);
  if (!q) return;  // a button bound to no preset acts on nothing
  links::click();
  // The player's own choice outlasts a preset given for this run.
  runOverride.reset();
  runtime().prefs().setInt(kKey, index);
  // The override has to be gone by now: current() prefers it to the saved value, so the old button
  // would stay lit.
  showChoice();
}

void VornQuality::showChoice() {
  const int chosen = static_cast<int>(current(runtime().prefs()));
  // The position in the list is the preset number: with Medium (1) chosen, only the second look is
  // active. An empty entry is skipped but still takes up its number.
  for (size_t i = 0; i < selectedLooks.size(); ++i)
    if (auto* look = selectedLooks[i].get()) look->setActive(static_cast<int>(i) == chosen);
}

void VornQuality::describe(vorn::TypeBuilder<VornQuality>& t) {
  t.field("selectedLooks", &VornQuality::selectedLooks);
  t.handler("QualityBtn", &VornQuality::QualityBtn);
}

static const vorn::TypeInfo& kRegistered = vorn::registerType<VornQuality>("VornQuality");
