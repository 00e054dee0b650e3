// The boot scene and the shared sound system, run as the game runs them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/VornStuntLoading.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_loader.h"
#include "tests/Assets/Scripts/game_harness.h"

// Exercises the sound system, the volume slider and the loading screen through a headless game,
// with a fresh GameHarness per case so that preferences, recorded sounds and platform state start
// clean. Some tests start a real scene by index, while others build bare objects by script and
// need no scene. Either way a frame has to run before the components' start-up effects can be
// checked. The sound system and slider are reached through static instance pointers, and their
// volume passes between them through the MaxSound preference and the listener.
TEST(Boot, SoundSystemIsTheSameObjectAcrossSceneLoads) {
  GameHarness g;
  g.start(0);
  g.frames(1);
  SoundVorn_System* first = SoundVorn_System::instaSound.get();
  ASSERT_NE(first, nullptr);
  // Long enough for the circle to fill and scene 1 to load by itself, so the object has to survive
  // that load as well as the direct one to scene 2.
  g.simulate(6.1);
  ASSERT_EQ(g.rt().activeScene(), 1);
  g.rt().loadSceneNow(2);
  g.frames(2);
  EXPECT_EQ(SoundVorn_System::instaSound.get(), first);
  EXPECT_TRUE(first->object().activeInHierarchy());
}

TEST(Boot, ButtonSoundPlaysTheClickAtTheSavedVolume) {
  GameHarness g;
  // Stored before the scene starts, and different from the 1 that a missing key is given, so a
  // volume of 0.4 can only come from the preference.
  g.prefs().setFloat("MaxSound", 0.4f);
  g.start(0);
  g.frames(1);
  SoundVorn_System::instaSound->ButtonSound();
  ASSERT_EQ(g.audio().oneShots().size(), 1u);
  EXPECT_EQ(g.audio().oneShots()[0].clip, "click");
  EXPECT_NEAR(g.audio().oneShots()[0].volume, 0.4f, 1e-5);
}

namespace {

// A settings panel's slider on its own, its value-changed bound to cahangevalume, not started yet.
void addVolumeSlider(GameHarness& g) {
  g.script("new /Panel canvas\nnew /Panel/Volume image\nadd /Panel/Volume Slider {}");
  auto& volume = g.at("/Panel/Volume");
  vorn::Component* sv = nullptr;
  // A failing ASSERT returns from this helper only; the calling test carries on.
  ASSERT_NE(sv = &volume.addComponent<SliderVorn>(), nullptr);
  auto source = vorn::setFieldsFromJson(*sv, {{"audioSource", "/Panel/Volume"}});
  ASSERT_TRUE(source) << source.error();
  // The handler is bound by path and by type and method name in a string, so the compiler does not
  // catch a rename of cahangevalume.
  auto binding = vorn::setFieldsFromJson(
      *volume.getComponent<vorn::Slider>(),
      {{"onValueChanged", {{{"target", "/Panel/Volume"}, {"call", "SliderVorn.cahangevalume"}}}}});
  ASSERT_TRUE(binding) << binding.error();
}

}  // namespace

TEST(Boot, VolumeSliderSavesOnlyThroughSave) {
  // Moving the slider drives the listener; only save stores it.
  GameHarness g;
  g.start(0);
  addVolumeSlider(g);
  // The key is 1 after the first frame; sliding to 0.4 moves the listener at once while the key
  // stays 1 until save is called.
  g.script(R"(frames 1
expect pref float MaxSound == 1
expect field Slider.value == 1
slide /Panel/Volume 0.4
expect listener == 0.4
expect pref float MaxSound == 1
call SliderVorn.save
expect pref float MaxSound == 0.4)");
}

TEST(Boot, VolumeSliderShowsTheStoredVolumeOrCreatesItAtOne) {
  {
    // Stored 0.25: loading shows it and, through the bound handler, sets the listener.
    GameHarness g;
    g.prefs().setFloat("MaxSound", 0.25f);
    g.start(0);
    addVolumeSlider(g);
    g.script(R"(frames 1
expect field Slider.value == 0.25
expect listener == 0.25
expect pref float MaxSound == 0.25)");
    EXPECT_EQ(SliderVorn::instanceSC.get(), g.at("/Panel/Volume").getComponent<SliderVorn>());
  }
  {
    // No sound system has run: the slider creates the key itself.
    GameHarness g;
    // Without g.start the key is still missing after the components are added, which shows that
    // the first frame creates it.
    addVolumeSlider(g);
    g.script(R"(expect pref missing MaxSound
frames 1
expect pref float MaxSound == 1
expect field Slider.value == 1
expect listener == 1)");
  }
}

