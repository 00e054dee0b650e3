#pragma once
/// The behaviour base: the engine calls these moments on every component it holds.
#include <cstdint>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/input.h"

namespace vorn {

class SceneObject;
class Transform;
class Runtime;
class Collider;  // defined by engine/physics
class Routine;

/// Identifies a running waiting routine so that it can be stopped.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Component : public Handled {
 public:
  Component() = default;
  ~Component() override = default;

  /// Moments. Each is called on the main thread in the frame order of the runtime.
  /// The base versions of update/lateUpdate/fixedUpdate mark the component as not needing
  /// that moment, so an override must never call them.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() { wants_ &= ~kWantsUpdate; }
  virtual void lateUpdate() { wants_ &= ~kWantsLateUpdate; }
  virtual void fixedUpdate() { wants_ &= ~kWantsFixedUpdate; }
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onPointerDown(const PointerEvent& /*event*/) {}
  virtual void onPointerUp(const PointerEvent& /*event*/) {}
  /// Whether the pointer's down/up stop at this component's object (buttons, sliders, the
  /// nitrous control) rather than passing on to the parent.
  virtual bool receivesPointer() const { return false; }
  virtual void onDisable() {}
  virtual void onDestroy() {}

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  Runtime& runtime() const;

  /// The editor's enabled checkbox.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }
  bool started() const { return started_; }
  bool destroyed() const { return destroyed_; }

  /// Calls this component's registered method `method` after `seconds` of scaled time.
  /// Nothing cancels it; it runs even while the object is inactive; destruction drops it.
  void invokeLater(std::string_view method, float seconds);
  /// Starts a waiting routine owned by this component's object; it runs to its first wait
  /// now. It stops when the object is deactivated or destroyed.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();

  /// Destroys just this component at the end of the frame.
  void destroy();

 private:
  friend class SceneObject;
  friend class Runtime;
  // The lifecycle's transitions, each written once (component.cpp); objects and the
  // runtime decide when, these say how.
  bool wakeOnce();         ///< awake, the first time only; true when it ran now
  bool canGoLive() const;  ///< enabled, not live, not destroyed, its object active
  void goLive();           ///< onEnable, then a start queued for the next frame
  void goDormant();        ///< onDisable, when live
  void finish();           ///< onDestroy (when it woke), then systems and routines told
  static constexpr uint8_t kWantsUpdate = 1, kWantsLateUpdate = 2, kWantsFixedUpdate = 4;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // onEnable called, onDisable not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  uint8_t wants_ = kWantsUpdate | kWantsLateUpdate | kWantsFixedUpdate;
};

}  // namespace vorn
