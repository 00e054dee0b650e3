// Each of the twenty courses at its start, small: the cars' spot seen from high up behind it,
// looking down the course, so its road, ramps, decoration, sky and light show and every course
// looks like itself. The interface is hidden so the picture shows the course alone.
#include <cstdio>

#include "Assets/Scripts/StuntChaseCamera.h"
#include "Assets/Scripts/StuntCourse.h"
#include "engine/render/render_components.h"
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

class CoursePictures : public GamePictures<256, 144>, public ::testing::WithParamInterface<int> {};

TEST_P(CoursePictures, AtTheStart) {
  const int level = GetParam();
  g.prefs().setInt("stuntLevel", level);
  g.start(2);
  g.frames(2);
  const std::string root = "/Levels/Level" + std::to_string(level);
  auto* course = g.at(root).getComponent<StuntCourse>();
  ASSERT_NE(course, nullptr);
  ASSERT_NE(course->geometry(), nullptr) << root << " was not built";
  g.script("disable /GameplayCanvas\ndisable /DrivingCanvas");
  vorn::SceneObject& camera = g.at("/MainCamera");
  for (auto* chase : camera.getComponents<StuntChaseCamera>()) chase->setEnabled(false);
  camera.transform().setPositionAndRotation({0.f, 80.f, 50.f}, vorn::quatFromEuler({-30.f, 0.f, 0.f}));
  char name[32];
  std::snprintf(name, sizeof name, "course_%02d", level + 1);
  check(name);
}

INSTANTIATE_TEST_SUITE_P(Levels, CoursePictures, ::testing::Range(0, 20), [](const auto& info) {
  char name[32];
  std::snprintf(name, sizeof name, "course_%02d", info.param + 1);
  return std::string(name);
});

}  // namespace
