/*
 * Runs a car through short simulated drives and checks how it moves: straights, turns, a jump,
 * hard landings, braking, freezing and wall contact. A CarRig owns one physics world with the
 * ground and the car in it. A test lays the ground, calls spawn and then drive, which dereferences
 * the car and so cannot come first. On each step drive asks a callback for the input, advances the
 * world and then calls an optional observer that gathers peaks and counts. State carries over
 * between drives, so a later phase starts where the earlier one ended.
 */
#include "vehicle/car_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <btBulletDynamicsCommon.h>

#include "vehicle/demo_course.h"

namespace vorn {
namespace {

constexpr float kDt = 1.f / 120.f;

// Angle between the body's own up axis and world up, so heading has no effect on it. Rounding can
// leave up.y a hair above 1, where acos would give NaN; the clamp prevents that.
float tiltDeg(const PhysicsBody& b) {
  const glm::vec3 up = b.rotation() * glm::vec3(0, 1, 0);
  return glm::degrees(std::acos(std::clamp(up.y, -1.f, 1.f)));
}

// A world with ground and one car on it; `drive` steps it with an input chosen each step.
struct CarRig {
  // Declared before the car so that it is destroyed after it: members go in reverse order, and the
  // car was built on this world.
  PhysicsWorld world;
  PhysicsBody* ground = nullptr;
  PhysicsBody* body = nullptr;
  std::unique_ptr<CarPhysics> car;
  int chassisContacts = 0;  // steps in which the chassis box touched the ground

  void flatGround() {
    BodyDesc g;
    // The sizes are half extents: a box reaching 1 up from a centre at y = -1 has its top at y =
    // 0.
    g.parts = {{makeStaticBoxShape({3000, 1, 3000})}};
    g.position = {0, -1, 0};
    ground = &world.createBody(g);
  }
  void course(const DemoCourse& c) {
    BodyDesc g;
    g.parts = {{makeTriangleMeshShape(c.mesh)}};
    ground = &world.createBody(g);
  }
  void spawn(glm::vec3 at, CarParams p = {}) {
    body = &world.createBody(carBodyDesc(p, at, glm::quat(1, 0, 0, 0)));
    car = std::make_unique<CarPhysics>(world, *body, p);
  }
  // A Bullet manifold can exist while two shapes are merely close, so finding one is not enough.
  // Only a contact point with negative distance, meaning overlap, counts as a touch.
  bool chassisTouchesGround() {
    btDispatcher* d = world.bullet().getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
      btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      if (m->getBody0() != body->bullet() && m->getBody1() != body->bullet()) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() < 0.f) return true;
    }
    return false;
  }
  void drive(float seconds, const std::function<CarInput()>& input, const std::function<void()>& each = {}) {
    // Rounded rather than truncated, because a quotient just under a whole number would lose a
    // step; 5 s gives 600 steps.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) {
      // The input is chosen before the step, so a callback such as cruise sees the speed left by
      // the previous step.
      car->setInput(input());
      world.step(kDt);
      chassisContacts += chassisTouchesGround();
      if (each) each();
    }
  }
  // Full throttle below `kmh`, coasting above it.
  std::function<CarInput()> cruise(float kmh, float steer = 0.f) {
    // The lambda keeps a pointer to this rig and reads the live speed on each call, in m/s turned
    // into km/h. At a target of 150 the throttle shuts at about 41.7 m/s.
    return [this, kmh, steer] {
      CarInput in;
      in.throttle = car->forwardSpeed() * 3.6f < kmh ? 1.f : 0.f;
      in.steer = steer;
      return in;
    };
  }
};

struct CarFixture : ::testing::Test, CarRig {};

TEST_F(CarFixture, FullThrottleDrivesForwardAndSpeedReadsKmh) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(5.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  EXPECT_LT(body->position().z, -50.f);  // forward is -z
  EXPECT_NEAR(car->speedKmh(), glm::length(body->velocity()) * 3.6f, 1e-3f);
  EXPECT_GT(car->speedKmh(), 100.f);
  EXPECT_TRUE(car->grounded());
  EXPECT_EQ(chassisContacts, 0);
}

TEST_F(CarFixture, HoldsSteadyAt150OnAStraightAfterAKick) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(12.f, cruise(150.f));
  ASSERT_NEAR(car->speedKmh(), 150.f, 3.f);
  // About 14 degrees per second of yaw. The car gets 4 s with the wheel straight to damp it below
  // 0.02 rad/s.
  body->setAngularVelocity({0.f, 0.25f, 0.f});  // a gust
  int fewerWheels = 0;
  drive(4.f, cruise(150.f), [&] { fewerWheels += car->wheelsOnGround() < 4; });
  EXPECT_LT(std::abs(body->angularVelocity().y), 0.02f);
  EXPECT_LT(tiltDeg(*body), 2.f);
  EXPECT_EQ(fewerWheels, 0);
  EXPECT_NEAR(car->speedKmh(), 150.f, 3.f);
}

struct Turn {
  float kmh, steer;
};
class CarTurns : public CarFixture, public ::testing::WithParamInterface<Turn> {};

