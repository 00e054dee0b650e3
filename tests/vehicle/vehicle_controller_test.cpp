// The vehicle package in a runtime: the controller on a car, the manager's settings, the
// driver's controls (keyboard, gamepad, dashboard) and the scenario words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/ui/ui_system.h"
#include "vehicle/dashboard.h"
#include "vehicle/demo_course.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"
#include "vehicle/vehicle_script.h"

namespace vorn {
namespace {

// One runtime frame. The tests count in these: 0.5 s is 30 frames.
constexpr float kFrame = 1.f / 60.f;

// Hears the zones the car passes.
struct ZoneLog : Component {
  // Entries stand in the order the events came, each made of enter or exit and the zone's tag, so
  // a test can check both which zones were met and which came first.
  std::vector<std::string> seen;
  void onTriggerEnter(Collider& other) override { seen.push_back("enter " + other.tag()); }
  void onTriggerExit(Collider& other) override { seen.push_back("exit " + other.tag()); }
};

struct Driving : ::testing::Test {
  // The systems are declared ahead of the runtime, which holds pointers to them, so they are
  // destroyed after it.
  PhysicsSystem physics;
  VehicleManager manager;
  UiSystem ui;
  Runtime rt;
  DemoCourse course = makeDemoCourse();
  SceneObject* car = nullptr;
  VehicleController* vc = nullptr;
  ZoneLog* zones = nullptr;

  Driving() {
    rt.addSystem(&physics);
    rt.addSystem(&manager);
    rt.addSystem(&ui);
    SceneObject& ground = rt.createObject("Course");
    auto& mesh = ground.addComponent<MeshCollider>();
    mesh.setMesh(std::make_shared<TriangleMeshData>(course.mesh));
    // The course gives half extents while BoxCollider takes a full size, hence the doubling. The
    // tag, not the object name, is what ZoneLog records, so entering this zone reads as enter
    // complete.
    zone("Finish", course.finishCenter, course.finishHalfExtents * 2.f, "complete");
    zone("Pit", course.pitCenter, course.pitHalfExtents * 2.f, "exit");
    car = &rt.createObject("Car");
    car->setTag("Player");
    car->transform().setPosition(course.start + glm::vec3(0, 0.8f, 0));
    vc = &car->addComponent<VehicleController>();
    zones = &car->addComponent<ZoneLog>();
  }
  // Runs before any member is destroyed, so the scene is cleared while the systems, the manager
  // and the course are still alive.
  ~Driving() override { rt.clear(); }

