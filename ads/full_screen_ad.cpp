/*
 * Implements one-shot full-screen ads whose state is shared with the core under its mutex. A load
 * hands its callback an ad wrapping the filled state, or a null ad with an error. Showing throws
 * on refusal, else marks the ad used and either queues a failure or fills the core's single
 * showing slot. Destroying the ad drops its handlers and empties that slot if the ad holds it.
 */
#include "ads/full_screen_ad.h"

#include <cassert>

#include "ads/ad_network.h"
#include "ads/ad_network_internal.h"

namespace vorn::ads {

using detail::Format;

FullScreenAd::FullScreenAd(std::shared_ptr<detail::Core> core, std::shared_ptr<detail::AdState> state)
    : core_(std::move(core)), state_(std::move(state)) {
  // kind() and showAd() dereference the kind without a check.
  assert(core_ && state_ && state_->kind);
}

FullScreenAd::~FullScreenAd() { destroy(); }

bool FullScreenAd::canShowAd() const {
  std::lock_guard lock(core_->mutex);
  // Tells nothing of other ads: with one on screen this can be true and show() still fail with
  // AnotherAdShowing.
  return state_->loaded && !state_->shown && !state_->destroyed;
}

void FullScreenAd::destroy() {
  // Handlers may own ads; they are released after the lock, since an ad's destructor takes it.
  std::vector<std::function<void()>> closed;
  std::vector<std::function<void(const AdError&)>> failed;
  std::function<void(const Reward&)> reward;
  detail::Showing gone;
  {
    std::lock_guard lock(core_->mutex);
    // Lets the destructor follow an explicit destroy() as a no-op.
    if (state_->destroyed) return;
    state_->destroyed = true;
    core_->forget(state_);
    closed.swap(state_->onClosed);
    failed.swap(state_->onFailed);
    reward.swap(state_->onReward);
    if (core_->showing.ad == state_) {
      // The slot's reference is dropped after the unlock, through gone; the reset clears plain
      // values that a move leaves behind.
      gone = std::move(core_->showing);
      core_->showing = {};
    }
  }
}

ResponseInfo FullScreenAd::responseInfo() const {
  std::lock_guard lock(core_->mutex);
  return state_->response;
}

AdKind FullScreenAd::kind() const { return *state_->kind; }  // set once at creation

void FullScreenAd::onAdFullScreenContentClosed(std::function<void()> handler) {
  std::lock_guard lock(core_->mutex);
  if (!state_->destroyed) state_->onClosed.push_back(std::move(handler));
}

void FullScreenAd::onAdFullScreenContentFailed(std::function<void(const AdError&)> handler) {
  std::lock_guard lock(core_->mutex);
  if (!state_->destroyed) state_->onFailed.push_back(std::move(handler));
}

void FullScreenAd::showAd(std::function<void(const Reward&)> onReward) {
  // Holds the replaced handler until the guard is released, as freeing it may run an ad's
  // destructor.
  std::function<void(const Reward&)> previous;
  std::lock_guard lock(core_->mutex);
  auto& c = *core_;
  if (state_->destroyed) throw SdkError("The ad has been destroyed.");
  if (c.stopped) throw SdkError("The ad network has shut down.");
  // Thrown before shown is set, so the ad can be tried again once the refusal ends.
  if (c.settings.of(*state_->kind).raise) throw SdkError("The ad SDK refused the show call.");
  if (state_->shown) {
    c.queueFailed(state_, {AdErrorCode::AlreadyShown, "The ad has already been shown."});
    return;
  }
  state_->shown = true;  // any attempt uses the ad up, as a real network does
  // With A on screen, B.show() uses B up and queues AnotherAdShowing; a second B.show() gets
  // AlreadyShown, even after A has closed.
  if (c.showing.ad) {
    c.queueFailed(state_, {AdErrorCode::AnotherAdShowing, "Another full-screen ad is showing."});
    return;
  }
  if (c.settings.of(*state_->kind).failOpen) {
    c.queueFailed(state_, {AdErrorCode::FailedToOpen, "The ad failed to open."});
    return;
  }
  previous = std::exchange(state_->onReward, std::move(onReward));
  c.showing = {state_, c.now, false};
  ++c.shownCount[static_cast<size_t>(*state_->kind)];
}

void InterstitialAd::show() { showAd(nullptr); }

void RewardedAd::show(std::function<void(const Reward&)> onRewardEarned) { showAd(std::move(onRewardEarned)); }

namespace {

// Turns the core's answer into a closure that calls onLoaded. On success the closure owns the new
// ad, so if the callback keeps no copy, the ad is destroyed along with the closure, which must
// happen with the mutex free.
template <class Ad>
void loadFullScreen(AdNetwork& network, Format format, const std::string& adUnitId,
                    typename Ad::LoadCallback onLoaded) {
  network.core()->requestFullScreen(
      format, adUnitId,
      [onLoaded = std::move(onLoaded)](detail::Core& c, std::shared_ptr<detail::AdState> st,
                                       std::optional<AdError> error) -> std::function<void()> {
        if (!st) return [onLoaded, error] { onLoaded(nullptr, error); };
        // Runs under the lock: building the ad takes no lock.
        return
            [onLoaded, ad = std::make_shared<Ad>(c.shared_from_this(), std::move(st))] { onLoaded(ad, std::nullopt); };
      });
}

}  // namespace

void InterstitialAd::load(AdNetwork& network, const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
  assert(onLoaded);
  loadFullScreen<InterstitialAd>(network, Format::Interstitial, adUnitId, std::move(onLoaded));
}

void RewardedAd::load(AdNetwork& network, const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
  assert(onLoaded);
  loadFullScreen<RewardedAd>(network, Format::Rewarded, adUnitId, std::move(onLoaded));
}

}  // namespace vorn::ads
