// Each world as a player meets it: a driving frame two seconds into the first level of each
// theme, with the HUD, its sky, fog, ground and horizon scenery, within the draw budget.
#include "Assets/Scripts/StuntWorld.h"
#include "tests/Assets/Scripts/game_pictures.h"
#include "worlds/WorldFile.h"

namespace {

constexpr int kLevels = 20;

class WorldPictures : public GamePictures<>, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorldPictures, DrivingFrame) {
  const std::string theme = GetParam();
  std::string error;
  const auto plan = WorldFile::load(std::string(VORN_SOURCE_DIR) + "/Assets/Worlds/worlds.json", kLevels, error);
  ASSERT_TRUE(plan) << error;
  int level = -1;
  for (int i = 0; i < kLevels && level < 0; ++i)
    if (plan->themeOf(i).name == theme) level = i;
  ASSERT_GE(level, 0) << "no level is set in " << theme;

  g.prefs().setInt("stuntLevel", level);
  g.start(2);
  g.frames(1);
  g.simulate(4.6);  // past the countdown
  g.script("drive throttle 1");
  g.simulate(2.0);
  auto* world = g.at("/World").getComponent<StuntWorld>();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->shownLevel(), level);
  EXPECT_EQ(world->shownTheme(), theme);
  check("world_" + theme);
  EXPECT_LT(lastStats.drawCalls, 60);
}

INSTANTIATE_TEST_SUITE_P(Themes, WorldPictures, ::testing::Values("islands", "canyon", "peaks", "city"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
