#pragma once
/// The vehicle controller on a drivable car: the driver's controls go in, the raycast car
/// drives the car's rigid body, and the read-outs come back (speed, ground contact).
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "engine/physics/rigidbody.h"
#include "vehicle/autopilot.h"
#include "vehicle/car_physics.h"
#include "vehicle/vehicle_input.h"

namespace vorn {

template <class T>
class TypeBuilder;

class VehicleController final : public Component {
 public:
  /// Some wheel touched the ground in the last physics step.
  bool grounded() const { return grounded_; }
  /// Speed read-out in km/h, recomputed from the body after every physics step.
  float speed() const { return speed_; }
  /// Writes the read-out only; the car keeps its speed.
  void setSpeed(float kmh) { speed_ = kmh; }
  /// The car's rigid body (on the same object).
  Rigidbody* rigidbody() const { return object().getComponent<Rigidbody>(); }
  /// Off: the engine gives no drive (brakes still work).
  bool engineRunning() const { return engineRunning_; }
  void setEngineRunning(bool on) { engineRunning_ = on; }
  /// Downforce value: the press grows with the square of the speed.
  float downforce() const { return downforce_; }
  void setDownforce(float d) { downforce_ = d; }
  /// Nitrous: extra thrust while on.
  bool nitrous() const { return nitrous_; }
  void setNitrous(bool on) { nitrous_ = on; }

  const CarParams& params() const { return params_; }
  /// New car data; the simulation is rebuilt before the next step.
  void setParams(const CarParams& params);
  /// Controls from a script instead of the player; nullopt hands them back.
  void setScriptedInput(std::optional<CarInput> input) { scripted_ = input; }
  const std::optional<CarInput>& scriptedInput() const { return scripted_; }
  /// The reference driver at the wheel instead of the player or a script; nullptr hands back.
  /// It finds its place on the line again whenever the car is moved (a respawn).
  void setAutopilot(std::unique_ptr<Autopilot> pilot);
  Autopilot* autopilot() const { return autopilot_.get(); }
  /// The player's controls as read this frame (used at the next step unless scripted).
  const CarInput& driverInput() const { return driver_.value(); }
  /// The controls given to the car at the last step.
  const CarInput& appliedInput() const { return applied_; }
  /// The simulation, once the body exists (wheel poses, telemetry).
  CarPhysics* physics() const { return car_.get(); }

  void awake() override;
  void update() override;
  void fixedUpdate() override;
  void onDisable() override;

  static void describe(TypeBuilder<VehicleController>& t);

 private:
  void prepareBody();
  void ensureSimulation();

  CarParams params_;
  bool grounded_ = false;
  float speed_ = 0.f;
  bool engineRunning_ = true;
  float downforce_ = CarParams{}.downforce;
  bool nitrous_ = false;
  std::optional<CarInput> scripted_;
  CarInput applied_;
  DriverInput driver_;
  std::unique_ptr<CarPhysics> car_;
  std::unique_ptr<Autopilot> autopilot_;
  glm::vec3 lastPosition_{0.f};
};

/// Registers the vehicle package's component types with the type registry.
void registerVehicleTypes();

}  // namespace vorn
