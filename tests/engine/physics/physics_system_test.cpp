/*
 * Runs a physics system inside a runtime, frame by frame, and checks what bodies, transforms and
 * trigger listeners show afterwards. The fixture registers its system before a test builds floors,
 * crates and zones with the helpers. Time moves on through simulate() or single frames; a physics
 * step is 1/120 s here, so a frame of 1/60 s makes two. Listeners write to one shared log, which
 * makes the order of events between objects testable as well as their number. The determinism
 * check stands apart and builds its own runtime for each run.
 */
#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace vorn {
namespace {

// Writes what it hears: "enter complete", "exit Player", ...
struct Listener : Component {
  // Belongs to the fixture. It must be set before the first event, since both handlers write
  // through it; listen() does that.
  std::vector<std::string>* log = nullptr;
  std::string who;
  // Optional: when set, this object is deactivated from inside the handler, after the entry is
  // written.
  SceneObject* hideOnEnter = nullptr;
  void onTriggerEnter(Collider& other) override {
    log->push_back(who + " enter " + other.tag());
    if (hideOnEnter) hideOnEnter->setActive(false);
  }
  void onTriggerExit(Collider& other) override { log->push_back(who + " exit " + other.tag()); }
};

struct SystemFixture : ::testing::Test {
  // Declared before the runtime so that it is destroyed after it: members go in reverse order, and
  // the runtime has been given a pointer to this system.
  PhysicsSystem physics;
  Runtime rt;
  std::vector<std::string> log;
  SystemFixture() { rt.addSystem(&physics); }