TEST(Boot, EachSoundPlaysItsClipOfTheTableAndAShortTableLeavesTheRestSilent) {
  using Play = void (SoundVorn_System::*)();
  const std::pair<Play, const char*> table[] = {
      {&SoundVorn_System::ThreeSound, "three"}, {&SoundVorn_System::TwoSound, "two"},
      {&SoundVorn_System::OneSound, "one"},     {&SoundVorn_System::GoSound, "go"},
      {&SoundVorn_System::crowdsound, "crowd"}, {&SoundVorn_System::ButtonSound, "click"},
  };
  GameHarness g;
  g.start(0);
  g.frames(1);
  SoundVorn_System* sound = SoundVorn_System::instaSound.get();
  ASSERT_NE(sound, nullptr);
  for (const auto& [play, clip] : table) {
    // The harness keeps every one-shot played, so each pass compares with the count just before
    // its call.
    const size_t before = g.audio().oneShots().size();
    (sound->*play)();
    ASSERT_EQ(g.audio().oneShots().size(), before + 1) << clip;
    EXPECT_EQ(g.audio().oneShots().back().clip, clip);
    EXPECT_EQ(g.audio().oneShots().back().source, sound->audiosource->sourceId()) << clip;
  }

  // Four clips keep "go" but cut off "crowd" and "click", whose methods must then play nothing.
  sound->clips.resize(4);
  const size_t before = g.audio().oneShots().size();
  sound->crowdsound();
  sound->ButtonSound();
  EXPECT_EQ(g.audio().oneShots().size(), before);
  // A sound that still plays shows the silence above came from the short table, not from a dead
  // sound system.
  sound->GoSound();
  ASSERT_EQ(g.audio().oneShots().size(), before + 1);
  EXPECT_EQ(g.audio().oneShots().back().clip, "go");
}

TEST(Boot, TheSoundSystemAndTheBootScreenEachKeepTheScreenAwake) {
  for (const char* type : {"SoundVorn_System", "VornStuntLoading"}) {
    GameHarness g;
    g.script(std::string("new /Keeper empty\nadd /Keeper AudioSource {}\nadd /Keeper ") + type + " {}");
    // Checked before any frame, so the change to Never is tied to the component starting, not to
    // its being added.
    EXPECT_EQ(g.platform().screenSleep(), vorn::ScreenSleep::System) << type << ": before it starts";
    g.frames(1);
    EXPECT_EQ(g.platform().screenSleep(), vorn::ScreenSleep::Never) << type;
  }
}

TEST(Boot, ASecondSoundSystemIsKeptAcrossLoadsButDoesNotTakeOver) {
  GameHarness g;
  g.start(1);
  g.frames(1);
  SoundVorn_System* first = SoundVorn_System::instaSound.get();
  ASSERT_NE(first, nullptr);
  g.script("new /Extra empty\nadd /Extra AudioSource {}\nadd /Extra SoundVorn_System {}");
  g.frames(1);
  g.rt().loadSceneNow(2);
  g.frames(1);
  EXPECT_EQ(SoundVorn_System::instaSound.get(), first);
  ASSERT_NE(g.rt().find("/Extra"), nullptr) << "the second one was dropped by the load";
  EXPECT_NE(g.at("/Extra").getComponent<SoundVorn_System>(), first);
}

TEST(Boot, AFullCircleIsLeftAloneUntilTheMenuLoads) {
  GameHarness g;
  g.start(0);
  g.frames(1);
  // Falls in the short gap after the circle fills and before the menu loads: half is reached at
  // about 2.94 s, and by 6.1 s scene 1 is active.
  g.simulate(5.9);
  auto* loading = g.rt().findFirst<VornStuntLoading>();
  ASSERT_NE(loading, nullptr);
  ASSERT_TRUE(loading->isComplete);
  EXPECT_EQ(loading->progress, 1.f);
  // Whatever else writes the circle and the label now, the finished screen does not undo it.
  auto* circle = loading->Cercleimge.get();
  auto* label = loading->progresstext.get();
  ASSERT_NE(circle, nullptr);
  ASSERT_NE(label, nullptr);
  // Neither value is what a full circle shows, so a later write by the loading screen would be
  // noticed.
  circle->fillAmount = 0.3f;
  label->setText("ready");
  g.frames(3);
  EXPECT_EQ(circle->fillAmount, 0.3f);
  EXPECT_EQ(label->text, "ready");
  EXPECT_EQ(loading->progress, 1.f);
  // Still the boot scene, so the three frames ran on the finished screen and not after the menu
  // replaced it.
  EXPECT_EQ(g.rt().activeScene(), 0);
}
