/*
 * Switches the finish banner and the all-levels panel on and off. celebrate() shows the banner and
 * books its own hideBanner() by name, while showAllLevels() fills both labels from the saved
 * preferences before it shows their panel.
 */
#include "Assets/Scripts/CelebrationVorn.h"

#include <algorithm>
#include <string>

#include "Assets/Scripts/GameManagerSc.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/audio/audio_system.h"
#include "engine/prefs/prefs.h"

void CelebrationVorn::celebrate() {
  links::show(finishBanner, true);
  // The text must match the handler name given in describe(), which is how the timed call finds
  // the method.
  invokeLater("hideBanner", kBannerSeconds);
}

void CelebrationVorn::hideBanner() { links::show(finishBanner, false); }

void CelebrationVorn::showAllLevels() {
  auto& prefs = runtime().prefs();
  // A stored count outside 0..kLastLevel + 1 is held to that range; the total of 20 in the label
  // is fixed text and has to be kept in step.
  const int done = std::clamp(prefs.getInt("stuntlevelcomplete"), 0, GameManagerSc::kLastLevel + 1);
  if (auto* l = levelsLabel.get()) l->setText("LEVELS " + std::to_string(done) + " / 20");
  if (auto* l = coinsLabel.get()) l->setText(std::to_string(prefs.getInt("coins")) + " COINS");
  links::show(allLevelsPanel, true);
  // The level-complete panel silenced everything; this panel is heard again.
  runtime().audio().setListenerVolume(1.f);
}

void CelebrationVorn::describe(vorn::TypeBuilder<CelebrationVorn>& t) {
  t.field("finishBanner", &CelebrationVorn::finishBanner);
  t.field("allLevelsPanel", &CelebrationVorn::allLevelsPanel);
  t.field("levelsLabel", &CelebrationVorn::levelsLabel);
  t.field("coinsLabel", &CelebrationVorn::coinsLabel);
  t.handler("hideBanner", &CelebrationVorn::hideBanner);
  t.handler("showAllLevels", &CelebrationVorn::showAllLevels);
}

static const vorn::TypeInfo& kRegistered = vorn::registerType<CelebrationVorn>("CelebrationVorn");
