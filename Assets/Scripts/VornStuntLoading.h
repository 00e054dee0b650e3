#pragma once
// The boot screen: fills a circle and a percentage over about six seconds, then loads the menu.
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class VornStuntLoading : public vorn::Component {
 public:
  static constexpr float kFillRate = 0.17f;  // per second of game time
  static constexpr float kMenuDelay = 6.f;
  static constexpr int kMenuScene = 1;

  vorn::Ref<vorn::Image> Cercleimge;
  vorn::Ref<vorn::Label> progresstext;
  float progress = 0.f;
  bool isComplete = false;

  void start() override;
  void update() override;
  void VornLoading();

  static void describe(vorn::TypeBuilder<VornStuntLoading>& t);
};
