#include "Assets/Scripts/BeginnerDriver.h"

#include <algorithm>
#include <cmath>

#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/course_road.h"
#include "courses/CourseGeometry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "vehicle/vehicle_controller.h"

void BeginnerDriver::onEnable() {
  seen_.clear();
  input_.reset();
  frame_ = 0;
}

void BeginnerDriver::onDisable() {
  if (auto* vc = object().getComponent<vorn::VehicleController>()) vc->setScriptedInput(std::nullopt);
}

void BeginnerDriver::update() {
  auto* vc = object().getComponent<vorn::VehicleController>();
  auto* run = object().getComponent<StuntVornCarSc>();
  auto* rb = object().getComponent<vorn::Rigidbody>();
  const CourseGeometry* course = run ? run->course() : nullptr;
  if (!vc || !rb) return;
  const float dt = runtime().time().deltaTime;
  if (dt <= 0.f) return;  // paused: hands off
  float off = 0.f;
  if (course) {
    // Where the car will be in a moment, the turn it is making included (judged on its
    // heading alone, a player chases the weave the last key press started), and how far that
    // is from the middle of the road.
    const float turn = rb->angularVelocity().y * kLook;
    const glm::vec3 ahead =
        rb->position() + glm::angleAxis(0.5f * turn, glm::vec3(0.f, 1.f, 0.f)) * rb->velocity() * kLook;
    station_ = course_road::nearestStation(*course, rb->position(), station_);
    off = course_road::locate(*course, ahead, station_).across;
  }
  seen_.push_back(off);
  while (seen_.size() > static_cast<size_t>(std::max(0, reactionFrames)) + 1) seen_.pop_front();
  const float late = seen_.front();
  const bool press = vc->grounded() && (std::abs(late) > kHold || (std::abs(late) > kTap && frame_ % kTapEvery == 0));
  vorn::Input keys;
  keys.setKey(vorn::kKeyUp, true);
  keys.setKey(vorn::kKeyLeft, press && late > 0.f);
  keys.setKey(vorn::kKeyRight, press && late < 0.f);
  input_.update(keys, {}, vorn::VehicleSettings{}, dt);
  vc->setScriptedInput(input_.value());
  ++frame_;
}

void BeginnerDriver::describe(vorn::TypeBuilder<BeginnerDriver>& t) {
  t.field("reactionFrames", &BeginnerDriver::reactionFrames);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<BeginnerDriver>("BeginnerDriver");
