/*
 * Drives a PhysicsWorld through its public calls: build bodies from a BodyDesc, set velocities or
 * forces, advance fixed steps, then read poses, velocities and trigger events back. The fixture
 * holds the world by value, so every TEST_F starts with an empty one, and the references that
 * createBody returns are held across later steps. Trigger tests add a zone to that fixture before
 * the test body runs. The mesh tests compare contacts and ray hits with surfaces whose height is
 * known, and the last test hashes two whole runs.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vorn {
namespace {

// Expected values below are derived from this step, so 120 steps make one simulated second.
constexpr float kDt = 1.f / 120.f;

struct WorldFixture : ::testing::Test {
  PhysicsWorld world;

  // The box is 0.5 thick either side of its centre at y = -0.5, which puts the top face at y = 0.
  PhysicsBody& ground() {
    BodyDesc d;
    d.kind = BodyKind::Static;
    d.parts = {{makeBoxShape({50, 0.5f, 50})}};
    d.position = {0, -0.5f, 0};
    return world.createBody(d);
  }
  PhysicsBody& box(glm::vec3 at, BodyKind kind = BodyKind::Dynamic, glm::vec3 half = glm::vec3(0.5f)) {
    BodyDesc d;
    d.kind = kind;
    d.parts = {{makeBoxShape(half)}};
    d.position = at;
    d.mass = 10.f;
    return world.createBody(d);
  }
  void simulate(float seconds) {
    // Rounds instead of truncating: 3 s should give 360 steps, but the float quotient can fall
    // just under a whole number and lose one.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) world.step(kDt);
  }
};

TEST_F(WorldFixture, DynamicBoxFallsAndRestsOnTheGround) {
  ground();
  PhysicsBody& b = box({0, 3, 0});
  simulate(3.f);
  // The half height is 0.5 and the ground's top is y = 0, so the centre comes to rest at 0.5.
  EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
  EXPECT_LT(glm::length(b.velocity()), 0.05f);
}

TEST_F(WorldFixture, DragScalesVelocityEveryStep) {
  PhysicsBody& b = box({0, 10, 0});
  b.setUseGravity(false);
  b.setVelocity({10, 0, 0});
  b.setDrag(2.f);
  world.step(kDt);
  // Drag divides the velocity by 1 + drag * dt: 10 / (1 + 2 / 120) is about 9.836 after one step.
  EXPECT_NEAR(b.velocity().x, 10.f / (1.f + 2.f * kDt), 1e-4f);
  // A change takes effect from the next step.
  b.setDrag(0.f);
  const float before = b.velocity().x;
  world.step(kDt);
  EXPECT_FLOAT_EQ(b.velocity().x, before);
}

TEST_F(WorldFixture, FreezeAllHoldsTheBodyUnderForcesAndNoneFreesIt) {
  ground();
  PhysicsBody& b = box({0, 0.5f, 0});
  b.setConstraints(kFreezeAll);
  const glm::vec3 start = b.position();
  const glm::quat startRot = b.rotation();
  // Two seconds of force, torque and impulse together, so that no way of adding motion gets past
  // the freeze. The comparisons after the loop are exact: not even rounding drift is accepted.
  for (int i = 0; i < 240; ++i) {
    b.addForce({5000, 0, 3000});
    b.addTorque({0, 800, 400});
    b.addForce({10, 0, 0}, ForceMode::Impulse);
    world.step(kDt);
  }
  EXPECT_EQ(b.position(), start);
  EXPECT_EQ(b.rotation(), startRot);
  b.setConstraints(kFreezeNone);
  for (int i = 0; i < 60; ++i) {
    b.addForce({5000, 0, 0});
    world.step(kDt);
  }
  // 5000 N on 10 kg is 500 m/s² for half a second, so one metre is a low bar that leaves plenty of
  // room for friction.
  EXPECT_GT(b.position().x - start.x, 1.f);
}

TEST_F(WorldFixture, FreezingOneAxisKeepsTheOthersFree) {
  PhysicsBody& b = box({0, 10, 0});
  // The flags combine as bits. Y must hold against both gravity and the 5 m/s set below, while x
  // keeps its 2 m/s and covers 2 m in the second.
  b.setConstraints(kFreezePositionY | kFreezeRotation);
  b.setVelocity({2, 5, 0});
  simulate(1.f);
  EXPECT_FLOAT_EQ(b.position().y, 10.f);
  EXPECT_NEAR(b.position().x, 2.f, 0.05f);
}

TEST_F(WorldFixture, ForceLastsOneStepAndImpulseActsAtOnce) {
  PhysicsBody& b = box({0, 10, 0});
  b.setUseGravity(false);
  b.addForce({120, 0, 0});  // 10 kg: 12 m/s² for one step
  world.step(kDt);
  EXPECT_NEAR(b.velocity().x, 12.f * kDt, 1e-5f);
  // A second step with no new force must leave the speed alone, which shows that the first step
  // used the force up.
  world.step(kDt);
  EXPECT_NEAR(b.velocity().x, 12.f * kDt, 1e-5f);
  b.addForce({0, 0, 20}, ForceMode::Impulse);
  // Read before any step: 20 / 10 kg = 2 m/s is there as soon as addForce returns.
  EXPECT_NEAR(b.velocity().z, 2.f, 1e-5f);
}

TEST_F(WorldFixture, MoveRotationAppliesAtTheNextStep) {
  PhysicsBody& b = box({0, 10, 0});
  b.setUseGravity(false);
  const glm::quat q = glm::angleAxis(1.f, glm::vec3(0, 1, 0));
  b.moveRotation(q);
  // Still the identity (glm's constructor takes w first), because moveRotation only sets a target
  // for the next step.
  EXPECT_EQ(b.rotation(), glm::quat(1, 0, 0, 0));
  world.step(kDt);
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  EXPECT_NEAR(std::abs(glm::dot(b.rotation(), q)), 1.f, 1e-5f);
}

TEST_F(WorldFixture, KinematicBodyIgnoresGravityAndForces) {
  PhysicsBody& b = box({0, 5, 0}, BodyKind::Dynamic);
  b.setKinematic(true);
  b.addForce({1000, 0, 0});
  simulate(0.5f);
  EXPECT_EQ(b.position(), glm::vec3(0, 5, 0));
  b.setKinematic(false);
  simulate(0.5f);
  // From rest, falling more than 1 m in half a second takes over 8 m/s², so gravity must be back
  // in full once the body is dynamic again.
  EXPECT_LT(b.position().y, 4.f);
}

TEST_F(WorldFixture, CentreOfMassOffsetKeepsTheBodyFramePose) {
  BodyDesc d;
  d.kind = BodyKind::Dynamic;
  d.parts = {{makeBoxShape({1, 0.25f, 2})}};
  d.position = {3, 4, 5};
  d.centerOfMass = {0, -0.5f, 0};
  PhysicsBody& b = world.createBody(d);
  // position() reports the body frame's origin, not the centre of mass, which lies 0.5 lower here.
  // The rotated pose below also swings that offset sideways, so a mix-up of the two points would
  // show on x as well as y.
  EXPECT_EQ(b.position(), glm::vec3(3, 4, 5));
  b.setPose({1, 2, 3}, glm::angleAxis(0.5f, glm::vec3(0, 0, 1)));
  EXPECT_NEAR(glm::distance(b.position(), glm::vec3(1, 2, 3)), 0.f, 1e-5f);
}

// A box pushed along a flat mesh of many small triangles must not hop on the seams.
TEST_F(WorldFixture, BoxSlidesOverMeshSeamsWithoutHopping) {
  TriangleMeshData mesh;
  // 40 by 40 cells of 1 m, centred on the origin: 41 * 41 vertices and 3200 triangles.
  const int n = 40;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) mesh.vertices.push_back({x - n / 2.f, 0.f, z - n / 2.f});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // A row holds n + 1 = 41 vertices, so i + 1 is the next one along x and i + n + 1 the next
      // along z.
      const uint32_t i = z * (n + 1) + x;
      // Both triangles are wound so that their normals point up, and they share the cell's
      // diagonal, which adds a slanted seam to every cell.
      mesh.indices.insert(mesh.indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
    }
  BodyDesc g;
  g.kind = BodyKind::Static;
  g.parts = {{makeTriangleMeshShape(mesh)}};
  world.createBody(g);
  PhysicsBody& b = box({-15, 0.25f, 0.3f}, BodyKind::Dynamic, {0.5f, 0.25f, 0.5f});
  b.setFriction(0.f);
  // Lets the box settle on the mesh first, so that contact made at the start does not count as a
  // hop.
  simulate(0.5f);
  b.setVelocity({20, 0, 0});
  float maxUp = 0.f;
  for (int i = 0; i < 150; ++i) {
    world.step(kDt);
    // Keeps the peak over all steps, since a hop could be over by the end. At 20 m/s the box moves
    // 1/6 m a step and meets a new grid line every six steps.
    maxUp = std::max(maxUp, b.velocity().y);
  }
  EXPECT_GT(b.position().x, 10.f);
  EXPECT_LT(maxUp, 0.2f);
}

// The three points lie on one line, so the only whole triangle has no area, and the two indices
// left over cannot form another. With nothing usable the result is null, not an empty shape.
TEST(TriangleMeshShape, RejectsMeshWithoutWholeTriangles) {
  TriangleMeshData m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  m.indices = {0, 1, 2, 0, 5};  // one degenerate triangle, one cut short, one index out of range
  EXPECT_EQ(makeTriangleMeshShape(m), nullptr);
}

// A collider's shape reads the mesh it was made from; it holds that mesh (the collider may
// let go of it), and copies only where a scale or a dropped triangle asks for it.
TEST_F(WorldFixture, SharedMeshShapeHoldsItsMeshAndMatchesTheSurface) {
  struct Case {
    const char* name;
    glm::vec3 scale;
    bool degenerate;  // a zero-area triangle between the two real ones
  };
  const Case cases[] = {
      {"as given", {1, 1, 1}, false},
      {"a triangle dropped", {1, 1, 1}, true},
      {"stretched", {2, 1, 1}, false},
      {"mirrored", {-1, 1, 1}, true},
  };
  float offset = 0.f;  // each case's slope stands apart from the others
  for (const Case& c : cases) {
    // A slope rising 1 in 2 along x: y = x / 2 over 0..4 in x and z.
    auto mesh = std::make_shared<TriangleMeshData>();
    mesh->vertices = {{0, 0, 0}, {4, 2, 0}, {4, 2, 4}, {0, 0, 4}};
    mesh->indices = {0, 2, 1};
    // Placed between the real triangles, so that dropping it shifts the one that follows.
    if (c.degenerate) mesh->indices.insert(mesh->indices.end(), {0, 0, 1});
    mesh->indices.insert(mesh->indices.end(), {0, 3, 2});
    // Passing a shared_ptr to const hands over shared ownership, which is what lets the test
    // release its own pointer below.
    ShapePtr shape = makeTriangleMeshShape(std::shared_ptr<const TriangleMeshData>(mesh), c.scale);
    ASSERT_NE(shape, nullptr) << c.name;
    mesh.reset();  // the shape alone holds it now
    BodyDesc d;
    d.kind = BodyKind::Static;
    d.parts = {{shape}};
    d.position = {0, 0, offset};
    world.createBody(d);
    // (3, 1) lies in the first triangle and (1, 3) in the second; the other two points are on the
    // diagonal they share, where a ray must not slip through.
    for (const glm::vec2 at : {glm::vec2(1, 1), glm::vec2(3, 1), glm::vec2(1, 3), glm::vec2(3.5f, 3.5f)}) {
      const float x = at.x * c.scale.x, z = at.y * c.scale.z + offset;
      const RayHit hit = world.raycast({x, 10, z}, {x, -10, z});
      ASSERT_NE(hit.body, nullptr) << c.name << " at " << at.x << "," << at.y;
      // Height depends on the unscaled x: at (3, 1) it is 1.5 in every case, though the ray goes
      // down at x = 6 when stretched and x = -3 when mirrored.
      EXPECT_NEAR(hit.point.y, at.x * 0.5f * c.scale.y, 1e-4f) << c.name << " at " << at.x << "," << at.y;
    }
    offset += 10.f;
  }
}

// Adds a zone reaching from -1 to 1 in x and z and -2 to 2 in y. The world owns it; the pointer
// serves to compare events.
struct TriggerFixture : WorldFixture {
  PhysicsBody* zone = nullptr;
  void SetUp() override {
    BodyDesc d;
    d.kind = BodyKind::Trigger;
    d.parts = {{makeBoxShape({1, 2, 1})}};
    d.position = {0, 0, 0};
    zone = &world.createBody(d);
  }
};

TEST_F(TriggerFixture, BodyPassingThroughGetsOneEnterAndOneExit) {
  PhysicsBody& b = box({-5, 0, 0});
  b.setUseGravity(false);
  b.setVelocity({5, 0, 0});
  int enters = 0, exits = 0;
  // 300 steps at 5 m/s carry the box from -5 to 7.5. With half sizes 0.5 and 1 it overlaps the
  // zone while its centre is between -1.5 and 1.5, roughly steps 84 to 156. Events are read after
  // every step because the list covers that step alone.
  for (int i = 0; i < 300; ++i) {
    world.step(kDt);
    for (const TriggerEvent& e : world.triggerEvents()) {
      EXPECT_EQ(e.trigger, zone);
      EXPECT_EQ(e.other, &b);
      (e.enter ? enters : exits)++;
    }
  }
  EXPECT_GT(b.position().x, 3.f);
  EXPECT_EQ(b.velocity().x, 5.f);  // zones do not push
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
}

TEST_F(TriggerFixture, StaticPiecesDoNotTouchZonesAndKinematicOnesDo) {
  PhysicsBody& s = box({0, 0, 0}, BodyKind::Static);
  PhysicsBody& k = box({0.5f, 0, 0}, BodyKind::Kinematic);
  world.step(kDt);
  // Both boxes overlap the zone, so a single event means the static one was passed over. The
  // assert also guards the index below.
  ASSERT_EQ(world.triggerEvents().size(), 1u);
  EXPECT_EQ(world.triggerEvents()[0].other, &k);
  (void)s;
}

TEST_F(TriggerFixture, DestroyedBodyLeavesNoPairAndSendsNoExit) {
  PhysicsBody& b = box({0, 0, 0});
  b.setUseGravity(false);
  world.step(kDt);
  ASSERT_EQ(world.triggerEvents().size(), 1u);
  EXPECT_EQ(world.triggerPairCount(), 1u);
  world.destroyBody(b);
  // The pair goes at once, without waiting for a step, so no later event can carry a pointer to
  // the destroyed body.
  EXPECT_EQ(world.triggerPairCount(), 0u);
  world.step(kDt);
  EXPECT_TRUE(world.triggerEvents().empty());
}

TEST_F(TriggerFixture, PartTagsNameTheTouchingShape) {
  BodyDesc d;
  d.kind = BodyKind::Dynamic;
  // The part tagged 7 is listed first but sits 10 m away. Only the one tagged 9 touches, so
  // reporting the first part would fail.
  d.parts = {{makeSphereShape(0.3f), {-10, 0, 0}, {1, 0, 0, 0}, 7},
             {makeSphereShape(0.3f), {0, 0, 0}, {1, 0, 0, 0}, 9}};
  d.position = {0, 0, 0};
  PhysicsBody& b = world.createBody(d);
  b.setUseGravity(false);
  world.step(kDt);
  ASSERT_EQ(world.triggerEvents().size(), 1u);
  EXPECT_EQ(world.triggerEvents()[0].otherPart, 9);
}

// Same inputs, same result: two worlds built the same way end bit-identical.
TEST(PhysicsDeterminism, TwoRunsGiveTheSameHash) {
  auto run = [] {
    PhysicsWorld w;
    BodyDesc g;
    g.parts = {{makeBoxShape({20, 0.5f, 20})}};
    g.position = {0, -0.5f, 0};
    w.createBody(g);
    std::vector<PhysicsBody*> boxes;
    for (int i = 0; i < 20; ++i) {
      BodyDesc d;
      d.kind = BodyKind::Dynamic;
      d.parts = {{i % 2 ? makeBoxShape(glm::vec3(0.4f)) : makeSphereShape(0.4f)}};
      // Each body starts a little further along x and z than the one below, so the stack topples
      // and makes many contacts whose order could affect the result.
      d.position = {0.1f * i, 1.f + i * 0.9f, 0.05f * i};
      d.rotation = glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1, 2, 3)));
      boxes.push_back(&w.createBody(d));
    }
    uint64_t h = 1469598103934665603ull;
    for (int s = 0; s < 600; ++s) {
      w.step(kDt);
      // Walks the bodies in creation order. The hash depends on order, so sorting by address could
      // make equal runs differ.
      for (PhysicsBody* b : boxes) {
        const glm::vec3 p = b->position();
        const glm::quat q = b->rotation();
        const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        for (float f : v) {
          uint32_t bits;
          // Hashes the raw bits, so a difference in the last bit of any float at any step changes
          // the result.
          std::memcpy(&bits, &f, 4);
          h = (h ^ bits) * 1099511628211ull;
        }
      }
    }
    return h;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace vorn
