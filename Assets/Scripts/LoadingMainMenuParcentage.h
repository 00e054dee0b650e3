#pragma once
// A loading panel's percentage: counts 1% to 100% over 5.5 s each time the panel shows.
#include "engine/core/routine.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class LoadingMainMenuParcentage : public vorn::Component {
 public:
  vorn::Ref<vorn::Label> progresstext;

  void onEnable() override;
  void onDisable() override;

  static void describe(vorn::TypeBuilder<LoadingMainMenuParcentage>& t);

 private:
  vorn::Routine TimerUpdatedr();
  void show(int value);

  vorn::RoutineHandle count_;
};
