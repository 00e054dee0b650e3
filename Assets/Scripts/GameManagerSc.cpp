/*
 * Runs the driving scene's menus: start shows the course of the saved level, and the button
 * handlers switch panels, driving controls, time scale, listener volume and the ad banner. Pausing
 * takes two steps, PasuSound and then the timed pausedBtn; ResumeBtn, RestartBtn and HomeBtn each
 * bring time scale and listener volume back to 1. The saved level carries progress between runs:
 * VornNext_button writes it and loads the scene again, where start reads it.
 */
#include "Assets/Scripts/GameManagerSc.h"

#include "Assets/Scripts/AdsMediationDemo.h"
#include "Assets/Scripts/CelebrationVorn.h"
#include "Assets/Scripts/SliderVorn.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/driving_links.h"
#include "Assets/Scripts/pref_keys.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"

vorn::Ref<GameManagerSc> GameManagerSc::instaGm;

namespace {
using links::click;
using links::saveVolume;
using links::show;
void banner(bool shown) {
  // Without a live ads object this does nothing, so the menus work the same with no banner.
  if (auto* ads = AdsMediationDemo::Instance.get()) {
    if (shown)
      ads->ShowBannerAtTop();
    else
      ads->HideBannerAtTop();
  }
}
}  // namespace

void GameManagerSc::start() {
  // The first live instance keeps the slot; a later one takes it only once that reference no
  // longer resolves.
  if (!instaGm.get()) instaGm = this;
  driving::showControls(runtime(), false);
  const int level = runtime().prefs().getInt(prefkeys::kStuntLevel);
  if (level >= 0 && static_cast<size_t>(level) < Vornstuntlevls.size())
    show(Vornstuntlevls[static_cast<size_t>(level)], true);
  else
    vorn::logError("GameManagerSc: saved level " + std::to_string(level) + " has no course (levels are 0 to " +
                   std::to_string(static_cast<long long>(Vornstuntlevls.size()) - 1) + "); the road stays empty");
  banner(false);
}

void GameManagerSc::PasuSound() {
  click();
  // pausedBtn mutes the listener and stops time, so it waits for the length of the click clip.
  // With no clip set the delay is 0.
  invokeLater("pausedBtn", audioClip ? audioClip->length : 0.f);
}

void GameManagerSc::pausedBtn() {
  auto& rt = runtime();
  driving::showControls(rt, false);
  show(pausedPop, true);
  rt.audio().setListenerVolume(0.f);
  show(canvsgplay, false);
  driving::setEngineRunning(rt, false);
  // Scale 0 stops game time, so deltaTime-driven motion stands still until a handler sets it back
  // to 1.
  rt.setTimeScale(0.f);
  banner(true);
}

void GameManagerSc::ResumeBtn() {
  auto& rt = runtime();
  driving::showControls(rt, true);
  show(pausedPop, false);
  show(canvsgplay, true);
  driving::setEngineRunning(rt, true);
  click();
  banner(false);
  rt.audio().setListenerVolume(1.f);
  rt.setTimeScale(1.f);
}

// Loads happen after the frame, so the steps after each load request still run.
void GameManagerSc::RestartBtn() {
  auto& rt = runtime();
  rt.loadScene(kDrivingScene);
  // The pause panel leaves time at 0 and the listener muted; both are reset here so the reloaded
  // run does not begin frozen and silent.
  rt.setTimeScale(1.f);
  rt.audio().setListenerVolume(1.f);
  click();
}

void GameManagerSc::HomeBtn() {
  auto& rt = runtime();
  rt.loadScene(kMenuScene);
  show(pausedPop, false);
  rt.setTimeScale(1.f);
  rt.audio().setListenerVolume(1.f);
  click();
}

void GameManagerSc::VornNext_button() {
  auto& rt = runtime();
  const int level = rt.prefs().getInt(prefkeys::kStuntLevel);
  // After the last level there is no next one: the ending with the totals, not a replay.
  if (level >= kLastLevel)
    if (auto* c = rt.findFirst<CelebrationVorn>()) {
      // Returns before the level is written or a scene requested, so the saved level stays at 19
      // and the ending remains on screen.
      c->showAllLevels();
      click();
      return;
    }
  // Written before the reload because start picks the course from it: 18 becomes 19, and
  // Vornstuntlevls[19] is shown. At 19 with no CelebrationVorn found, the value stays 19 and that
  // level loads again.
  rt.prefs().setInt(prefkeys::kStuntLevel, level < kLastLevel ? level + 1 : level);
  rt.loadScene(kDrivingScene);
  rt.setTimeScale(1.f);
  rt.audio().setListenerVolume(1.f);
  click();
}

void GameManagerSc::settingBtn() {
  auto& rt = runtime();
  click();
  show(canvsgplay, false);
  show(settingPopg, true);
  driving::showControls(rt, false);
  banner(true);
  // Unlike pausedBtn, this leaves the listener volume and the engine state alone.
  rt.setTimeScale(0.f);
}

void GameManagerSc::DoneBtnG() {
  auto& rt = runtime();
  click();
  show(settingPopg, false);
  show(canvsgplay, true);
  saveVolume();
  driving::showControls(rt, true);
  rt.setTimeScale(1.f);
}

// Closes the settings without touching time scale, controls or the gameplay canvas, which DoneBtnG
// does restore.
void GameManagerSc::mainMdone() {
  click();
  show(settingPopg, false);
  saveVolume();
}

// Pressing the "on" button turns vibration off: it stores 0 and swaps itself for the "off" button.
// offbtnvbrt does the reverse.
void GameManagerSc::onbtnvbrt() {
  click();
  runtime().prefs().setInt(prefkeys::kVibration, 0);
  show(onvbrt, false);
  show(offvbrt, true);
}

void GameManagerSc::offbtnvbrt() {
  runtime().prefs().setInt(prefkeys::kVibration, 1);
  runtime().platform().vibrate();
  show(onvbrt, true);
  show(offvbrt, false);
  click();
}

void GameManagerSc::describe(vorn::TypeBuilder<GameManagerSc>& t) {
  t.staticField("instaGm", &GameManagerSc::instaGm);
  t.field("Vornstuntlevls", &GameManagerSc::Vornstuntlevls);
  t.field("pausedPop", &GameManagerSc::pausedPop);
  t.field("settingPopg", &GameManagerSc::settingPopg);
  t.field("offvbrt", &GameManagerSc::offvbrt);
  t.field("onvbrt", &GameManagerSc::onvbrt);
  t.field("canvsgplay", &GameManagerSc::canvsgplay);
  t.field("audioClip", &GameManagerSc::audioClip);
  t.handler("PasuSound", &GameManagerSc::PasuSound);
  // PasuSound asks for this handler by the same string, so the two must be renamed together.
  t.handler("pausedBtn", &GameManagerSc::pausedBtn);
  t.handler("ResumeBtn", &GameManagerSc::ResumeBtn);
  t.handler("RestartBtn", &GameManagerSc::RestartBtn);
  t.handler("HomeBtn", &GameManagerSc::HomeBtn);
  t.handler("VornNext_button", &GameManagerSc::VornNext_button);
  t.handler("settingBtn", &GameManagerSc::settingBtn);
  t.handler("DoneBtnG", &GameManagerSc::DoneBtnG);
  t.handler("mainMdone", &GameManagerSc::mainMdone);
  t.handler("onbtnvbrt", &GameManagerSc::onbtnvbrt);
  t.handler("offbtnvbrt", &GameManagerSc::offbtnvbrt);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<GameManagerSc>("GameManagerSc");
