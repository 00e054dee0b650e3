// Fixed-step cost of one car (and of eight) on the 20,000-triangle demo course at 120 Hz:
// our layers (world + car, and the full runtime with the physics system and the vehicle
// controller) next to a bare Bullet world with the same car and mesh (target: at most 1.3x).
// target: BM_PhysicsWorldAndCar/1 / BM_BareBullet/1 <= 1.3
// target: BM_PhysicsWorldAndCar/8 / BM_BareBullet/8 <= 1.3
// target: BM_RuntimePhysicsSystemAndController/1 / BM_BareBullet/1 <= 1.3
// target: BM_RuntimePhysicsSystemAndController/8 / BM_BareBullet/8 <= 1.3
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "vehicle/car_physics.h"
#include "vehicle/demo_course.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace {

using namespace vorn;

// Times the same fixed step in three stacks: Bullet used directly, the engine's physics world with
// its car layer, and a full runtime with its systems. All three put their cars on the same slots
// of one shared course mesh and drive them with constant input, so their times can be divided by
// each other. Each stack has a constructor taking the car count, a reset() and a step(), and
// runSteps works through just those three. Set-up stays outside the timed loop, while the resets
// fall inside it.
constexpr float kDt = 1.f / 120.f;
// 900 steps of 1/120 s are 7.5 s of simulated driving between two resets.
constexpr int kStepsPerRun = 900;  // back to the start before the car leaves the course

// Built on the first call and kept for the rest of the process, so the stacks share identical
// triangles. The first call comes from a world's constructor, ahead of the timed loop.
const DemoCourse& course() {
  static const DemoCourse c = makeDemoCourse();
  return c;
}

// Rows of four, 3 apart in x and 8 apart in z. Car 5 has 5 % 4 = 1 and 5 / 4 = 1, so it stands at
// x -1.5, z -8 from the start. The integer division is what keeps a row on one z.
glm::vec3 slot(int i) { return course().start + glm::vec3(-4.5f + 3.f * (i % 4), 0.8f, -8.f * (i / 4)); }

// --- bare Bullet -----------------------------------------------------------------------------

bool edgeCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int p0, int i0,
                  const btCollisionObjectWrapper* w1, int p1, int i1) {
  // The mesh can be on either side of the contact, and btAdjustInternalEdgeContacts wants the
  // triangle's wrapper first, with that side's part and triangle index. It corrects normals at
  // edges shared by neighbouring triangles, where a sliding body would otherwise catch on a flat
  // surface.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, p1, i1);
  else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w0, w1, p0, i0);
  return true;
}

// The same ray filter as the car's own: a wheel ray never tests the car it belongs to.
struct SkipSelf : btVehicleRaycaster {
  SkipSelf(btDynamicsWorld& w, const btCollisionObject* self) : world(w), self(self) {}
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const btCollisionObject* self = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // Adds to the base class's group and mask test rather than replacing it, so ordinary
      // collision filtering still applies to wheel rays.
      return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  // Fills the result and returns the body that was hit. On a miss it returns null and leaves the
  // result untouched, which btRaycastVehicle takes as a wheel without ground contact.
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& r) override {
    Callback cb(from, to);
    cb.self = self;
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    r.m_hitPointInWorld = cb.m_hitPointWorld;
    r.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    r.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
  }
  btDynamicsWorld& world;
  const btCollisionObject* self;
};

struct BareWorld {
  // Members are constructed in the order they are declared: the dispatcher needs the
  // configuration, and the world needs all four objects above it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<btVector3> verts;
  std::vector<int> idx;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> mesh;
  btTriangleInfoMap info;
  std::unique_ptr<btRigidBody> ground;
  btBoxShape box;
  std::vector<std::unique_ptr<btCompoundShape>> shells;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<SkipSelf>> casters;
  std::vector<std::unique_ptr<btRaycastVehicle>> cars;
  CarParams p;

