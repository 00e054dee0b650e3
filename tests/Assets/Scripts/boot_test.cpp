// The boot scene and the shared sound system, run as the game runs them.
#include <gtest/gtest.h>

#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStuntLoading.h"
#include "tests/Assets/Scripts/game_harness.h"

TEST(Boot, SoundSystemIsTheSameObjectAcrossSceneLoads) {
  GameHarness g;
  g.start(0);
  g.frames(1);
  SoundVorn_System* first = SoundVorn_System::instaSound.get();
  ASSERT_NE(first, nullptr);
  g.simulate(6.1);
  ASSERT_EQ(g.rt().activeScene(), 1);
  g.rt().loadSceneNow(2);
  g.frames(2);
  EXPECT_EQ(SoundVorn_System::instaSound.get(), first);
  EXPECT_TRUE(first->object().activeInHierarchy());
}

TEST(Boot, ButtonSoundPlaysTheClickAtTheSavedVolume) {
  GameHarness g;
  g.prefs().setFloat("MaxSound", 0.4f);
  g.start(0);
  g.frames(1);
  SoundVorn_System::instaSound->ButtonSound();
  ASSERT_EQ(g.audio().oneShots().size(), 1u);
  EXPECT_EQ(g.audio().oneShots()[0].clip, "click");
  EXPECT_NEAR(g.audio().oneShots()[0].volume, 0.4f, 1e-5);
}

TEST(Boot, VolumeSliderSavesOnlyThroughSave) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  SliderVorn* s = SliderVorn::instanceSC.get();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(g.prefs().getFloat("MaxSound"), 1.f);
  g.script("slide /MenuCanvas/SettingsPanel/VolumeSlider 0.4\nexpect listener == 0.4\nexpect pref float MaxSound == 1");
  s->save();
  EXPECT_FLOAT_EQ(g.prefs().getFloat("MaxSound"), 0.4f);
}
