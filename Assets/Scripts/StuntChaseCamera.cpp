#include "Assets/Scripts/StuntChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/course_road.h"
#include "courses/CourseGeometry.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "vehicle/vehicle_controller.h"

namespace {

const glm::vec3 kUp{0.f, 1.f, 0.f};
constexpr float kClearance = 0.5f;   // kept between the camera and anything solid
constexpr float kAboveRoad = 0.7f;   // lowest camera height over the road surface
constexpr float kHardLanding = 7.f;  // m/s downwards that shakes the view
constexpr float kShakeTime = 0.35f;

float follow(float rate, float dt) { return 1.f - std::exp(-rate * dt); }
float smooth(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}
glm::vec3 flat(glm::vec3 v, const glm::vec3& fallback) {
  v.y = 0.f;
  const float len = glm::length(v);
  return len > 0.1f ? v / len : fallback;
}

}  // namespace

struct StuntChaseCamera::Frame {
  glm::vec3 car{0.f};
  glm::vec3 facing{0.f, 0.f, -1.f};  // flat: where the car points, or goes while flying
  float kmh = 0.f;
  float topKmh = 200.f;
  bool grounded = true, nitrous = false;
  float pitch = 0.f;     // of the road under the car, radians, + uphill
  float drop = 0.f;      // how much more the road ahead falls away, radians
  glm::vec3 ahead{0.f};  // a point of the road ahead, looked at in drops
  bool landing = false;  // slow motion: the landing the car flies to
  glm::vec3 land{0.f};
  glm::vec3 side{1.f, 0.f, 0.f};
  const CourseGeometry* course = nullptr;
};

StuntChaseCamera::Frame StuntChaseCamera::frameOf(const vorn::SceneObject& car) {
  Frame f;
  const vorn::Transform& t = car.transform();
  f.car = t.position();
  f.facing = flat(t.forward(), heading_);
  const auto* vc = car.getComponent<vorn::VehicleController>();
  const auto* rb = car.getComponent<vorn::Rigidbody>();
  const glm::vec3 v = rb ? rb->velocity() : glm::vec3(0.f);
  f.kmh = glm::length(v) * 3.6f;
  if (vc) {
    f.grounded = vc->grounded();
    f.nitrous = vc->nitrous();
    f.topKmh = std::max(1.f, vc->params().topSpeedKmh);
  }
  // In the air the car may tumble; the view keeps to where it is going.
  if (!f.grounded && f.kmh > 18.f) f.facing = flat(v, f.facing);
  f.ahead = f.car + f.facing * 20.f;
  auto* run = car.getComponent<StuntVornCarSc>();
  f.course = run ? run->course() : nullptr;
  if (!f.course) {
    if (f.grounded) f.pitch = std::asin(std::clamp(t.forward().y, -1.f, 1.f));
    return f;
  }
  const CourseGeometry& g = *f.course;
  const course_road::RoadPoint here = course_road::locate(g, f.car, station_);
  station_ = here.station;
  f.pitch = std::asin(std::clamp(here.forward.y, -1.f, 1.f));
  if (glm::dot(here.forward, f.facing) < 0.f) f.pitch = -f.pitch;  // driving the wrong way
  const float reach = std::clamp(f.kmh / 3.6f * 0.7f, 12.f, 35.f);
  const CourseStation& next = g.stationAt(here.s + reach);
  glm::vec3 run3 = next.center - here.center;
  const float horizontal = glm::length(glm::vec2(run3.x, run3.z));
  if (horizontal > 1.f) {
    const float aheadPitch = std::atan2(run3.y, horizontal);
    f.drop = std::max(0.f, f.pitch - aheadPitch);
  }
  f.ahead = next.center + kUp * 1.f;
  if (slowMotion) {
    // The jump being flown (or the next one): its landing, a little way in.
    for (const CourseJump& j : g.jumps()) {
      const CourseStation& lip = g.stations()[j.lip];
      const CourseStation& end = g.stations()[j.landingEnd];
      if (here.s > end.s || here.s < lip.s - 60.f) continue;
      const CourseStation& land = g.stations()[j.landing];
      f.landing = true;
      f.land = land.center + land.forward() * 8.f + kUp * 0.5f;
      f.side = lip.right();
      break;
    }
  }
  return f;
}

