#pragma once
/// Interstitial and rewarded ads: loaded statically, shown once, then destroyed.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/ad_types.h"

namespace vorn::ads {

class AdNetwork;
namespace detail {
class Core;
struct AdState;
}  // namespace detail

/// What interstitial and rewarded ads share.
class FullScreenAd {
 public:
  /// Destroys the ad if destroy() was not called.
  virtual ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  /// True while the ad is loaded, not yet shown and not destroyed.
  bool canShowAd() const;
  /// Releases the ad: it leaves the screen if showing and raises nothing more.
  void destroy();
  /// Where the ad came from.
  ResponseInfo responseInfo() const;
  /// Which of the game's ad units it was loaded for.
  AdKind kind() const;
  /// Adds a handler for the ad closing (worker thread).
  void onAdFullScreenContentClosed(std::function<void()> handler);
  /// Adds a handler for the ad failing to open (worker thread).
  void onAdFullScreenContentFailed(std::function<void(const AdError&)> handler);

  /// Internal: built by the network when a load fills.
  FullScreenAd(std::shared_ptr<detail::Core> core, std::shared_ptr<detail::AdState> state);

 protected:
  void showAd(std::function<void(const Reward&)> onReward);

 private:
  std::shared_ptr<detail::Core> core_;
  std::shared_ptr<detail::AdState> state_;
};

class InterstitialAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;
  /// Loads an interstitial for `adUnitId`; `onLoaded` gets the ad or the error, on the worker
  /// thread, after the latency. Raises SdkError if the network refuses the call.
  static void load(AdNetwork& network, const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);
  /// Opens the ad; failures come as the failed-to-open event. Raises SdkError once destroyed
  /// or when the network refuses the call (the ad stays unshown).
  void show();

  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<AdError> error)>;
  /// As InterstitialAd::load, for a rewarded ad unit.
  static void load(AdNetwork& network, const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);
  /// Opens the video; `onRewardEarned` runs (worker thread) if it plays to the end.
  void show(std::function<void(const Reward&)> onRewardEarned);

  using FullScreenAd::FullScreenAd;
};

}  // namespace vorn::ads
