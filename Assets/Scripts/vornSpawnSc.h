#pragma once
// A smaller twin of the roster that only chooses the display car among its own list.
#include <vector>

#include "engine/reflect/type_builder.h"

class vornSpawnSc : public vorn::Component {
 public:
  std::vector<vorn::Ref<vorn::SceneObject>> EndCar;
  int current_stuntIndex = 0;

  /// Shows only the display car of the selected car (bound in the scene).
  void FinishPointCars();

  static void describe(vorn::TypeBuilder<vornSpawnSc>& t);
};
