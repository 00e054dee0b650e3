#pragma once
// A settings panel's ghost switch: one button that turns a ghost car on or off and keeps
// the choice under `key` ("ghosts", absent: on; "authorghost", absent: off).
#include <string>

#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class GhostSwitch : public vorn::Component {
 public:
  vorn::Ref<vorn::Label> label;  ///< "GHOST ON" / "GHOST OFF"
  std::string key = "ghosts";
  std::string caption = "GHOST";
  bool onByDefault = true;

  void start() override;
  void GhostsBtn();

  bool on();
  static void describe(vorn::TypeBuilder<GhostSwitch>& t);

 private:
  void show();
};
