#pragma once
/// A banner ad view: created for an ad unit, loads, shows and hides in its slot on the screen.
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_types.h"

namespace vorn::ads {

class AdNetwork;
namespace detail {
class Core;
struct AdState;
}  // namespace detail

class BannerView {
 public:
  /// A new view shows (once it has content) until hide().
  BannerView(AdNetwork& network, const std::string& adUnitId, AdSize size, AdPosition position);
  /// Destroys the view.
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  /// Requests content; the answer comes after the banner latency. Raises SdkError on a
  /// destroyed view or when the network refuses the call.
  void loadAd(const AdRequest& request);
  /// Shows the view; it appears once it has content. Raises SdkError once destroyed or when
  /// the network refuses the call.
  void show();
  /// Hides the view; content that arrives later stays hidden. Raises SdkError as show() does.
  void hide();
  /// Removes the view; no callback is raised for it afterwards.
  void destroy();
  /// Adds a handler for a finished load (worker thread).
  void onBannerAdLoaded(std::function<void()> handler);
  /// Adds a handler for a failed load (worker thread).
  void onBannerAdLoadFailed(std::function<void(const AdError&)> handler);

 private:
  std::shared_ptr<detail::Core> core_;
  std::shared_ptr<detail::AdState> state_;
};

}  // namespace vorn::ads
