/*
 * Owns the scene tree and drives a frame: frame() advances the clocks, runs the steps in the order
 * of kFrameSteps, then clears the input edges. Components, timers and routines are called from
 * those steps, and systems are told at fixed points between them. Callbacks may create or destroy
 * things at nearly any moment, so the passes work on batches moved out of the member lists, or on
 * indexes into components_, whose removed entries become null until it is compacted. Routines are
 * stopped by a flag and freed later.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <typeinfo>

#include "engine/core/log.h"

namespace vorn {

namespace {
thread_local Runtime* tCurrent = nullptr;
// Slack for rounding in accumulated time: a call due at 0.5 counts as reached at 0.4999995,
// because 0.5 is not above 0.5000005.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Runtimes nest per thread: the new one becomes current and the destructor restores the one before
// it, so they must end in reverse order on the thread that made them.
Runtime::Runtime() : previous_(tCurrent) { tCurrent = this; }

Runtime::~Runtime() {
  // Objects go first, while systems and routine records still exist, because finishing a component
  // reports to both.
  clear();
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  while (!ownedSystems_.empty()) ownedSystems_.pop_back();  // last added goes first
  // Systems the runtime does not own outlive it; clearing the back pointer keeps ~System() from
  // calling into a dead runtime.
  for (System* s : systems_) s->attachedTo_ = nullptr;
  systems_.clear();
  tCurrent = previous_;
}

System::~System() {
  if (attachedTo_) attachedTo_->removeSystem(this);
}

Runtime* Runtime::current() { return tCurrent; }

Prefs& Runtime::prefs() const {
  assert(prefs_ && "the app sets the preferences store before any scene runs");
  return *prefs_;
}
AudioSystem& Runtime::audio() const {
  assert(audio_ && "the app sets the audio system before any scene runs");
  return *audio_;
}
Platform& Runtime::platform() const {
  assert(platform_ && "the app sets the platform before any scene runs");
  return *platform_;
}

std::string Runtime::typeName(const Component& c) const {
  if (typeNamer_) return typeNamer_(c);
  // Without a namer the text is whatever the compiler's typeid gives, so it can differ between
  // platforms.
  return typeid(c).name();
}

void Runtime::reportUncaught(Component& c, const char* moment, const char* what) {
  logError("Uncaught error in " + typeName(c) + "." + moment + " on " + c.object().path() + ": " + what);
}

// --- objects ---------------------------------------------------------------------------

SceneObject& Runtime::createDetached(std::string name, SceneObject* parent, bool rect, bool activeSelf) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name), rect);
  SceneObject& ref = *obj;
  ref.activeSelf_ = activeSelf;
  ref.parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(obj));
  else
    roots_.push_back(std::move(obj));
  // The reference survives the moves above because the object itself stays in place on the heap;
  // only its unique_ptr moved.
  return ref;
}

void Runtime::place(SceneObject& root) {
  struct Walk {
    static void mark(SceneObject& o) {
      o.placed_ = true;
      for (auto& c : o.children_) mark(*c);
    }
  };
  // The whole subtree is marked before the single refreshActivity(), so that call does not meet a
  // half-placed tree.
  Walk::mark(root);
  root.refreshActivity();
}

SceneObject& Runtime::createObject(std::string name, SceneObject* parent, bool rect) {
  SceneObject& o = createDetached(std::move(name), parent, rect, true);
  // A child of an unplaced parent stays unplaced too, until place() runs on the tree.
  if (!parent || parent->placed_) {
    o.placed_ = true;
    o.refreshActivity();
  }
  return o;
}

SceneObject* Runtime::find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // For "/A/B/C" the root name is "A" and "B/C" goes to that root's own find(). Without a slash,
  // substr(0, npos) takes the whole path.
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name_ != rootName || r->destroyPending_) continue;
    if (slash == std::string_view::npos) return r.get();
    // Roots may share a name, so a miss under one goes on to the next.
    if (SceneObject* o = r->find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

void Runtime::registerComponent(Component& c) {
  components_.push_back(&c);
  ++componentsVersion_;
}

void Runtime::queueStart(Component& c) {
  // These flags keep a component from being queued twice or started again.
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(Ref<Component>(&c));
}

void Runtime::componentFinished(Component& c) {
  for (System* s : systems_) s->componentDestroyed(c);
  // Routines are only flagged here, because this call may come from inside one of them, and a
  // running coroutine's frame must not be destroyed. resumeRoutines() frees them.
  for (auto& r : routines_)
    if (r->owner.get() == &c) r->stopped = true;
}

void Runtime::notifyActivity(SceneObject& o, bool active) {
  // Deactivation ends an object's routines for good: resume() refuses a stopped record, and
  // reactivation does not clear the flag.
  if (!active)
    for (auto& r : routines_)
      if (!r->stopped && r->object.get() == &o) r->stopped = true;
  for (System* s : systems_) s->objectActivityChanged(o, active);
}

void Runtime::scheduleDestroy(SceneObject& o) { destroyObjects_.push_back(Ref<SceneObject>(&o)); }
void Runtime::scheduleDestroy(Component& c) { destroyComponents_.push_back(Ref<Component>(&c)); }

void Runtime::destroyTree(SceneObject& o) {
  ++componentsVersion_;
  // Children finish before their parent's own components.
  for (auto& child : o.children_) destroyTree(*child);
  for (auto& c : o.components_)
    if (!c->destroyed_) c->finish();
  for (auto& r : routines_)
    if (r->object.get() == &o) r->stopped = true;
}

// Takes ownership, so the caller must already have removed the object from its parent's list or
// from roots_.
void Runtime::destroyNow(std::unique_ptr<SceneObject> object) {
  SceneObject& o = *object;
  // Disable first: every component gets onDisable before any gets onDestroy.
  o.destroyPending_ = true;
  o.refreshActivity();
  destroyTree(o);
  componentsDirty_ = true;
  struct Walk {
    static void clearSlots(SceneObject& o, std::vector<Component*>& all) {
      for (auto& c : o.components_) std::replace(all.begin(), all.end(), c.get(), static_cast<Component*>(nullptr));
      for (auto& ch : o.children_) clearSlots(*ch, all);
    }
  };
  // The slots must be nulled before the object is freed, or components_ would hold dangling
  // pointers. They are not erased, since an update pass may be indexing the vector.
  Walk::clearSlots(o, components_);
  ++componentsVersion_;
  object.reset();
}

void Runtime::destroyPending() {
  // Callbacks run in here may schedule more destruction. Each round moves the lists out before
  // walking them, and the loop goes on until both stay empty.
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c || c->destroyed_) continue;
      c->goDormant();
      c->finish();
      std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
      componentsDirty_ = true;
      ++componentsVersion_;
      auto& list = c->object_->components_;
      list.erase(std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }));
    }
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& ref : objs) {
      SceneObject* o = ref.get();
      if (!o) continue;
      auto& container = o->parent_ ? o->parent_->children_ : roots_;
      auto it = std::find_if(container.begin(), container.end(), [o](auto& p) { return p.get() == o; });
      // An object no longer in its container has no owner to take it from, so it is skipped.
      if (it == container.end()) continue;
      std::unique_ptr<SceneObject> owned = std::move(*it);
      container.erase(it);
      destroyNow(std::move(owned));
    }
  }
  compactComponents();
}

void Runtime::compactComponents() {
  // Mid-frame removals (destroyImmediate from an update) leave null slots until the
  // frame's SceneLoad step,
  // so the passes that index components_ neither skip nor repeat anyone.
  if (!componentsDirty_ || iterating_) return;
  std::erase(components_, nullptr);
  componentsDirty_ = false;
}

void Runtime::destroyImmediate(SceneObject& o) {
  auto& container = o.parent_ ? o.parent_->children_ : roots_;
  auto it = std::find_if(container.begin(), container.end(), [&o](auto& p) { return p.get() == &o; });
  // An object already taken out of its list, as during its own destruction, is not found, so a
  // second call does nothing.
  if (it == container.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  container.erase(it);
  destroyNow(std::move(owned));
  compactComponents();
}

void Runtime::clear() {
  pendingScene_ = -1;
  // Each root leaves the list before it is destroyed, and the condition is tested anew, so roots
  // created by a destroy callback are removed as well.
  while (!roots_.empty()) {
    std::unique_ptr<SceneObject> last = std::move(roots_.back());
    roots_.pop_back();
    destroyNow(std::move(last));
  }
  destroyPending();
  compactComponents();
  timers_.clear();
}

// --- scenes ----------------------------------------------------------------------------

void Runtime::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

bool Runtime::loadSceneNow(int buildIndex) {
  pendingScene_ = -1;
  doSceneLoad(buildIndex);
  return activeScene_ == buildIndex;
}

void Runtime::doSceneLoad(int buildIndex) {
  pendingScene_ = -1;
  // Doomed roots are moved out first, so callbacks that change roots_ while objects are destroyed
  // cannot invalidate the iterator.
  std::vector<std::unique_ptr<SceneObject>> dying;
  for (auto it = roots_.begin(); it != roots_.end();) {
    if ((*it)->kept_) {
      ++it;
    } else {
      dying.push_back(std::move(*it));
      it = roots_.erase(it);
    }
  }
  for (auto& o : dying) destroyNow(std::move(o));
  destroyPending();
  if (!sceneLoader_) {
    logError("no scene loader is set; scene " + std::to_string(buildIndex) + " cannot load");
    return;
  }
  // Remembers which roots outlived the old scene, to tell them from the ones the loader is about
  // to add.
  std::vector<const SceneObject*> keptBefore;
  for (const auto& r : roots_) keptBefore.push_back(r.get());
  sceneFailure_.clear();
  if (!sceneLoader_(*this, buildIndex)) {
    // The general message is used only when nothing more exact was stored during the load.
    if (sceneFailure_.empty()) sceneFailure_ = "scene " + std::to_string(buildIndex) + " did not load";
    return;
  }
  // A scene loaded again brings its keep-across-loads objects again: the ones kept from its
  // first load stay, and the new copies go before they start.
  std::vector<SceneObject*> copies;
  for (const auto& r : roots_) {
    if (!r || !r->kept_ || std::find(keptBefore.begin(), keptBefore.end(), r.get()) != keptBefore.end()) continue;
    auto from = keptFrom_.find(r->name());
    // If scene 2 brings a kept "Music", the first load records 2 under that name. Loading scene 2
    // again while the first "Music" survives makes the new one a copy. If it has gone, or the name
    // was recorded for another scene, the new object stays and the record is updated.
    const bool again =
        from != keptFrom_.end() && from->second == buildIndex &&
        std::any_of(keptBefore.begin(), keptBefore.end(), [&](const SceneObject* k) { return k->name() == r->name(); });
    if (again)
      copies.push_back(r.get());
    else
      keptFrom_[r->name()] = buildIndex;
  }
  // Done after the loop, because destroyImmediate() erases from roots_.
  for (SceneObject* c : copies) destroyImmediate(*c);
  // Reached only on success; a failed load leaves the active index and the load count as they
  // were, although the old roots are already gone.
  activeScene_ = buildIndex;
  ++sceneLoads_;
  for (System* s : systems_) s->sceneLoaded(*this, buildIndex);
}

// --- timed calls ------------------------------------------------------------------------

bool Runtime::invokeNow(Component& target, std::string_view method) {
  if (!invoker_) {
    logError("no method invoker is set; cannot call " + std::string(method));
    return false;
  }
  // Stays false if the method throws before the assignment.
  bool ok = false;
  callSafely(target, "timed call", [&] { ok = invoker_(target, method); });
  return ok;
}

void Runtime::invokeLater(Component& target, std::string_view method, float seconds) {
  // The due moment is in scaled time, so a time scale of 0 holds the call back. The sequence
  // number keeps calls due at the same moment in the order they were made.
  timers_.push_back({Ref<Component>(&target), std::string(method), time_.time + seconds, timerSeq_++});
}

void Runtime::runTimers() {
  if (timers_.empty()) return;
  // Due timers leave the list before any is called, since a called method may use invokeLater()
  // and grow timers_. A timer added that way waits for the next pass, even with a delay of 0.
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->due <= time_.time + kTimeEpsilon) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(),
            [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& t : due)
    if (Component* c = t.target.get(); c && !c->destroyed_) invokeNow(*c, t.method);
}

// --- routines ---------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
  // Runs while the escaped exception is being handled, so the bare throw raises it again to sort
  // it by type. Returning normally takes the coroutine to its final suspend, where resume() finds
  // it done.
  try {
    throw;
  } catch (const std::exception& e) {
    logError(std::string("Uncaught error in a waiting routine: ") + e.what());
  } catch (...) {
    logError("Uncaught error in a waiting routine");
  }
}

void detail::scheduleWait(RoutineRecord* r, WaitKind kind, float seconds) {
  r->runtime->scheduleWait(r, kind, seconds);
}

void Runtime::scheduleWait(detail::RoutineRecord* r, WaitKind kind, float seconds) {
  r->wait = kind;
  // The frame number stops a wait from ending in the frame it began, so even waitSeconds(0)
  // resumes a frame later.
  r->frame = time_.frameCount;
  if (kind == WaitKind::Seconds) r->due = time_.time + seconds;
  if (kind == WaitKind::UnscaledSeconds) r->due = time_.unscaledTime + seconds;
}

RoutineHandle Runtime::startRoutine(Component& owner, Routine routine) {
  auto rec = std::make_unique<detail::RoutineRecord>();
  rec->id = ++routineSeq_;
  rec->runtime = this;
  rec->handle = routine.release();
  rec->owner = Ref<Component>(&owner);
  rec->object = Ref<SceneObject>(&owner.object());
  if (!rec->handle) return {};
  // The promise points back to its record so that a co_await can reach scheduleWait(). Records are
  // held by unique_ptr, which keeps this address valid when routines_ grows.
  rec->handle.promise().record = rec.get();
  detail::RoutineRecord& r = *rec;
  const RoutineHandle handle{r.id};
  // A routine on an inactive object does not run at all.
  if (!owner.object().activeInHierarchy()) {
    rec->handle.destroy();
    return {};
  }
  routines_.push_back(std::move(rec));
  // The body runs at once up to its first wait. The record must be in routines_ by then, so that
  // code in the body can find and stop it.
  resume(r);
  return handle;
}

void Runtime::resume(detail::RoutineRecord& r) {
  if (r.stopped || !r.handle || r.handle.done()) return;
  // Reset before resuming, because the next co_await sets the new kind during the call.
  r.wait = WaitKind::None;
  // While this is set, resumeRoutines() neither resumes the routine again nor frees its frame.
  r.running = true;
  r.handle.resume();
  r.running = false;
  if (r.handle.done()) r.stopped = true;
}

void Runtime::resumeRoutines(bool endOfFrame) {
  // Choosing comes before resuming, because a resumed routine may start another and so change
  // routines_ during the loop. One that is stopped in the meantime is turned away by resume().
  std::vector<detail::RoutineRecord*> ready;
  for (auto& r : routines_) {
    if (r->stopped || r->running) continue;
    bool go = false;
    switch (r->wait) {
      case WaitKind::EndOfFrame:
        // No frame check here: a wait begun during the updates ends with the same frame.
        go = endOfFrame;
        break;
      case WaitKind::NextFrame:
        // A wait begun in frame 7 stores 7, so it fails 7 < 7 and passes in frame 8.
        go = !endOfFrame && r->frame < time_.frameCount;
        break;
      case WaitKind::Seconds:
        go = !endOfFrame && time_.time + kTimeEpsilon >= r->due && r->frame < time_.frameCount;
        break;
      case WaitKind::UnscaledSeconds:
        go = !endOfFrame && time_.unscaledTime + kTimeEpsilon >= r->due && r->frame < time_.frameCount;
        break;
      case WaitKind::None:
        break;
    }
    if (go) ready.push_back(r.get());
  }
  // Routines that wait again while this pass runs are not in `ready`, so none spins.
  for (auto* r : ready) resume(*r);
  std::erase_if(routines_, [](const std::unique_ptr<detail::RoutineRecord>& r) {
    if (!r->stopped || r->running) return false;
    if (r->handle) r->handle.destroy();
    return true;
  });
}

void Runtime::stopRoutine(RoutineHandle handle) {
  for (auto& r : routines_)
    if (r->id == handle.id) r->stopped = true;
}

void Runtime::stopRoutinesOf(const Component& owner) {
  for (auto& r : routines_)
    if (r->owner.get() == &owner) r->stopped = true;
}

bool Runtime::routineRunning(RoutineHandle handle) const {
  for (auto& r : routines_)
    if (r->id == handle.id) return !r->stopped;
  return false;
}

size_t Runtime::runningRoutines() const {
  size_t n = 0;
  for (auto& r : routines_) n += !r->stopped;
  return n;
}

// --- frame ------------------------------------------------------------------------------

void Runtime::runStarts() {
  if (startQueue_.empty()) return;
  // Components queued by a start() land in the emptied queue and wait for the next runStarts().
  auto batch = std::move(startQueue_);
  startQueue_.clear();
  for (auto& ref : batch) {
    Component* c = ref.get();
    if (!c) continue;
    // Cleared even when start() is not called below, so a component that is not live now can be
    // queued again later.
    c->startQueued_ = false;
    if (c->live_ && !c->started_ && !c->destroyed_) {
      // Set before the call, so that queueStart() ignores the component while its start() runs.
      c->started_ = true;
      callSafely(*c, "start", [c] { c->start(); });
    }
  }
}

void Runtime::runFixedSteps() {
  const double step = time_.fixedDeltaTime;
  // With a step of 0.02, an empty accumulator and a delta of 0.05, two steps run, 0.01 is left
  // over and fixedAlpha becomes 0.5.
  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ + 1e-9 >= step && steps < time_.maxFixedStepsPerFrame) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c && c->live_ && c->started_ && (c->wants_ & Component::kWantsFixedUpdate))
        callSafely(*c, "fixedUpdate", [c] { c->fixedUpdate(); });
    }
    // Every system finishes fixedStep() before any gets afterFixedStep().
    for (System* s : systems_) s->fixedStep(*this, time_.fixedDeltaTime);
    for (System* s : systems_) s->afterFixedStep(*this);
    fixedAccumulator_ -= step;
    ++steps;
  }
  // When the step limit cut the loop short, the whole steps still owed are dropped and only the
  // fraction is kept: 0.05 left at a step of 0.02 becomes 0.01. Otherwise one slow frame would
  // burden the next ones.
  if (fixedAccumulator_ + 1e-9 >= step) fixedAccumulator_ = std::fmod(fixedAccumulator_, step);
  // The 1e-9 slack can let a step run slightly early and leave a tiny negative rest.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  time_.fixedAlpha = static_cast<float>(fixedAccumulator_ / step);
}

void Runtime::runUpdates(uint8_t wants) {
  // Indexed, not iterated: a component made by an update joins the next frame's pass.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    // A component that went live after this frame's starts is not started yet, so its start()
    // comes before its first update.
    if (!c || !c->live_ || !c->started_ || !(c->wants_ & wants)) continue;
    if (wants == Component::kWantsUpdate)
      callSafely(*c, "update", [c] { c->update(); });
    else
      callSafely(*c, "lateUpdate", [c] { c->lateUpdate(); });
  }
}

void Runtime::runStep(FrameStep step) {
  switch (step) {
    case FrameStep::PlatformEvents:
      for (System* s : systems_) s->beginFrame(*this);
      break;
    case FrameStep::MainThreadQueue:
      queue_.drain();
      break;
    case FrameStep::Starts:
      runStarts();
      break;
    case FrameStep::FixedSteps:
      runFixedSteps();
      break;
    case FrameStep::UiEvents:
      for (System* s : systems_) s->uiEvents(*this);
      break;
    case FrameStep::Updates:
      runUpdates(Component::kWantsUpdate);
      break;
    case FrameStep::TimersAndRoutines:
      runTimers();
      resumeRoutines(false);
      break;
    case FrameStep::Tweens:
      for (System* s : systems_) s->afterRoutines(*this);
      break;
    case FrameStep::LateUpdates:
      runUpdates(Component::kWantsLateUpdate);
      break;
    case FrameStep::Draw:
      for (System* s : systems_) s->draw(*this);
      break;
    case FrameStep::EndOfFrameRoutines:
      resumeRoutines(true);
      // Must be cleared before the SceneLoad step, or compactComponents() would return early and
      // leave the null slots in place.
      iterating_ = false;
      break;
    case FrameStep::SceneLoad:
      destroyPending();
      if (pendingScene_ >= 0) doSceneLoad(pendingScene_);
      break;
  }
}

void Runtime::frame(float realDelta) {
  // A long stall counts as maxDeltaTime at most, and a clock that ran backwards as 0.
  const float unscaled = std::clamp(realDelta, 0.f, time_.maxDeltaTime);
  time_.unscaledDeltaTime = unscaled;
  time_.deltaTime = unscaled * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += unscaled;
  ++time_.frameCount;

  iterating_ = true;
  for (FrameStep step : kFrameSteps) runStep(step);
  for (System* s : systems_) s->endFrame(*this);
  for (auto& fn : frameEnd_) fn();
  input_.beginFrame();  // edges seen by this frame are done; the next frame's events follow
}

void Runtime::addSystem(System* system) {
  assert(system && !system->attachedTo_ && "a system serves one runtime at a time");
  system->attachedTo_ = this;
  // Only the pointer is stored here; ownership does not pass.
  systems_.push_back(system);
}

void Runtime::removeSystem(System* system) {
  // The back pointer is cleared only if this runtime really held the system.
  if (std::erase(systems_, system)) system->attachedTo_ = nullptr;
}

}  // namespace vorn
