#pragma once
// The settings panels of both scenes (control scheme, done buttons) and the level-complete
// panel's doubling button with its pay-out.
#include <vector>

#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class VornUi : public vorn::Component {
 public:
  static constexpr int kDoubledCoins = 1000;

  static vorn::Ref<VornUi> instance;

  std::vector<vorn::Ref<vorn::SceneObject>> ArrayControlls;
  vorn::Ref<vorn::SceneObject> Adbutton;
  vorn::Ref<vorn::SceneObject> setting;
  vorn::Ref<vorn::Label> coins2x;

  void start() override;

  /// Chooses control scheme `vallue` (0 buttons, 1 tilt, 2 steering wheel) and remembers it.
  void ControllBtn(int vallue);
  void DoneBtn();
  void DoneBtnGameplay();
  void TwoXbutton();
  void RewarDone();

  static void describe(vorn::TypeBuilder<VornUi>& t);
};
