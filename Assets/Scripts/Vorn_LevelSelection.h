#pragma once
// The level selection: opens the buttons the saved progress allows, stores the chosen level
// and starts the driving scene on it after a loading display.
#include <vector>

#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"

class Vorn_LevelSelection : public vorn::Component {
 public:
  /// Seconds of game time the loading display shows before the driving scene loads.
  static constexpr float kLoadDelay = 4.f;
  static constexpr int kDrivingScene = 2;

  std::vector<vorn::Ref<vorn::SceneObject>> vornlevelselection;
  vorn::Ref<vorn::SceneObject> vornloading;
  vorn::Ref<vorn::SceneObject> vornLevelSlectionPop;

  void start() override;
  void vornLevel(int x);
  void LoadScene();
  void ExitBtn();

  static void describe(vorn::TypeBuilder<Vorn_LevelSelection>& t);
};