  void simulate(float seconds, float frame = 1.f / 60.f) {
    // Rounds rather than truncates, because the quotient of two floats may fall just short of a
    // whole number. simulate(0.1f) gives 6 frames, or 12 steps.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / frame)); i < n; ++i) rt.frame(frame);
  }
  SceneObject& floor() {
    SceneObject& f = rt.createObject("Floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and a crate rests with its
    // centre at 0.5.
    f.transform().setPosition({0, -0.5f, 0});
    f.addComponent<BoxCollider>().setSize({100, 1, 100});
    return f;
  }
  SceneObject& crate(glm::vec3 at, std::string tag = "Player") {
    SceneObject& o = rt.createObject("Crate");
    o.setTag(std::move(tag));
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>();
    o.addComponent<Rigidbody>().setMass(10.f);
    return o;
  }
  SceneObject& zone(glm::vec3 at, std::string tag) {
    SceneObject& z = rt.createObject("Zone");
    z.setTag(std::move(tag));
    z.transform().setPosition(at);
    // A trigger without a rigid body: it reports overlaps but stops nothing. Centred on the
    // object, it reaches 1 to each side in x and z and 2 in y.
    auto& c = z.addComponent<BoxCollider>();
    c.setSize({2, 4, 2});
    c.setIsTrigger(true);
    return z;
  }
  Listener& listen(SceneObject& o, std::string who) {
    auto& l = o.addComponent<Listener>();
    l.log = &log;
    l.who = std::move(who);
    return l;
  }
  // A crate flying through a zone along +x with no gravity.
  SceneObject& flier(glm::vec3 at, float speed) {
    SceneObject& o = crate(at);
    auto* rb = o.getComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setVelocity({speed, 0, 0});
    return o;
  }
};

TEST_F(SystemFixture, BodyFallsOntoStaticFloorAndTransformFollows) {
  floor();
  SceneObject& c = crate({0, 3, 0});
  simulate(2.f);
  EXPECT_NEAR(c.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(c.getComponent<Rigidbody>()->position().y, 0.5f, 0.05f);
}

TEST_F(SystemFixture, SettingTheTransformMovesTheBody) {
  floor();
  SceneObject& c = crate({0, 0.5f, 0});
  simulate(0.5f);
  c.transform().setPositionAndRotation({5, 4, -3}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
  // Exactly one step. Nothing pushes the crate sideways, so x and z must still be the values just
  // set, while y has begun to drop.
  rt.frame(1.f / 120.f);
  EXPECT_NEAR(c.getComponent<Rigidbody>()->position().x, 5.f, 1e-3f);
  EXPECT_NEAR(c.getComponent<Rigidbody>()->position().z, -3.f, 1e-3f);
  EXPECT_LT(c.transform().position().y, 4.f);  // and it falls from there
}

TEST_F(SystemFixture, ChildCollidersJoinTheParentBody) {
  SceneObject& car = rt.createObject("Car");
  car.transform().setPosition({0, 5, 0});
  auto& rb = car.addComponent<Rigidbody>();
  SceneObject& part = rt.createObject("Part", &car);
  part.transform().setLocalPosition({2, 0, 0});
  part.addComponent<SphereCollider>();
  // No frame has run yet: the body already exists and holds the child's collider.
  ASSERT_NE(rb.body(), nullptr);
  ASSERT_EQ(rb.body()->parts().size(), 1u);
  // The part's position is relative to the body, so the car's height of 5 does not show in it.
  EXPECT_EQ(rb.body()->parts()[0].position, glm::vec3(2, 0, 0));
  EXPECT_EQ(part.getComponent<Collider>()->attachedRigidbody(), &rb);
  // Without the rigid body the collider becomes a static piece.
  rb.setEnabled(false);
  // Applies the change without advancing time.
  physics.sync();
  EXPECT_EQ(part.getComponent<Collider>()->attachedRigidbody(), nullptr);
  EXPECT_EQ(physics.world().bodyCount(), 1u);
}

TEST_F(SystemFixture, PassThroughGivesOneEnterAndOneExitOnBothSidesWithTags) {
  SceneObject& z = zone({0, 0, 0}, "complete");
  SceneObject& c = flier({-5, 0, 0}, 6.f);
  listen(z, "zone");
  listen(c, "car");
  simulate(3.f);
  EXPECT_GT(c.transform().position().x, 5.f);
  // The zone's side hears each event before the crate's. At 6 per second the crate gets from -5 to
  // 13 in 3 s, well past the zone's end at x = 1.
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter Player", "car enter complete", "zone exit Player",
                                           "car exit complete"}));
}

// A zone made of overlapping boxes (a stretch of road): one enter at the first box,
// one exit after the last, however the body crosses from box to box; a second zone object
// beside it still counts on its own.
TEST_F(SystemFixture, BoxesOfOneObjectMakeOneZone) {
  SceneObject& z = zone({0, 0, 0}, "downF");
  // Together with the first box, the spans in x are -1 to 1, 0 to 3, 2 to 5 and 4.5 to 6.5. The
  // camera zone starts at 8, and the gap lets the crate leave the first zone before it enters the
  // second, which fixes the order of the log.
  for (float x : {1.5f, 3.5f, 5.5f}) {  // overlapping, then touching
    auto& c = z.addComponent<BoxCollider>();
    c.setSize({x == 5.5f ? 2.f : 3.f, 4, 2});
    c.setCenter({x, 0, 0});
    c.setIsTrigger(true);
  }
  SceneObject& other = zone({9, 0, 0}, "camera");
  SceneObject& c = flier({-5, 0, 0}, 6.f);
  listen(z, "zone");
  listen(other, "other");
  listen(c, "car");
  simulate(4.f);
  EXPECT_GT(c.transform().position().x, 12.f);
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter Player", "car enter downF", "zone exit Player", "car exit downF",
                                           "other enter Player", "car enter camera", "other exit Player",
                                           "car exit camera"}));
}

TEST_F(SystemFixture, EventsReachTheRigidBodyObjectOfAChildCollider) {
  SceneObject& z = zone({0, 0, 0}, "downF");
  SceneObject& car = rt.createObject("Car");
  car.setTag("Player");
  car.transform().setPosition({-5, 0, 0});
  auto& rb = car.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  rb.setVelocity({6, 0, 0});
  SceneObject& shell = rt.createObject("Shell", &car);
  shell.setTag("Player");
  shell.addComponent<BoxCollider>();
  // The listener sits on the object with the rigid body, while the collider that touches the zone
  // is on the child.
  listen(car, "car");
  (void)z;
  simulate(3.f);
  EXPECT_EQ(log, (std::vector<std::string>{"car enter downF", "car exit downF"}));
}

