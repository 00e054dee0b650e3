/*
 * Turns driver controls into inputs for a raycast car simulation that moves the object's rigid
 * body. Each frame update() reads devices and dashboard into driver_, but only on the player's own
 * car. Each fixed step fixedUpdate() makes sure a simulation exists for the current body, picks
 * one source of controls and hands it over. A callback after the step brings back speed and ground
 * contact. The simulation is dropped on new parameters, on disabling or when the body goes, and
 * rebuilt at a later fixed step.
 */
#include "vehicle/vehicle_controller.h"

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/type_builder.h"
#include "vehicle/dashboard.h"
#include "vehicle/vehicle_manager.h"

namespace vorn {

void CarParams::describe(RecordBuilder<CarParams>& b) {
  b.field("mass", &CarParams::mass);
  b.field("chassisHalfExtents", &CarParams::chassisHalfExtents);
  b.field("centerOfMass", &CarParams::centerOfMass);
  b.field("wheelRadius", &CarParams::wheelRadius);
  b.field("wheelBase", &CarParams::wheelBase);
  b.field("track", &CarParams::track);
  b.field("wheelConnectionHeight", &CarParams::wheelConnectionHeight);
  b.field("suspensionRestLength", &CarParams::suspensionRestLength);
  b.field("suspensionTravel", &CarParams::suspensionTravel);
  b.field("suspensionStiffness", &CarParams::suspensionStiffness);
  b.field("suspensionCompressionDamping", &CarParams::suspensionCompressionDamping);
  b.field("suspensionRelaxationDamping", &CarParams::suspensionRelaxationDamping);
  b.field("engineForce", &CarParams::engineForce);
  b.field("reverseForce", &CarParams::reverseForce);
  b.field("brakeForce", &CarParams::brakeForce);
  b.field("handbrakeForce", &CarParams::handbrakeForce);
  b.field("topSpeedKmh", &CarParams::topSpeedKmh);
  b.field("reverseSpeedKmh", &CarParams::reverseSpeedKmh);
  b.field("maxSteerDeg", &CarParams::maxSteerDeg);
  b.field("highSpeedSteerDeg", &CarParams::highSpeedSteerDeg);
  b.field("steerRateDeg", &CarParams::steerRateDeg);
  b.field("grip", &CarParams::grip);
  b.field("handbrakeRearGrip", &CarParams::handbrakeRearGrip);
  b.field("rollInfluence", &CarParams::rollInfluence);
  b.field("nitrousForce", &CarParams::nitrousForce);
  b.field("nitrousTopSpeedKmh", &CarParams::nitrousTopSpeedKmh);
  b.field("airAngularDrag", &CarParams::airAngularDrag);
  b.field("airUprightTorque", &CarParams::airUprightTorque);
  b.field("engineBrakeForce", &CarParams::engineBrakeForce);
}

// Dropping car_ is what makes ensureSimulation() build a new one from the new data; until that
// step physics() returns null.
void VehicleController::setParams(const CarParams& params) {
  params_ = params;
  car_.reset();
  prepareBody();
}

void VehicleController::awake() { prepareBody(); }

// Runs at awake and again after each setParams(), so it reuses what is already on the object and
// adds only what is missing.
void VehicleController::prepareBody() {
  Rigidbody* rb = rigidbody();
  if (!rb) rb = &object().addComponent<Rigidbody>();
  rb->setMass(params_.mass);
  rb->setCenterOfMass(params_.centerOfMass);
  rb->setInterpolate(true);
  // A car needs a shell to meet walls and zones; one box when the scene gives none.
  if (!object().getComponentInChildren<Collider>(true))
    object().addComponent<BoxCollider>().setSize(params_.chassisHalfExtents * 2.f);
}

void VehicleController::ensureSimulation() {
  Rigidbody* rb = rigidbody();
  PhysicsBody* body = rb && rb->isActiveAndEnabled() ? rb->body() : nullptr;
  if (!body) {
    car_.reset();
    return;
  }
  // A simulation is tied to one body. If the body was replaced or the car came loose from it, the
  // old one can't be reused.
  if (car_ && car_->attached() && car_->body() == body) return;
  PhysicsSystem* physics = runtime().system<PhysicsSystem>();
  if (!physics) return;
  car_ = std::make_unique<CarPhysics>(physics->world(), *body, params_);
  // Copied after the step so that speed() and grounded() describe the state it left. A value
  // written by setSpeed() lasts only until then.
  car_->setAfterStep([this] {
    speed_ = car_->speedKmh();
    grounded_ = car_->grounded();
  });
}

void VehicleController::update() {
  VehicleManager* manager = runtime().system<VehicleManager>();
  const VehicleController* player =
      manager ? manager->activePlayerVehicle(runtime()) : runtime().findFirst<VehicleController>();
  if (player != this) {
    // Forgets ramps and held keys, so a car that becomes the player's starts from rest. A nitrous
    // key still held at that moment counts as a new press.
    driver_.reset();
    return;
  }
  const Dashboard* dash = runtime().findFirst<Dashboard>();
  const OnScreenControls screen = dash ? dash->read() : OnScreenControls{};
  const VehicleSettings settings = manager ? manager->settings() : VehicleSettings{};
  driver_.update(runtime().input(), screen, settings, runtime().time().deltaTime);
  // Press switches nitrous on, release off, like the on-screen control.
  if (driver_.nitrousEdge() == NitrousEdge::Pressed) nitrous_ = true;
  // Without an edge the flag is left alone, so a value from setNitrous() survives while the keys
  // are untouched.
  if (driver_.nitrousEdge() == NitrousEdge::Released) nitrous_ = false;
}

void VehicleController::setAutopilot(std::unique_ptr<Autopilot> pilot) {
  autopilot_ = std::move(pilot);
  if (!autopilot_) return;
  const Rigidbody* rb = rigidbody();
  // Recorded before the first step, so that fixedUpdate() doesn't take the distance from an old
  // position for a jump.
  lastPosition_ = rb ? rb->position() : transform().position();
  autopilot_->relocate(lastPosition_);
}

void VehicleController::fixedUpdate() {
  ensureSimulation();
  if (!car_) return;
  // A script goes before the player, and an autopilot below replaces both.
  applied_ = scripted_ ? *scripted_ : driver_.value();
  bool nitrous = nitrous_;
  if (autopilot_) {
    const PhysicsBody& b = *car_->body();
    // A jump of more than a step's travel is a respawn or a placement: find the line again.
    if (glm::distance(b.position(), lastPosition_) > 5.f) autopilot_->relocate(b.position());
    lastPosition_ = b.position();
    const AutopilotCommand cmd = autopilot_->drive(b.position(), b.rotation(), b.velocity(), car_->grounded());
    applied_ = cmd.input;
    // The pilot's nitrous counts for this step only; nitrous_ keeps what the player or a script
    // chose.
    nitrous = nitrous || cmd.nitrous;
  }
  car_->setInput(applied_);
  car_->setEngineRunning(engineRunning_);
  car_->setDownforce(downforce_);
  car_->setNitrous(nitrous);
}

// The script's input and the autopilot are kept, so they take over again once the car is enabled.
void VehicleController::onDisable() {
  car_.reset();
  driver_.reset();
  grounded_ = false;
}

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
  t.field("car", &VehicleController::params_);
  t.field("engineRunning", &VehicleController::engineRunning_);
  t.field("downforce", &VehicleController::downforce_);
  t.field("nitrous", &VehicleController::nitrous_);
  t.field("speed", &VehicleController::speed_);
  t.field("grounded", &VehicleController::grounded_);
}

void registerVehicleTypes() {
  registerType<VehicleController>("VehicleController");
  registerType<Dashboard>("Dashboard");
  registerType<SteeringWheel>("SteeringWheel");
}

namespace {
// Initialising this constant runs the registration during static set-up; the comma operator drops
// the void result and yields true.
const bool kVehicleTypesRegistered = (registerVehicleTypes(), true);
}  // namespace

}  // namespace vorn
