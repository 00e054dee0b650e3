// Driving aids in the real driving scene: the nitrous control, downforce zones, air drag and boosters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Assets/Scripts/Airdragscript.h"
#include "Assets/Scripts/Booster.h"
#include "Assets/Scripts/Downforce.h"
#include "Assets/Scripts/NosVorn.h"
#include "Assets/Scripts/StuntCourse.h"
#include "courses/CourseGeometry.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace {

constexpr const char* kNitrous = "/GameplayCanvas/NitrousButton";

class DrivingAids : public ::testing::Test {
 protected:
  DrivingAids() {
    // The package's manager comes with the game's systems; a test-owned one stands in otherwise.
    if (!g.rt().system<vorn::VehicleManager>()) {
      ownManager = std::make_unique<vorn::VehicleManager>();
      g.rt().addSystem(ownManager.get());
    }
    manager = g.rt().system<vorn::VehicleManager>();
  }
  ~DrivingAids() override {
    if (ownManager) g.rt().removeSystem(ownManager.get());
  }
  // Level 2 of the game has an air-drag jump, level 3 a downforce stretch.
  void begin(int level = 0) {
    this->level = level;
    g.prefs().setInt("stuntLevel", level);
    g.start(2);
    g.frames(1);
    g.simulate(4.6);  // past the countdown
  }
  vorn::SceneObject& car() { return g.at("/Cars/Car0"); }
  vorn::VehicleController& controller() { return *car().getComponent<vorn::VehicleController>(); }
  vorn::Rigidbody& body() { return *car().getComponent<vorn::Rigidbody>(); }
  NosVorn& nos() { return *g.at(kNitrous).getComponent<NosVorn>(); }
  std::string levelPath() const { return "/Levels/Level" + std::to_string(level); }
  void teleportTo(const glm::vec3& p, int frames = 1) {
    car().transform().setPositionAndRotation(p, glm::quat(1, 0, 0, 0));
    body().setVelocity(glm::vec3(0.f));
    g.frames(frames);
  }
  void teleportTo(const std::string& zone) { teleportTo(g.at(levelPath() + "/" + zone).transform().position()); }
  /// The cars' spot on the first straight, out of every zone. A few frames: leaving from a
  /// slow-motion jump, a single frame may hold no physics step.
  void teleportToStart() { teleportTo(CourseGeometry::startPose().position, 3); }

  GameHarness g;
  std::unique_ptr<vorn::VehicleManager> ownManager;
  vorn::VehicleManager* manager = nullptr;
  int level = 0;
};

}  // namespace

TEST_F(DrivingAids, HoldingNitrousSwitchesTheActiveVehiclesFlagAndReleasingSwitchesItOff) {
  begin();
  ASSERT_EQ(manager->activePlayerVehicle(g.rt()), &controller());
  for (int round = 0; round < 2; ++round) {
    g.script(std::string("hold ") + kNitrous);
    EXPECT_TRUE(controller().nitrous()) << "round " << round;
    EXPECT_TRUE(nos().pressing);
    g.frames(5);
    g.script(std::string("release ") + kNitrous);
    EXPECT_FALSE(controller().nitrous()) << "round " << round;
    EXPECT_FALSE(nos().pressing);
  }
}

TEST_F(DrivingAids, NitrousInputRampsWithSensitivityAndFallsWithGravity) {
  manager->settings().uiButtonSensitivity = 3.f;
  manager->settings().uiButtonGravity = 5.f;
  begin();
  g.script(std::string("hold ") + kNitrous);  // the press's own frame adds one step
  EXPECT_NEAR(nos().input, 3.f / 60.f, 1e-5f);
  g.frames(9);
  EXPECT_NEAR(nos().input, 0.5f, 1e-4f);
  g.frames(20);  // half a second held: 1.5, clamped
  EXPECT_EQ(nos().input, 1.f);
  g.script(std::string("release ") + kNitrous);
  g.frames(10);
  EXPECT_GT(nos().input, 0.f);
  g.frames(2);  // 0.2 s after the release
  EXPECT_EQ(nos().input, 0.f);
  // The ramp follows game time: at time scale 0 a held control does not rise.
  g.rt().setTimeScale(0.f);
  g.script(std::string("hold ") + kNitrous);
  g.frames(10);
  EXPECT_EQ(nos().input, 0.f);
  g.script(std::string("release ") + kNitrous);
}

TEST_F(DrivingAids, NitrousControlIsForcedReleasedWhenNotInteractableOrSwitchedOff) {
  begin();
  g.script(std::string("hold ") + kNitrous);
  g.frames(5);
  ASSERT_GT(nos().input, 0.f);
  g.at(kNitrous).getComponent<vorn::Button>()->interactable = false;
  g.frames(1);
  EXPECT_FALSE(nos().pressing);
  EXPECT_EQ(nos().input, 0.f);
  g.script(std::string("release ") + kNitrous);
  g.at(kNitrous).getComponent<vorn::Button>()->interactable = true;
  nos().pressing = true;
  nos().input = 0.6f;
  nos().setEnabled(false);
  EXPECT_FALSE(nos().pressing);
  EXPECT_EQ(nos().input, 0.f);
}

TEST_F(DrivingAids, NitrousHeldWhenThePausePanelHidesItGoesOffAndStaysOffAfterResume) {
  begin();
  g.script(std::string("hold ") + kNitrous);
  ASSERT_TRUE(controller().nitrous());
  // Pause hides the HUD under the finger: the lift never reaches the control.
  g.script("call GameManagerSc.pausedBtn");
  EXPECT_FALSE(controller().nitrous());
  g.script("call GameManagerSc.ResumeBtn");
  g.frames(5);
  EXPECT_FALSE(controller().nitrous());
  EXPECT_FALSE(nos().pressing);
  // Hidden while not held, it leaves a flag set by someone else alone.
  controller().setNitrous(true);
  g.script("call GameManagerSc.pausedBtn");
  EXPECT_TRUE(controller().nitrous());
}

