#pragma once
/// The runtime: one world of scene objects and the frame that drives them.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace vorn {

class Prefs;
class AudioSystem;
class Platform;

/// Game time of the current frame.
struct Time {
  float timeScale = 1.f;
  float deltaTime = 0.f;          ///< scaled
  float unscaledDeltaTime = 0.f;  ///< real (fixed 1/60 s headless)
  double time = 0.0;              ///< scaled seconds since the runtime began
  double unscaledTime = 0.0;
  float fixedDeltaTime = 1.f / 120.f;
  float maxDeltaTime = 1.f / 3.f;  ///< longer real frames are clipped to this
  int maxFixedStepsPerFrame = 8;
  /// Fraction of a fixed step left in the accumulator, for drawing interpolation.
  float fixedAlpha = 0.f;
  uint64_t frameCount = 0;
};

/// The frame's steps, in the order Runtime::frame runs them. Comments elsewhere name them
/// (FrameStep::Updates), not their positions.
enum class FrameStep : uint8_t {
  PlatformEvents,      ///< systems read the platform's events: quit, window, pointer, keys, pad
  MainThreadQueue,     ///< callbacks posted from other threads run (the ads' answers)
  Starts,              ///< components enabled since the last frame and not started get start
  FixedSteps,          ///< per fixed step: fixed updates, the physics step, trigger events
  UiEvents,            ///< pointer events and clicks reach buttons, sliders and handlers
  Updates,             ///< per-frame updates
  TimersAndRoutines,   ///< timed calls, then waiting routines whose (scaled) time has come
  Tweens,              ///< systems after the routines: the tweens advance
  LateUpdates,         ///< late updates, "after each frame's updates"
  Draw,                ///< drawing (nothing headless)
  EndOfFrameRoutines,  ///< routines waiting for the end of the frame resume
  SceneLoad,           ///< pending destruction, then a requested scene load
};
inline constexpr FrameStep kFrameSteps[] = {FrameStep::PlatformEvents,
                                            FrameStep::MainThreadQueue,
                                            FrameStep::Starts,
                                            FrameStep::FixedSteps,
                                            FrameStep::UiEvents,
                                            FrameStep::Updates,
                                            FrameStep::TimersAndRoutines,
                                            FrameStep::Tweens,
                                            FrameStep::LateUpdates,
                                            FrameStep::Draw,
                                            FrameStep::EndOfFrameRoutines,
                                            FrameStep::SceneLoad};

