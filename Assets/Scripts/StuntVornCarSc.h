#pragma once
// The player car's run controller: frozen until the countdown frees it, the level label, a
// respawn point trailing the car on the ground, the course's zones by tag, falls and the finish.
#include "engine/core/routine.h"
#include "engine/physics/collider.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_controller.h"

class CourseGeometry;
class StuntCourse;

class StuntVornCarSc : public vorn::Component {
 public:
  static constexpr int kFinishCoins = 1000;
  static constexpr float kSlowMotion = 0.3f;
  static constexpr float kPanelDelay = 2.f;
  static constexpr int kTrailFrames = 16;
  /// Below the road it was on by this much (car origin under the surface), the car has fallen.
  static constexpr float kFallBelow = 0.8f;
  /// Stuck: grounded, slower than kStuckKmh with a pedal held for kStuckGrounded seconds, or
  /// in the air and not moving (hung on something) for kStuckHanging seconds.
  static constexpr float kStuckKmh = 2.f;
  static constexpr float kStuckGrounded = 3.f;
  static constexpr float kStuckHanging = 2.f;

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

  /// Times the car was put back on the road (falls and being stuck alike), for the camera.
  int putBacks() const { return putBacks_; }
  /// The course station nearest the car, followed frame to frame (where roads pass over each
  /// other, the one it is driving on).
  size_t station() const { return station_; }
  /// The shown level's course, or nullptr (a scene without one).
  const CourseGeometry* course();

 private:
  void fellOff();
  void putBack();
  bool runLive() const;
  void watchFallsAndStalls();
  vorn::Routine abc(int counter);
  vorn::Routine WaitForRPMReset();
  vorn::Rigidbody* body() const;

  vorn::Ref<StuntCourse> course_;
  size_t station_ = 0;  // nearest course station, followed frame to frame
  float stuckGrounded_ = 0.f, stuckHanging_ = 0.f;
  int putBacks_ = 0;
  /// Puts a car whose state is not finite or has run away back at the respawn point.
  bool recoverBrokenState();
};