TEST_P(CarTurns, OrdinaryTurnsNeverTipTheCar) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(10.f, cruise(GetParam().kmh));
  float maxTilt = 0.f;
  int minWheels = 4;
  float yaw = 0.f;
  // The 10 s run-up has already brought the car towards its target speed, so the extremes gathered
  // here belong to the turn alone.
  drive(6.f, cruise(GetParam().kmh, GetParam().steer), [&] {
    maxTilt = std::max(maxTilt, tiltDeg(*body));
    minWheels = std::min(minWheels, car->wheelsOnGround());
    // Sums the yaw rate into an angle in radians, positive anticlockwise from above. Steering
    // right must make it negative, so yaw times steer is negative for both directions. With steer
    // 0.4 the limit of -0.4 asks for more than 1 rad of turn; at full lock 0.4 rad is enough.
    yaw += body->angularVelocity().y * kDt;
  });
  EXPECT_LT(maxTilt, 8.f);
  EXPECT_GE(minWheels, 3);
  // Steering right turns clockwise seen from above, left anticlockwise.
  EXPECT_LT(yaw * GetParam().steer, -0.4f) << "the car did not turn the way it was steered";
}
INSTANTIATE_TEST_SUITE_P(SpeedsAndLocks, CarTurns,
                         ::testing::Values(Turn{40.f, 1.f}, Turn{100.f, 1.f}, Turn{150.f, 1.f}, Turn{150.f, 0.4f},
                                           Turn{190.f, -1.f}));

TEST_F(CarFixture, LaunchedOffTheRampItLandsUprightAndDrivesOn) {
  const DemoCourse c = makeDemoCourse();
  course(c);
  spawn(c.start + glm::vec3(0, 0.8f, 0));
  float lipKmh = 0.f, airTime = 0.f, maxTilt = 0.f;
  int bottomed = 0, airborneAfterLanding = 0;
  bool landed = false;
  drive(
      14.f,
      [] {
        return CarInput{1.f, 0.f, 0.f, 0.f};
      },
      [&] {
        // The course runs towards -z, so negating z gives a distance that grows as the car
        // advances and can be compared with the course marks.
        const float s = -body->position().z;
        // Zero means not yet recorded, so only the first step past the lip sets the launch speed.
        if (lipKmh == 0.f && s > c.rampLip) lipKmh = car->speedKmh();
        if (s > c.rampLip && !car->grounded() && !landed) airTime += kDt;
        // Landing means all four wheels down beyond landingStart. The flag then stays set, which
        // ends the air time count and starts the bounce count below.
        if (s > c.landingStart && car->wheelsOnGround() == 4) landed = true;
        if (landed && !car->grounded() && s < c.end - 10.f) ++airborneAfterLanding;
        if (s > c.rampLip) maxTilt = std::max(maxTilt, tiltDeg(*body));
        for (int w = 0; w < CarPhysics::kWheelCount; ++w) bottomed += car->bottomedOut(w);
      });
  EXPECT_GT(lipKmh, 140.f);
  EXPECT_GT(airTime, 1.f);
  EXPECT_TRUE(landed);
  EXPECT_EQ(airborneAfterLanding, 0) << "bounced after landing";
  EXPECT_LT(maxTilt, 25.f);
  EXPECT_EQ(bottomed, 0);
  EXPECT_EQ(chassisContacts, 0);
  EXPECT_GT(-body->position().z, -c.finishCenter.z);  // past the finish
  EXPECT_LT(std::abs(body->position().x), c.width / 2);
}

// A landing far harder than the course was shaped for: the bump stops take it, the chassis
// never scrapes and the car stays on its wheels.
TEST_F(CarFixture, HardLandingNeverBottomsTheChassis) {
  flatGround();
  spawn({0, 12.f, 0});
  body->setVelocity({0, -4.f, -40.f});  // 12 m up, already falling: about 16 m/s at touchdown
  float maxTilt = 0.f;
  drive(
      4.f, [] { return CarInput{}; }, [&] { maxTilt = std::max(maxTilt, tiltDeg(*body)); });
  EXPECT_EQ(chassisContacts, 0);
  EXPECT_EQ(car->wheelsOnGround(), 4);
  EXPECT_LT(maxTilt, 10.f);
  EXPECT_NEAR(body->position().y, 0.8f, 0.1f);
}

// Downforce is a grip aid: it presses with the wheels on the road and not in the air, where
// (growing with the square of the speed) it once pulled a falling car faster than gravity.
TEST_F(CarFixture, DownforcePressesOnlyWithWheelsDown) {
  // Builds a fresh rig per call, so the two falls differ in downforce alone. With no ground the
  // wheels never touch, and both cars should end at nearly the same height.
  auto fall = [](float downforce) {
    CarRig f;
    f.spawn({0, 200.f, 0});  // nothing below
    f.car->setDownforce(downforce);
    f.body->setVelocity({0.f, 0.f, -60.f});
    f.drive(2.f, [] { return CarInput{0.f, 0.f, 0.f, 0.f}; });
    return f.body->position().y;
  };
  const float plain = fall(0.f), pressed = fall(800.f);
  EXPECT_NEAR(pressed, plain, 0.05f);
  EXPECT_NEAR(plain, 200.f - 0.5f * 9.81f * 4.f, 1.f);  // free fall for 2 s
}

