#pragma once
// The master-volume slider of a settings panel: shows "MaxSound", drives the listener volume
// while it moves, and saves only when a done button asks.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class SliderVorn : public vorn::Component {
 public:
  static vorn::Ref<SliderVorn> instanceSC;

  void start() override;
  void Load();
  void cahangevalume();
  void save();

  static void describe(vorn::TypeBuilder<SliderVorn>& t);

 private:
  vorn::Ref<vorn::Slider> audioSource;  // the slider itself, despite the name
};
