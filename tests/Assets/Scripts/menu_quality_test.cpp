// The graphics preset selector of the settings panels, the saved choice across a restart, and
// the command line's preset for one run.
#include <gtest/gtest.h>

#include "Assets/Scripts/VornQuality.h"
#include "engine/app/app.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

// The index is the preset's number. The tests compare it with the saved value and cast it to
// vorn::Quality, so both tables have to keep the order Low, Medium, High, and each look is a child
// of the button at the same index.
const char* const kLooks[] = {"/MenuCanvas/SettingsPanel/Graphics/Low/Selected",
                              "/MenuCanvas/SettingsPanel/Graphics/Medium/Selected",
                              "/MenuCanvas/SettingsPanel/Graphics/High/Selected"};
const char* const kButtons[] = {"/MenuCanvas/SettingsPanel/Graphics/Low", "/MenuCanvas/SettingsPanel/Graphics/Medium",
                                "/MenuCanvas/SettingsPanel/Graphics/High"};

// Goes in through the menu's own button, then gives the panel 30 frames before a caller looks at
// it or presses in it. Tests that need a saved value put it in the prefs before calling this, so
// the scene starts with it in place.
void openSettings(GameHarness& g) {
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/SettingsButton");
  g.frames(30);
}

// Exactly the look of `chosen` is lit.
void expectLit(GameHarness& g, int chosen) {
  // All three looks are checked, so one left lit from an earlier choice fails as surely as a dark
  // one. For chosen = 1 the expected states are false, true, false.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.at(kLooks[i]).activeSelf(), i == chosen) << kLooks[i];
}

// The returned function holds the bare pointer and not a copy of the text, so `name` must outlive
// it; the callers pass literals.
GameHarness::Options quality(const char* name) {
  return [name](vorn::SessionOptions& o) { o.quality = name; };
}

TEST(GraphicsPreset, EachButtonSavesItsPresetAndLightsAlone) {
  for (int i : {0, 1, 2, 0}) {
    GameHarness g;
    // The saved value starts at the other end, 2 before Low and 0 before High, so the press has to
    // change it. For Medium 2 - 1 gives 1 again, which covers pressing the preset already chosen.
    g.prefs().setInt(VornQuality::kKey, 2 - i % 3);
    openSettings(g);
    // Marked once the panel is open, so that the press which opened it stays out of the click
    // count.
    g.audio().mark();
    g.press(kButtons[i]);
    // -1 is no preset's number, so a missing key cannot pass for Low, which is 0.
    EXPECT_EQ(g.prefs().getInt(VornQuality::kKey, -1), i);
    EXPECT_EQ(g.audio().oneShotCount("click"), 1);
    EXPECT_EQ(VornQuality::current(g.prefs()), static_cast<vorn::Quality>(i));
    expectLit(g, i);
  }
}

TEST(GraphicsPreset, TheChoiceSurvivesARestartInBothPanels) {
  GameHarness g;
  openSettings(g);
  g.press(kButtons[0]);
  g.restart();
  openSettings(g);
  expectLit(g, 0);
  // The driving scene's panel shows the same choice.
  g.rt().loadSceneNow(2);
  g.frames(2);
  g.script("call GameManagerSc.settingBtn");
  g.frames(30);
  EXPECT_TRUE(g.at("/PanelCanvas/SettingsPanel/Card/Graphics/Low/Selected").activeSelf());
  EXPECT_FALSE(g.at("/PanelCanvas/SettingsPanel/Card/Graphics/High/Selected").activeSelf());
  EXPECT_EQ(VornQuality::current(g.prefs()), vorn::Quality::Low);
}

TEST(GraphicsPreset, TheCommandLinePresetLastsOneRunAndSavesNothing) {
  GameHarness g(quality("high"));
  // The saved Low differs from the command line's High, so the checks can tell which of the two is
  // in force.
  g.prefs().setInt(VornQuality::kKey, 0);
  openSettings(g);
  EXPECT_EQ(VornQuality::current(g.prefs()), vorn::Quality::High);
  expectLit(g, 2);
  EXPECT_EQ(g.prefs().getInt(VornQuality::kKey, -1), 0);
  // Empty options take the place of quality("high"), so this run has only the saved 0 to go by.
  g.restart({});
  openSettings(g);
  EXPECT_EQ(VornQuality::current(g.prefs()), vorn::Quality::Low);
  expectLit(g, 0);
}

TEST(GraphicsPreset, AChoiceInAPanelTakesOverFromTheCommandLine) {
  GameHarness g(quality("low"));
  // Saved 2, command line low and pressed 1 all differ, so Medium can only come from the press.
  g.prefs().setInt(VornQuality::kKey, 2);
  openSettings(g);
  g.press(kButtons[1]);
  EXPECT_EQ(VornQuality::current(g.prefs()), vorn::Quality::Medium);
  EXPECT_EQ(g.prefs().getInt(VornQuality::kKey, -1), 1);
  expectLit(g, 1);
}

TEST(GraphicsPreset, AnUnknownSavedValueReadsAsTheDriversDefault) {
  GameHarness g;
  g.prefs().setInt(VornQuality::kKey, 7);
  EXPECT_EQ(VornQuality::current(g.prefs(), vorn::Quality::Low), vorn::Quality::Low);
  openSettings(g);
  g.script("call VornQuality.QualityBtn(5)");  // bound to no preset: nothing changes
  // The unknown 7 stays as it was: neither falling back to a default nor opening the panel writes
  // a valid number over it.
  EXPECT_EQ(g.prefs().getInt(VornQuality::kKey, -1), 7);
}

TEST(GraphicsPreset, TheCommandLineTakesOnlyTheThreeNames) {
  // The capital letter is accepted, and the option keeps the spelling it was given.
  auto o = vorn::parseCommandLine({"--quality", "Medium"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->quality, "Medium");
  // "2" is the number saved for High, but the command line takes names and not numbers.
  for (const char* bad : {"ultra", "", "2"}) {
    auto refused = vorn::parseCommandLine({"--quality", bad});
    EXPECT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().find("--quality needs low, medium or high"), std::string::npos) << refused.error();
  }
  auto missing = vorn::parseCommandLine({"--quality"});
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error(), "--quality needs a value");
}

TEST(GraphicsPreset, AFirstStartPicksLowOnSoftwareAndOnAPhonesBrowser) {
  struct Case {
    const char* renderer;
    const char* version;
    bool phone;
    vorn::Quality expected;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", false, vorn::Quality::Low},
      {"softpipe", "3.3 (Core Profile) Mesa 22.3.6", false, vorn::Quality::Low},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", "WebGL 2.0", false,
       vorn::Quality::Low},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "4.6 (Core Profile) Mesa 22.3.6", false, vorn::Quality::High},
      {"Adreno (TM) 640", "WebGL 2.0 (OpenGL ES 3.0 Chromium)", true, vorn::Quality::Low},  // a phone's browser
      {"Apple M1", "WebGL 2.0 (OpenGL ES 3.0 Chromium)", false, vorn::Quality::High},       // a desktop's browser
  };
  // The last two rows share one version string, so the version alone cannot decide between Low and
  // High there.
  for (const Case& c : cases) EXPECT_EQ(vorn::defaultQuality(c.renderer, c.version, c.phone), c.expected) << c.renderer;
}

}  // namespace
