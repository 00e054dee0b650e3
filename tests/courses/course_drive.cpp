/*
 * Simulates one car on a course at a fixed 120 steps a second and records how the run went. Both
 * public overloads end in drive, which builds the road, the zone triggers and the car, then
 * repeats one order: set controls, apply the booster, step the world, handle zone events, store a
 * respawn frame, track jumps, test for failure. Zone effects are read after a step and so act from
 * the next one. The autopilot runs even with another driver, since its distance places the car on
 * the course.
 */
#include "tests/courses/course_drive.h"

#include <cmath>
#include <deque>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/course_road.h"
#include "vehicle/autopilot.h"
#include "vehicle/car_physics.h"

namespace {

constexpr float kDt = 1.f / 120.f;
constexpr size_t kTrail = StuntVornCarSc::kTrailFrames;

// Shows the piece counted from one, as the course file's messages do. Precision is in significant
// digits: 1234.56 prints as 1235.
std::string at(const CourseGeometry& g, const glm::vec3& p, float s) {
  std::ostringstream o;
  o.precision(4);
  const CourseStation& st = g.stationAt(s);
  o << "at s " << s << " m (piece " << st.piece + 1 << " " << CourseFile::typeName(g.plan().pieces[st.piece].type)
    << "), position " << p.x << " " << p.y << " " << p.z;
  return o.str();
}

}  // namespace