  SceneObject& zone(const std::string& name, glm::vec3 at, glm::vec3 size, const std::string& tag) {
    SceneObject& z = rt.createObject(name);
    z.setTag(tag);
    z.transform().setPosition(at);
    auto& c = z.addComponent<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(true);
    return z;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }
  // Measured from the rigid body rather than from the controller, so that the controller's own
  // speed read-out can be checked against it.
  float bodyKmh() const { return glm::length(vc->rigidbody()->velocity()) * 3.6f; }
  float tiltDeg() const {
    const glm::vec3 up = car->transform().rotation() * glm::vec3(0, 1, 0);
    return glm::degrees(std::acos(std::clamp(up.y, -1.f, 1.f)));
  }
};

TEST_F(Driving, ControllerGivesTheCarABodyAShellAndMass) {
  Rigidbody* rb = vc->rigidbody();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->mass(), vc->params().mass);
  EXPECT_NE(car->getComponent<BoxCollider>(), nullptr);
  seconds(1.f);
  EXPECT_TRUE(vc->grounded());
  EXPECT_LT(bodyKmh(), 1.f);
}

TEST_F(Driving, FrozenCarStaysUnderFullThrottleAndFreeingItLetsItGo) {
  seconds(0.5f);
  vc->rigidbody()->setConstraints(kFreezeAll);
  const glm::vec3 p = vc->rigidbody()->position();
  // The keys stay down for the whole freeze and after it. When the constraints are lifted the car
  // must pull away without a new key press.
  rt.input().setKey(kKeyUp, true);
  rt.input().setKey(kKeyRight, true);
  rt.input().setKey(kKeyLeftShift, true);
  seconds(3.f);
  EXPECT_EQ(vc->rigidbody()->position(), p);
  // The scene transform must hold as well as the body, as the two are separate copies of the
  // position.
  EXPECT_EQ(car->transform().position(), p);
  EXPECT_TRUE(vc->nitrous());
  EXPECT_GT(vc->appliedInput().throttle, 0.99f);  // the driver pushed, the freeze held
  vc->rigidbody()->setConstraints(kFreezeNone);
  seconds(2.f);
  EXPECT_GT(bodyKmh(), 40.f);
}

TEST_F(Driving, WritingZeroIntoTheSpeedReadOutDoesNotSlowTheCar) {
  vc->setScriptedInput(CarInput{1.f, 0.f, 0.f, 0.f});
  float last = 0.f;
  for (int i = 0; i < 180; ++i) {
    vc->setSpeed(0.f);  // as the run controller does every grounded frame
    frames(1);
    // The read-out must follow the body although zero was written just before the frame. Over 180
    // frames, or 3 s, the car still has to pass 60 km/h, so the write may not brake it either.
    EXPECT_NEAR(vc->speed(), bodyKmh(), 0.01f);
    last = vc->speed();
  }
  EXPECT_GT(last, 60.f);
}

TEST_F(Driving, EngineOffGivesNoDrive) {
  vc->setEngineRunning(false);
  vc->setScriptedInput(CarInput{1.f, 0.f, 0.f, 0.f});
  seconds(2.f);
  EXPECT_LT(bodyKmh(), 1.f);
  // The scripted full throttle is still in force, so the engine switch is the only thing that
  // changes between the two halves.
  vc->setEngineRunning(true);
  seconds(2.f);
  EXPECT_GT(bodyKmh(), 30.f);
}

TEST_F(Driving, HeldKeysRampWithSensitivityAndFallWithGravity) {
  manager.settings().uiButtonSensitivity = 3.f;
  manager.settings().uiButtonGravity = 5.f;
  rt.input().setKey(kKeyW, true);
  frames(10);  // 1/6 s at 3 per second
  EXPECT_NEAR(vc->driverInput().throttle, 0.5f, 0.02f);
  // Thirty frames at 3 per second would come to 1.5, so this also shows the ramp stopping at
  // exactly 1. The release below then starts from 1 and loses 0.5.
  frames(20);
  EXPECT_FLOAT_EQ(vc->driverInput().throttle, 1.f);
  rt.input().setKey(kKeyW, false);
  frames(6);  // 0.1 s at 5 per second
  EXPECT_NEAR(vc->driverInput().throttle, 0.5f, 0.02f);
  rt.input().setKey(kKeyA, true);
  frames(30);
  EXPECT_FLOAT_EQ(vc->driverInput().steer, -1.f);
}

TEST_F(Driving, NitrousKeyActsOnPressAndReleaseOnly) {
  rt.input().setKey(kKeyLeftShift, true);
  frames(1);
  EXPECT_TRUE(vc->nitrous());
  // The key is still held, so a controller that copied the key state each frame would switch
  // nitrous on again within the next 30 frames. Only a new press may do that.
  vc->setNitrous(false);  // the game switched it off while the key is still down
  frames(30);
  EXPECT_FALSE(vc->nitrous());
  rt.input().setKey(kKeyLeftShift, false);
  // The release needs a frame of its own; otherwise the key would go up and down between two
  // frames and no new press would be seen.
  frames(1);
  rt.input().setKey(kKeyLeftShift, true);
  frames(1);
  EXPECT_TRUE(vc->nitrous());
  rt.input().setKey(kKeyLeftShift, false);
  frames(1);
  EXPECT_FALSE(vc->nitrous());
}

TEST_F(Driving, GamepadTriggersAndStickDrive) {
  rt.input().gamepadConnected = true;
  rt.input().setGamepadAxis(kPadAxisTriggerRight, 0.6f);
  rt.input().setGamepadAxis(kPadAxisLeftX, -1.f);
  // One frame is enough because axis values are taken whole, without the gradual ramp that held
  // keys go through.
  frames(1);
  EXPECT_FLOAT_EQ(vc->driverInput().throttle, 0.6f);
  EXPECT_FLOAT_EQ(vc->driverInput().steer, -1.f);
  rt.input().setGamepadAxis(kPadAxisLeftX, 0.1f);  // inside the dead zone
  frames(1);
  EXPECT_FLOAT_EQ(vc->driverInput().steer, 0.f);
}

TEST_F(Driving, OnlyThePlayerVehicleListensToTheDriver) {
  SceneObject& other = rt.createObject("Other");
  other.transform().setPosition(course.start + glm::vec3(4, 0.8f, 0));
  auto& second = other.addComponent<VehicleController>();
  manager.setActivePlayerVehicle(&second);
  rt.input().setKey(kKeyUp, true);
  seconds(1.f);
  EXPECT_GT(second.appliedInput().throttle, 0.9f);
  // Exactly zero, not merely small: a vehicle that is not the active one receives nothing from the
  // driver.
  EXPECT_EQ(vc->appliedInput().throttle, 0.f);
  other.destroy();
  // The destroyed vehicle was the active one. A frame passes before the manager is asked again,
  // and it must then answer with the remaining car.
  frames(1);
  EXPECT_EQ(manager.activePlayerVehicle(rt), vc);  // falls back to the scene's first
}

TEST_F(Driving, SchemeIsSetInOrderAndNeverTouchesTheControls) {
  SceneObject& dashObj = rt.createObject("Dashboard");
  auto& dash = dashObj.addComponent<Dashboard>();
  SceneObject& group = rt.createObject("Controls");
  group.setActive(false);
  dash.controls = &group;
  LogRecorder log;
  LogRecorder* before = setLogRecorder(&log);
  // The rejected scheme below is expected to log a line, so echoing is turned off to keep it out
  // of the test output.
  setLogEcho(false);
  for (int s : {2, 1, 0}) {
    manager.setMobileController(s);
    EXPECT_EQ(manager.mobileController(), s);
  }
  // Out of range: the scheme must stay at 0, the last accepted value, and exactly one line must be
  // logged. The three accepted calls log nothing.
  manager.setMobileController(3);
  setLogEcho(true);
  // The recorder is a local, so it has to be unhooked before the test can return. That is why this
  // comes ahead of the ASSERT, which leaves the function when it fails.
  setLogRecorder(before);
  EXPECT_EQ(manager.mobileController(), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  frames(2);
  EXPECT_FALSE(group.activeSelf());
  EXPECT_TRUE(dashObj.activeInHierarchy());
}

// Dashboard controls pressed through the interface's pointer path.
struct DashboardDriving : Driving {
  Dashboard* dash = nullptr;
  SceneObject* group = nullptr;
  Button* gas = nullptr;
  SteeringWheel* wheel = nullptr;

  DashboardDriving() {
    // Set before the canvas is created because fitTo takes its size from here. The pointer
    // positions in the tests are in the same window.
    rt.input().windowSize = {1280.f, 720.f};
    SceneObject& canvasObj = rt.createObject("Canvas", nullptr, true);
    canvasObj.addComponent<Canvas>().fitTo(rt.input().windowSize);
    SceneObject& dashObj = rt.createObject("Dashboard", &canvasObj, true);
    dash = &dashObj.addComponent<Dashboard>();
    group = &rt.createObject("Controls", &dashObj, true);
    gas = &element("Gas", {1000, 100}).addComponent<Button>();
    wheel = &element("Wheel", {200, 150}).addComponent<SteeringWheel>();
    dash->controls = group;
    dash->gasButton = gas;
    dash->steeringWheel = wheel;
  }
  SceneObject& element(const std::string& name, glm::vec2 at) {
    SceneObject& o = rt.createObject(name, group, true);
    RectTransform& r = *o.rectTransform();
    // Both anchors sit at the same corner, so the position is an offset from that corner and
    // sizeDelta is the full size, 160 by 160.
    r.anchorMin = r.anchorMax = {0.f, 0.f};
    r.anchoredPosition = at;
    r.sizeDelta = {160.f, 160.f};
    // centre() looks up a Graphic on the object and dereferences it, and this Image is what it
    // finds.
    o.addComponent<Image>();
    return o;
  }
  glm::vec2 centre(Component& c) { return c.object().getComponent<Graphic>()->screenCentre(); }
};

TEST_F(DashboardDriving, GasButtonDrivesOnlyWhileTheControlsAreShown) {
  rt.input().pointerDown(0, centre(*gas));
  seconds(1.f);
  EXPECT_GT(vc->appliedInput().throttle, 0.9f);
  // The pointer is never lifted, so the throttle can only fall to zero because the controls are
  // hidden. The dashboard must not show them again by itself.
  group->setActive(false);  // the game hides the controls (finish, exit panel)
  seconds(1.f);
  EXPECT_EQ(vc->appliedInput().throttle, 0.f);
  EXPECT_FALSE(group->activeSelf());
}

TEST_F(DashboardDriving, SteeringWheelTurnsWithThePointerAndSpringsBack) {
  manager.setMobileController(static_cast<int>(MobileController::SteeringWheel));
  const glm::vec2 c = centre(*wheel);
  // Screen y grows downwards, so -60 is above the centre. Moving from there to the right of it
  // sweeps 90 degrees clockwise, which the car reads as half of full steer.
  rt.input().pointerDown(0, c + glm::vec2(0, -60));  // above the centre
  frames(1);
  rt.input().pointerMove(0, c + glm::vec2(60, 0));  // a quarter turn clockwise
  frames(1);
  EXPECT_NEAR(wheel->angle(), 90.f, 1.f);
  frames(1);  // the car reads the wheel as it stood at the end of the last frame
  EXPECT_NEAR(vc->driverInput().steer, 0.5f, 0.02f);
  rt.input().pointerUp(0, c + glm::vec2(60, 0));
  frames(6);  // 0.1 s at 400°/s
  EXPECT_NEAR(wheel->angle(), 50.f, 1.f);
  // The remaining 50 degrees take 0.125 s at that rate, so half a second is ample. The wheel must
  // stop at exactly zero rather than swing past it.
  seconds(0.5f);
  EXPECT_EQ(wheel->angle(), 0.f);
}

TEST_F(DashboardDriving, OnlyTheChosenSchemesSteeringIsShown) {
  Button* left = &element("Left", {100, 100}).addComponent<Button>();
  Button* right = &element("Right", {300, 100}).addComponent<Button>();
  dash->leftButton = left;
  dash->rightButton = right;
  struct Case {
    MobileController scheme;
    bool arrows, wheelShown;
  };
  // Tilt shows neither arrows nor wheel. Ending on Buttons after that proves that the arrows come
  // back once hidden, and the gas pedal must stay visible throughout.
  for (const Case& c : {Case{MobileController::SteeringWheel, false, true}, Case{MobileController::Tilt, false, false},
                        Case{MobileController::Buttons, true, false}}) {
    manager.setMobileController(static_cast<int>(c.scheme));
    frames(1);
    const int s = static_cast<int>(c.scheme);
    EXPECT_EQ(left->object().activeSelf(), c.arrows) << "scheme " << s;
    EXPECT_EQ(right->object().activeSelf(), c.arrows) << "scheme " << s;
    EXPECT_EQ(wheel->object().activeSelf(), c.wheelShown) << "scheme " << s;
    EXPECT_TRUE(gas->object().activeSelf()) << "scheme " << s;
  }
}

TEST_F(DashboardDriving, TiltSchemeSteersFromTheMouseWithoutAnAccelerometer) {
  manager.setMobileController(static_cast<int>(MobileController::Tilt));
  // The middle of the 1280 wide window means straight ahead: 960 is 0.75 of the way across, a
  // quarter past the middle, and doubling that gives a steer of 0.5.
  rt.input().mousePosition = {960.f, 300.f};  // three quarters across
  frames(1);
  EXPECT_NEAR(vc->driverInput().steer, 0.5f, 1e-4f);
  // The mouse stays where it was, so the steer has to drop to zero from hiding the controls alone.
  group->setActive(false);
  frames(1);
  EXPECT_EQ(vc->driverInput().steer, 0.f);
}

// The scenario words, run through the script runner on the demo course.
struct ScriptedDriving : Driving {
  // The runner reaches the scene only through these two callbacks, so scripts advance time in the
  // same 1/60 s frames as the other tests. Both capture this fixture, whose runtime lives in the
  // base class and outlives the runner.
  ScenarioRunner runner{{.runtime = [this]() -> Runtime& { return rt; }, .frame = [this] { rt.frame(kFrame); }}};
  ScriptedDriving() { addVehicleScriptCommands(runner); }
  bool run(const std::string& text) { return runner.runText(text, "test.scn"); }
};

TEST_F(ScriptedDriving, DemoCourseIsDrivenToTheFinishWithFixedInputs) {
  // The script covers 14 s in all, and the inputs are fixed in advance, so nothing corrects the
  // car's line on the way.
  EXPECT_TRUE(run(R"(
    wait 0.5
    expect car grounded
    expect constraints none
    drive throttle 1 steer 0
    wait 5.5
    expect car speed > 130
    wait 7
    drive throttle 0 brake 1
    wait 1
    expect car grounded
  )"));
  // An ASSERT, because calling front() on an empty list would be undefined.
  ASSERT_FALSE(zones->seen.empty());
  EXPECT_EQ(zones->seen.front(), "enter complete") << "the car must reach the finish";
  EXPECT_EQ(std::count(zones->seen.begin(), zones->seen.end(), "enter exit"), 0) << "fell into the gap";
  EXPECT_LT(tiltDeg(), 10.f);
  EXPECT_LT(std::abs(car->transform().position().x), course.width / 2);
}

TEST_F(ScriptedDriving, PoseVelocityTeleportAndExpectations) {
  // The pose and velocity are checked with no wait in between, so no frame has moved the car yet:
  // 20 m/s reads as 72 km/h. Only the teleport needs a wait, of 3 frames, for the zone to report
  // the car.
  EXPECT_TRUE(run(R"(
    car pose 0 5 -50 90
    expect car position == 0 5 -50
    expect car rotation == 0 90 0
    car velocity 0 0 -20
    expect car speed == 72
    drive nitro 1
    expect nitro on
    drive nitro 0
    expect nitro off
    expect downforce == 80
    expect scheme == 0
    expect drag /Car == 0
    expect kinematic /Car false
    teleport exit
    wait 0.05
  )"));
  EXPECT_EQ(zones->seen, std::vector<std::string>{"enter exit"});
}

TEST_F(ScriptedDriving, BadWordsAreReportedNotObeyed) {
  const char* bad[] = {"drive throttle 2",
                       "drive steer",
                       "drive gear 3",
                       "car pose 1 2",
                       "car fly",
                       "teleport nowhere",
                       "expect car speed about 3",
                       "expect constraints some",
                       "expect drag /Nobody == 0",
                       "expect nitro maybe"};
  // Each phrase runs as its own script, so one failure cannot hide another, and the phrase is
  // printed if it is wrongly accepted.
  for (const char* line : bad) EXPECT_FALSE(run(line)) << line;
  // The rejected drive lines must leave no scripted input behind, not even a partly filled one.
  EXPECT_FALSE(vc->scriptedInput().has_value());
}

}  // namespace
}  // namespace vorn