TEST_F(SystemFixture, DeactivatingInsideSendsNothingAndLeavesNoPair) {
  SceneObject& z = zone({0, 0, 0}, "camera");
  SceneObject& c = flier({0, 0, 0}, 0.f);
  listen(z, "zone");
  simulate(0.1f);
  ASSERT_EQ(log, std::vector<std::string>{"zone enter Player"});
  EXPECT_EQ(physics.triggerPairCount(), 1u);
  c.setActive(false);
  // The pair is dropped inside setActive(), before any step runs, and the log shows that no exit
  // follows.
  EXPECT_EQ(physics.triggerPairCount(), 0u);
  simulate(0.5f);
  EXPECT_EQ(log.size(), 1u);
  // Back on, still inside: a fresh enter, once.
  c.setActive(true);
  simulate(0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter Player", "zone enter Player"}));
  c.destroy();
  simulate(0.5f);
  // Destroying the crate inside the zone sends no exit either.
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(physics.triggerPairCount(), 0u);
}

TEST_F(SystemFixture, HandlerThatHidesTheCarStopsTheRestOfThatEvent) {
  SceneObject& z = zone({0, 0, 0}, "complete");
  SceneObject& c = flier({0, 0, 0}, 0.f);
  listen(z, "zone").hideOnEnter = &c;
  listen(c, "car");
  simulate(0.5f);
  // The zone hears the enter first and hides the crate, so the crate's own enter is not delivered,
  // and no exit comes later.
  EXPECT_EQ(log, std::vector<std::string>{"zone enter Player"});
  EXPECT_EQ(physics.triggerPairCount(), 0u);
}

TEST_F(SystemFixture, DragChangeTakesEffectAtTheNextStep) {
  SceneObject& c = flier({0, 0, 0}, 10.f);
  auto* rb = c.getComponent<Rigidbody>();
  simulate(0.5f);
  EXPECT_FLOAT_EQ(rb->velocity().x, 10.f);
  rb->setDrag(0.5f);
  simulate(1.f);
  // Each step divides the velocity by 1 + drag * dt. Over 120 steps that leaves about 6.072 of 10,
  // not the 6.065 of a true exponential decay; the tolerance is tight enough to tell them apart.
  EXPECT_NEAR(rb->velocity().x, 10.f * std::pow(1.f / (1.f + 0.5f / 120.f), 120.f), 1e-3f);
  EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
}

TEST_F(SystemFixture, ConstraintsAllHoldAndNoneFrees) {
  floor();
  SceneObject& c = crate({0, 0.5f, 0});
  auto* rb = c.getComponent<Rigidbody>();
  simulate(0.5f);
  rb->setConstraints(kFreezeAll);
  const glm::vec3 p = c.transform().position();
  for (int i = 0; i < 60; ++i) {
    // Added again in each frame. On a mass of 10 this is an acceleration of 400 sideways and 200
    // upwards, enough to beat friction and weight if the freeze let anything through.
    rb->addForce({4000, 2000, 0});
    rb->addTorque({0, 300, 0});
    rt.frame(1.f / 60.f);
  }
  // Compared without a tolerance: a frozen body may not drift at all.
  EXPECT_EQ(c.transform().position(), p);
  rb->setConstraints(kFreezeNone);
  for (int i = 0; i < 30; ++i) {
    rb->addForce({4000, 0, 0});
    rt.frame(1.f / 60.f);
  }
  EXPECT_GT(c.transform().position().x, p.x + 1.f);
}

TEST_F(SystemFixture, KinematicBodyStaysWhereCodePutsIt) {
  SceneObject& c = crate({0, 5, 0});
  auto* rb = c.getComponent<Rigidbody>();
  rb->setIsKinematic(true);
  rb->addForce({1000, 0, 0});
  simulate(1.f);
  // Neither gravity nor the force given before may move it, so the match is exact.
  EXPECT_EQ(c.transform().position(), glm::vec3(0, 5, 0));
  c.transform().setPosition({1, 6, 0});
  simulate(0.5f);
  EXPECT_EQ(rb->position(), glm::vec3(1, 6, 0));
}

TEST_F(SystemFixture, InterpolatedTransformSitsBetweenSteps) {
  SceneObject& c = flier({0, 0, 0}, 12.f);
  auto* rb = c.getComponent<Rigidbody>();
  rb->setInterpolate(true);
  rt.frame(1.f / 80.f);  // one step and a half
  const float body = rb->position().x;
  const float drawn = c.transform().position().x;
  EXPECT_NEAR(body, 12.f / 120.f, 1e-4f);
  // Half a step is left over, so the drawn pose lies halfway between the last two steps: between 0
  // and 0.1, at 0.05, while the body itself is already at 0.1.
  EXPECT_NEAR(drawn, 12.f / 240.f, 1e-3f);
  rt.frame(1.f / 80.f);  // the half step completes: two steps, no remainder
  // With no remainder the drawn pose equals the previous step's, so drawing runs up to one step
  // behind the body.
  EXPECT_NEAR(c.transform().position().x, rb->body()->previousPosition().x, 1e-5f);
}

TEST_F(SystemFixture, InterpolationKeepsAPoseCodeSetBetweenSteps) {
  // A teleport (a respawn, say) in a frame with no step left, as at a low time scale.
  SceneObject& c = flier({0, 0, 0}, 12.f);
  auto* rb = c.getComponent<Rigidbody>();
  rb->setInterpolate(true);
  rt.frame(1.f / 80.f);  // one step and half of the next
  c.transform().setPosition({5, 0, 0});
  // A quarter of a step: with the half left over that makes three quarters, so the next such frame
  // completes the step.
  rt.frame(1.f / 480.f);  // no step
  EXPECT_EQ(c.transform().position(), glm::vec3(5, 0, 0));
  rt.frame(1.f / 480.f);  // the step: the body starts from where code put it
  EXPECT_NEAR(rb->position().x, 5.f + 12.f / 120.f, 1e-4f);
  // Blending from the pose before the teleport would draw the crate somewhere between 0 and 5.
  EXPECT_GT(c.transform().position().x, 4.9f);
}

TEST_F(SystemFixture, MoveRotationTurnsAtTheNextStep) {
  SceneObject& c = flier({0, 0, 0}, 0.f);
  auto* rb = c.getComponent<Rigidbody>();
  simulate(0.1f);
  const glm::quat q = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  rb->moveRotation(q);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1. The turn is still pending here.
  EXPECT_NEAR(std::abs(glm::dot(c.transform().rotation(), glm::quat(1, 0, 0, 0))), 1.f, 1e-5f);
  rt.frame(1.f / 120.f);
  EXPECT_NEAR(std::abs(glm::dot(c.transform().rotation(), q)), 1.f, 1e-5f);
}

TEST_F(SystemFixture, WithoutASystemComponentsDoNothingAndDoNotCrash) {
  Runtime other;
  SceneObject& o = other.createObject("Lonely");
  auto& rb = o.addComponent<Rigidbody>();
  o.addComponent<BoxCollider>();
  rb.setVelocity({1, 2, 3});
  rb.addForce({1, 0, 0});
  EXPECT_EQ(rb.body(), nullptr);
  // With no body to hold it, the component keeps the velocity it was given, and the force leaves
  // it unchanged.
  EXPECT_EQ(rb.velocity(), glm::vec3(1, 2, 3));
  other.frame(1.f / 60.f);
}

// Hashes the pose of 16 bodies after each frame, so two runs that drift apart and later settle
// alike still differ. Runtime and system are local, which keeps one run from leaving state for the
// next.
uint64_t transformsHash(int frames) {
  PhysicsSystem physics;
  Runtime rt;
  rt.addSystem(&physics);
  SceneObject& f = rt.createObject("Floor");
  f.addComponent<BoxCollider>().setSize({40, 1, 40});
  f.transform().setPosition({0, -0.5f, 0});
  std::vector<SceneObject*> all;
  for (int i = 0; i < 16; ++i) {
    SceneObject& o = rt.createObject("Body" + std::to_string(i));
    o.transform().setPositionAndRotation({0.13f * i, 1.f + i, 0.07f * i}, glm::angleAxis(0.4f * i, glm::vec3(0, 0, 1)));
    // Odd bodies are spheres, even ones capsules whose direction runs through 0, 2 and 1, so
    // different shape pairs meet in the pile.
    if (i % 2)
      o.addComponent<SphereCollider>();
    else
      o.addComponent<CapsuleCollider>().setDirection(i % 3);
    o.addComponent<Rigidbody>().setMass(1.f + i);
    all.push_back(&o);
  }
  uint64_t h = 1469598103934665603ull;
  for (int s = 0; s < frames; ++s) {
    rt.frame(1.f / 60.f);
    for (SceneObject* o : all) {
      const glm::vec3 p = o->transform().position();
      const glm::quat q = o->transform().rotation();
      for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) {
        uint32_t bits;
        // Takes the exact bits, so a difference in the last place counts; memcpy avoids reading a
        // float through an integer pointer.
        std::memcpy(&bits, &v, 4);
        // The result depends on the order of the values, so the bodies are visited in creation
        // order in both runs.
        h = (h ^ bits) * 1099511628211ull;
      }
    }
  }
  return h;
}

// Covers 4 s, or 480 steps. Both runs share one process, so this shows repeatability within a
// build, not between machines.
TEST(PhysicsSystemDeterminism, SameSceneSameHash) { EXPECT_EQ(transformsHash(240), transformsHash(240)); }

}  // namespace
}  // namespace vorn
