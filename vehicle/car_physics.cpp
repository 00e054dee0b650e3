#include "vehicle/car_physics.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

namespace vorn {

namespace {

btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

constexpr float kKmh = 3.6f;
// Bump stop: past the travel the wheel pushes back hard and soaks up the closing speed.
constexpr float kBumpStiffness = 900.f;  // per kilogram on the wheel, per metre
constexpr float kBumpDamping = 45.f;     // per kilogram on the wheel, per m/s

}  // namespace

// Wheels see solid bodies only: not the car itself, not zones.
struct CarPhysics::Raycaster final : btVehicleRaycaster {
  Raycaster(btDynamicsWorld& w, const btCollisionObject* self) : world(w), self(self) {}
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& a, const btVector3& b, const btCollisionObject* self)
        : ClosestRayResultCallback(a, b), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self || !o->hasContactResponse()) return false;
      return ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
  };
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    Callback cb(from, to, self);
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
    if (!body) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // The vehicle keeps no note of what a wheel stands on, so the casts are kept here.
    if (hitCount < hits.size()) hits[hitCount++] = {from, static_cast<PhysicsBody*>(body->getUserPointer())};
    return const_cast<btRigidBody*>(body);
  }
  struct Hit {
    btVector3 from;
    PhysicsBody* body;
  };
  btDynamicsWorld& world;
  const btCollisionObject* self;
  std::array<Hit, 8> hits{};
  size_t hitCount = 0;
};

BodyDesc carBodyDesc(const CarParams& params, const glm::vec3& position, const glm::quat& rotation) {
  BodyDesc d;
  d.kind = BodyKind::Dynamic;
  d.parts = {{makeBoxShape(params.chassisHalfExtents)}};
  d.position = position;
  d.rotation = rotation;
  d.mass = params.mass;
  d.centerOfMass = params.centerOfMass;
  return d;
}

CarPhysics::CarPhysics(PhysicsWorld& world, PhysicsBody& chassis, const CarParams& params)
    : world_(&world), body_(&chassis), params_(params), downforce_(params.downforce) {
  raycaster_ = std::make_unique<Raycaster>(world.bullet(), chassis.bullet());
  btRaycastVehicle::btVehicleTuning tuning;
  vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis.bullet(), raycaster_.get());
  vehicle_->setCoordinateSystem(0, 1, 2);
  const float hx = params_.track * 0.5f, hz = params_.wheelBase * 0.5f;
  // Forward is -z: with the axle along +x the wheels roll the car towards -z.
  const glm::vec3 points[kWheelCount] = {{-hx, params_.wheelConnectionHeight, -hz},
                                         {hx, params_.wheelConnectionHeight, -hz},
                                         {-hx, params_.wheelConnectionHeight, hz},
                                         {hx, params_.wheelConnectionHeight, hz}};
  for (int i = 0; i < kWheelCount; ++i)
    vehicle_->addWheel(toBt(points[i] - chassis.centerOfMass()), btVector3(0, -1, 0), btVector3(1, 0, 0),
                       params_.suspensionRestLength, params_.wheelRadius, tuning, i < 2);
  applyParams();
  chassis.setAlwaysActive(true);
  vehicle_->resetSuspension();
  world.addListener(this);
}

CarPhysics::~CarPhysics() {
  if (world_) world_->removeListener(this);
}

void CarPhysics::bodyDestroyed(PhysicsBody& body) {
  for (const PhysicsBody*& g : ground_)
    if (g == &body) g = nullptr;
  if (&body != body_) return;
  vehicle_.reset();
  body_ = nullptr;
  world_->removeListener(this);
  world_ = nullptr;
}

void CarPhysics::applyParams() {
  body_->setMass(params_.mass);
  for (int i = 0; i < kWheelCount; ++i) {
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    w.m_suspensionStiffness = params_.suspensionStiffness;
    w.m_wheelsDampingCompression = params_.suspensionCompressionDamping;
    w.m_wheelsDampingRelaxation = params_.suspensionRelaxationDamping;
    w.m_maxSuspensionTravelCm = params_.suspensionTravel * 100.f;
    // Landings must never be cut short by a force cap: the bump stop takes the rest.
    w.m_maxSuspensionForce = params_.mass * 200.f;
    w.m_frictionSlip = params_.grip;
    w.m_rollInfluence = params_.rollInfluence;
  }
}

float CarPhysics::forwardSpeed() const {
  if (!body_) return 0.f;
  return -glm::dot(body_->velocity(), body_->basis()[2]);
}

