// The driving scene as a player sees it: the countdown, the HUD mid-run, the chase view down
// a mega ramp, the slow-motion view mid-gap, the view just after a respawn, and the pause,
// level-complete and exit panels, each once its pop-in has settled.
#include "engine/physics/rigidbody.h"
#include "tests/Assets/Scripts/game_pictures.h"

namespace {

using DrivingPictures = GamePictures<>;

class DrivingScene : public DrivingPictures {
 protected:
  void begin(int level = 0) {
    g.prefs().setInt("stuntLevel", level);
    g.prefs().setInt("coins", 4200);
    g.start(2);
    g.frames(1);
  }
  /// Past the countdown's release, driving for `seconds` at full throttle.
  void driveFor(double seconds) {
    g.simulate(4.6);
    g.script("drive throttle 1");
    g.simulate(seconds);
  }
};

TEST_F(DrivingScene, CountdownShowsTwo) {
  begin();
  g.simulate(1.5 + 0.6);  // "2" has been up long enough for its animation to settle
  g.script("expect text /GameplayCanvas/CountDown == \"2\"\nexpect active /GameplayCanvas/CountDown");
  check("driving_countdown");
}

TEST_F(DrivingScene, MidRunHudWithNitrousHeld) {
  begin();
  driveFor(1.5);
  g.script("hold /GameplayCanvas/NitrousButton");
  g.simulate(0.5);
  g.script("expect nitro on\nexpect car speed > 20");
  check("driving_hud");
}

TEST_F(DrivingScene, ChaseViewDownAMegaRamp) {
  begin(7);  // level 8: its 160 m tower drop at 45 degrees
  g.simulate(4.6);
  g.script("drive autopilot");
  // Well down a drop: on the road, falling fast along it, with the run-out ahead in view.
  auto* body = g.at("/Cars/Car0").getComponent<vorn::Rigidbody>();
  ASSERT_NE(body, nullptr);
  int steep = 0;
  for (int f = 0; f < 90 * 60 && steep < 20; ++f) {
    g.frames(1);
    steep = body->velocity().y < -25.f && g.tryScript("expect car grounded") ? steep + 1 : 0;
  }
  ASSERT_GE(steep, 20) << "the car never ran down the drop";
  g.script("expect car grounded\nexpect camera clear\nexpect active /MainCamera");
  check("driving_mega_ramp");
}

TEST_F(DrivingScene, SlowMotionViewMidGap) {
  begin();
  g.simulate(4.6);
  g.script("drive autopilot\nuntil timescale == 0.3 within 20");
  g.simulate(1.2);  // past the blend, the car over the middle of the gap
  g.script("expect timescale == 0.3\nexpect car grounded false\nexpect active /ColliderCamera\nexpect camera clear");
  check("driving_slow_motion");
}

TEST_F(DrivingScene, JustAfterARespawn) {
  begin();
  driveFor(2.0);
  g.script("drive off\nteleport exit");
  g.simulate(0.5);  // the fade has cleared
  g.script("expect field StuntVornCarSc.respawnCount == 1\nexpect car on road\nexpect camera clear");
  check("driving_respawn");
}

// Low: the 3D view below full resolution with its cheaper shadows and plain sky, the
// interface sharp over it.
TEST_F(DrivingScene, MidRunHudAtLow) {
  quality = vorn::Quality::Low;
  begin();
  driveFor(1.5);
  g.script("hold /GameplayCanvas/NitrousButton");
  g.simulate(0.5);
  check("driving_hud_low");
}

TEST_F(DrivingScene, SettingsPanelWithItsPresetSelector) {
  g.prefs().setInt("graphicsquality", 0);
  begin();
  driveFor(0.5);
  g.script("drive off\ncall GameManagerSc.settingBtn");
  g.simulate(1.0);
  check("driving_settings");
}

TEST_F(DrivingScene, PausePanel) {
  begin();
  driveFor(1.0);
  g.script("drive off\ncall GameManagerSc.pausedBtn");
  g.simulate(1.0);
  g.script("expect active /PanelCanvas/PausePanel\nexpect timescale == 0");
  check("driving_pause");
}

TEST_F(DrivingScene, LevelCompletePanel) {
  begin(4);
  driveFor(0.5);
  g.script("drive off\nteleport complete");
  g.simulate(2.2);
  g.script("expect active /PanelCanvas/LevelCompletePanel\nuntil ad showing interstitial0 within 1\nads close");
  g.simulate(1.0);
  check("driving_level_complete");
}

TEST_F(DrivingScene, ExitPanel) {
  begin();
  driveFor(0.5);
  g.script("drive off");
  for (int fall = 0; fall < 4; ++fall) {
    g.script("teleport exit");
    g.frames(20);
  }
  g.script("expect active /PanelCanvas/ExitPanel\nuntil ad showing interstitial0 within 1\nads close");
  g.simulate(1.0);
  check("driving_exit");
}

}  // namespace
