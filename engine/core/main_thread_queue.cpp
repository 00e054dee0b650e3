/*
 * Collects callbacks under a mutex; drain() swaps them out and runs them unlocked, so a callback
 * may call post() without deadlock.
 */
#include "engine/core/main_thread_queue.h"

namespace vorn {

void MainThreadQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
}

void MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& fn : batch) fn();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace vorn
