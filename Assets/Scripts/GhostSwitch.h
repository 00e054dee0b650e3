#pragma once
// The settings panels' ghost switch: one button that turns the ghost car on or off and
// keeps the choice in "ghosts" (absent: on).
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class GhostSwitch : public vorn::Component {
 public:
  vorn::Ref<vorn::Label> label;  ///< "GHOST ON" / "GHOST OFF"

  void start() override;
  void GhostsBtn();

  static void describe(vorn::TypeBuilder<GhostSwitch>& t);

 private:
  void show();
};
