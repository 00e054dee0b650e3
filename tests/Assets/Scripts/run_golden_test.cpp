// Pictures of what the run timer adds: the level-complete panel with the medal earned, the
// level selection with medals and best times, and the ghost car on the road ahead.
#include <cmath>

#include "Assets/Scripts/MedalRules.h"
#include "Assets/Scripts/RunTimer.h"
#include "game/reference_run.h"
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

using RunPictures = GamePictures<>;

TEST_F(RunPictures, LevelCompleteWithTheMedalEarned) {
  g.start(2);
  g.frames(1);
  g.script("drive autopilot");
  // The limit makes a run that never reaches the finish fail here instead of waiting without end.
  g.script("until active /FinishCamera within 60");
  g.simulate(2.2);
  // Gold and not author, because a time that only ties the author target does not beat it. The
  // interstitial has to come up and be closed before the panel is pictured.
  g.script("expect medal 1 == gold\nuntil ad showing interstitial0 within 1\nads close");
  g.simulate(1.0);
  check("run_level_complete_gold");
}

TEST_F(RunPictures, LevelSelectionWithMedalsAndBestTimes) {
  // Best times just inside each medal of the courses' own targets, so a reworked course keeps them.
  auto targets = [](int level) {
    std::string error;
    auto plan = CourseFile::load(std::string(VORN_SOURCE_DIR) + "/" + MedalRules::courseFile(level), error);
    EXPECT_TRUE(plan) << error;
    // A course that fails to load has already failed the test above; the empty targets only let
    // the lambda return.
    return plan ? plan->medals : CourseMedals{};
  };
  // Turns seconds into steps at 120 a second. The small addition stops a float just under a whole
  // step from being cut down by one: 41.999996 s gives 5039.9995, which would floor to 5039 but
  // now gives 5040.
  auto steps = [](float seconds) { return static_cast<int>(std::floor(seconds * 120.0 + 1e-3)); };
  g.prefs().setInt("stuntlevelcomplete", 6);
  // Keys count levels from 0, while the script's medals count from 1. Author needs one step less
  // than its target, but gold and silver still hold at exactly theirs. Level 4 gets 600 steps, or
  // 5 s, over silver and so bronze; level 5 gets no time and must show none.
  g.prefs().setInt(RunTimer::bestKey(0), steps(targets(0).author) - 1);
  g.prefs().setInt(RunTimer::bestKey(1), steps(targets(1).gold));
  g.prefs().setInt(RunTimer::bestKey(2), steps(targets(2).silver));
  g.prefs().setInt(RunTimer::bestKey(3), steps(targets(3).silver) + 600);
  g.prefs().setInt(RunTimer::bestKey(5), steps(targets(5).gold) - 60);  // on the newest level but one
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.loadingF");
  g.script(
      "expect medal 1 == author\nexpect medal 2 == gold\nexpect medal 3 == silver\nexpect medal 4 == bronze\n"
      "expect medal 6 == gold\nexpect medal 5 == none");
  check("run_level_selection_medals");
}

TEST_F(RunPictures, GhostAheadOnTheRoad) {
  std::string error;
  auto best = vornstunt::referenceRun(VORN_SOURCE_DIR, 0, error);
  ASSERT_TRUE(best) << error;
  // The best time is the record's own step count, so the two saved values agree. Both go in before
  // the start, as the scene takes its ghost from the saved run.
  g.prefs().setInt(RunTimer::bestKey(0), static_cast<int>(best->steps.size()));
  g.prefs().setBlob(RunTimer::recordKey(0), best->encode());
  g.start(2);
  g.frames(1);
  g.simulate(4.6);
  // Part throttle lets the reference run draw ahead, which puts the ghost in front of the player's
  // car for the picture.
  g.script("drive throttle 0.6");
  g.simulate(2.5);
  g.script("expect ghost visible");
  check("run_ghost");
}

}  // namespace

namespace {

TEST_F(RunPictures, ReplayBehindTheChaseCamera) {
  g.start(2);
  g.frames(1);
  g.script("drive autopilot");
  g.script("until active /FinishCamera within 60");
  g.simulate(2.2);
  g.script("until ad showing interstitial0 within 1\nads close");
  g.simulate(0.5);
  g.press("/PanelCanvas/LevelCompletePanel/Card/RunResult/WatchReplay");
  g.simulate(3.0);
  // The finish had switched to FinishCamera, so this makes sure the view is back on the chase
  // camera before the picture.
  g.script("expect active /ReplayCar\nexpect active /MainCamera");
  check("run_replay");
}

}  // namespace

namespace {

TEST_F(RunPictures, SettingsWithTheGhostSwitches) {
  // Only the author's ghost is switched on here. The text GHOST ON below comes with no saved value
  // for that switch, so it also pins its default.
  g.prefs().setInt("authorghost", 1);
  g.start(2);
  g.frames(1);
  g.simulate(5);
  g.script("call GameManagerSc.settingBtn");
  g.simulate(1);
  g.script(
      "expect text /PanelCanvas/SettingsPanel/Card/GhostSwitch/Text == \"GHOST ON\"\n"
      "expect text /PanelCanvas/SettingsPanel/Card/AuthorGhostSwitch/Text == \"AUTHOR ON\"");
  check("run_settings_ghosts");
}

}  // namespace

namespace {

TEST_F(RunPictures, MenuSettingsWithTheGhostSwitch) {
  g.prefs().setInt("ghosts", 0);
  g.start(1);
  g.frames(2);
  g.script("call VornStunt_MainMenu.SettingMainMenuBtn");
  g.simulate(1);
  g.script("expect text /MenuCanvas/SettingsPanel/Panel/GhostSwitch/Text == \"GHOST OFF\"");
  check("run_menu_settings_ghosts");
}

}  // namespace

namespace {

TEST_F(RunPictures, LevelCompleteSlowerThanTheBest) {
  // 1200 steps are 10 s, so the autopilot's run is the slower one and the panel has to show the
  // ThisRun line.
  g.prefs().setInt(RunTimer::bestKey(0), 1200);  // a best no one drives again
  g.start(2);
  g.frames(1);
  g.script("drive autopilot");
  g.script("until active /FinishCamera within 60");
  g.simulate(2.2);
  g.script("until ad showing interstitial0 within 1\nads close");
  g.simulate(1.0);
  g.script("expect active /PanelCanvas/LevelCompletePanel/Card/RunResult/ThisRun");
  check("run_level_complete_slower");
}

}  // namespace
