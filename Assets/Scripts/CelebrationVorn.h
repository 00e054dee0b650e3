#pragma once
// The finish's celebration on screen: "FINISH!" bouncing in over the fireworks until the
// level-complete panel comes, and, after the last level, the panel that says every level is
// done, with the totals, in place of replaying it.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class CelebrationVorn : public vorn::Component {
 public:
  static constexpr float kBannerSeconds = 1.9f;  // just before the level-complete panel

  vorn::Ref<vorn::SceneObject> finishBanner;
  vorn::Ref<vorn::SceneObject> allLevelsPanel;
  vorn::Ref<vorn::Label> levelsLabel;
  vorn::Ref<vorn::Label> coinsLabel;

  /// The car crossed the finish.
  void celebrate();
  void hideBanner();
  /// Every level is done: the totals panel over the level-complete panel.
  void showAllLevels();

  static void describe(vorn::TypeBuilder<CelebrationVorn>& t);
};
