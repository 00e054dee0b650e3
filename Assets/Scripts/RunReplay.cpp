/*
 * Shows the finished run again by moving a separate car model along poses that GhostRun works out
 * beforehand. WatchReplay() simulates the timer's record, builds the model, sets the cameras and
 * hides the panel; update() then advances at_, a fractional step index, and place() puts the model
 * there. Running past the last pose and SkipReplay() both go through end(), which takes that setup
 * down but keeps the simulated run.
 */
#include "Assets/Scripts/RunReplay.h"

#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/SoundVorn_System.h"
#include "Assets/Scripts/StuntCarBody.h"
#include "Assets/Scripts/StuntModels.h"
#include "Assets/Scripts/StuntVornCarSc.h"
#include "Assets/Scripts/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"

namespace {
using links::show;

vorn::Ref<vorn::SceneObject> slowMotionCamera(vorn::Runtime& rt) {
  // The slow-motion zones' camera is the run controller's; every car shares the one.
  if (auto* car = rt.findFirst<StuntVornCarSc>(true)) return car->collidercamera;
  return {};
}
}  // namespace

void RunReplay::WatchReplay() {
  if (auto* s = SoundVorn_System::instaSound.get()) s->ButtonSound();
  RunTimer* timer = RunTimer::instance.get();
  if (playing_ || !timer || !timer->finished()) return;
  auto& rt = runtime();
  // The record stops growing once the timer has finished, so one successful simulation serves
  // later viewings too. A failure returns before anything is shown or hidden, which leaves the
  // panel as it was.
  if (!run_) {
    vorn::PhysicsSystem* physics = vorn::PhysicsSystem::of(rt);
    if (!physics) return;
    std::string error;
    run_ = GhostRun::simulate(timer->record(), physics->world(), timer->carBody(), error);
    if (!run_) {
      vorn::logError("replay: the run does not drive again: " + error);
      return;
    }
  }
  vorn::SceneObject& o = rt.createObject("ReplayCar");
  // StuntCarBody::awake() builds the car from `car`, so the object stays inactive until that index
  // is set.
  o.setActive(false);
  o.addComponent<StuntCarBody>().car = timer->record().car;
  o.setActive(true);
  model_ = &o;
  if (StuntModels* roster = StuntModels::instaSM.get())
    if (vorn::SceneObject* cam = roster->Maincamera.get()) {
      if (!chase_.get()) chase_ = &cam->addComponent<vorn::ChaseCamera>();
      chase_.get()->target = &o;
    }
  at_ = 0.0;
  slow_ = false;
  playing_ = true;
  place();
  cameras(false);
  // Comes after place(), so the camera starts from the model's first pose.
  if (auto* c = chase_.get()) c->snap();
  show(panel, false);
  show(overlay, true);
}

void RunReplay::SkipReplay() {
  // A tap while nothing plays must not bring the panel up.
  if (playing_) end();
}

void RunReplay::update() {
  if (!playing_ || !run_) return;
  // Real time, so the replay runs whatever the game's time scale; slow motion where the run had it.
  const size_t k = std::min(static_cast<size_t>(at_), run_->slowMotion().size() - 1);
  const bool slow = run_->slowMotion()[k];
  if (slow != slow_) cameras(slow);
  // at_ counts steps of 1/120 s: a frame of 1/60 s moves it by 2, or by 0.6 where the run was in
  // slow motion.
  at_ += static_cast<double>(runtime().time().unscaledDeltaTime) * 120.0 * (slow ? kSlowMotion : 1.0);
  if (at_ >= static_cast<double>(run_->poses().size() - 1)) return end();
  place();
}

void RunReplay::place() {
  if (vorn::SceneObject* o = model_.get()) {
    const GhostRun::Pose p = run_->at(at_);
    o->transform().setPositionAndRotation(p.position, p.rotation);
  }
}

void RunReplay::cameras(bool slow) {
  slow_ = slow;
  StuntModels* roster = StuntModels::instaSM.get();
  if (roster) show(roster->fanishPointanimationcamera, false);
  if (roster) show(roster->Maincamera, !slow);
  show(slowMotionCamera(runtime()), slow);
}

void RunReplay::end() {
  playing_ = false;
  if (vorn::SceneObject* o = model_.get()) o->destroy();
  model_ = {};
  if (auto* c = chase_.get()) c->target = {};
  StuntModels* roster = StuntModels::instaSM.get();
  if (roster) show(roster->Maincamera, false);
  show(slowMotionCamera(runtime()), false);
  if (roster) show(roster->fanishPointanimationcamera, true);
  show(overlay, false);
  show(panel, true);
}

void RunReplay::describe(vorn::TypeBuilder<RunReplay>& t) {
  t.field("panel", &RunReplay::panel);
  t.field("overlay", &RunReplay::overlay);
  t.handler("WatchReplay", &RunReplay::WatchReplay);
  t.handler("SkipReplay", &RunReplay::SkipReplay);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<RunReplay>("RunReplay");