namespace {

// A null driver leaves the autopilot in control, an empty line means the course's own, and zero
// respawns makes the first fall end the run.
CourseRun drive(const CourseGeometry& g, const vorn::CarParams& params, const CoursePose& from, float timeLimit,
                std::vector<vorn::DrivePoint> line, const CourseDriver* driver, int respawns) {
  CourseRun run;
  vorn::PhysicsWorld world;
  vorn::BodyDesc road;
  road.parts = {{vorn::makeTriangleMeshShape(g.collision())}};
  world.createBody(road);
  // Events name the trigger body, so its address leads back to the zone. The values point into the
  // geometry's own list, which must stay unchanged during the run.
  std::unordered_map<const vorn::PhysicsBody*, const CourseZone*> zoneOf;
  for (const CourseZone& z : g.zones()) {
    vorn::BodyDesc d;
    d.kind = vorn::BodyKind::Trigger;
    for (const CourseBox& b : z.boxes)
      d.parts.push_back({vorn::makeBoxShape(b.halfExtents), b.center, glm::angleAxis(b.yaw, glm::vec3(0, 1, 0))});
    zoneOf[&world.createBody(d)] = &z;
  }
  vorn::PhysicsBody& body = world.createBody(vorn::carBodyDesc(params, from.position, from.rotation()));
  vorn::CarPhysics car(world, body, params);
  vorn::Autopilot pilot(line.empty() ? g.driveLine(params) : std::move(line), params);
  pilot.relocate(from.position);
  // Read before any zone can change it, so leaving an air-drag zone can put it back.
  const float originalDrag = body.drag();

  size_t nextJump = 0;
  while (nextJump < g.jumps().size() && g.stations()[g.jumps()[nextJump].lip].s < pilot.distance()) ++nextJump;
  bool flying = false;
  float upsideDown = 0.f, stalled = 0.f;
  const CourseZone* boost = nullptr;
  // The run controller's respawn point, kept once a 60 Hz frame: the pose of the frame
  // kTrailFrames back while the car stays on the ground, frozen once it leaves it.
  struct Frame {
    glm::vec3 position;
    glm::quat rotation;
    bool grounded;
  };
  std::deque<Frame> frames;
  // Until the first grounded frame is stored, a fall returns the car to its starting pose.
  Frame respawnAt{body.position(), body.rotation(), false};
  // Rounded because the float division may land just under a whole number: 90 s should give 10800
  // steps, and truncation could give 10799.
  const int steps = static_cast<int>(std::lround(timeLimit / kDt));
  for (int i = 0; i < steps; ++i) {
    // Another driver: the pilot only keeps track of where along the course the car is.
    if (driver) {
      vorn::PhysicsBody& b = *car.body();
      // Called before the driver, whose controls therefore replace the autopilot's for this step.
      pilot.drive(b.position(), b.rotation(), b.velocity(), car.grounded());
      (*driver)(car, i);
    } else {
      pilot.drive(car);
    }
    // The booster's push, before the step as the game's fixed update does it.
    if (boost) body.setVelocity(boostedVelocity(body.velocity(), boost->direction, boost->speed, kDt));
    world.step(kDt);
    run.time = (i + 1) * kDt;
    run.topKmh = std::max(run.topKmh, car.speedKmh());
    const glm::vec3 p = body.position();
    for (const vorn::TriggerEvent& e : world.triggerEvents()) {
      if (e.other != &body) continue;
      auto it = zoneOf.find(e.trigger);
      if (it == zoneOf.end()) continue;
      const CourseZone& z = *it->second;
      switch (z.kind) {
        case CourseZoneKind::Finish:
          if (e.enter) {
            run.finished = true;
            return run;
          }
          break;
        case CourseZoneKind::Exit:
          // With respawns at 2, the first two falls put the car back and the third ends the run.
          if (e.enter && run.falls < respawns) {
            // Back at rest where it last drove, on the road inside its edges and upright.
            ++run.falls;
            const course_road::Placement back = course_road::safePlacement(g, respawnAt.position, 0);
            body.setPose(back.position, back.rotation);
            body.setVelocity(glm::vec3(0.f));
            body.setAngularVelocity(glm::vec3(0.f));
            pilot.relocate(back.position);
            flying = false;
            // Counted afresh from the start, because the car may now stand before a lip it had
            // already passed. That jump is then recorded a second time.
            nextJump = 0;
            while (nextJump < g.jumps().size() && g.stations()[g.jumps()[nextJump].lip].s < pilot.distance())
              ++nextJump;
            // Old frames would otherwise mix poses from before the fall into the new trail.
            frames.clear();
            boost = nullptr;
          } else if (e.enter) {
            run.failure = "fell off " + at(g, p, pilot.distance());
            return run;
          }
          break;
        case CourseZoneKind::Checkpoint:
          // Adds the flag itself: 1 on entering, 0 on leaving.
          run.checkpoints += e.enter;
          break;
        case CourseZoneKind::SlowMotion:
          run.slowMotion += e.enter;
          break;
        case CourseZoneKind::Downforce:
          run.downforce += e.enter;
          car.setDownforce(e.enter ? 800.f : 80.f);
          break;
        case CourseZoneKind::AirDrag:
          run.airDrag += e.enter;
          body.setDrag(e.enter ? z.airDrag : originalDrag);
          break;
        case CourseZoneKind::Booster:
          run.boosters += e.enter;
          boost = e.enter ? &z : nullptr;
          break;
      }
    }
    // Every second step is one 60 Hz frame.
    if (i % 2 == 1) {
      frames.push_back({body.position(), body.rotation(), car.grounded()});
      // At most kTrail + 1 frames stay, so with a full queue the front is exactly kTrail frames
      // older than the back. A short queue, or a front frame in the air, makes the newest grounded
      // pose the respawn point.
      if (frames.size() > kTrail + 1) frames.pop_front();
      if (car.grounded())
        respawnAt = frames.size() > kTrail && frames.front().grounded ? frames.front() : frames.back();
    }
    // Launch speeds and touchdowns, for the report and for tuning jumps.
    if (nextJump < g.jumps().size()) {
      const CourseJump& j = g.jumps()[nextJump];
      const CourseStation& lip = g.stations()[j.lip];
      // Signed metres past the lip along its heading: negative before it, positive beyond.
      const float along = glm::dot(p - lip.center, lip.forward());
      const float travelled = pilot.distance();
      // Wheels leaving the road on a bump earlier in the course do not count as a launch; the car
      // must be within 2 m of the lip or past it.
      if (!flying && travelled > lip.s - 2.f && along > -1.f && !car.grounded()) {
        flying = true;
        run.launchKmh.push_back(car.speedKmh());
      } else if (flying && car.grounded()) {
        flying = false;
        // With the lip at 100 m, the car 26 m beyond it and the landing starting at 124 m, this
        // stores 2. A negative value means it came down short.
        run.touchdown.push_back(lip.s + along - g.stations()[j.landing].s);
        ++nextJump;
      } else if (!flying && travelled > lip.s + 5.f) {
        ++nextJump;  // rolled off without leaving the ground (a slow run-up)
      }
    }
    const glm::vec3 up = body.rotation() * glm::vec3(0, 1, 0);
    run.highest = std::max(run.highest, p.y);
    run.reached = std::max(run.reached, pilot.distance());
    // Airborne steps are left out, so tumbling in a jump does not lower the figure.
    if (car.grounded()) run.lowestUp = std::min(run.lowestUp, up.y);
    // Upside down on its wheels is a loop; on its roof it has rolled over.
    upsideDown = up.y < 0.3f && !car.grounded() ? upsideDown + kDt : 0.f;
    if (upsideDown > 1.5f) {
      run.failure = "rolled over " + at(g, p, pilot.distance());
      return run;
    }
    // One step at 2 km/h or more resets the timer, so 6 s must pass without a break. That also
    // leaves time to pull away from rest.
    stalled = car.speedKmh() < 2.f ? stalled + kDt : 0.f;
    if (stalled > 6.f) {
      run.failure = "stalled " + at(g, p, pilot.distance());
      return run;
    }
  }
  run.failure = "out of time " + at(g, body.position(), pilot.distance());
  return run;
}

}  // namespace

CourseRun driveCourse(const CourseGeometry& g, const vorn::CarParams& car, const CoursePose& from, float timeLimit,
                      std::vector<vorn::DrivePoint> line) {
  return drive(g, car, from, timeLimit, std::move(line), nullptr, 0);
}

CourseRun driveCourse(const CourseGeometry& g, const vorn::CarParams& car, const CoursePose& from, float timeLimit,
                      const CourseDriver& driver, int respawns) {
  // The driver is passed by address, which is fine because the run ends before this call returns.
  return drive(g, car, from, timeLimit, {}, &driver, respawns);
}
