#pragma once
/// Connects an ad network to a runtime: drives the network's clock on unscaled time at the
/// start of every frame and carries the SDK's worker-thread callbacks to the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ads/ad_network.h"
#include "engine/core/runtime.h"

namespace vorn::ads {

class AdsSystem : public System {
 public:
  /// Adds itself to `runtime`. Destroy it before the runtime; the network must outlive it.
  AdsSystem(Runtime& runtime, AdNetwork& network);
  ~AdsSystem() override;
  AdsSystem(const AdsSystem&) = delete;
  AdsSystem& operator=(const AdsSystem&) = delete;

  /// The ads system attached to `runtime`, or nullptr.
  /// Kept for callers written before Runtime::system<T>(); use runtime.system<AdsSystem>().
  static AdsSystem* of(Runtime& runtime) { return runtime.system<AdsSystem>(); }

  AdNetwork& network() { return network_; }

  /// FrameStep::PlatformEvents: ticks the network to the frame's unscaled time and waits for
  /// the worker, so every callback it raised is queued before FrameStep::MainThreadQueue.
  void beginFrame(Runtime& runtime) override;

  /// Safe from any thread: runs `fn` on the main thread at the next drain. Dropped once this
  /// system is gone.
  void post(std::function<void()> fn);

  /// Wraps a handler of component `target` as an SDK callback: called on the worker, it posts
  /// a copy of its arguments, and on the main thread runs `fn(component, args...)` if the
  /// component still exists. An error escaping `fn` is logged as uncaught by the runtime.
  template <class... Args, class C, class F>
  std::function<void(Args...)> onMainThread(Ref<C> target, const char* moment, F fn) {
    auto relay = relay_;
    return [relay, target, moment, fn](Args... args) {
      relay->post([target, moment, fn, values = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
        C* c = target.get();
        if (!c) return;
        c->runtime().callSafely(*c, moment, [&] { std::apply([&](auto&... a) { fn(*c, a...); }, values); });
      });
    };
  }

 private:
  struct Relay {
    std::mutex mutex;
    MainThreadQueue* queue = nullptr;
    void post(std::function<void()> fn);
  };
  Runtime& runtime_;
  AdNetwork& network_;
  std::shared_ptr<Relay> relay_;
};

}  // namespace vorn::ads