  explicit BareWorld(int n) : box(btVector3(p.chassisHalfExtents.x, p.chassisHalfExtents.y, p.chassisHalfExtents.z)) {
    // This hook is one global for the whole process. Bullet calls it only for contacts where an
    // object carries the custom material flag, which the ground gets below.
    gContactAddedCallback = edgeCallback;
    // Bounding boxes are then refreshed for active bodies only, so the static course isn't
    // recomputed on each step.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(btVector3(0, -9.81f, 0));
    for (const glm::vec3& v : course().mesh.vertices) verts.emplace_back(v.x, v.y, v.z);
    for (uint32_t i : course().mesh.indices) idx.push_back(static_cast<int>(i));
    // Bullet keeps pointers into idx and verts instead of copying them, so both must be complete
    // here and must not grow later. The stride of sizeof(btVector3) skips the fourth, padding
    // component of each vertex.
    array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(idx.size() / 3), idx.data(), 3 * sizeof(int),
                                                         static_cast<int>(verts.size()), verts[0].m_floats,
                                                         sizeof(btVector3));
    mesh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    // The edge callback looks its data up in this map through the mesh shape. Without it the
    // contact normals would stay as they were found.
    btGenerateInternalEdgeInfo(mesh.get(), &info);
    // Mass 0 makes the body static.
    ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.f, nullptr, mesh.get()));
    ground->setCollisionFlags(ground->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world.addRigidBody(ground.get());
    for (int i = 0; i < n; ++i) addCar(slot(i));
  }
  void addCar(glm::vec3 at) {
    auto shell = std::make_unique<btCompoundShape>();
    btTransform child;
    child.setIdentity();
    // Bullet puts a body's centre of mass at its origin. The box is therefore moved back by
    // centerOfMass here and the body forward by the same amount below, which leaves the box
    // centred on `at`.
    child.setOrigin(btVector3(-p.centerOfMass.x, -p.centerOfMass.y, -p.centerOfMass.z));
    shell->addChildShape(child, &box);
    btVector3 inertia;
    shell->calculateLocalInertia(p.mass, inertia);
    auto body =
        std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(p.mass, nullptr, shell.get(), inertia));
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(at.x + p.centerOfMass.x, at.y + p.centerOfMass.y, at.z + p.centerOfMass.z));
    body->setWorldTransform(t);
    // A body put to sleep would no longer be simulated, and a standing car would make the later
    // steps cheaper than the ones before.
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
    auto caster = std::make_unique<SkipSelf>(world, body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = p.suspensionStiffness;
    tuning.m_suspensionCompression = p.suspensionCompressionDamping;
    tuning.m_suspensionDamping = p.suspensionRelaxationDamping;
    // Bullet takes this one length in centimetres: a travel of 0.3 becomes 30.
    tuning.m_maxSuspensionTravelCm = p.suspensionTravel * 100.f;
    tuning.m_frictionSlip = p.grip;
    tuning.m_maxSuspensionForce = p.mass * 200.f;
    auto car = std::make_unique<btRaycastVehicle>(tuning, body.get(), caster.get());
    // Axis indices for right, up and forward: x, y and z.
    car->setCoordinateSystem(0, 1, 2);
    // Wheel points are given in the body's frame, whose origin is the centre of mass, so its
    // height is taken off the connection height.
    const float hx = p.track / 2, hz = p.wheelBase / 2, y = p.wheelConnectionHeight - p.centerOfMass.y;
    const btVector3 pts[4] = {{-hx, y, -hz}, {hx, y, -hz}, {-hx, y, hz}, {hx, y, hz}};
    for (int w = 0; w < 4; ++w) {
      // The first two points lie at -z and are the front wheels, hence w < 2.
      btWheelInfo& wi = car->addWheel(pts[w], btVector3(0, -1, 0), btVector3(1, 0, 0), p.suspensionRestLength,
                                      p.wheelRadius, tuning, w < 2);
      wi.m_rollInfluence = p.rollInfluence;
    }
    world.addAction(car.get());
    // Moving the unique_ptrs doesn't move the objects, so the raw pointers handed to Bullet stay
    // valid as the vectors grow.
    shells.push_back(std::move(shell));
    bodies.push_back(std::move(body));
    casters.push_back(std::move(caster));
    cars.push_back(std::move(car));
  }
  void reset() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const glm::vec3 at = slot(static_cast<int>(i)) + glm::quat(1, 0, 0, 0) * p.centerOfMass;
      btTransform t;
      t.setIdentity();
      t.setOrigin(btVector3(at.x, at.y, at.z));
      bodies[i]->setWorldTransform(t);
      // The interpolation transform is stored separately from the world transform and would
      // otherwise still hold the pose from before the reset.
      bodies[i]->setInterpolationWorldTransform(t);
      bodies[i]->setLinearVelocity(btVector3(0, 0, 0));
      bodies[i]->setAngularVelocity(btVector3(0, 0, 0));
      cars[i]->resetSuspension();
    }
  }
  void step() {
    for (auto& c : cars)
      for (int w = 0; w < 4; ++w) c->applyEngineForce(p.engineForce / 4, w);
    // With 0 substeps Bullet advances by exactly the time given. Its accumulator is bypassed, so
    // rounding can't turn a call into no step or two.
    world.stepSimulation(kDt, 0, kDt);
  }
};

