#pragma once
// On the player car: downforce 800 inside "downF" zones, 80 after leaving one, and the car's
// own value back when this component goes.
#include "engine/physics/collider.h"
#include "engine/reflect/type_builder.h"
#include "vehicle/vehicle_controller.h"

class Downforce : public vorn::Component {
 public:
  void start() override;
  void onTriggerEnter(vorn::Collider& other) override;
  void onTriggerExit(vorn::Collider& other) override;
  void onDestroy() override;

  static void describe(vorn::TypeBuilder<Downforce>& t);

 private:
  vorn::Ref<vorn::VehicleController> carController;
  float defaultDownforce = 80.f;
  float collisionDownforce = 800.f;
  float originalDownforceModifier = 0.f;
};
