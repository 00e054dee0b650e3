#pragma once
// The reset button: turns the selected car upright towards its direction of travel and gives
// it a small upward push, then cools down for 2 seconds of game time.
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/reflect/type_builder.h"

class VornResetCar : public vorn::Component {
 public:
  static constexpr float kUpForce = 30.f;
  static constexpr float kCoolDown = 2.f;

  std::vector<vorn::Ref<vorn::Transform>> transforms;
  vorn::Ref<vorn::Transform> target;
  vorn::Ref<vorn::Rigidbody> myRigidbody;
  float restTime = 0.f;

  void start() override;
  void update() override;
  void MyReset();

  static void describe(vorn::TypeBuilder<VornResetCar>& t);
};
