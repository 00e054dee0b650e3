// The cars' bodies and handling from the roster, in the real scenes: every drivable car
// drives with its roster entry's data and collider, display cars and the garage show the
// same car, wheels steer and roll with the simulation, and the meshes face outwards.
#include <gtest/gtest.h>

#include <set>

#include <optional>
#include <string>

#include "Assets/Scripts/StuntCarBody.h"
#include "Assets/Scripts/StuntModels.h"
#include "courses/CarRoster.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "vehicle/vehicle_controller.h"

namespace {

// The game's roster file, read directly so that a test run alone needs no scene first.
const CarRoster& roster() {
  static const std::optional<CarRoster> r = [] {
    std::string error;
    auto loaded = CarRoster::load(std::string(VORN_SOURCE_DIR) + "/Assets/Cars/roster.json", error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
  }();
  static const CarRoster empty;
  return r ? *r : empty;
}

int meshRenderers(const vorn::SceneObject& o) {
  int n = o.getComponent<vorn::MeshRenderer>() ? 1 : 0;
  for (size_t i = 0; i < o.childCount(); ++i) n += meshRenderers(*o.child(i));
  return n;
}

// Heading of a wheel's axle about the vertical (positive: turned left); its roll about the
// axle leaves the axle where it is.
float yawOf(const glm::quat& q) {
  const glm::vec3 axle = q * glm::vec3(1.f, 0.f, 0.f);
  return std::atan2(-axle.z, axle.x);
}

}  // namespace

TEST(CarBodies, EveryDrivableCarDrivesWithItsRosterEntry) {
  GameHarness g;
  g.start(2);
  g.frames(1);
  ASSERT_EQ(roster().cars().size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    vorn::SceneObject& car = g.at("/Cars/Car" + std::to_string(i));
    const RosterCar& entry = roster().cars()[static_cast<size_t>(i)];
    auto* body = car.getComponent<StuntCarBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->built());
    auto* vc = car.getComponent<vorn::VehicleController>();
    ASSERT_NE(vc, nullptr);
    EXPECT_FLOAT_EQ(vc->params().mass, entry.handling.mass);
    EXPECT_FLOAT_EQ(vc->params().engineForce, entry.handling.engineForce);
    EXPECT_FLOAT_EQ(vc->params().topSpeedKmh, entry.handling.topSpeedKmh);
    EXPECT_FLOAT_EQ(vc->params().wheelRadius, entry.shape.wheelRadius);
    EXPECT_FLOAT_EQ(car.getComponent<vorn::Rigidbody>()->mass(), entry.handling.mass);
    const glm::vec3 box = car.getComponent<vorn::BoxCollider>()->size();
    EXPECT_FLOAT_EQ(box.x, entry.shape.width);
    EXPECT_FLOAT_EQ(box.y, entry.shape.height);
    EXPECT_FLOAT_EQ(box.z, entry.shape.length);
    for (int w = 0; w < 4; ++w) EXPECT_NE(body->wheel(w), nullptr);
    EXPECT_GE(meshRenderers(car), 20) << "body, cabin, windows, roof, lights, bumpers and four wheels";
  }
}

TEST(CarBodies, TheDisplayCarAtTheFinishIsTheSameCar) {
  GameHarness g;
  g.prefs().setInt("currentstuntcar", 4);
  g.start(2);
  g.frames(1);
  StuntModels::instaSM.get()->FinishPointCars();
  g.frames(1);
  vorn::SceneObject& shown = g.at("/EndCars/EndCar4");
  ASSERT_TRUE(shown.activeInHierarchy());
  auto* body = shown.getComponent<StuntCarBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->car, 4);
  EXPECT_TRUE(body->built());
  EXPECT_EQ(meshRenderers(shown), meshRenderers(g.at("/Cars/Car4")));
  // A display car has no simulation: its wheels stand where a parked car's would.
  EXPECT_NEAR(body->wheel(0)->transform().localPosition().y, StuntCarBody::restingWheelY(roster().cars()[4]), 1e-5f);
}

TEST(CarBodies, FrontWheelsSteerAndAllWheelsRollWithTheCar) {
  GameHarness g;
  g.prefs().setInt("currentstuntcar", 1);
  g.start(2);
  g.simulate(4.6);  // the countdown frees the car
  vorn::SceneObject& car = g.at("/Cars/Car1");
  auto* vc = car.getComponent<vorn::VehicleController>();
  auto* body = car.getComponent<StuntCarBody>();
  ASSERT_NE(vc, nullptr);
  ASSERT_NE(body, nullptr);
  vorn::CarInput in;
  in.throttle = 1.f;
  in.steer = 1.f;
  vc->setScriptedInput(in);
  g.frames(30);
  ASSERT_NE(vc->physics(), nullptr);
  EXPECT_GT(glm::length(car.getComponent<vorn::Rigidbody>()->velocity()), 1.5f);
  // Steering right turns the front wheels' heading right (negative yaw), the rear stay straight.
  EXPECT_LT(yawOf(body->wheel(0)->transform().localRotation()), -0.1f);
  EXPECT_LT(yawOf(body->wheel(1)->transform().localRotation()), -0.1f);
  EXPECT_NEAR(yawOf(body->wheel(2)->transform().localRotation()), 0.f, 1e-4f);
  const glm::quat before = body->wheel(3)->transform().localRotation();
  g.frames(1);
  EXPECT_LT(std::abs(glm::dot(before, body->wheel(3)->transform().localRotation())), 0.99999f)
      << "the wheel did not roll";
  // The wheels sit on their springs, inside the body's length.
  for (int w = 0; w < 4; ++w) {
    const glm::vec3 p = body->wheel(w)->transform().localPosition();
    EXPECT_LT(p.y, 0.f);
    EXPECT_LT(std::abs(p.z), roster().cars()[1].shape.length * 0.5f);
  }
}

