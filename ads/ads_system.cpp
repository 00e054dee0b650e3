/*
 * Pumps the network once per frame and forwards posted functions to the main-thread queue through
 * a shared relay that callbacks may keep after the system is gone.
 */
#include "ads/ads_system.h"

namespace vorn::ads {

AdsSystem::AdsSystem(Runtime& runtime, AdNetwork& network)
    : runtime_(runtime), network_(network), relay_(std::make_shared<Relay>()) {
  relay_->queue = &runtime.mainThreadQueue();
  runtime.addSystem(this);
}

AdsSystem::~AdsSystem() {
  {
    // Waits for a post in progress, so none touches the queue afterwards.
    std::lock_guard lock(relay_->mutex);
    relay_->queue = nullptr;
  }
  runtime_.removeSystem(this);
}

void AdsSystem::beginFrame(Runtime& runtime) {
  network_.tick(runtime.time().unscaledTime);
  network_.flush();
}

void AdsSystem::post(std::function<void()> fn) { relay_->post(std::move(fn)); }

void AdsSystem::Relay::post(std::function<void()> fn) {
  std::function<void()> dropped;  // may own ads; released outside the lock
  std::lock_guard lock(mutex);
  if (queue)
    queue->post(std::move(fn));
  else
    dropped = std::move(fn);
}

}  // namespace vorn::ads