float CarPhysics::suspensionLength(int wheel) const {
  if (!vehicle_) return params_.suspensionRestLength;
  return vehicle_->getWheelInfo(wheel).m_raycastInfo.m_suspensionLength;
}

void CarPhysics::wheelPose(int wheel, glm::vec3& position, glm::quat& rotation) const {
  if (!vehicle_) return;
  vehicle_->updateWheelTransform(wheel, true);
  const btTransform& t = vehicle_->getWheelInfo(wheel).m_worldTransform;
  position = toGlm(t.getOrigin());
  rotation = toGlm(t.getRotation());
}

void CarPhysics::preStep(float dt) {
  if (!body_ || !body_->isDynamic()) return;  // a kinematic car is placed by code, not driven
  const float fwdSpeed = forwardSpeed();
  const float fwdKmh = fwdSpeed * kKmh;
  const float speed = glm::length(body_->velocity());

  // Steering: less lock at speed, turned at a limited rate.
  const float speedShare = std::clamp(std::abs(fwdKmh) / std::max(params_.topSpeedKmh, 1.f), 0.f, 1.f);
  const float lock = glm::radians(params_.maxSteerDeg + (params_.highSpeedSteerDeg - params_.maxSteerDeg) * speedShare);
  const float target = -std::clamp(input_.steer, -1.f, 1.f) * lock;
  const float rate = glm::radians(params_.steerRateDeg) * dt;
  steer_ += std::clamp(target - steer_, -rate, rate);

  // Pedals: brake forwards, reverse once stopped; throttle while rolling back brakes.
  const float throttle = std::clamp(input_.throttle, 0.f, 1.f);
  const float brakePedal = std::clamp(input_.brake, 0.f, 1.f);
  float drive = 0.f, brake = 0.f;
  if (throttle > 0.f && fwdSpeed < -1.f) {
    brake = throttle * params_.brakeForce;
  } else if (throttle > 0.f) {
    const float top = nitrous_ ? params_.nitrousTopSpeedKmh : params_.topSpeedKmh;
    const float limiter = std::clamp((top - fwdKmh) / (0.05f * top), 0.f, 1.f);
    drive = throttle * params_.engineForce * limiter;
  }
  if (brakePedal > 0.f) {
    if (fwdSpeed > 1.f) {
      brake = std::max(brake, brakePedal * params_.brakeForce);
      drive = 0.f;
    } else if (throttle == 0.f) {
      const float limiter = std::clamp((params_.reverseSpeedKmh + fwdKmh) / (0.1f * params_.reverseSpeedKmh), 0.f, 1.f);
      drive = -brakePedal * params_.reverseForce * limiter;
    }
  }
  if (!engineRunning_) drive = 0.f;
  if (drive == 0.f && brake == 0.f) brake = params_.engineBrakeForce;
  const float handbrake = std::clamp(input_.handbrake, 0.f, 1.f);
  for (int i = 0; i < kWheelCount; ++i) {
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    const bool rear = i >= 2;
    w.m_steering = rear ? 0.f : steer_;
    float wheelBrake = brake / kWheelCount;
    float wheelDrive = drive / kWheelCount;
    w.m_frictionSlip = params_.grip;
    if (rear && handbrake > 0.f) {
      wheelBrake = std::max(wheelBrake, handbrake * params_.handbrakeForce * 0.5f);
      wheelDrive = 0.f;
      w.m_frictionSlip = params_.grip + (params_.handbrakeRearGrip - params_.grip) * handbrake;
    }
    // The raycast vehicle lets engine force win over the brake, so only one is set.
    w.m_engineForce = wheelDrive;
    w.m_brake = wheelDrive != 0.f ? 0.f : wheelBrake * dt;
  }

  raycaster_->hitCount = 0;
  vehicle_->updateVehicle(dt);

  // Bump stops and the read-out of which wheels touch.
  int onGround = 0;
  const float minLength = params_.suspensionRestLength - params_.suspensionTravel;
  const float wheelMass = params_.mass / kWheelCount;
  for (int i = 0; i < kWheelCount; ++i) {
    const btWheelInfo& w = vehicle_->getWheelInfo(i);
    bottomed_[i] = false;
    contact_[i] = w.m_raycastInfo.m_isInContact;
    ground_[i] = nullptr;
    if (!contact_[i]) continue;
    for (size_t h = 0; h < raycaster_->hitCount; ++h)
      if (raycaster_->hits[h].from == w.m_raycastInfo.m_hardPointWS) ground_[i] = raycaster_->hits[h].body;
    ++onGround;
    const glm::vec3 contact = toGlm(w.m_raycastInfo.m_contactPointWS);
    const glm::vec3 hard = toGlm(w.m_raycastInfo.m_hardPointWS);
    const float raw = glm::length(contact - hard) - params_.wheelRadius;
    if (raw >= minLength) continue;
    bottomed_[i] = true;
    const glm::vec3 n = toGlm(w.m_raycastInfo.m_contactNormalWS);
    const float closing = std::max(-glm::dot(body_->pointVelocity(contact), n), 0.f);
    const float f = wheelMass * (kBumpStiffness * (minLength - raw) + kBumpDamping * closing);
    body_->addForceAtPosition(n * f, hard);
  }
  wheelsOnGround_ = onGround;

  const glm::mat3 axes = body_->basis();
  const glm::vec3 up = axes[1];
  const glm::vec3 fwd = -axes[2];
  // A grip aid: it presses the wheels onto the road, so it acts only while a wheel touches;
  // in the air (∝ v²) it would outpull gravity and run away.
  if (downforce_ != 0.f && onGround > 0) body_->addForce(-up * (downforce_ * kDownforceScale * speed * speed));
  if (nitrous_ && engineRunning_ && fwdKmh < params_.nitrousTopSpeedKmh) body_->addForce(fwd * params_.nitrousForce);

  if (onGround == 0) {
    // In the air: damp the spin and level the roll so the car comes down on its wheels.
    const float damp = 1.f / (1.f + params_.airAngularDrag * dt);
    body_->setAngularVelocity(body_->angularVelocity() * damp);
    const float rollError = glm::dot(glm::cross(up, glm::vec3(0, 1, 0)), fwd);
    body_->addTorque(fwd * (rollError * params_.airUprightTorque), ForceMode::Acceleration);
  }
}

