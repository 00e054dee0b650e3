// Each of the twenty courses at its start and at its signature moment, small: the cars' spot seen from high up behind
// it, looking down the course, so its road, ramps, decoration, sky and light show and every course looks like itself.
// The interface is hidden so the picture shows the course alone.
#include <algorithm>
#include <cstdio>

#include "Assets/Scripts/StuntChaseCamera.h"
#include "Assets/Scripts/StuntCourse.h"
#include "courses/CourseGeometry.h"
#include "engine/core/math.h"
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

// Each course at its signature moment: its named piece seen from above and to the side, so
// the loop, drop or wall stands out against the world below.
TEST_P(CoursePictures, AtItsSignatureMoment) {
  const int level = GetParam();
  g.prefs().setInt("stuntLevel", level);
  g.start(2);
  g.frames(2);
  const std::string root = "/Levels/Level" + std::to_string(level);
  auto* course = g.at(root).getComponent<StuntCourse>();
  ASSERT_NE(course, nullptr);
  const CourseGeometry* geometry = course->geometry();
  ASSERT_NE(geometry, nullptr) << root << " was not built";
  const int piece = geometry->plan().signature - 1;
  ASSERT_GE(piece, 0) << "no signature piece named";
  // The middle of the piece (for a gap: the flight over it) and the road's heading there.
  std::vector<const CourseStation*> on;
  for (const CourseStation& st : geometry->stations())
    if (st.piece == piece) on.push_back(&st);
  ASSERT_FALSE(on.empty());
  const CourseStation& first = *on.front();
  glm::vec3 middle(0.f), lo(1e9f), hi(-1e9f);
  for (const CourseStation* st : on) {
    middle += st->center;
    lo = glm::min(lo, st->center);
    hi = glm::max(hi, st->center);
  }
  middle /= static_cast<float>(on.size());
  // Far enough out to take in the whole piece, a 300 m drop included.
  const float reach = std::max(50.f, 0.7f * glm::length(hi - lo));
  const glm::vec3 eye =
      middle - first.forward() * reach + first.right() * (0.8f * reach) + glm::vec3(0.f, 0.4f * reach, 0.f);
  g.script("disable /GameplayCanvas\ndisable /DrivingCanvas");
  vorn::SceneObject& camera = g.at("/MainCamera");
  for (auto* chase : camera.getComponents<vorn::ChaseCamera>()) chase->setEnabled(false);
  camera.transform().setPositionAndRotation(eye, vorn::lookRotation(glm::normalize(middle - eye)));
  char name[40];
  std::snprintf(name, sizeof name, "course_%02d_signature", level + 1);
  check(name);
  std::printf("%s: %d draw calls, %lld triangles\n", name, lastStats.drawCalls,
              static_cast<long long>(lastStats.triangles));
  EXPECT_LT(lastStats.drawCalls, 60) << "draw calls over the frame budget";
}

// The game keeps one renderer across scene loads: after the driving scene is loaded again
// its new course draws as the first did, and the first course's mesh (whose only copy the
// renderer held) is let go.
class CourseReload : public GamePictures<256, 144> {};

TEST_F(CourseReload, ALoadedAgainCourseDrawsTheSameAndTheOldMeshGoes) {
  vorn::RenderSystem draw(*renderer_);
  draw.setFrameSize({kW, kH});
  draw.setQuality(vorn::Quality::High);
  g.rt().addSystem(&draw);
  g.prefs().setInt("stuntLevel", 19);
  auto shot = [&] {
    g.frames(2);
    g.script("disable /GameplayCanvas\ndisable /DrivingCanvas");
    vorn::SceneObject& camera = g.at("/MainCamera");
    for (auto* chase : camera.getComponents<StuntChaseCamera>()) chase->setEnabled(false);
    camera.transform().setPositionAndRotation({0.f, 80.f, 50.f}, vorn::quatFromEuler({-30.f, 0.f, 0.f}));
    draw.drawFrame(g.rt());
    return draw.screenshot();
  };
  g.start(2);
  const vorn::Picture first = shot();
  auto* road = g.at("/Levels/Level19/Road").getComponent<vorn::MeshRenderer>();
  ASSERT_NE(road, nullptr);
  const std::weak_ptr<const vorn::Mesh> firstMesh = road->customMesh();
  ASSERT_FALSE(firstMesh.expired());
  EXPECT_TRUE(firstMesh.lock()->data().vertices.empty()) << "the drawn course kept its CPU copy";

  ASSERT_TRUE(g.rt().loadSceneNow(2));
  const vorn::Picture again = shot();
  vorn::GoldenOptions exact;
  exact.channelTolerance = 2;
  exact.maxBadFraction = 0.0;
  const vorn::GoldenResult r = vorn::compareImages(again, first, exact);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(firstMesh.expired()) << "the first course's mesh outlives its scene";
  g.rt().removeSystem(&draw);
}

INSTANTIATE_TEST_SUITE_P(Levels, CoursePictures, ::testing::Range(0, 20), [](const auto& info) {
  char name[32];
  std::snprintf(name, sizeof name, "course_%02d", info.param + 1);
  return std::string(name);
});

}  // namespace