TEST_F(DrivingAids, SliderNitrousFollowsItsSliderWhileHeldAndSpringsBack) {
  begin();
  g.script(
      "new /GameplayCanvas/NosSlider image\nadd /GameplayCanvas/NosSlider Slider {}\n"
      "add /GameplayCanvas/NosSlider NosVorn {}");
  auto& o = g.at("/GameplayCanvas/NosSlider");
  auto* slider = o.getComponent<vorn::Slider>();
  auto* n = o.getComponent<NosVorn>();
  n->pressing = true;
  slider->setValue(0.7f);
  g.frames(1);
  EXPECT_FLOAT_EQ(n->input, 0.7f);
  EXPECT_FLOAT_EQ(slider->value(), 0.7f);
  n->pressing = false;
  g.frames(1);
  EXPECT_EQ(n->input, 0.f);
  EXPECT_EQ(slider->value(), 0.f);
  slider->interactable = false;
  n->pressing = true;
  slider->setValue(0.4f);
  g.frames(1);
  EXPECT_FALSE(n->pressing);
  EXPECT_EQ(slider->value(), 0.f);
}

TEST_F(DrivingAids, NitrousWithNoActivePlayerVehicleDoesNothing) {
  begin();
  car().setActive(false);
  ASSERT_EQ(manager->activePlayerVehicle(g.rt()), nullptr);
  g.script(std::string("hold ") + kNitrous);
  EXPECT_TRUE(nos().pressing);
  g.script(std::string("release ") + kNitrous);
  EXPECT_FALSE(controller().nitrous());
}

TEST_F(DrivingAids, DownforceZoneSets800LeavingSets80AndRemovingTheAidRestoresTheBuiltValue) {
  level = 2;
  g.prefs().setInt("stuntLevel", level);
  g.start(2);
  controller().setDownforce(150.f);  // built with another value, before the aid starts
  g.frames(1);
  g.simulate(4.6);
  ASSERT_EQ(controller().downforce(), 150.f);
  teleportTo("DownForce1");
  EXPECT_EQ(controller().downforce(), 800.f);
  teleportToStart();  // out of the zone
  EXPECT_EQ(controller().downforce(), 80.f);
  // A zone with another tag leaves it alone.
  controller().setDownforce(300.f);
  teleportTo("Checkpoint1");
  EXPECT_EQ(controller().downforce(), 300.f);
  car().getComponent<Downforce>()->destroy();
  g.frames(1);
  EXPECT_EQ(controller().downforce(), 150.f);
}

TEST_F(DrivingAids, AirDragZoneGivesThePlayerCarItsDragUntilItLeaves) {
  begin(1);
  // One drag script per drivable car; the one for the driven car acts.
  const auto scripts = g.at(levelPath() + "/AirDrag1").getComponents<Airdragscript>();
  ASSERT_EQ(scripts.size(), 6u);
  const Airdragscript* zone = nullptr;
  for (const Airdragscript* a : scripts)
    if (a->_player.get() == &car().transform()) zone = a;
  ASSERT_NE(zone, nullptr);
  const float drag = zone->airDrag;
  const float original = body().drag();
  ASSERT_NE(original, drag);
  teleportTo("AirDrag1");
  EXPECT_EQ(body().drag(), drag);
  g.frames(10);
  EXPECT_EQ(body().drag(), drag);
  teleportToStart();
  EXPECT_EQ(body().drag(), original);
  // Only a collider tagged "Player" counts.
  car().setTag("Untagged");
  teleportTo("AirDrag1");
  EXPECT_EQ(body().drag(), original);
}

TEST_F(DrivingAids, BoosterPushesTheDrivenCarUpToItsDesignSpeedAlongTheRoad) {
  begin(0);
  const auto boosters = g.at(levelPath() + "/Booster1").getComponents<Booster>();
  ASSERT_EQ(boosters.size(), 6u);  // one per drivable car
  const Booster* mine = nullptr;
  for (const Booster* b : boosters)
    if (b->_player.get() == &car().transform()) mine = b;
  ASSERT_NE(mine, nullptr);
  ASSERT_GT(mine->speed, 10.f);
  // At rest on the strip's first metres, nobody at the wheel: the push alone moves the car.
  const auto* course = g.at(levelPath()).getComponent<StuntCourse>()->geometry();
  ASSERT_NE(course, nullptr);
  const CourseZone* zone = nullptr;
  for (const CourseZone& z : course->zones())
    if (z.kind == CourseZoneKind::Booster) zone = &z;
  ASSERT_NE(zone, nullptr);
  teleportTo(zone->boxes.front().center + glm::vec3(0.f, -0.4f, 0.f));
  EXPECT_TRUE(mine->boosting());
  g.frames(20);
  const float along = glm::dot(body().velocity(), mine->direction);
  EXPECT_GT(along, 8.f) << "a third of a second at 40 m/s² should be well under way";
  EXPECT_LE(along, mine->speed + 0.5f) << "pushed past the design speed";
  // Already faster than the design speed: left alone.
  teleportTo(zone->boxes.front().center + glm::vec3(0.f, -0.4f, 0.f));
  body().setVelocity(mine->direction * (mine->speed + 10.f));
  g.frames(2);
  EXPECT_GT(glm::dot(body().velocity(), mine->direction), mine->speed + 8.f);
  // Back at the start, out of the zone: no push.
  teleportToStart();
  EXPECT_FALSE(mine->boosting());
}