TEST_F(CarFixture, EngineOffGivesNoDriveAndNitrousAddsThrust) {
  flatGround();
  spawn({0, 0.8f, 0});
  car->setEngineRunning(false);
  // Full throttle with the engine off must leave the car at rest. These 3 s also match the idle 3
  // s of the boosted car, so both have settled before their timed runs.
  drive(3.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  EXPECT_LT(car->speedKmh(), 1.f);
  car->setEngineRunning(true);
  drive(3.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  const float plain = car->speedKmh();

  CarRig boosted;
  boosted.flatGround();
  boosted.spawn({0, 0.8f, 0});
  boosted.drive(3.f, [] { return CarInput{}; });
  boosted.car->setNitrous(true);
  boosted.drive(3.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  EXPECT_GT(boosted.car->speedKmh(), plain + 15.f);
}

TEST_F(CarFixture, BrakeStopsThenReverses) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(4.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  // Holding the brake first stops the car and then backs it up, which shows as a negative
  // forwardSpeed. The checks flip the sign to compare it with the reverse limit.
  drive(7.f, [] { return CarInput{0.f, 1.f, 0.f, 0.f}; });
  EXPECT_LT(car->forwardSpeed(), 0.f);
  EXPECT_GT(car->forwardSpeed() * -3.6f, 5.f);
  EXPECT_LE(car->forwardSpeed() * -3.6f, CarParams{}.reverseSpeedKmh + 1.f);
}

TEST_F(CarFixture, FrozenCarDoesNotMoveUnderFullThrottleAndFreeingItLetsItGo) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(1.f, [] { return CarInput{}; });  // settle on the springs
  body->setConstraints(kFreezeAll);
  const glm::vec3 p = body->position();
  const glm::quat q = body->rotation();
  drive(3.f, [] { return CarInput{1.f, 0.f, 1.f, 0.f}; });
  car->setNitrous(true);
  drive(1.f, [] { return CarInput{1.f, 0.f, -1.f, 0.f}; });
  // Exact equality is intended: a frozen body may not creep even by a rounding error, whatever the
  // throttle, steering or nitrous ask for.
  EXPECT_EQ(body->position(), p);
  EXPECT_EQ(body->rotation(), q);
  body->setConstraints(kFreezeNone);
  car->setNitrous(false);
  drive(2.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  EXPECT_GT(car->speedKmh(), 30.f);
}

TEST_F(CarFixture, KinematicCarIsNotDriven) {
  flatGround();
  spawn({0, 0.8f, 0});
  drive(0.5f, [] { return CarInput{}; });
  body->setKinematic(true);
  const glm::vec3 p = body->position();
  drive(2.f, [] { return CarInput{1.f, 0.f, 0.f, 0.f}; });
  EXPECT_EQ(body->position(), p);
  for (float v : {body->velocity().x, body->velocity().y, body->velocity().z}) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// What the car's sounds listen to: side-on contact with a wall (a rail), and tyre slide.
TEST(CarPhysicsFeel, SideContactWithAWallButNotWithTheGroundUnderIt) {
  CarRig rig;
  rig.flatGround();
  BodyDesc wall;
  wall.parts = {{makeStaticBoxShape({0.15f, 0.5f, 50})}};
  // The wall is 0.3 thick about x = 1.3, so its near face stands at x = 1.15, the value the
  // contact point is checked against.
  wall.position = {1.3f, 0.5f, 0};
  rig.world.createBody(wall);
  rig.spawn({0, 0.8f, 0});
  rig.drive(1.f, [] { return CarInput{}; });
  EXPECT_FALSE(rig.car->sideContact()) << "resting on the ground, clear of the wall";
  bool touched = false;
  glm::vec3 where{0.f};
  rig.drive(
      0.6f, [] { return CarInput{}; },
      [&] {
        // Renewed after each step so that the wall cannot use up the sideways push. The vertical
        // speed is passed through to leave the suspension undisturbed.
        rig.body->setVelocity({4.f, rig.body->velocity().y, -8.f});
        // Once touched is true the call is skipped, so where keeps the point of the first contact.
        touched = touched || rig.car->sideContact(&where);
      });
  EXPECT_TRUE(touched);
  EXPECT_NEAR(where.x, 1.15f, 0.3f) << "the contact is on the wall's face";
}

TEST(CarPhysicsFeel, SlipIsLowCruisingAndHighInAHandbrakeSlide) {
  CarRig rig;
  rig.flatGround();
  rig.spawn({0, 0.8f, 0});
  rig.drive(4.f, [] { return CarInput{.throttle = 0.6f}; });
  EXPECT_LT(rig.car->slip(), 0.2f);
  float most = 0.f;
  // Takes the peak over the second, since slip may rise and fall during the slide.
  rig.drive(
      1.f, [] { return CarInput{.steer = 1.f, .handbrake = 1.f}; }, [&] { most = std::max(most, rig.car->slip()); });
  EXPECT_GT(most, 0.5f);
}

}  // namespace
}  // namespace vorn
