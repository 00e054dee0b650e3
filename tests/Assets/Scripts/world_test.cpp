// The world follows the shown level: its theme's sky and fog on the sun, its own ground in
// place of the course's field, the cameras reaching out to the fog; turned off, everything
// is as the scene had it. A broken worlds file is reported with its place and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Assets/Scripts/StuntWorld.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "worlds/WorldFile.h"

namespace {

// Runs the driving scene through the game harness and keeps the sun's fog colour and the main
// camera's far clip as a baseline, so a test can tell whether the world changed them or put them
// back. The members hold nothing useful until begin() has run.
class World : public ::testing::Test {
 protected:
  // The level preference has to be stored before the scene starts, as the scene picks its level
  // from it. The baseline is read before the test runs frames of its own. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void begin(int level) {
    g.prefs().setInt("stuntLevel", level);
    g.start(2);
    sun = g.at("/Sun").getComponent<vorn::DirectionalLight>();
    ASSERT_NE(sun, nullptr);
    sceneFog = sun->fogColor;
    sceneFar = g.at("/MainCamera").getComponent<vorn::Camera>()->farClip;
  }
  // Levels are named from zero, so level 15 is looked up at /Levels/Level15/Ground. Gives null
  // when that object or its renderer is absent, which is why callers assert on it before reading
  // enabled().
  vorn::MeshRenderer* courseGround(int level) {
    vorn::SceneObject* o = g.rt().find("/Levels/Level" + std::to_string(level) + "/Ground");
    return o ? o->getComponent<vorn::MeshRenderer>() : nullptr;
  }

  GameHarness g;
  vorn::DirectionalLight* sun = nullptr;
  glm::vec4 sceneFog{0.f};
  float sceneFar = 0.f;
};

TEST_F(World, DressesTheShownLevelAndPutsTheSceneBackWhenTurnedOff) {
  std::string error;
  const auto plan = WorldFile::load(std::string(VORN_SOURCE_DIR) + "/Assets/Worlds/worlds.json", 20, error);
  ASSERT_TRUE(plan) << error;
  const int level = 15;
  const WorldTheme& theme = plan->themeOf(level);
  begin(level);
  g.frames(2);
  auto* world = g.at("/World").getComponent<StuntWorld>();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->shownLevel(), level);
  EXPECT_EQ(world->shownTheme(), theme.name);
  // The sun's fog colour has four components and the theme's has three, so the fourth is left out
  // of the comparison.
  EXPECT_EQ(glm::vec3(sun->fogColor), theme.fogColor);
  EXPECT_EQ(glm::vec3(sun->skyTop), theme.skyTop);
  EXPECT_GE(g.at("/MainCamera").getComponent<vorn::Camera>()->farClip, theme.fogEnd);
  ASSERT_NE(courseGround(level), nullptr);
  EXPECT_FALSE(courseGround(level)->enabled()) << "the world's ground replaces the course's field";
  for (const char* part : {"/World/Ground", "/World/Scenery"}) {
    vorn::SceneObject* o = g.rt().find(part);
    ASSERT_NE(o, nullptr) << part;
    auto* r = o->getComponent<vorn::MeshRenderer>();
    ASSERT_NE(r, nullptr) << part;
    EXPECT_TRUE(r->isActiveAndEnabled()) << part;
    EXPECT_GT(r->customMesh()->indexCount(), 0u) << part;
  }
  EXPECT_EQ(glm::vec3(g.rt().find("/World/Ground")->getComponent<vorn::MeshRenderer>()->color), theme.ground);

  // Turning the object off must undo each change checked above; one frame is run before looking.
  g.at("/World").setActive(false);
  g.frames(1);
  EXPECT_EQ(sun->fogColor, sceneFog);
  EXPECT_EQ(g.at("/MainCamera").getComponent<vorn::Camera>()->farClip, sceneFar);
  EXPECT_TRUE(courseGround(level)->enabled());
  EXPECT_EQ(g.rt().find("/World/Scenery"), nullptr);

  g.at("/World").setActive(true);
  g.frames(1);
  EXPECT_EQ(world->shownTheme(), theme.name);
  EXPECT_EQ(glm::vec3(sun->fogColor), theme.fogColor);
  EXPECT_FALSE(courseGround(level)->enabled());
}

TEST_F(World, ABrokenWorldsFileIsReportedWithItsPlaceAndChangesNothing) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vorn_world_test_broken.json";
  {
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/Assets/Worlds/worlds.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("\"levels\": [\"islands\"");
    ASSERT_NE(at, std::string::npos);
    // The 20 characters replaced are the whole matched text, up to the closing quote of "islands",
    // so the rest of the array stays valid JSON and only the theme name is wrong.
    text.replace(at, 20, "\"levels\": [\"moon\"");
    std::ofstream(file) << text;
  }
  begin(0);
  StuntWorld* shipped = g.at("/World").getComponent<StuntWorld>();
  // With the shipped world off, a changed fog or hidden field could only come from the broken one.
  g.at("/World").setActive(false);
  vorn::SceneObject& o = g.rt().createObject("BadWorld");
  // Kept inactive while its fields are filled in, so the component first becomes active with the
  // broken path already set.
  o.setActive(false);
  auto& bad = o.addComponent<StuntWorld>();
  bad.worlds = file.string();
  bad.levels = shipped->levels;
  bad.sun = &g.at("/Sun");
  vorn::LogRecorder log;
  // The recorder is a local, so the previous one is put back before the checks, where a failed
  // ASSERT could return early.
  vorn::LogRecorder* before = vorn::setLogRecorder(&log);
  o.setActive(true);
  g.frames(2);
  vorn::setLogRecorder(before);
  std::filesystem::remove(file);

  bool reported = false;
  for (const vorn::LogLine& l : log.lines())
    reported = reported ||
               (l.level == vorn::LogLevel::Error && l.text.find("/BadWorld: StuntWorld: " + file.string() + ":") == 0 &&
                l.text.find("levels[0] (level 1): unknown theme \"moon\"") != std::string::npos);
  EXPECT_TRUE(reported) << "no located error for the broken file";
  EXPECT_EQ(bad.shownLevel(), -1);
  EXPECT_EQ(sun->fogColor, sceneFog);
  EXPECT_EQ(o.childCount(), 0u);
  ASSERT_NE(courseGround(0), nullptr);
  EXPECT_TRUE(courseGround(0)->enabled());
}

}  // namespace
