#pragma once
/// The car simulation: a raycast vehicle on a physics body, tuned for stunts (long jumps,
/// hard landings, high speed on straights). Knows nothing of scene objects.
#include <array>
#include <functional>
#include <memory>

#include "engine/physics/physics_world.h"

class btRaycastVehicle;

namespace vorn {

template <class R>
class RecordBuilder;

/// Per-car data; every car of the roster can differ. Lengths in metres, forces in newtons.
struct CarParams {
  /// Scene-file fields (defined with the vehicle controller).
  static void describe(RecordBuilder<CarParams>& b);

  float mass = 1200.f;
  glm::vec3 chassisHalfExtents{0.9f, 0.35f, 2.1f};  ///< the chassis box, centred on the origin
  glm::vec3 centerOfMass{0.f, -0.45f, 0.f};         ///< low, so ordinary turns never tip it
  float wheelRadius = 0.38f;
  float wheelBase = 2.7f;  ///< front axle to rear axle
  float track = 1.6f;      ///< left wheel to right wheel
  float wheelConnectionHeight = -0.1f;
  float suspensionRestLength = 0.4f;
  float suspensionTravel = 0.3f;     ///< compression and extension allowed from rest
  float suspensionStiffness = 35.f;  ///< spring rate per kilogram of car (1/s²)
  float suspensionCompressionDamping = 5.f;
  float suspensionRelaxationDamping = 3.5f;
  float engineForce = 9000.f;  ///< at the wheels, full throttle
  float reverseForce = 4500.f;
  float brakeForce = 11000.f;     ///< all wheels together
  float handbrakeForce = 9000.f;  ///< rear wheels
  float topSpeedKmh = 200.f;
  float reverseSpeedKmh = 45.f;
  float maxSteerDeg = 32.f;
  float highSpeedSteerDeg = 9.f;  ///< steering lock at top speed
  float steerRateDeg = 220.f;     ///< how fast the wheels turn, degrees per second
  float grip = 2.2f;              ///< tyre friction (ratio of the wheel load)
  float handbrakeRearGrip = 0.9f;
  float rollInfluence = 0.06f;  ///< share of the tyre side force that rolls the body
  float nitrousForce = 7000.f;
  float nitrousTopSpeedKmh = 270.f;
  float downforce = 80.f;          ///< starting downforce value
  float airAngularDrag = 1.2f;     ///< spin damping while no wheel touches
  float airUprightTorque = 4.f;    ///< roll levelling while no wheel touches (per kg)
  float engineBrakeForce = 900.f;  ///< rolling resistance with no pedal pressed
};

/// What the driver does this step.
struct CarInput {
  float throttle = 0.f;   ///< 0..1
  float brake = 0.f;      ///< 0..1; reverses once stopped
  float steer = 0.f;      ///< -1 (left)..1 (right)
  float handbrake = 0.f;  ///< 0..1
  bool operator==(const CarInput&) const = default;
};

/// Downforce is this many newtons per unit of the downforce value per (m/s)² of speed:
/// 80 at 150 km/h presses a 1.2 t car with about 0.1 g, 800 with about 1 g.
inline constexpr float kDownforceScale = 0.0085f;

/// A dynamic chassis body for `params`: the chassis box and the low centre of mass.
BodyDesc carBodyDesc(const CarParams& params, const glm::vec3& position, const glm::quat& rotation);

class CarPhysics final : public StepListener {
 public:
  static constexpr int kWheelCount = 4;  ///< front left, front right, rear left, rear right

  /// Drives `chassis` (a dynamic body whose shapes the caller set) in `world`.
  CarPhysics(PhysicsWorld& world, PhysicsBody& chassis, const CarParams& params);
  ~CarPhysics() override;
  CarPhysics(const CarPhysics&) = delete;
  CarPhysics& operator=(const CarPhysics&) = delete;

  const CarParams& params() const { return params_; }
  PhysicsBody* body() const { return body_; }

  void setInput(const CarInput& input) { input_ = input; }
  const CarInput& input() const { return input_; }
  bool engineRunning() const { return engineRunning_; }
  void setEngineRunning(bool on) { engineRunning_ = on; }
  float downforce() const { return downforce_; }
  void setDownforce(float d) { downforce_ = d; }
  bool nitrous() const { return nitrous_; }
  void setNitrous(bool on) { nitrous_ = on; }

  /// Body speed in km/h, recomputed after every step.
  float speedKmh() const { return speedKmh_; }
  /// Speed along the car's forward axis, m/s (negative when reversing).
  float forwardSpeed() const;
  /// Some wheel touched the ground in the last step.
  bool grounded() const { return wheelsOnGround_ > 0; }
  int wheelsOnGround() const { return wheelsOnGround_; }
  /// Suspension length of a wheel after the last step (rest length when in the air).
  float suspensionLength(int wheel) const;
  /// The wheel hit its bump stop in the last step (the suspension was fully used).
  bool bottomedOut(int wheel) const { return bottomed_[wheel]; }
  /// Wheel pose for drawing.
  void wheelPose(int wheel, glm::vec3& position, glm::quat& rotation) const;
  /// Current steering angle of the front wheels, radians (positive: left).
  float steerAngle() const { return steer_; }
  /// Puts the front wheels at an angle at once (a replay starting from a recorded state).
  void setSteerAngle(float radians) { steer_ = radians; }
  /// How much the tyres slide, 0 (gripping) .. 1, after the last step; 0 in the air.
  float slip() const { return slip_; }
  /// Whether wheel `wheel` touched the ground in the last step.
  bool wheelInContact(int wheel) const;
  /// The body wheel `wheel` stood on in the last step; nullptr in the air.
  const PhysicsBody* wheelGround(int wheel) const;
  /// Where wheel `wheel` touched the ground in the last step (the origin in the air).
  glm::vec3 wheelContactPoint(int wheel) const;
  /// The chassis touches a solid thing side-on (a rail, a wall) after the last step; `point`
  /// is where. Ground under the car does not count.
  bool sideContact(glm::vec3* point = nullptr) const {
    if (point) *point = sidePoint_;
    return sideContact_;
  }

  /// Runs after every step, once the read-outs are fresh.
  void setAfterStep(std::function<void()> fn) { afterStep_ = std::move(fn); }
  /// False once its body is gone; it then does nothing.
  bool attached() const { return body_ != nullptr; }

  void preStep(float dt) override;
  void postStep(float dt) override;
  void bodyDestroyed(PhysicsBody& body) override;

 private:
  struct Raycaster;
  void applyParams();

  PhysicsWorld* world_;
  PhysicsBody* body_;
  CarParams params_;
  CarInput input_;
  std::unique_ptr<Raycaster> raycaster_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  bool engineRunning_ = true;
  bool nitrous_ = false;
  float downforce_;
  float steer_ = 0.f;
  float speedKmh_ = 0.f;
  int wheelsOnGround_ = 0;
  std::array<bool, kWheelCount> bottomed_{};
  std::array<bool, kWheelCount> contact_{};
  std::array<const PhysicsBody*, kWheelCount> ground_{};
  float slip_ = 0.f;
  bool sideContact_ = false;
  glm::vec3 sidePoint_{0.f};
  std::function<void()> afterStep_;
};

}  // namespace vorn
