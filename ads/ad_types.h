#pragma once
/// Plain values the ads layer hands to the game: kinds, errors, requests, rewards, adapter status.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::ads {

/// The four ad units the game knows; each has its own network settings.
enum class AdKind { Banner, Interstitial0, Interstitial1, Rewarded };
inline constexpr int kAdKindCount = 4;

/// "banner", "interstitial0", "interstitial1", "rewarded".
std::string_view adKindName(AdKind kind);
/// Inverse of adKindName(); nullopt for anything else.
std::optional<AdKind> parseAdKind(std::string_view name);

/// Error codes the simulated network reports.
enum class AdErrorCode {
  Internal = 0,
  InvalidRequest = 1,  ///< unknown ad unit, or a unit of another format
  NetworkError = 2,    ///< the load failed (forced by the fail-load setting)
  NoFill = 3,          ///< the network had no ad for the request
  FailedToOpen = 4,    ///< the ad could not be shown (forced by the fail-open setting)
  AlreadyShown = 5,    ///< the ad was shown before
  AnotherAdShowing = 6,
};

/// Reported to load callbacks and failed-to-open events.
struct AdError {
  AdErrorCode code = AdErrorCode::Internal;
  std::string message;
  /// The text the game logs, e.g. "No fill. (code 3)".
  std::string toString() const;
};

/// Raised synchronously by a call the SDK refuses (a destroyed ad, a shut-down network,
/// or the `raise` fault setting).
class SdkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Targeting for a load; the game sends it empty.
struct AdRequest {};

/// Where a loaded ad came from.
struct ResponseInfo {
  std::string responseId;
  std::string adapter;
  int latencyMs = 0;
  /// The text the game logs after "... loaded with response : ".
  std::string toString() const;
};

/// What a rewarded video pays.
struct Reward {
  std::string type;
  double amount = 0;
};

/// Banner size in density-independent pixels.
struct AdSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const AdSize&, const AdSize&) = default;
};
/// The standard banner, 320x50.
inline constexpr AdSize kBannerSize{320, 50};

/// Where a banner sits on the screen.
enum class AdPosition { Top, Bottom };

/// Initialization state of one adapter.
enum class AdapterState { NotReady, Ready };

/// Status of one adapter after initialization.
struct AdapterStatus {
  AdapterState initializationState = AdapterState::NotReady;
  std::string description;
};

/// Adapter class name → status, in the network's adapter order.
struct InitializationStatus {
  std::vector<std::pair<std::string, AdapterStatus>> adapterStatusMap;
};

}  // namespace vorn::ads
