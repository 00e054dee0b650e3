// A save the game cannot write is told on the menu, with the same words as in the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/game_session.h"
#include "engine/prefs/data_dir.h"
#include "engine/prefs/sqlite_prefs.h"
#include "engine/ui/widgets.h"
#include "game/game_setup.h"

namespace {

TEST(SaveNotice, TheMenuSaysProgressCannotBeSaved) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "savenoticeXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::filesystem::path dir = tmpl;
  vorn::SessionOptions o;
  o.assetRoot = VORN_SOURCE_DIR;
  o.scenes = vornstunt::sceneFiles();
  o.testDoubles = true;
  o.launchBrowser = false;
  o.dataDir = dir;
  {
    vorn::SqlitePrefs first(vorn::prefsPath(dir));  // another game holds the folder
    first.setInt("coins", 3000);
    ASSERT_TRUE(first.commit());
    vorn::GameSession second(o, vornstunt::configureSession);
    EXPECT_EQ(second.prefs().getInt("coins"), 3000);  // plays from the saved state
    ASSERT_TRUE(second.boot());
    second.frame(1.f / 60.f);
    EXPECT_EQ(second.runtime().find("/SaveNotice"), nullptr) << "only the menu shows it";
    second.runtime().loadSceneNow(1);
    second.frame(1.f / 60.f);
    vorn::SceneObject* text = second.runtime().find("/SaveNotice/Bar/Text");
    ASSERT_NE(text, nullptr);
    const std::string expected =
        "progress cannot be saved: " + vorn::prefsPath(dir).string() + ": another game is using this save folder";
    EXPECT_EQ(text->getComponent<vorn::Label>()->text, expected);
    int lines = 0;
    for (const auto& l : second.log().lines()) lines += l.text == expected;
    EXPECT_EQ(lines, 1);
    second.prefs().setInt("coins", 9);
    second.frame(1.f / 60.f);
  }
  EXPECT_EQ(vorn::SqlitePrefs(vorn::prefsPath(dir)).getInt("coins"), 3000);  // the first game's progress stands
  std::filesystem::remove_all(dir);
}

}  // namespace
