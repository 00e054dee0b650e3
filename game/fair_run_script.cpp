/*
 * Adds scenario words that put a simulated beginner at the wheel and check where the car and the
 * camera are. The checks take the player's car from the runtime, get the course and last station
 * from its StuntVornCarSc, and let course_road::locate find the nearby road from there.
 * Outcome::bad reports a wrong usage or something absent that the check needs, while Outcome::fail
 * reports a check that ran and did not hold. addCommands ties the words to these functions and
 * hands other drive and car words to vehicle_script.
 */
#include "game/fair_run_script.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Assets/Scripts/BeginnerDriver.h"
#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/course_road.h"
#include "courses/CourseGeometry.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_components.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_script.h"

namespace fair_run_script {

namespace {

using vorn::Outcome;

// Two decimals are for the message alone; the checks compare the unrounded value, so a car 0.004 m
// outside is reported as 0.00 m.
std::string show(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}
std::string show(const glm::vec3& v) { return show(v.x) + " " + show(v.y) + " " + show(v.z); }

// Null covers two cases: the car has no StuntVornCarSc, or that component has no course at the
// moment.
const CourseGeometry* courseOf(vorn::VehicleController& car) {
  auto* run = car.object().getComponent<StuntVornCarSc>();
  return run ? run->course() : nullptr;
}

// Where to start looking for the road under the car: the station it was last seen at.
size_t stationOf(vorn::VehicleController& car) {
  // Without the component the search starts at station 0.
  auto* run = car.object().getComponent<StuntVornCarSc>();
  return run ? run->station() : 0;
}

// The camera the player sees: the first active one drawn as the main view.
vorn::Camera* shownCamera(vorn::Runtime& rt) {
  // Destroyed, inactive and interface-only cameras are passed over; of those left, the first in
  // the runtime's component order is taken.
  for (vorn::Component* c : rt.allComponents())
    if (auto* cam = dynamic_cast<vorn::Camera*>(c);
        cam && !cam->destroyed() && cam->isActiveAndEnabled() && !cam->interfaceOnly)
      return cam;
  return nullptr;
}

void stopBeginner(vorn::VehicleController& car) {
  for (BeginnerDriver* b : car.object().getComponents<BeginnerDriver>()) b->destroy();
}

}  // namespace

Outcome driveBeginner(vorn::Runtime& rt, int reactionFrames) {
  vorn::VehicleController* car = vorn::vehicle_script::playerCar(rt);
  if (!car) return Outcome::bad("no player car (no active vehicle controller)");
  // Both conditions are tested before anything is changed, so a refused call leaves the current
  // driver in place.
  if (!courseOf(*car)) return Outcome::bad("drive beginner: no course is shown");
  // The old beginner and the autopilot go first, so that a single driver holds the controls.
  // Repeating the command therefore replaces the beginner and its delay instead of adding a second
  // one.
  stopBeginner(*car);
  car->setAutopilot(nullptr);
  car->object().addComponent<BeginnerDriver>().reactionFrames = reactionFrames;
  return Outcome::pass();
}

Outcome expectCarOnRoad(vorn::Runtime& rt) {
  vorn::VehicleController* car = vorn::vehicle_script::playerCar(rt);
  if (!car) return Outcome::bad("no player car (no active vehicle controller)");
  const CourseGeometry* g = courseOf(*car);
  if (!g) return Outcome::bad("expect car on road: no course is shown");
  const glm::vec3 p = car->transform().position();
  const course_road::RoadPoint road = course_road::locate(*g, p, stationOf(*car));
  // across is the signed distance from the road's middle, so half the width is the edge. On a road
  // 8 m wide, across -4.3 gives 4.3 - 4 = 0.3 m outside, and across 3 gives -1, which is inside.
  const float over = std::abs(road.across) - 0.5f * road.width;
  // The height is measured against the surface at the car's own offset across the road, not at the
  // middle, so a banked road does not distort it.
  const float above = p.y - road.surface(road.across).y;
  if (!car->grounded()) return Outcome::fail("car on road", "not grounded at " + show(p));
  if (road.air) return Outcome::fail("car on road", "over a gap at " + show(p));
  if (over > 0.f) return Outcome::fail("car on road", show(over) + " m outside the road's edge at " + show(p));
  // Exactly 0 and exactly 2 m still pass. A negative height means that the car's position is under
  // the surface.
  if (above < 0.f || above > 2.f) return Outcome::fail("car on road", show(above) + " m above the road at " + show(p));
  return Outcome::pass();
}

Outcome expectCameraClear(vorn::Runtime& rt) {
  vorn::VehicleController* car = vorn::vehicle_script::playerCar(rt);
  if (!car) return Outcome::bad("no player car (no active vehicle controller)");
  vorn::Camera* cam = shownCamera(rt);
  if (!cam) return Outcome::bad("expect camera clear: no camera is shown");
  auto* physics = vorn::PhysicsSystem::of(rt);
  if (!physics) return Outcome::bad("expect camera clear: no physics");
  const glm::vec3 from = car->transform().position(), to = cam->transform().position();
  vorn::Rigidbody* rb = car->rigidbody();
  const vorn::RayHit hit = physics->world().raycast(from, to, rb ? rb->body() : nullptr);
  if (hit.body) {
    // A body without a collider to name is reported as "a body".
    const vorn::Collider* c = physics->colliderOf(hit.body, 0);
    return Outcome::fail("camera clear", "the ray from the car hits " +
                                             (c ? c->object().path() : std::string("a body")) + " at " +
                                             show(hit.point) + " (camera at " + show(to) + ")");
  }
  // The ray can miss a road that the camera has sunk under, so the height is checked separately.
  // The search starts from the car's station, as the camera has none of its own. Without a course
  // the ray alone decides, and over a gap the height is not judged.
  if (const CourseGeometry* g = courseOf(*car)) {
    const course_road::RoadPoint under = course_road::locate(*g, to, stationOf(*car));
    if (!under.air && course_road::insideEdges(under, -1.f)) {
      const float above = under.above(to);
      // above is negative below the surface, so the sign is turned for the message: -0.5 reads as
      // 0.50 m below. A camera exactly on the surface fails too.
      if (above <= 0.f)
        return Outcome::fail("camera clear", "camera " + show(-above) + " m below the road at " + show(to));
    }
  }
  return Outcome::pass();
}

void addCommands(vorn::ScenarioRunner& r) {
  using namespace vorn;
  r.addCommand("drive",
               "drive throttle T steer S brake B handbrake H nitro 0|1   hold car controls (any subset); "
               "drive autopilot   the reference driver follows the shown course's line; "
               "drive beginner DELAY   up held, steering back to the road's middle DELAY frames late; "
               "drive off   give them back",
               [](ScenarioRunner& s, const Args& w) {
                 if (!w.empty() && w[0] == "beginner") {
                   int delay = -1;
                   if (w.size() == 2) {
                     auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), delay);
                     // The whole word has to be a number: "12x" stops early, and "+5" or an
                     // overflowing value sets ec. These leave delay at -1, as does a wrong word
                     // count, so one range test below catches them all.
                     if (ec != std::errc() || p != w[1].data() + w[1].size()) delay = -1;
                   }
                   if (delay < 0 || delay > 600) return Outcome::bad("usage: drive beginner DELAY (frames, 0 to 600)");
                   return driveBeginner(s.runtime(), delay);
                 }
                 // Reached for drive words other than beginner. The beginner is removed before
                 // vehicle_script reads the words, so it does not steer against the controls they
                 // set.
                 if (VehicleController* car = vehicle_script::playerCar(s.runtime())) stopBeginner(*car);
                 return vehicle_script::drive(s.runtime(), w);
               });
  r.addExpectation("car",
                   "expect car speed OP KMH | grounded [true|false] | position|rotation ==|!= X Y Z [TOL] | on road",
                   [](ScenarioRunner& s, const Args& w) {
                     // Only the exact pair "on road" is taken here; other forms keep their meaning
                     // in vehicle_script.
                     if (w.size() == 2 && w[0] == "on" && w[1] == "road") return expectCarOnRoad(s.runtime());
                     return vehicle_script::expectCar(s.runtime(), w);
                   });
  r.addExpectation("camera",
                   "expect camera clear            nothing solid between the car and the shown camera, "
                   "which is above the road",
                   [](ScenarioRunner& s, const Args& w) {
                     if (w.size() != 1 || w[0] != "clear") return Outcome::bad("usage: expect camera clear");
                     return expectCameraClear(s.runtime());
                   });
}

}  // namespace fair_run_script