bool CarPhysics::wheelInContact(int wheel) const {
  return wheel >= 0 && wheel < kWheelCount && contact_[static_cast<size_t>(wheel)];
}

const PhysicsBody* CarPhysics::wheelGround(int wheel) const {
  return wheel >= 0 && wheel < kWheelCount ? ground_[static_cast<size_t>(wheel)] : nullptr;
}

glm::vec3 CarPhysics::wheelContactPoint(int wheel) const {
  if (!vehicle_ || !wheelInContact(wheel)) return glm::vec3(0.f);
  return toGlm(vehicle_->getWheelInfo(wheel).m_raycastInfo.m_contactPointWS);
}

void CarPhysics::postStep(float) {
  if (!body_) return;
  speedKmh_ = glm::length(body_->velocity()) * kKmh;

  // Slide: the worst tyre's lost grip, or the body moving sideways over the road.
  slip_ = 0.f;
  if (vehicle_ && wheelsOnGround_ > 0) {
    for (int i = 0; i < kWheelCount; ++i) {
      const btWheelInfo& w = vehicle_->getWheelInfo(i);
      if (contact_[static_cast<size_t>(i)]) slip_ = std::max(slip_, 1.f - std::clamp(w.m_skidInfo, 0.f, 1.f));
    }
    constexpr float kFullSlideSideways = 9.f;  // m/s
    const float sideways = std::abs(glm::dot(body_->velocity(), body_->basis()[0]));
    slip_ = std::max(slip_, std::clamp((sideways - 2.f) / (kFullSlideSideways - 2.f), 0.f, 1.f));
  }

  // Side-on contacts of the chassis with static bodies (rails and walls).
  sideContact_ = false;
  const btCollisionObject* self = body_->bullet();
  btDispatcher* dispatcher = world_->bullet().getDispatcher();
  const glm::vec3 up = body_->basis()[1];
  for (int m = 0; m < dispatcher->getNumManifolds() && !sideContact_; ++m) {
    const btPersistentManifold* mf = dispatcher->getManifoldByIndexInternal(m);
    const bool first = mf->getBody0() == self;
    if (!first && mf->getBody1() != self) continue;
    const btCollisionObject* other = first ? mf->getBody1() : mf->getBody0();
    if (!other->isStaticOrKinematicObject() || other->hasContactResponse() == false) continue;
    for (int c = 0; c < mf->getNumContacts(); ++c) {
      const btManifoldPoint& p = mf->getContactPoint(c);
      if (p.getDistance() > 0.02f) continue;
      const glm::vec3 n = toGlm(p.m_normalWorldOnB);
      if (std::abs(glm::dot(n, up)) > 0.5f) continue;  // floor or roof, not a side
      sideContact_ = true;
      sidePoint_ = toGlm(first ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
      break;
    }
  }
  if (afterStep_) afterStep_();
}

}  // namespace vorn
