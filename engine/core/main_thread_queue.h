#pragma once
/// Callbacks posted from any thread, run on the main thread once per frame (FrameStep::MainThreadQueue).
#include <functional>
#include <mutex>
#include <vector>

namespace vorn {

class MainThreadQueue {
 public:
  /// Safe from any thread.
  void post(std::function<void()> fn);
  /// Main thread only. Runs what was posted before the call; posts made while draining wait
  /// for the next drain, so a callback that posts again cannot spin the frame.
  void drain();
  /// Number of callbacks waiting.
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace vorn
