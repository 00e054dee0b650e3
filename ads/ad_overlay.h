#pragma once
/// What the simulated network shows on screen: the banner in its slot at the top and the
/// full-screen ad above the whole game, with its close button. It runs on unscaled time, so
/// it works while the game is paused at time scale 0, and it takes every pointer press
/// while a full-screen ad is up.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

namespace vorn::ads {

class AdOverlayView : public Component {
 public:
  void awake() override;
  void update() override;
  /// The close button: closes the showing full-screen ad when it may close.
  void CloseAd();

  static void describe(TypeBuilder<AdOverlayView>& t);

 private:
  Ref<SceneObject> banner_, screen_, close_;
  Ref<Label> title_, count_;
  Ref<Image> progress_;
};

/// Registers AdOverlayView.
void registerAdsTypes();

}  // namespace vorn::ads
