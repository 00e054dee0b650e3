/*
 * Drives a banner through state shared by the view, the core and pending loads, guarded by the
 * core's mutex. A load fixes its outcome at the call, applies it to the state after the latency,
 * then raises the handlers with the mutex released. Destroying the view marks the state, so a
 * pending load that still holds it finds the mark and stays silent.
 */
#include "ads/banner_view.h"

#include "ads/ad_network.h"
#include "ads/ad_network_internal.h"

namespace vorn::ads {

using detail::Format;

BannerView::BannerView(AdNetwork& network, const std::string& adUnitId, AdSize size, AdPosition position)
    : core_(network.core()), state_(std::make_shared<detail::AdState>()) {
  std::lock_guard lock(core_->mutex);
  AdError ignored;  // an unknown unit is reported when the view loads
  state_->format = Format::Banner;
  // Stays empty for an unknown unit; show() and hide() then skip the refusal check, which needs a
  // kind's settings.
  state_->kind = core_->kindFor(Format::Banner, adUnitId, ignored);
  state_->unitId = adUnitId;
  state_->size = size;
  state_->position = position;
  core_->track(state_);
}

BannerView::~BannerView() { destroy(); }

void BannerView::loadAd(const AdRequest&) {
  std::lock_guard lock(core_->mutex);
  auto& c = *core_;
  if (state_->destroyed) throw SdkError("The banner view has been destroyed.");
  AdError unitError;
  auto kind = c.kindFor(Format::Banner, state_->unitId, unitError);
  c.checkLoadAllowed(kind);
  // An unknown unit keeps this error and a latency of 0 and is not counted; for a known one the
  // drawn outcome replaces it, empty meaning filled.
  std::optional<AdError> outcome = unitError;
  double latency = 0;
  if (kind) {
    ++c.loadCount[static_cast<size_t>(*kind)];
    outcome = c.drawOutcome(*kind);
    latency = c.settings.of(*kind).latency;
  }
  c.schedule(latency, [st = state_, outcome](detail::Core& core) -> std::function<void()> {
    if (st->destroyed) return {};
    if (!outcome) st->loaded = true;  // a failed reload keeps what was showing
    core.refreshBanner(st);
    return [core = core.shared_from_this(), st, outcome] {
      // Copied, since the same handlers serve later loads, and called after the unlock because
      // they may use the view, whose methods take this mutex.
      std::vector<std::function<void()>> loaded;
      std::vector<std::function<void(const AdError&)>> failed;
      {
        std::lock_guard lock(core->mutex);
        // Checked again because destroy() may run between the state update and this callback.
        if (st->destroyed) return;
        if (outcome)
          failed = st->onBannerFailed;
        else
          loaded = st->onBannerLoaded;
      }
      for (auto& h : loaded) h();
      for (auto& h : failed) h(*outcome);
    };
  });
}

void BannerView::show() {
  std::lock_guard lock(core_->mutex);
  if (state_->destroyed) throw SdkError("The banner view has been destroyed.");
  if (state_->kind && core_->settings.of(*state_->kind).raise) throw SdkError("The ad SDK refused the show call.");
  state_->bannerShown = true;
  core_->refreshBanner(state_);
}

void BannerView::hide() {
  std::lock_guard lock(core_->mutex);
  if (state_->destroyed) throw SdkError("The banner view has been destroyed.");
  if (state_->kind && core_->settings.of(*state_->kind).raise) throw SdkError("The ad SDK refused the hide call.");
  state_->bannerShown = false;
  core_->refreshBanner(state_);
}

void BannerView::destroy() {
  // Declared before the guard, so the handlers are freed after the unlock; one may own an ad whose
  // destructor takes the mutex.
  std::vector<std::function<void()>> loaded;
  std::vector<std::function<void(const AdError&)>> failed;
  std::lock_guard lock(core_->mutex);
  state_->destroyed = true;
  core_->forget(state_);
  loaded.swap(state_->onBannerLoaded);
  failed.swap(state_->onBannerFailed);
}

void BannerView::onBannerAdLoaded(std::function<void()> handler) {
  std::lock_guard lock(core_->mutex);
  if (!state_->destroyed) state_->onBannerLoaded.push_back(std::move(handler));
}

void BannerView::onBannerAdLoadFailed(std::function<void(const AdError&)> handler) {
  std::lock_guard lock(core_->mutex);
  if (!state_->destroyed) state_->onBannerFailed.push_back(std::move(handler));
}

}  // namespace vorn::ads
