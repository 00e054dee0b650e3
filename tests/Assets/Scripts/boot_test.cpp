// The boot scene and the shared sound system, run as the game runs them.
#include <gtest/gtest.h>

#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStuntLoading.h"
#include "engine/scene/scene_loader.h"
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
  // A settings panel's slider on its own: moving it drives the listener, saving stores it.
  GameHarness g;
  g.start(0);
  g.script("new /Panel canvas\nnew /Panel/Volume image\nadd /Panel/Volume Slider {}");
  auto& volume = g.at("/Panel/Volume");
  vorn::Component* sv = nullptr;
  ASSERT_NE(sv = &volume.addComponent<SliderVorn>(), nullptr);
  std::string err;
  ASSERT_TRUE(vorn::setFieldsFromJson(*sv, {{"audioSource", "/Panel/Volume"}}, err)) << err;
  ASSERT_TRUE(vorn::setFieldsFromJson(*volume.getComponent<vorn::Slider>(),
                                      {{"onValueChanged", {{{"target", "/Panel/Volume"}, {"call", "SliderVorn.cahangevalume"}}}}},
                                      err))
      << err;
  g.script(R"(frames 1
expect pref float MaxSound == 1
expect field Slider.value == 1
slide /Panel/Volume 0.4
expect listener == 0.4
expect pref float MaxSound == 1
call SliderVorn.save
expect pref float MaxSound == 0.4)");
}
