#pragma once
/// Settings of the simulated ad network, and their text form
/// ("interstitial.fill=0.8,rewarded.latency=1.5,banner.fill=0").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads/ad_types.h"

namespace vorn::ads {

/// How the network answers one kind of ad.
struct AdKindSettings {
  double fill = 1.0;      ///< chance in [0, 1] that a load gets an ad
  double latency = 0.3;   ///< seconds of network time from load to answer
  bool failLoad = false;  ///< loads end with a network error
  bool failOpen = false;  ///< shows end with a failed-to-open event
  bool raise = false;     ///< load and show calls (banner: also hide) raise SdkError at once
};

/// The four fixed ad unit identifiers.
struct AdUnitIds {
  std::string banner = "vorn-stunt/banner-top";
  std::string interstitial0 = "vorn-stunt/interstitial-a";
  std::string interstitial1 = "vorn-stunt/interstitial-b";
  std::string rewarded = "vorn-stunt/rewarded-coins";
};

/// Everything the simulated network is configured with.
struct AdNetworkSettings {
  AdUnitIds ids;
  std::array<AdKindSettings, kAdKindCount> kinds{};
  double initLatency = 0.3;             ///< seconds until the initialization callback
  double interstitialCloseAfter = 3.0;  ///< seconds before an interstitial can be closed
  double rewardedDuration = 5.0;        ///< length of a rewarded video; it pays at the end
  std::uint32_t seed = 1;               ///< seeds the fill-rate draws
  /// Adapter class name → state, in report order.
  std::vector<std::pair<std::string, AdapterState>> adapters{{"VornAds.SimulatedNetwork", AdapterState::Ready},
                                                             {"VornAds.MediationAdapter", AdapterState::Ready}};

  AdKindSettings& of(AdKind kind) { return kinds[static_cast<size_t>(kind)]; }
  const AdKindSettings& of(AdKind kind) const { return kinds[static_cast<size_t>(kind)]; }
  /// Sets (or appends) an adapter's state.
  void setAdapter(const std::string& name, AdapterState state);
};

/// Applies comma-separated `key=value` entries to `settings`. On the first bad entry returns a
/// message naming it, and leaves `settings` untouched. Keys: `SCOPE.fill|latency|fail-load|
/// fail-open|raise|id` with SCOPE banner, interstitial (both slots), interstitial0,
/// interstitial1 or rewarded; `interstitial.close-after`, `rewarded.duration`, `init.latency`,
/// `seed`, `adapter.NAME=ready|not-ready`.
std::optional<std::string> applyAdSettings(AdNetworkSettings& settings, std::string_view text);

}  // namespace vorn::ads
