#pragma once
// The player car's run controller: frozen until the countdown frees it, the level label, a
// respawn point trailing the car on the ground, the course's zones by tag, falls and the finish.
#include "engine/core/routine.h"
#include "engine/physics/collider.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_controller.h"

class StuntVornCarSc : public vorn::Component {
 public:
  static constexpr int kFinishCoins = 1000;
  static constexpr float kSlowMotion = 0.3f;
  static constexpr float kPanelDelay = 2.f;
  static constexpr int kTrailFrames = 16;

  vorn::Ref<vorn::Transform> spwanPoint;
  vorn::Ref<vorn::SceneObject> levelcopmlete;
  vorn::Ref<vorn::SceneObject> ExitPop;
  vorn::Ref<vorn::SceneObject> collidercamera;
  vorn::Ref<vorn::VehicleController> vehicleController;
  int respawnCount = 0;
  vorn::Ref<vorn::Label> leveltext;
  bool grounded = false;
  glm::vec3 spawan{0.f};

  void start() override;
  void update() override;
  void onTriggerEnter(vorn::Collider& other) override;
  void onTriggerExit(vorn::Collider& other) override;

  void Respawncar();
  void levelcompleteF();
  void ResetPosition();

  static void describe(vorn::TypeBuilder<StuntVornCarSc>& t);

 private:
  vorn::Routine abc(int counter);
  vorn::Routine WaitForRPMReset();
  vorn::Rigidbody* body() const;
  /// Puts a car whose state is not finite or has run away back at the respawn point.
  bool recoverBrokenState();
};
