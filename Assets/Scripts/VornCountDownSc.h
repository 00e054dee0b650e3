#pragma once
// The "3", "2", "1", "Go" start countdown; at its end it shows the driving controls and frees
// the car. It sits on an object that stays active, since a routine stops with its object.
#include "engine/core/routine.h"
#include "engine/reflect/type_builder.h"

class VornCountDownSc : public vorn::Component {
 public:
  static vorn::Ref<VornCountDownSc> instaCd;

  vorn::Ref<vorn::SceneObject> countDowntimer;

  void start() override;

  static void describe(vorn::TypeBuilder<VornCountDownSc>& t);

 private:
  vorn::Routine countdownF();
  void showNumber(const char* text, void (*sound)(), bool switchOff);
};