TEST(CarBodies, TheGarageShowsTheRostersCarsIn3D) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  for (int i = 0; i < 6; ++i) {
    vorn::SceneObject* shown = nullptr;
    for (vorn::Component* c : g.rt().allComponents())
      if (auto* b = dynamic_cast<StuntCarBody*>(c);
          b && b->car == i && !b->object().getComponent<vorn::VehicleController>())
        shown = &b->object();
    ASSERT_NE(shown, nullptr) << "no garage model of car " << i;
  }
}

TEST(CarBodies, ACarOutsideTheRosterBuildsNothingAndSaysWhere) {
  GameHarness g;
  g.start(2);
  g.frames(1);
  g.log().mark();
  // Woken only once the field is set, as a scene file would.
  vorn::SceneObject& p = g.rt().createObject("Stray2");
  p.setActive(false);
  auto& far = p.addComponent<StuntCarBody>();
  far.car = 7;
  p.setActive(true);
  g.frames(1);
  EXPECT_FALSE(far.built());
  EXPECT_EQ(meshRenderers(p), 0);
  bool named = false;
  for (const vorn::LogLine& l : g.log().sinceMark())
    named = named || (l.level == vorn::LogLevel::Error &&
                      l.text.find("/Stray2: StuntCarBody: car: 7 is not in the roster") != std::string::npos);
  EXPECT_TRUE(named);
}

// Every face of the custom meshes is wound to face the way its normal points, so none is
// culled from outside; and each piece stays within the car's size.
TEST(CarBodies, BodyMeshesFaceOutwardsAndFitTheShape) {
  for (const RosterCar& car : roster().cars()) {
    SCOPED_TRACE(car.name);
    const StuntCarBody::Meshes m = StuntCarBody::buildMeshes(car);
    const bool open = car.shape.style == CarStyle::Buggy;  // a roll cage, no closed cabin
    EXPECT_FALSE(m.body.empty());
    EXPECT_EQ(m.cabin.empty(), open);
    EXPECT_EQ(m.roof.empty(), open);
    for (const vorn::MeshData* mesh : {&m.body, &m.cabin, &m.glass, &m.roof}) {
      if (mesh->empty()) continue;
      for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const vorn::Vertex& a = mesh->vertices[mesh->indices[t]];
        const vorn::Vertex& b = mesh->vertices[mesh->indices[t + 1]];
        const vorn::Vertex& c = mesh->vertices[mesh->indices[t + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        EXPECT_GT(glm::dot(n, a.normal), 0.f) << "triangle " << t / 3 << " faces inwards";
      }
      glm::vec3 lo, hi;
      mesh->bounds(lo, hi);
      EXPECT_LE(hi.x, car.shape.width * 0.5f + 1e-4f);
      EXPECT_LE(hi.z - lo.z, car.shape.length + 1e-4f);
    }
    if (open) continue;
    glm::vec3 lo, hi;
    m.roof.bounds(lo, hi);
    EXPECT_NEAR(hi.y, car.shape.height * 0.5f + car.shape.cabinHeight + 0.03f, 1e-4f);
  }
}

// The six cars are six kinds of car, each with the parts that make it read as one.
TEST(CarBodies, EachRosterCarIsItsOwnKindWithItsOwnParts) {
  struct Kind {
    CarStyle style;
    const char* part;  // a part only that kind has
  };
  const Kind kinds[] = {{CarStyle::Hatchback, "HatchLip"}, {CarStyle::Pickup, "Tailgate"},
                        {CarStyle::Buggy, "CageTopLeft"},  {CarStyle::Monster, "LightBar"},
                        {CarStyle::Muscle, "Scoop"},       {CarStyle::Sports, "Splitter"}};
  GameHarness g;
  g.start(2);
  g.frames(1);
  std::set<CarStyle> seen;
  for (size_t i = 0; i < roster().cars().size(); ++i) {
    const RosterCar& car = roster().cars()[i];
    SCOPED_TRACE(car.name);
    EXPECT_EQ(car.shape.style, kinds[i].style);
    seen.insert(car.shape.style);
    // Woken only once the field is set, as a scene file would.
    vorn::SceneObject& o = g.rt().createObject("Look" + std::to_string(i));
    o.setActive(false);
    o.addComponent<StuntCarBody>().car = int(i);
    o.setActive(true);
    for (const Kind& k : kinds) {
      const bool has = o.find(std::string("Body/") + k.part) != nullptr;
      EXPECT_EQ(has, k.style == car.shape.style) << k.part;
    }
  }
  EXPECT_EQ(seen.size(), roster().cars().size());
}