/// Hooks for the engine's other layers, called at fixed steps of the frame.
class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  /// Leaves the runtime it was added to, so a system may go before its runtime.
  virtual ~System();
  virtual void beginFrame(Runtime&) {}        ///< FrameStep::PlatformEvents
  virtual void fixedStep(Runtime&, float) {}  ///< FrameStep::FixedSteps, after the fixed updates
  virtual void afterFixedStep(Runtime&) {}    ///< FrameStep::FixedSteps, trigger events
  virtual void uiEvents(Runtime&) {}          ///< FrameStep::UiEvents
  virtual void afterRoutines(Runtime&) {}     ///< FrameStep::Tweens
  virtual void draw(Runtime&) {}              ///< FrameStep::Draw
  virtual void endFrame(Runtime&) {}          ///< after FrameStep::SceneLoad
  virtual void objectActivityChanged(SceneObject&, bool /*active*/) {}
  virtual void componentDestroyed(Component&) {}
  virtual void sceneLoaded(Runtime&, int /*buildIndex*/) {}

 private:
  friend class Runtime;
  Runtime* attachedTo_ = nullptr;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The runtime running on this thread (the one last constructed and not yet destroyed).
  static Runtime* current();

  // --- frame -------------------------------------------------------------------------
  /// Runs one frame whose real length was `realDelta` seconds.
  void frame(float realDelta);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s < 0.f ? 0.f : s; }
  float timeScale() const { return time_.timeScale; }
  Input& input() { return input_; }
  MainThreadQueue& mainThreadQueue() { return queue_; }

  // --- objects -----------------------------------------------------------------------
  /// Creates an active object (a root when `parent` is null). `rect` gives it a RectTransform.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr, bool rect = false);
  /// Creates an object without waking it, for loaders that build a whole tree first; call
  /// place() on the root when done.
  SceneObject& createDetached(std::string name, SceneObject* parent, bool rect, bool activeSelf);
  /// Wakes and enables a tree made with createDetached.
  void place(SceneObject& root);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  /// Object at an absolute path "/A/B", or nullptr. Inactive objects are found too.
  SceneObject* find(std::string_view path) const;

  /// First component of type T that is active and enabled (or any, when asked).
  template <class T>
  T* findFirst(bool includeInactive = false) const {
    T* fallback = nullptr;
    for (Component* c : componentsOf<T>()) {
      if (c->destroyed()) continue;
      auto* t = static_cast<T*>(c);  // the list holds only Ts
      if (c->isActiveAndEnabled()) return t;
      if (includeInactive && !fallback) fallback = t;
    }
    return fallback;
  }
  /// Changes whenever components come or go or an object moves to another parent, so a
  /// lookup up the hierarchy can be cached until it changes.
  uint64_t hierarchyVersion() const { return componentsVersion_; }
  void noteReparent() { ++componentsVersion_; }
  /// Every live component in creation order (null slots are removed ones).
  const std::vector<Component*>& allComponents() const { return components_; }
  /// The components that are a T, in creation order, destroyed ones included until they
  /// are removed. The list is kept between calls and made again only after components come
  /// or go, so per-frame lookups do not walk the whole scene. It is replaced by the next
  /// call for the same T: do not hold it across code that may make or destroy components.
  template <class T>
  const std::vector<Component*>& componentsOf() const {
    TypeList& list = typeLists_[std::type_index(typeid(T))];
    if (list.version != componentsVersion_) {
      list.components.clear();
      for (Component* c : components_)
        if (c && dynamic_cast<T*>(c)) list.components.push_back(c);
      list.version = componentsVersion_;
    }
    return list.components;
  }

  // --- scenes ------------------------------------------------------------------------
  /// Builds scene `buildIndex` into this runtime; returns false (after logging) on failure.
  using SceneLoader = std::function<bool(Runtime&, int buildIndex)>;
  void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
  /// Asks for scene `buildIndex`; the load happens at the end of this frame (FrameStep::SceneLoad).
  void loadScene(int buildIndex);
  /// Loads at once (before the first frame, or from tools).
  bool loadSceneNow(int buildIndex);
  int activeScene() const { return activeScene_; }
  int pendingScene() const { return pendingScene_; }
  uint64_t sceneLoadCount() const { return sceneLoads_; }
  /// Why the last scene load failed (the loader's message), or empty. A failed load leaves
  /// only the kept objects, so the program shows this and stops rather than an empty world.
  const std::string& sceneFailure() const { return sceneFailure_; }
  /// Set by the loader when it refuses a scene.
  void setSceneFailure(std::string why) { sceneFailure_ = std::move(why); }

  // --- timed calls -------------------------------------------------------------------
  /// Calls a component's method by name; set by the reflection layer. Returns false when
  /// the class registers no such method.
  using MethodInvoker = std::function<bool(Component&, std::string_view)>;
  void setMethodInvoker(MethodInvoker invoker) { invoker_ = std::move(invoker); }
  bool invokeNow(Component& target, std::string_view method);
  void invokeLater(Component& target, std::string_view method, float seconds);
  size_t pendingTimedCalls() const { return timers_.size(); }

  // --- routines ----------------------------------------------------------------------
  RoutineHandle startRoutine(Component& owner, Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopRoutinesOf(const Component& owner);
  bool routineRunning(RoutineHandle handle) const;
  size_t runningRoutines() const;

  // --- systems and services ----------------------------------------------------------
  /// Adds a system the runtime does not own. Either may be destroyed first: a system leaves
  /// its runtime when it goes, and a runtime lets go of its systems when it goes.
  void addSystem(System* system);
  /// Adds a system the runtime owns; it goes with the runtime, after the last scene.
  template <class T>
  T& addSystem(std::unique_ptr<T> system) {
    T& s = *system;
    ownedSystems_.push_back(std::move(system));
    addSystem(&s);
    return s;
  }
  void removeSystem(System* system);
  const std::vector<System*>& systems() const { return systems_; }
  /// The first system that is a T, or nullptr.
  template <class T>
  T* system() const {
    for (System* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  void setPrefs(Prefs* p) { prefs_ = p; }
  void setAudio(AudioSystem* a) { audio_ = a; }
  void setPlatform(Platform* p) { platform_ = p; }
  /// Services. They are set by the app (or a test) before the first scene loads.
  Prefs& prefs() const;
  AudioSystem& audio() const;
  Platform& platform() const;
  bool hasPrefs() const { return prefs_ != nullptr; }
  bool hasAudio() const { return audio_ != nullptr; }
  bool hasPlatform() const { return platform_ != nullptr; }
  /// Runs after every frame (prefs commit); in registration order.
  void onFrameEnd(std::function<void()> fn) { frameEnd_.push_back(std::move(fn)); }

  /// Destroys every object, kept ones too (end of the game or of a test).
  void clear();
  /// Destroys an object and its children now, not at the end of the frame (loaders undoing
  /// a half-built tree).
  void destroyImmediate(SceneObject& object);

  /// Runs one moment of a component; an exception escaping it is logged as an uncaught
  /// error and the frame carries on, as the game's components raise nothing by design.
  template <class F>
  void callSafely(Component& c, const char* moment, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportUncaught(c, moment, e.what());
    } catch (...) {
      reportUncaught(c, moment, "unknown error");
    }
  }
  /// Name of a component's class for messages (set by the reflection layer).
  using TypeNamer = std::function<std::string(const Component&)>;
  void setTypeNamer(TypeNamer namer) { typeNamer_ = std::move(namer); }
  std::string typeName(const Component& c) const;

  // Internal: used by SceneObject/Component/routine awaiters.
  std::vector<std::unique_ptr<SceneObject>>& rootsForReparent() { return roots_; }
  void reportUncaught(Component& c, const char* moment, const char* what);
  void registerComponent(Component& c);
  void queueStart(Component& c);
  /// A component's onDestroy has run: the systems hear of it and its routines stop.
  void componentFinished(Component& c);
  void notifyActivity(SceneObject& o, bool active);
  void scheduleDestroy(SceneObject& o);
  void scheduleDestroy(Component& c);
  void scheduleWait(detail::RoutineRecord* r, WaitKind kind, float seconds);
  void objectDeactivated(SceneObject& o);

 private:
  void runStep(FrameStep step);
  void runUpdates(uint8_t wants);
  void runStarts();
  void runFixedSteps();
  void runTimers();
  void resumeRoutines(bool endOfFrame);
  void resume(detail::RoutineRecord& r);
  void destroyPending();
  void destroyNow(std::unique_ptr<SceneObject> object);
  void destroyTree(SceneObject& o);
  void doSceneLoad(int buildIndex);
  void compactComponents();

  Time time_;
  Input input_;
  MainThreadQueue queue_;
  double fixedAccumulator_ = 0.0;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Component*> components_;
  // Counts every component that comes or goes, so the per-type lists know when to refresh.
  uint64_t componentsVersion_ = 0;
  struct TypeList {
    uint64_t version = ~uint64_t{0};
    std::vector<Component*> components;
  };
  mutable std::unordered_map<std::type_index, TypeList> typeLists_;
  bool componentsDirty_ = false;
  bool iterating_ = false;  // inside the frame's passes over components_: no compaction
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;

  struct Timer {
    Ref<Component> target;
    std::string method;
    double due;
    uint64_t seq;
  };
  std::vector<Timer> timers_;
  uint64_t timerSeq_ = 0;

  std::vector<std::unique_ptr<detail::RoutineRecord>> routines_;
  uint64_t routineSeq_ = 0;

  SceneLoader sceneLoader_;
  MethodInvoker invoker_;
  TypeNamer typeNamer_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  uint64_t sceneLoads_ = 0;
  std::string sceneFailure_;
  std::unordered_map<std::string, int> keptFrom_;  // kept root name -> scene that made it

  std::vector<System*> systems_;
  std::vector<std::unique_ptr<System>> ownedSystems_;
  std::vector<std::function<void()>> frameEnd_;
  Prefs* prefs_ = nullptr;
  AudioSystem* audio_ = nullptr;
  Platform* platform_ = nullptr;
  Runtime* previous_ = nullptr;
};

namespace detail {
struct RoutineRecord {
  uint64_t id = 0;
  Runtime* runtime = nullptr;
  Routine::Handle handle;
  Ref<Component> owner;
  Ref<SceneObject> object;
  WaitKind wait = WaitKind::None;
  double due = 0.0;
  uint64_t frame = 0;  // frame in which the wait began
  bool running = false;
  bool stopped = false;
};
}  // namespace detail

}  // namespace vorn