glm::vec3 StuntChaseCamera::wanted(const Frame& f) const {
  if (slowMotion && f.landing) {
    // Behind and to one side, high enough to see the landing beyond the car.
    const glm::vec3 toLand = flat(f.land - f.car, heading_);
    return f.car - toLand * (distance * 0.9f) + f.side * (distance * 0.9f) + kUp * (height + 3.f);
  }
  const glm::vec3 along = glm::normalize(heading_ * std::cos(pitch_) + kUp * std::sin(pitch_));
  // A drop ahead lifts the camera, so the road beyond the edge shows over the car.
  return f.car - along * distance + kUp * (height + std::min(drop_, 0.6f) * 3.f);
}

glm::vec3 StuntChaseCamera::lookAt(const Frame& f) const {
  const glm::vec3 car = f.car + kUp * lookHeight;
  if (slowMotion && f.landing) return glm::mix(car, f.land, 0.4f);
  return glm::mix(car, f.ahead, lookAhead * smooth(drop_ / 0.35f));
}

// The spot nearest `to` on the way from the car that nothing solid stands in front of.
glm::vec3 StuntChaseCamera::clear(const vorn::SceneObject& car, const glm::vec3& from, glm::vec3 to) {
  if (auto* physics = vorn::PhysicsSystem::of(runtime())) {
    auto* rb = car.getComponent<vorn::Rigidbody>();
    const vorn::PhysicsBody* own = rb ? const_cast<vorn::Rigidbody*>(rb)->body() : nullptr;
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    if (len > 1e-3f) {
      const vorn::RayHit hit = physics->world().raycast(from, to + d / len * kClearance, own);
      if (hit.body) to = from + d / len * std::max(0.2f, hit.fraction * (len + kClearance) - kClearance);
    }
  }
  return to;
}

void StuntChaseCamera::snap() {
  vorn::SceneObject* car = target.get();
  if (!car) return;
  heading_ = flat(car->transform().forward(), heading_);
  Frame f = frameOf(*car);
  heading_ = f.facing;
  pitch_ = f.pitch;
  drop_ = f.drop;
  pos_ = wanted(f);
  lastCar_ = f.car;
  air_ = 0.f;
  shake_ = 0.f;
  placed_ = true;
  const glm::vec3 at = clear(*car, f.car, pos_);
  transform().setPositionAndRotation(at, vorn::lookRotation(lookAt(f) - at));
}

void StuntChaseCamera::onEnable() {
  placed_ = false;
  blend_ = 1e9f;
  // Taking over from a camera that was showing this car: start from where it was.
  vorn::SceneObject* from = blendFrom.get();
  if (!from || !target.get()) return;
  for (StuntChaseCamera* other : from->getComponents<StuntChaseCamera>())
    if (other->target.get() == target.get() && other->placed_) {
      blend_ = 0.f;
      blendPos_ = from->transform().position();
      blendRot_ = from->transform().rotation();
      const auto* cam = from->getComponent<vorn::Camera>();
      blendFov_ = cam ? cam->fieldOfView : fieldOfView;
      // Drawn this frame already, before this component's first late update.
      transform().setPositionAndRotation(blendPos_, blendRot_);
      if (auto* own = object().getComponent<vorn::Camera>()) own->fieldOfView = blendFov_;
    }
}

