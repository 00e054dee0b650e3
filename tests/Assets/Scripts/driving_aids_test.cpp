// Driving aids in the real driving scene: the nitrous control, downforce zones and air drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Assets/Scripts/Airdragscript.h"
#include "Assets/Scripts/Downforce.h"
#include "Assets/Scripts/NosVorn.h"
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
    if (!vorn::VehicleManager::of(g.rt())) {
      ownManager = std::make_unique<vorn::VehicleManager>();
      g.rt().addSystem(ownManager.get());
    }
    manager = vorn::VehicleManager::of(g.rt());
  }
  ~DrivingAids() override {
    if (ownManager) g.rt().removeSystem(ownManager.get());
  }
  void begin() {
    g.start(2);
    g.frames(1);
    g.simulate(4.6);  // past the countdown
  }
  vorn::SceneObject& car() { return g.at("/Cars/Car0"); }
  vorn::VehicleController& controller() { return *car().getComponent<vorn::VehicleController>(); }
  vorn::Rigidbody& body() { return *car().getComponent<vorn::Rigidbody>(); }
  NosVorn& nos() { return *g.at(kNitrous).getComponent<NosVorn>(); }
  void teleportTo(const std::string& zone, glm::vec3 offset = glm::vec3(0.f)) {
    car().transform().setPositionAndRotation(g.at("/Levels/Level0/" + zone).transform().position() + offset,
                                             glm::quat(1, 0, 0, 0));
    body().setVelocity(glm::vec3(0.f));
    g.frames(1);
  }

  GameHarness g;
  std::unique_ptr<vorn::VehicleManager> ownManager;
  vorn::VehicleManager* manager = nullptr;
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

TEST_F(DrivingAids, SliderNitrousFollowsItsSliderWhileHeldAndSpringsBack) {
  begin();
  g.script("new /GameplayCanvas/NosSlider image\nadd /GameplayCanvas/NosSlider Slider {}\n"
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
  g.start(2);
  controller().setDownforce(150.f);  // built with another value, before the aid starts
  g.frames(1);
  g.simulate(4.6);
  ASSERT_EQ(controller().downforce(), 150.f);
  teleportTo("DownForce");
  EXPECT_EQ(controller().downforce(), 800.f);
  teleportTo("Checkpoint", {0, 0, 12});  // out of the zone
  EXPECT_EQ(controller().downforce(), 80.f);
  // A zone with another tag leaves it alone.
  controller().setDownforce(300.f);
  teleportTo("AirDrag");
  EXPECT_EQ(controller().downforce(), 300.f);
  car().getComponent<Downforce>()->destroy();
  g.frames(1);
  EXPECT_EQ(controller().downforce(), 150.f);
}

TEST_F(DrivingAids, AirDragZoneGivesThePlayerCarItsDragUntilItLeaves) {
  begin();
  auto* zone = g.at("/Levels/Level0/AirDrag").getComponent<Airdragscript>();
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->airDrag, 0.5f);
  const float original = body().drag();
  ASSERT_NE(original, 0.5f);
  teleportTo("AirDrag");
  EXPECT_EQ(body().drag(), 0.5f);
  g.frames(10);
  EXPECT_EQ(body().drag(), 0.5f);
  teleportTo("Checkpoint", {0, 0, 12});
  EXPECT_EQ(body().drag(), original);
  // Only a collider tagged "Player" counts.
  car().setTag("Untagged");
  teleportTo("AirDrag");
  EXPECT_EQ(body().drag(), original);
}
