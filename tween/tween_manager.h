#pragma once
/// The game's tweening library: tweens and sequences in a pool owned by a TweenManager.
///
/// Semantics the effects rely on:
/// - A tween starts by itself at the manager's next update; its start value is read then
///   (when it begins, after any delay), not when it is built. That first update already
///   advances it by its delta.
/// - Loops: count -1 forever, 0 and 1 a single play. Restart jumps back to the start
///   values, Yoyo plays the next loop backwards, Incremental adds each loop's change to
///   the last. A sequence's Restart rewinds every child to the start values of its first
///   pass.
/// - Sequences are timelines: a child's leftover time carries into the next one, so
///   timing is exact to the step. A sequence of length 0 that loops runs once per update.
/// - Finished tweens are dropped; kill stops a tween where it is; handles of finished or
///   killed tweens are safe to use and do nothing. A tween whose accessor reports its
///   target gone is dropped without touching it.
/// - Defaults: ease OutQuad (sequence timelines run Linear), loop type Restart, scaled time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tween/ease.h"
#include "tween/target.h"

namespace vorn::tween {

class TweenManager;

/// How a tween continues after each loop.
enum class LoopType : uint8_t {
  Restart,      ///< back to the start values
  Yoyo,         ///< the next loop plays backwards
  Incremental,  ///< the next loop starts where this one ended
};

/// Which delta of TweenManager::update drives a tween.
enum class UpdateType : uint8_t {
  Scaled,    ///< follows the game's time scale
  Unscaled,  ///< real time; runs on while the game is paused
};

/// How a rotation tween turns towards its Euler target.
enum class RotateMode : uint8_t {
  Shortest,   ///< the shorter way, never more than half a turn; 360 from 0 is no turn
  FullAngle,  ///< through the whole difference of the angles; 360 from 0 is a whole turn
};

/// Settings a new tween or sequence takes when nothing else is set.
struct Defaults {
  Ease ease = kDefaultEase;                    ///< tweens only; sequences are Linear
  LoopType loopType = LoopType::Restart;       ///< the mode when only a count is set
  UpdateType updateType = UpdateType::Scaled;  ///< which time drives a new tween
};

/// Identity of a tween in its manager's pool; stays unique after the tween is gone.
struct TweenId {
  uint32_t index = 0;
  uint32_t generation = 0;  ///< 0 never names a live tween
  bool operator==(const TweenId&) const = default;
};

/// Small value handle to a tween or sequence. Every call on a finished, killed or empty
/// handle does nothing. Setters chain and belong before the tween begins.
class Tween {
 public:
  Tween() = default;
  Tween(TweenManager* manager, TweenId id) : manager_(manager), id_(id) {}

  /// True while the tween waits to begin or runs (nested tweens: while their root does).
  bool isActive() const;
  /// Stops the tween; with `complete` it first jumps to its end and runs on-complete.
  void kill(bool complete = false);

  /// Easing curve over each loop.
  Tween& setEase(Ease ease);
  /// Loop count (-1 forever, 0 or 1 once); the loop type stays as it was.
  Tween& setLoops(int count);
  /// Loop count and loop type.
  Tween& setLoops(int count, LoopType type);
  /// Seconds to wait before beginning (the start value is read after the wait).
  Tween& setDelay(float seconds);
  /// Scaled or unscaled time; a nested tween follows its root.
  Tween& setUpdateType(UpdateType type);
  /// The end value is taken as an offset from the start value.
  Tween& setRelative(bool relative = true);
  /// Seed of a shake's random offsets (shakes otherwise draw one from the manager).
  Tween& setSeed(uint32_t seed);
  /// Runs once when the last loop completes (not on kill).
  Tween& onComplete(std::function<void()> fn);
  /// Runs when the tween leaves the manager: completed, killed or its target gone.
  Tween& onKill(std::function<void()> fn);
  /// Runs after every update that moved the tween.
  Tween& onStep(std::function<void()> fn);
  /// Runs after each completed loop.
  Tween& onLoop(std::function<void()> fn);

  /// Length of one loop in seconds (without delay).
  float duration() const;
  /// Loops completed so far.
  int completedLoops() const;
  /// The pool identity, for storing.
  TweenId id() const { return id_; }
  /// The owning manager, or null for an empty handle.
  TweenManager* manager() const { return manager_; }
  bool operator==(const Tween& o) const { return manager_ == o.manager_ && id_ == o.id_; }

 protected:
  TweenManager* manager_ = nullptr;
  TweenId id_;
};

/// A timeline of tweens, intervals and callbacks. Build it before its first update.
class Sequence : public Tween {
 public:
  Sequence() = default;
  Sequence(TweenManager* manager, TweenId id) : Tween(manager, id) {}

  /// Places `t` after everything so far.
  Sequence& append(Tween t);
  /// Places `t` to start with the tween appended, joined or inserted last.
  Sequence& join(Tween t);
  /// Places `t` at `seconds` from the sequence's start.
  Sequence& insert(float seconds, Tween t);
  /// Adds empty time at the end.
  Sequence& appendInterval(float seconds);
  /// Runs `fn` when the timeline passes the current end.
  Sequence& appendCallback(std::function<void()> fn);
  /// Runs `fn` when the timeline passes `seconds`.
  Sequence& insertCallback(float seconds, std::function<void()> fn);

 private:
  Sequence& insertCallbackAt(double seconds, std::function<void()> fn);
};

namespace detail {
struct Chunk;
struct Slot;
enum class Kind : uint8_t;
}  // namespace detail

/// Owns and advances every tween. The engine owns one; tests make their own.
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  /// Advances every running tween by its delta; tweens made now begin at the next update.
  void update(float scaledDelta, float unscaledDelta);

