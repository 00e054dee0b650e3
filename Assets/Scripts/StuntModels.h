#pragma once
// The driving scene's car roster: switches on the chosen drivable car at the start and, at the
// finish, hides it and shows the matching display car on the level's finish marker.
#include <vector>

#include "engine/reflect/type_builder.h"

class StuntModels : public vorn::Component {
 public:
  static vorn::Ref<StuntModels> instaSM;

  int current_stuntIndex = 0;
  int cubeindex = 0;
  std::vector<vorn::Ref<vorn::SceneObject>> carModels;
  std::vector<vorn::Ref<vorn::SceneObject>> EndCar;
  std::vector<vorn::Ref<vorn::SceneObject>> cubearry;
  vorn::Ref<vorn::SceneObject> Maincamera;
  vorn::Ref<vorn::SceneObject> fanishPointanimationcamera;

  void start() override;
  /// Shows the display car of the selected car on the current level's finish marker.
  void FinishPointCars();
  /// Hides the drivable car.
  void stuntAllcars();

  static void describe(vorn::TypeBuilder<StuntModels>& t);
};
