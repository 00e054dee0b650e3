#pragma once
/// The simulated ad network: answers loads after a latency, sometimes empty, sometimes failing,
/// and raises every callback on its own worker thread. Its clock is driven by the caller, once
/// per frame, so runs are repeatable.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ads/ad_settings.h"
#include "ads/ad_types.h"

namespace vorn::ads {

namespace detail {
class Core;
class Worker;
}  // namespace detail

/// What the overlay drawer needs to paint the ads above the game.
struct OverlayState {
  std::optional<AdKind> showing;  ///< full-screen ad on screen, if any
  double elapsed = 0;             ///< unscaled seconds since it opened
  double remaining = 0;           ///< seconds until an interstitial can close / a video pays
  bool canClose = false;          ///< the close button is shown
  bool rewardEarned = false;      ///< the showing video has paid
  bool bannerVisible = false;     ///< a loaded banner is shown
  AdSize bannerSize = kBannerSize;
  AdPosition bannerPosition = AdPosition::Top;
};

/// Screen rectangle in pixels, origin top-left.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};
/// Where a banner of `size` at `position` sits on a screen, centred horizontally.
ScreenRect bannerRect(AdSize size, AdPosition position, int screenWidth, int screenHeight);

/// One network; the game has one, tests make their own. Not copyable.
class AdNetwork {
 public:
  explicit AdNetwork(AdNetworkSettings settings = {});
  /// Stops the worker; callbacks not yet raised are dropped.
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // --- clock (main thread) ---
  /// Moves the network clock to `unscaledTime` (never backwards), pays a video that has played
  /// to its end and hands every due answer and event to the worker.
  void tick(double unscaledTime);
  /// tick(now() + seconds).
  void advance(double seconds);
  /// Network clock in seconds.
  double now() const;
  /// Blocks until the worker has raised everything handed to it. Never from a callback.
  void flush();
  /// The worker thread's id, for checking where callbacks ran.
  std::thread::id workerThreadId() const;

  // --- the SDK surface the game calls ---
  /// Initializes; `onComplete` gets the adapter status map after the init latency.
  void initialize(std::function<void(const InitializationStatus&)> onComplete);
  /// Sets a key of the mediation adapter's metadata (e.g. "gdpr.consent" = true).
  void setMediationMetaData(const std::string& key, bool value);

  // --- settings (scenario commands, command line) ---
  /// Applies a settings string (see applyAdSettings); on error nothing changes.
  std::optional<std::string> configure(std::string_view text);
  /// Copy of the current settings.
  AdNetworkSettings settings() const;
  void setFill(AdKind kind, double fill);
  void setLatency(AdKind kind, double seconds);
  void setFailLoad(AdKind kind, bool fail);
  void setFailOpen(AdKind kind, bool fail);
  void setRaise(AdKind kind, bool raise);
  void setAdapterState(const std::string& name, AdapterState state);

  // --- playing full-screen ads ---
  /// The showing rewarded video plays to its end and pays; false if none is showing or it paid.
  bool earn();
  /// Closes the showing full-screen ad, whatever its count; false if none.
  bool close();

  // --- what tests and scenarios check ---
  /// Kind of the full-screen ad on screen.
  std::optional<AdKind> showing() const;
  /// A banner view is shown and has content.
  bool bannerVisible() const;
  /// An ad of `kind` is loaded and not yet shown (banner: has content).
  bool loaded(AdKind kind) const;
  /// Full-screen ads of `kind` that opened.
  int shownCount(AdKind kind) const;
  /// Load requests made for `kind`.
  int loadCount(AdKind kind) const;
  /// The mediation adapter's metadata.
  std::map<std::string, bool> mediationMetaData() const;
  /// Value of one metadata key.
  std::optional<bool> mediationMetaData(const std::string& key) const;
  /// State for the overlay drawer.
  OverlayState overlayState() const;

  /// Shared state for the ad classes of this library.
  const std::shared_ptr<detail::Core>& core() const { return core_; }

 private:
  std::shared_ptr<detail::Core> core_;
  std::unique_ptr<detail::Worker> worker_;
};

}  // namespace vorn::ads