  /// Settings new tweens take.
  Defaults& defaults() { return defaults_; }
  /// Reseeds the random source that shakes draw their seeds from.
  void setSeed(uint64_t seed) { rng_ = seed; }
  /// Top-level tweens and sequences waiting or running.
  size_t activeCount() const;
  /// Kills every top-level tween.
  void killAll(bool complete = false);
  /// Makes room for `count` tweens so that creating them does not allocate.
  void reserve(size_t count);

  /// True while the tween waits to begin or runs.
  bool isActive(TweenId id) const;
  /// Stops a tween (see Tween::kill).
  void kill(TweenId id, bool complete = false);

  /// Drives the target's value to `end`.
  template <Accessor A>
  Tween to(A target, const typename A::Value& end, float duration) {
    using V = typename A::Value;
    float e[4] = {0, 0, 0, 0};
    detail::toFloats<V>(end, e);
    return bind(makeValue(detail::kComponents<V>, e, duration), std::move(target));
  }

  /// Turns a rotation target to Euler angles in degrees.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::quat> Tween rotate(A target, const glm::vec3& endDegrees,
                                                                     float duration,
                                                                     RotateMode mode = RotateMode::Shortest) {
    return bind(makeRotate(endDegrees, duration, mode), std::move(target));
  }

  /// Adds a turn (Euler degrees, in the target's own frame) on top of whatever else turns it.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::quat> Tween rotateBy(A target, const glm::vec3& degrees,
                                                                       float duration) {
    return bind(makeRotateBy(degrees, duration), std::move(target));
  }

  /// Carries a position to `end` in `jumps` hops of height `power`; the ease spans the jump.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::vec3> Tween jump(A target, const glm::vec3& end, float power,
                                                                   int jumps, float duration) {
    return bind(makeJump(end, power, jumps, duration), std::move(target));
  }

  /// Shakes a position about its start and settles back on it. `vibrato` is shakes per
  /// second, `randomness` (0..180 degrees) how far each shake turns from the last one's
  /// opposite. Zero strength on an axis keeps that axis still.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::vec3> Tween shakePosition(A target, float duration,
                                                                            const glm::vec3& strength, int vibrato = 10,
                                                                            float randomness = 90.f,
                                                                            bool fadeOut = true) {
    return bind(makeShake(false, duration, strength, vibrato, randomness, fadeOut), std::move(target));
  }

  /// Shakes a rotation (strength in degrees per axis) the same way.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::quat> Tween shakeRotation(A target, float duration,
                                                                            const glm::vec3& strength, int vibrato = 10,
                                                                            float randomness = 90.f,
                                                                            bool fadeOut = true) {
    return bind(makeShake(true, duration, strength, vibrato, randomness, fadeOut), std::move(target));
  }

  /// Pushes a vector value by `punch` and springs it back to its start. `vibrato` is
  /// swings per second; `elasticity` (0..1) how far it swings past the start.
  template <Accessor A>
  requires std::is_same_v<typename A::Value, glm::vec3> Tween punch(A target, const glm::vec3& punch, float duration,
                                                                    int vibrato = 10, float elasticity = 1.f) {
    return bind(makePunch(punch, duration, vibrato, elasticity), std::move(target));
  }

  /// A new empty sequence.
  Sequence sequence();

 private:
  friend class Tween;
  friend class Sequence;

  template <Accessor A>
  Tween bind(Tween t, A target) {
    detail::bindTarget(*targetOf(t.id().index), std::move(target));
    return t;
  }

  Tween makeValue(int components, const float* end, float duration);
  Tween makeRotate(const glm::vec3& end, float duration, RotateMode mode);
  Tween makeRotateBy(const glm::vec3& by, float duration);
  Tween makeJump(const glm::vec3& end, float power, int jumps, float duration);
  Tween makeShake(bool rotation, float duration, const glm::vec3& strength, int vibrato, float randomness,
                  bool fadeOut);
  Tween makePunch(const glm::vec3& punch, float duration, int vibrato, float elasticity);
  detail::TargetSlot* targetOf(uint32_t index);

  detail::Slot& slot(uint32_t index) const;
  detail::Slot* live(TweenId id) const;
  /// A fresh slot of this kind, its duration clamped at zero, with the defaults applied.
  uint32_t acquire(detail::Kind kind, float duration = 0.f);
  void addChunk();
  void release(uint32_t index);
  void retire(uint32_t index);
  bool begin(uint32_t index);
  void advance(uint32_t index, double dt, bool root, int baseIncrement);
  bool finishLoop(uint32_t index, bool root);
  void render(uint32_t index, double pos, int baseIncrement);
  bool renderSimple(detail::Slot& s, int loop, double pos, int baseIncrement);
  void renderSequence(uint32_t index, double pos, int baseIncrement);
  void moveChildren(uint32_t seq, double from, double to, bool inclusive, int increment);
  void gotoChild(uint32_t child, double local, int increment);
  void rewind(uint32_t seq);
  void place(uint32_t seq, uint32_t child, double at);  // at: seconds into the timeline
  uint32_t nextSeed();
  bool rootAlive(uint32_t index) const;

  std::vector<std::unique_ptr<detail::Chunk>> chunks_;
  std::vector<uint32_t> free_;
  struct Entry {
    detail::Slot* slot;
    TweenId id;
  };
  std::vector<Entry> active_;  // top-level tweens in creation order (stale entries skipped)
  Defaults defaults_;
  uint64_t rng_ = 0x5eed5eed5eedULL;
};

}  // namespace vorn::tween
