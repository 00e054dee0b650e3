/*
 * Drives a roster car along flat ground in a physics world of its own and returns the figures read
 * from its speed. A full measurement is two separate runs, one without and one with nitrous, so
 * neither run's state can reach the other. Results for the game's roster are kept per index and
 * dropped when the roster's generation changes.
 */
#include "courses/CarTrial.h"

#include <array>
#include <cmath>
#include <memory>

#include "courses/CarRoster.h"
#include "engine/physics/physics_world.h"
#include "vehicle/car_physics.h"

namespace {

constexpr float kStep = 1.f / 120.f;
constexpr float kLimitS = 60.f;       // long enough for every car to settle at its top speed
constexpr float kSettledKmh = 0.05f;  // a second's gain below this: the top speed is reached

struct Run {
  float top = 0.f, hundred = 0.f;
};

Run drive(const RosterCar& car, bool nitrous) {
  vorn::PhysicsWorld world;
  vorn::BodyDesc ground;
  ground.parts = {{vorn::makeStaticBoxShape({4000, 1, 4000})}};
  ground.position = {0, -1, 0};
  world.createBody(ground);
  const vorn::CarParams& p = car.handling;
  // The start lies towards +z because the car's forward is -z, which leaves the long side of the
  // ground ahead of it.
  vorn::PhysicsBody& body = world.createBody(vorn::carBodyDesc(p, {0, 0.8f, 3000.f}, glm::quat(1, 0, 0, 0)));
  vorn::CarPhysics sim(world, body, p);
  // Let it settle on its springs before the start.
  for (int i = 0; i < 120; ++i) world.step(kStep);
  vorn::CarInput in;
  in.throttle = 1.f;
  sim.setInput(in);
  sim.setNitrous(nitrous);
  Run r;
  float lastSecond = 0.f;
  const int steps = int(std::lround(kLimitS / kStep)), perSecond = int(std::lround(1.f / kStep));
  for (int i = 1; i <= steps; ++i) {
    world.step(kStep);
    const float kmh = sim.forwardSpeed() * 3.6f;
    // Zero means not reached yet, so only the first step at 100 km/h counts: step 600 gives 600 /
    // 120 = 5 s.
    if (r.hundred == 0.f && kmh >= 100.f) r.hundred = float(i) * kStep;
    r.top = std::max(r.top, kmh);
    if (i % perSecond == 0) {
      // A car still below 100 km/h runs on to the limit. Otherwise a best speed going from 200.00
      // to 200.03 within a second ends the run.
      if (r.hundred > 0.f && r.top - lastSecond < kSettledKmh) break;
      lastSecond = r.top;
    }
  }
  if (r.hundred == 0.f) r.hundred = kLimitS;  // never reached: as slow as can be measured
  return r;
}

}  // namespace

CarFigures measureCar(const RosterCar& car) {
  const Run plain = drive(car, false), boosted = drive(car, true);
  return {plain.top, plain.hundred, boosted.top, boosted.hundred};
}

std::optional<CarFigures> gameCarFigures(int index) {
  const CarRoster* roster = CarRoster::game();
  const RosterCar* car = roster ? roster->car(index) : nullptr;
  if (!car) return std::nullopt;
  static std::array<std::optional<CarFigures>, CarRoster::kCarCount> cache;
  static int cachedFor = -1;
  if (cachedFor != CarRoster::generation()) {
    cache.fill(std::nullopt);
    cachedFor = CarRoster::generation();
  }
  auto& slot = cache[static_cast<size_t>(index)];
  if (!slot) slot = measureCar(*car);
  return slot;
}