// --- our world layer -------------------------------------------------------------------------

struct OurWorld {
  // Declared first and so destroyed last, after the cars that were built on it.
  PhysicsWorld world;
  std::vector<PhysicsBody*> bodies;
  std::vector<std::unique_ptr<CarPhysics>> cars;
  explicit OurWorld(int n) {
    BodyDesc g;
    g.parts = {{makeTriangleMeshShape(course().mesh)}};
    world.createBody(g);
    for (int i = 0; i < n; ++i) {
      bodies.push_back(&world.createBody(carBodyDesc(CarParams{}, slot(i), glm::quat(1, 0, 0, 0))));
      cars.push_back(std::make_unique<CarPhysics>(world, *bodies.back(), CarParams{}));
      // Set once: neither step() nor reset() gives the input again, so it has to hold from step to
      // step.
      cars.back()->setInput(CarInput{1.f, 0.f, 0.f, 0.f});
    }
  }
  void reset() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      // The pose is the slot itself; BareWorld has to add the centre of mass because it places the
      // raw Bullet body.
      bodies[i]->setPose(slot(static_cast<int>(i)), glm::quat(1, 0, 0, 0));
      bodies[i]->setVelocity(glm::vec3(0.f));
      bodies[i]->setAngularVelocity(glm::vec3(0.f));
    }
  }
  void step() { world.step(kDt); }
};

// --- the full runtime --------------------------------------------------------------------------

struct OurRuntime {
  PhysicsSystem physics;
  VehicleManager manager;
  Runtime rt;
  std::vector<VehicleController*> cars;
  explicit OurRuntime(int n) {
    rt.addSystem(&physics);
    rt.addSystem(&manager);
    // Must equal the time step() passes to frame(), or a frame would no longer hold one fixed
    // step.
    rt.time().fixedDeltaTime = kDt;
    SceneObject& ground = rt.createObject("Course");
    ground.addComponent<MeshCollider>().setMesh(std::make_shared<TriangleMeshData>(course().mesh));
    SceneObject& finish = rt.createObject("Finish");
    finish.setTag("complete");
    finish.transform().setPosition(course().finishCenter);
    auto& z = finish.addComponent<BoxCollider>();
    // The collider takes full sizes, the course gives half extents.
    z.setSize(course().finishHalfExtents * 2.f);
    z.setIsTrigger(true);
    for (int i = 0; i < n; ++i) {
      SceneObject& car = rt.createObject("Car" + std::to_string(i));
      car.setTag("Player");
      car.transform().setPosition(slot(i));
      cars.push_back(&car.addComponent<VehicleController>());
      cars.back()->setScriptedInput(CarInput{1.f, 0.f, 0.f, 0.f});
    }
    rt.frame(0.f);  // starts
  }
  // Clears the objects while both systems still exist; the members are destroyed only after this
  // body has run.
  ~OurRuntime() { rt.clear(); }
  void reset() {
    for (size_t i = 0; i < cars.size(); ++i) {
      cars[i]->transform().setPositionAndRotation(slot(static_cast<int>(i)), glm::quat(1, 0, 0, 0));
      cars[i]->rigidbody()->setVelocity(glm::vec3(0.f));
      cars[i]->rigidbody()->setAngularVelocity(glm::vec3(0.f));
    }
  }
  void step() { rt.frame(kDt); }  // one frame of one fixed step
};

template <class W>
void runSteps(benchmark::State& state) {
  W w(static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    // True at steps 0, 900, 1800 and so on, so the first step also starts from a reset. The reset
    // is timed, but its cost is spread over 900 steps.
    if (n++ % kStepsPerRun == 0) w.reset();
    w.step();
  }
  // Counts steps, not cars: one step with eight cars adds 1, the same as one step with a single
  // car.
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(course().mesh.indices.size() / 3) + " triangles");
}

void BM_BareBullet(benchmark::State& s) { runSteps<BareWorld>(s); }
void BM_PhysicsWorldAndCar(benchmark::State& s) { runSteps<OurWorld>(s); }
void BM_RuntimePhysicsSystemAndController(benchmark::State& s) { runSteps<OurRuntime>(s); }

// Both car counts are run on each stack, because the targets compare equal counts. Eight cars fill
// two rows of slots.
BENCHMARK(BM_BareBullet)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsWorldAndCar)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuntimePhysicsSystemAndController)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
