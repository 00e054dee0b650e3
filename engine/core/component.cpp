/*
 * Carries a component through waking, going live, going dormant and finishing, with its callbacks
 * run through the runtime's callSafely. State flags change before the matching callback, so a
 * callback that calls back in sees the new state. Timers, routines and destruction are passed to
 * the runtime, which is reached through object_, so that must be set first.
 */
#include "engine/core/component.h"

#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"

namespace vorn {

Transform& Component::transform() const { return object_->transform(); }
Runtime& Component::runtime() const { return object_->runtime(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The new flag is kept even so; canGoLive reads it when the object becomes active.
  if (!object_ || destroyed_ || !object_->activeInHierarchy()) return;
  if (enabled && !live_) {
    // Switched on by a sibling's awake before the activation reached it: wake it first.
    wakeOnce();
    // Checked again because awake may have disabled this component or deactivated its object.
    if (canGoLive()) goLive();
  } else if (!enabled) {
    goDormant();
  }
}

bool Component::wakeOnce() {
  if (awoken_) return false;
  awoken_ = true;
  runtime().callSafely(*this, "awake", [this] { awake(); });
  return true;
}

bool Component::canGoLive() const { return enabled_ && !live_ && !destroyed_ && object_->activeInHierarchy(); }

void Component::goLive() {
  live_ = true;
  runtime().callSafely(*this, "onEnable", [this] { onEnable(); });
  runtime().queueStart(*this);
}

void Component::goDormant() {
  if (!live_) return;
  live_ = false;
  runtime().callSafely(*this, "onDisable", [this] { onDisable(); });
}

void Component::finish() {
  destroyed_ = true;
  // A component that never woke gets no onDestroy, but the runtime is still told.
  if (awoken_) runtime().callSafely(*this, "onDestroy", [this] { onDestroy(); });
  runtime().componentFinished(*this);
}

void Component::invokeLater(std::string_view method, float seconds) { runtime().invokeLater(*this, method, seconds); }

RoutineHandle Component::startRoutine(Routine routine) { return runtime().startRoutine(*this, std::move(routine)); }

void Component::stopRoutine(RoutineHandle handle) { runtime().stopRoutine(handle); }

void Component::stopAllRoutines() { runtime().stopRoutinesOf(*this); }

void Component::destroy() {
  if (destroyed_) return;
  runtime().scheduleDestroy(*this);
}

}  // namespace vorn