void StuntChaseCamera::lateUpdate() {
  vorn::SceneObject* car = target.get();
  if (!car || !car->activeInHierarchy()) return;
  const auto& time = runtime().time();
  const float dt = time.deltaTime, real = time.unscaledDeltaTime;
  auto* run = car->getComponent<StuntVornCarSc>();
  if (run && run->putBacks() != putBacks_) {
    // Put back on the road: behind the car at once, out of a short fade.
    if (putBacks_ >= 0 && !slowMotion) {
      fadeLeft_ = fadeTime;
      blend_ = 1e9f;
      placed_ = false;
    }
    putBacks_ = run->putBacks();
  }
  const glm::vec3 carAt = car->transform().position();
  if (!placed_ || glm::distance(carAt, lastCar_) > snapDistance) snap();
  Frame f = frameOf(*car);
  if (dt > 0.f) {
    const glm::vec3 h = glm::mix(heading_, f.facing, follow(turnRate, dt));
    if (glm::length(h) > 1e-3f) heading_ = glm::normalize(h);  // right round passes through zero
    pitch_ += (f.pitch - pitch_) * follow(pitchRate, dt);
    drop_ += (f.drop - drop_) * follow(pitchRate, dt);
    const glm::vec3 w = wanted(f);
    const float k = follow(followRate, dt), ky = follow(heightRate, dt);
    pos_ = {pos_.x + (w.x - pos_.x) * k, pos_.y + (w.y - pos_.y) * ky, pos_.z + (w.z - pos_.z) * k};
    // A hard landing after a flight shakes the view briefly.
    if (!f.grounded) {
      air_ += dt;
      if (auto* rb = car->getComponent<vorn::Rigidbody>()) fallSpeed_ = std::max(0.f, -rb->velocity().y);
    } else {
      if (air_ > 0.3f && fallSpeed_ > kHardLanding) {
        shake_ = std::min(0.45f, 0.035f * fallSpeed_);
        shakeTime_ = 0.f;
      }
      air_ = 0.f;
      fallSpeed_ = 0.f;
    }
  }
  glm::vec3 at = pos_;
  if (shake_ > 0.f) {
    shakeTime_ += real;
    const float left = 1.f - shakeTime_ / kShakeTime;
    if (left <= 0.f) {
      shake_ = 0.f;
    } else {
      const float a = shake_ * left * left;
      at += glm::vec3(std::sin(shakeTime_ * 71.f) * 0.4f, std::sin(shakeTime_ * 97.f + 1.3f), 0.f) * a;
    }
  }
  glm::quat rot = vorn::lookRotation(lookAt(f) - at);
  const float widen = speedWiden * std::clamp(f.kmh / f.topKmh, 0.f, 1.2f) + (f.nitrous ? nitrousWiden : 0.f);
  fov_ += (fieldOfView + widen - fov_) * follow(3.f, real);
  float fov = fov_;
  if (blend_ < blendTime) {
    blend_ += real;
    const float w = smooth(blend_ / blendTime);
    at = glm::mix(blendPos_, at, w);
    rot = glm::slerp(blendRot_, rot, w);
    fov = glm::mix(blendFov_, fov, w);
  }
  at = clear(*car, carAt, at);
  // Never below the road it looks along (a camera sunk under a crest sees the slab's inside);
  // below along the road's own up, which inside a loop points down to its middle.
  if (f.course) {
    const course_road::RoadPoint under = course_road::locate(*f.course, at, station_);
    if (!under.air && course_road::insideEdges(under, -1.f)) {
      const float above = under.above(at);
      if (above < kAboveRoad) at += under.up() * (kAboveRoad - above);
    }
  }
  transform().setPositionAndRotation(at, rot);
  if (auto* cam = object().getComponent<vorn::Camera>()) cam->fieldOfView = fov;
  lastCar_ = carAt;
  if (auto* cover = fade.get()) {
    fadeLeft_ = std::max(0.f, fadeLeft_ - real);
    cover->setAlpha(fadeTime > 0.f ? std::min(1.f, fadeLeft_ / fadeTime * 1.4f) : 0.f);
  }
}

void StuntChaseCamera::describe(vorn::TypeBuilder<StuntChaseCamera>& t) {
  t.field("target", &StuntChaseCamera::target);
  t.field("distance", &StuntChaseCamera::distance);
  t.field("height", &StuntChaseCamera::height);
  t.field("lookHeight", &StuntChaseCamera::lookHeight);
  t.field("followRate", &StuntChaseCamera::followRate);
  t.field("heightRate", &StuntChaseCamera::heightRate);
  t.field("turnRate", &StuntChaseCamera::turnRate);
  t.field("pitchRate", &StuntChaseCamera::pitchRate);
  t.field("lookAhead", &StuntChaseCamera::lookAhead);
  t.field("fieldOfView", &StuntChaseCamera::fieldOfView);
  t.field("speedWiden", &StuntChaseCamera::speedWiden);
  t.field("nitrousWiden", &StuntChaseCamera::nitrousWiden);
  t.field("snapDistance", &StuntChaseCamera::snapDistance);
  t.field("slowMotion", &StuntChaseCamera::slowMotion);
  t.field("blendFrom", &StuntChaseCamera::blendFrom);
  t.field("blendTime", &StuntChaseCamera::blendTime);
  t.field("fade", &StuntChaseCamera::fade);
  t.field("fadeTime", &StuntChaseCamera::fadeTime);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<StuntChaseCamera>("StuntChaseCamera");
