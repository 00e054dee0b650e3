/*
 * Builds a throwaway physics world from the game's static bodies and one copy of the car, feeds it
 * the recorded inputs step by step and stores the pose after each step. The result is kept only if
 * the step count and last pose hash to the record's checksum. From then on playback runs no
 * physics: at() blends two stored poses. The car's settings come through GhostCarBody::of, its
 * starting state from the record.
 */
#include "Assets/Scripts/GhostRun.h"

#include <algorithm>
#include <cmath>

#include "courses/CourseGeometry.h"

GhostCarBody GhostCarBody::of(const vorn::PhysicsBody& b, const vorn::CarParams& params) {
  GhostCarBody c;
  c.parts = b.parts();
  c.mass = b.mass();
  c.centerOfMass = b.centerOfMass();
  c.drag = b.drag();
  c.angularDrag = b.angularDrag();
  c.friction = b.friction();
  c.useGravity = b.useGravity();
  c.params = params;
  return c;
}

std::optional<GhostRun> GhostRun::simulate(const RunRecord& record, const vorn::PhysicsWorld& game,
                                           const GhostCarBody& car, std::string& error) {
  vorn::PhysicsWorld world;
  world.setGravity(game.gravity());
  // Zones only report overlaps (the record holds what they did to the car), so the solid
  // pieces are all the car can meet; they go in in the game's order, at the game's bits.
  for (size_t i = 0; i < game.bodyCount(); ++i) {
    const vorn::PhysicsBody& b = game.bodyAt(i);
    if (b.kind() != vorn::BodyKind::Static || b.parts().empty()) continue;
    vorn::BodyDesc d;
    d.parts = b.parts();
    d.position = b.position();
    d.rotation = b.rotation();
    vorn::PhysicsBody& copy = world.createBody(d);
    copy.restore(b.snapshot());
    copy.setFriction(b.friction());
  }
  vorn::BodyDesc d;
  d.kind = vorn::BodyKind::Dynamic;
  d.parts = car.parts;
  d.mass = car.mass;
  d.centerOfMass = car.centerOfMass;
  vorn::PhysicsBody& body = world.createBody(d);
  body.setDrag(car.drag);
  body.setAngularDrag(car.angularDrag);
  body.setFriction(car.friction);
  body.setUseGravity(car.useGravity);
  vorn::CarPhysics sim(world, body, car.params);
  // The recorded start goes in after the body and its handling are set up, and before the first
  // pose is stored, so poses_[0] is the release itself.
  body.restore(record.start);
  sim.setSteerAngle(record.startSteer);

  GhostRun run;
  run.poses_.reserve(record.steps.size() + 1);
  run.slow_.reserve(record.steps.size());
  run.poses_.push_back({body.position(), body.rotation()});
  // This index moves forward only, so events must be sorted by step: one with a step already
  // passed would block those after it. Several events on one step run in their recorded order.
  size_t e = 0;
  uint8_t constraints = vorn::kFreezeNone;
  for (size_t k = 0; k < record.steps.size(); ++k) {
    // The game's moves between steps, as its scripts made them.
    for (; e < record.events.size() && record.events[e].beforeStep == k; ++e) {
      const RunEvent& ev = record.events[e];
      switch (ev.kind) {
        case RunEvent::Kind::Respawn:
          // Put back still: no speed and no spin, as the game does.
          body.setVelocity(glm::vec3(0.f));
          body.setAngularVelocity(glm::vec3(0.f));
          body.setPose(ev.position, ev.rotation);
          break;
        case RunEvent::Kind::Place:
          body.setPose(ev.position, ev.rotation);
          break;
        case RunEvent::Kind::Push:
          // For a push, the event's position field carries a force, not a place.
          body.addForce(ev.position);
          body.moveRotation(ev.rotation);
          break;
        case RunEvent::Kind::Boost:
          // The same push from the same velocity: the same bits as the booster gave.
          body.setVelocity(boostedVelocity(body.velocity(), ev.position, ev.speed, RunRecord::kStep));
          break;
      }
    }
    const RunStep& s = record.steps[k];
    // Constraints are sent only when they differ from the last ones sent. The other settings go in
    // again each step, before world.step, because they shape that step.
    if (s.constraints != constraints) body.setConstraints(constraints = s.constraints);
    body.setDrag(s.drag);
    sim.setInput(s.input);
    sim.setNitrous(s.nitrous);
    sim.setEngineRunning(s.engineRunning);
    sim.setDownforce(s.downforce);
    world.step(RunRecord::kStep);
    run.poses_.push_back({body.position(), body.rotation()});
    run.slow_.push_back(s.slowMotion);
  }
  const Pose& end = run.poses_.back();
  // The comparison is on exact bits, so even a tiny drift in the last pose rejects the run.
  if (RunRecord::finishChecksum(record.steps.size(), end.position, end.rotation) != record.finish) {
    error = "it no longer replays to its finish (ends at " + std::to_string(end.position.x) + " " +
            std::to_string(end.position.y) + " " + std::to_string(end.position.z) + ")";
    return std::nullopt;
  }
  return run;
}

// Steps may be fractional: 2.25 gives k = 2 and a = 0.25, a quarter of the way from poses_[2] to
// poses_[3]. The early returns keep k + 1 inside the list.
GhostRun::Pose GhostRun::at(double steps) const {
  if (poses_.empty()) return {};
  if (steps <= 0.0) return poses_.front();
  const double last = static_cast<double>(poses_.size() - 1);
  if (steps >= last) return poses_.back();
  const size_t k = static_cast<size_t>(std::floor(steps));
  const float a = static_cast<float>(steps - static_cast<double>(k));
  return {glm::mix(poses_[k].position, poses_[k + 1].position, a),
          glm::slerp(poses_[k].rotation, poses_[k + 1].rotation, a)};
}
