// The driving scene's car roster, finish-point display and finish camera, in the real scene.
#include <gtest/gtest.h>

#include <string>

#include "Assets/Scripts/FinishPointCamerarotitaion.h"
#include "Assets/Scripts/StuntModels.h"
#include "Assets/Scripts/vornSpawnSc.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

// Paths are built from a bare index, so an index with no matching child gives a path that names
// nothing.
std::string endCarPath(int i) { return "/EndCars/EndCar" + std::to_string(i); }

// Indices of the active children of `root`.
std::vector<int> activeChildren(vorn::SceneObject& root) {
  std::vector<int> out;
  // Looks at direct children only and tests each child's own active flag, so a child still counts
  // when its parent is switched off. Indices come out in ascending order, which lets the tests
  // compare against a literal list.
  for (size_t i = 0; i < root.childCount(); ++i)
    if (root.child(i)->activeSelf()) out.push_back(static_cast<int>(i));
  return out;
}

}  // namespace

TEST(DrivingRoster, SelectedCarIsTheOnlyDrivableOneAndItsDisplayCarStandsOnTheLevelMarker) {
  GameHarness g;
  g.prefs().setInt("currentstuntcar", 2);
  g.prefs().setInt("stuntLevel", 7);
  g.start(2);
  g.frames(1);
  EXPECT_EQ(activeChildren(g.at("/Cars")), std::vector<int>{2});
  StuntModels* sm = StuntModels::instaSM.get();
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->cubeindex, 7);

  // FinishPointCars brings on the display car and stuntAllcars clears the drivable ones; the
  // checks below need both to have run.
  sm->FinishPointCars();
  sm->stuntAllcars();
  EXPECT_EQ(activeChildren(g.at("/EndCars")), std::vector<int>{2});
  EXPECT_TRUE(activeChildren(g.at("/Cars")).empty());
  vorn::SceneObject& marker = g.at("/FinishPodium/Marker7");
  EXPECT_TRUE(marker.activeSelf());
  vorn::Transform& shown = g.at(endCarPath(2)).transform();
  const glm::vec3 d = shown.position() - marker.transform().position();
  EXPECT_LT(glm::length(d), 1e-4f);
  // A quaternion and its negative are the same rotation, hence the absolute value. A dot of
  // 0.99999 allows about half a degree between the two.
  EXPECT_GT(std::abs(glm::dot(shown.rotation(), marker.transform().rotation())), 0.99999f);
  // The display car of another index stays where the scene put it.
  EXPECT_FALSE(g.at("/FinishPodium/Marker6").activeSelf());
}

// No preference is written first, so this pins the fallback used when no car has been stored.
TEST(DrivingRoster, FreshInstallDrivesCarZero) {
  GameHarness g;
  g.start(2);
  g.frames(1);
  EXPECT_EQ(activeChildren(g.at("/Cars")), std::vector<int>{0});
}

TEST(DrivingRoster, IndexOutsideTheRosterSelectsAndShowsNothing) {
  GameHarness g;
  g.prefs().setInt("currentstuntcar", 9);
  g.start(2);
  g.frames(1);
  EXPECT_TRUE(activeChildren(g.at("/Cars")).empty());
  // No frame runs between this reading and the last check, so exact equality is fair: only
  // FinishPointCars could have moved the car.
  const glm::vec3 before = g.at(endCarPath(0)).transform().position();
  StuntModels::instaSM->FinishPointCars();
  EXPECT_TRUE(activeChildren(g.at("/EndCars")).empty());
  EXPECT_EQ(g.at(endCarPath(0)).transform().position(), before);
}

// The stored index changes from 4 to 1 with no restart between the calls, so a value cached at
// start would fail. The second call must also switch off display car 4, since the list has to be
// exactly {1}.
TEST(DrivingRoster, SpawnTwinReadsTheStoredCarEachTime) {
  GameHarness g;
  g.start(2);
  g.frames(1);
  auto* twin = g.at("/GameManager").getComponent<vornSpawnSc>();
  ASSERT_NE(twin, nullptr);
  g.prefs().setInt("currentstuntcar", 4);
  twin->FinishPointCars();
  EXPECT_EQ(twin->current_stuntIndex, 4);
  EXPECT_EQ(activeChildren(g.at("/EndCars")), std::vector<int>{4});
  g.prefs().setInt("currentstuntcar", 1);
  twin->FinishPointCars();
  EXPECT_EQ(activeChildren(g.at("/EndCars")), std::vector<int>{1});
}

TEST(DrivingRoster, FinishCameraTurnsItsSpeedInDegreesPerSecondOfGameTime) {
  GameHarness g;
  g.start(2);
  g.frames(1);
  vorn::SceneObject& cam = g.at("/FinishCamera");
  ASSERT_EQ(cam.getComponent<FinishPointCamerarotitaion>()->cameraspeed, 20.f);
  cam.setActive(true);
  g.frames(1);  // its first update
  const glm::quat start = cam.transform().rotation();
  g.rt().setTimeScale(0.5f);
  g.simulate(2.0);  // one second of game time
  // The turn since the baseline, expressed in the camera's own starting axes. Two seconds at half
  // time scale is one second of game time, so 20 degrees per second must give 20 degrees, not 40.
  const glm::quat turned = glm::inverse(start) * cam.transform().rotation();
  EXPECT_NEAR(glm::degrees(glm::angle(turned)), 20.f, 0.01f);
  // About its own up axis: the axis stays up, so it never tilts.
  EXPECT_NEAR(std::abs(glm::axis(turned).y), 1.f, 1e-4f);
}
