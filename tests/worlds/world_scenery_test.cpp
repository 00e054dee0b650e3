// The meshes of a world around a course: scenery stands clear of the road, clouds float
// below the road and only over high courses, and the same course always gets the same world.
#include <gtest/gtest.h>

#include <cmath>

#include "worlds/WorldScenery.h"

namespace {

WorldTheme theme(WorldSceneryKind kind) {
  WorldTheme t;
  t.name = "test";
  t.ground = {0.2f, 0.4f, 0.6f};
  t.scenery = kind;
  t.sceneryColor = {0.5f, 0.4f, 0.3f};
  t.sceneryColor2 = {0.9f, 0.9f, 0.9f};
  t.sceneryCount = 40;
  t.sceneryMin = 60.f;
  t.sceneryMax = 300.f;
  t.cloudCount = 40;
  return t;
}

// A road from the origin: straight ahead 600 m, then a bend to the left, at `height` above
// a ground at y = -20, with a climb of `climb` metres over its second half.
WorldSite site(float height, float climb = 0.f) {
  WorldSite s;
  s.groundY = -20.f;
  for (int i = 0; i <= 200; ++i) {
    const float k = static_cast<float>(i) / 200.f;
    const float y = s.groundY + height + climb * std::max(0.f, 2.f * k - 1.f);
    if (i <= 120)
      s.road.push_back({0.f, y, -5.f * static_cast<float>(i)});
    else {
      const float a = 0.02f * static_cast<float>(i - 120);
      s.road.push_back({-200.f + 200.f * std::cos(a), y, -600.f - 200.f * std::sin(a)});
    }
  }
  return s;
}

float horizontalDistance(const glm::vec3& a, const glm::vec3& b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class EachKind : public ::testing::TestWithParam<WorldSceneryKind> {};

TEST_P(EachKind, SceneryStandsOnTheGroundClearOfTheRoad) {
  const WorldSite s = site(15.f);
  const WorldMeshes m = WorldScenery::build(theme(GetParam()), s, 7);
  ASSERT_GT(m.scenery.triangleCount(), 100u);
  ASSERT_EQ(m.scenery.positions.size(), m.scenery.colors.size());
  ASSERT_EQ(m.scenery.positions.size(), m.scenery.normals.size());
  float highest = -1e9f;
  for (const glm::vec3& p : m.scenery.positions) {
    highest = std::max(highest, p.y);
    EXPECT_GE(p.y, s.groundY - 5.f);
    EXPECT_LE(p.y, s.groundY + theme(GetParam()).sceneryMax + 1.f);
    for (const glm::vec3& r : s.road)
      ASSERT_GE(horizontalDistance(p, r), WorldScenery::kRoadClearance) << p.x << " " << p.z;
  }
  EXPECT_GT(highest, s.groundY + 60.f) << "scenery rises above the horizon";
  // Faces point out and up: nothing shows its inside to the sky.
  for (size_t i = 0; i < m.scenery.indices.size(); i += 3) {
    const glm::vec3 n = m.scenery.normals[m.scenery.indices[i]];
    EXPECT_GE(n.y, -0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind,
                         ::testing::Values(WorldSceneryKind::Peaks, WorldSceneryKind::Mesas, WorldSceneryKind::Islands,
                                           WorldSceneryKind::Skyline));

TEST(WorldScenery, TheGroundCoversTheSceneryAndFacesUpAtTheFieldsHeight) {
  const WorldSite s = site(15.f);
  const WorldMeshes m = WorldScenery::build(theme(WorldSceneryKind::Peaks), s, 1);
  ASSERT_EQ(m.ground.triangleCount(), 2u);
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (size_t i = 0; i < m.ground.positions.size(); ++i) {
    EXPECT_FLOAT_EQ(m.ground.positions[i].y, s.groundY);
    EXPECT_GT(m.ground.normals[i].y, 0.99f);
    lo = glm::min(lo, glm::vec2(m.ground.positions[i].x, m.ground.positions[i].z));
    hi = glm::max(hi, glm::vec2(m.ground.positions[i].x, m.ground.positions[i].z));
  }
  for (const glm::vec3& p : m.scenery.positions) {
    EXPECT_GT(p.x, lo.x);
    EXPECT_LT(p.x, hi.x);
    EXPECT_GT(p.z, lo.y);
    EXPECT_LT(p.z, hi.y);
  }
}

TEST(WorldScenery, CloudsFloatBelowAHighRoadAndStayOffItsClimb) {
  const WorldSite s = site(150.f, 120.f);
  const WorldMeshes m = WorldScenery::build(theme(WorldSceneryKind::Peaks), s, 3);
  ASSERT_GT(m.clouds.triangleCount(), 500u);
  EXPECT_GT(m.cloudY, s.groundY + 20.f);
  float lowestRoad = 1e9f;
  for (const glm::vec3& r : s.road) lowestRoad = std::min(lowestRoad, r.y);
  for (const glm::vec3& p : m.clouds.positions) {
    EXPECT_GT(p.y, s.groundY + 10.f);
    EXPECT_LT(p.y, lowestRoad - 10.f) << "a cloud reaches up to the road";
  }
}

TEST(WorldScenery, CloudsKeepOutOfARoadThatClimbsThroughTheirLayer) {
  // The road starts 10 m up and climbs 300 m early on, through the cloud layer's height:
  // clouds must not touch it where it does.
  WorldSite s = site(10.f);
  for (size_t i = 0; i < s.road.size(); ++i)
    s.road[i].y += 290.f * std::min(1.f, static_cast<float>(i) / (0.3f * static_cast<float>(s.road.size())));
  const WorldMeshes m = WorldScenery::build(theme(WorldSceneryKind::Mesas), s, 5);
  ASSERT_GT(m.clouds.triangleCount(), 0u);
  for (const glm::vec3& p : m.clouds.positions)
    for (const glm::vec3& r : s.road)
      if (horizontalDistance(p, r) < 30.f) {
        ASSERT_LT(p.y, r.y - 10.f) << "cloud at " << p.x << " " << p.y << " " << p.z;
      }
}

TEST(WorldScenery, NoCloudsOverALowCourse) {
  const WorldMeshes m = WorldScenery::build(theme(WorldSceneryKind::Islands), site(12.f, 10.f), 3);
  EXPECT_EQ(m.clouds.triangleCount(), 0u);
}

TEST(WorldScenery, TheSameCourseAlwaysGetsTheSameWorld) {
  const WorldTheme t = theme(WorldSceneryKind::Skyline);
  const WorldMeshes a = WorldScenery::build(t, site(150.f), 11), b = WorldScenery::build(t, site(150.f), 11);
  const WorldMeshes c = WorldScenery::build(t, site(150.f), 12);
  EXPECT_EQ(a.scenery.positions, b.scenery.positions);
  EXPECT_EQ(a.clouds.positions, b.clouds.positions);
  EXPECT_NE(a.scenery.positions, c.scenery.positions) << "another level, another town";
}

}  // namespace
