#pragma once
/// Waiting routines: C++20 coroutines the runtime resumes after a wait.
///
///   Routine countdown() { co_await waitSeconds(0.5f); ...; co_await waitEndOfFrame(); }
///   startRoutine(countdown());
#include <coroutine>
#include <cstdint>
#include <utility>

namespace vorn {

class Runtime;

enum class WaitKind : uint8_t { None, Seconds, UnscaledSeconds, EndOfFrame, NextFrame };

namespace detail {
struct RoutineRecord;
/// Tells the runtime what the suspended routine waits for.
void scheduleWait(RoutineRecord* record, WaitKind kind, float seconds);
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineRecord* record = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  /// Hands the coroutine to the runtime.
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

/// Awaitable for one kind of wait.
struct Wait {
  WaitKind kind;
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::scheduleWait(h.promise().record, kind, seconds); }
  void await_resume() const noexcept {}
};

/// Resumes on the first frame after `seconds` of scaled game time have passed.
inline Wait waitSeconds(float seconds) { return {WaitKind::Seconds, seconds}; }
/// The same in unscaled time (runs while the time scale is 0).
inline Wait waitSecondsUnscaled(float seconds) { return {WaitKind::UnscaledSeconds, seconds}; }
/// Resumes after this frame's drawing (FrameStep::EndOfFrameRoutines).
inline Wait waitEndOfFrame() { return {WaitKind::EndOfFrame, 0.f}; }
/// Resumes in the next frame, after the updates (FrameStep::TimersAndRoutines).
inline Wait nextFrame() { return {WaitKind::NextFrame, 0.f}; }

}  // namespace vorn
