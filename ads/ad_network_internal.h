#pragma once
// Shared state behind AdNetwork and the ad objects. Every field of Core and AdState is guarded
// by Core::mutex. User callbacks are never called, copied away or destroyed while it is held:
// an ad's destructor takes the same lock.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_settings.h"
#include "ads/ad_types.h"

namespace vorn::ads::detail {

enum class Format { Banner, Interstitial, Rewarded };

// One single worker thread raises every callback, in the order the clock handed them over.
class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  void post(std::function<void()> task);
  // Blocks until every posted task has run. Not from the worker itself.
  void flush();
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

struct AdState {
  Format format = Format::Interstitial;
  std::optional<AdKind> kind;  // empty for a banner created for an unknown unit
  std::string unitId;
  ResponseInfo response;
  bool loaded = false;  // full-screen: from creation; banner: once content arrived
  bool shown = false;   // full-screen: a show was attempted
  bool destroyed = false;
  bool bannerShown = true;  // a new banner view shows, as a real one would
  AdSize size = kBannerSize;
  AdPosition position = AdPosition::Top;
  std::vector<std::function<void()>> onClosed;
  std::vector<std::function<void(const AdError&)>> onFailed;
  std::function<void(const Reward&)> onReward;
  std::vector<std::function<void()>> onBannerLoaded;
  std::vector<std::function<void(const AdError&)>> onBannerFailed;
};

class Core;
// Runs under the lock when the clock reaches it; returns what the worker then runs (or empty).
using Apply = std::function<std::function<void()>(Core&)>;

struct Pending {
  double due = 0;
  std::uint64_t seq = 0;
  Apply apply;
};

struct Showing {
  std::shared_ptr<AdState> ad;
  double start = 0;
  bool paid = false;
};

// Builds the worker task for a finished full-screen load: the ad state on success, else the error.
using LoadDelivery = std::function<std::function<void()>(Core&, std::shared_ptr<AdState>, std::optional<AdError>)>;

class Core : public std::enable_shared_from_this<Core> {
 public:
  explicit Core(AdNetworkSettings s) : settings(std::move(s)), rng(settings.seed) {}

  std::mutex mutex;
  AdNetworkSettings settings;
  std::mt19937 rng;
  double now = 0;
  std::uint64_t seq = 0;
  std::uint64_t serial = 0;
  std::vector<Pending> pending;
  std::vector<std::weak_ptr<AdState>> live;
  // The banners loaded, shown and not destroyed (rarely more than one): what the overlay
  // asks every frame, without walking every ad ever made.
  std::vector<std::weak_ptr<AdState>> visibleBanners;
  std::map<std::string, bool> metaData;
  Showing showing;
  std::array<int, kAdKindCount> shownCount{};
  std::array<int, kAdKindCount> loadCount{};
  bool stopped = false;

  // All below: lock held.
  void schedule(double delay, Apply apply);
  void track(const std::shared_ptr<AdState>& st);
  // Files `st` among the visible banners or takes it out, after its state changed.
  void refreshBanner(const std::shared_ptr<AdState>& st);
  // Forgets a destroyed ad: nothing asks about it again.
  void forget(const std::shared_ptr<AdState>& st);
  // Resolves the unit id for a format; on failure fills `error`.
  std::optional<AdKind> kindFor(Format format, const std::string& unitId, AdError& error) const;
  // Draws the outcome of one load for `kind`: nullopt is a fill.
  std::optional<AdError> drawOutcome(AdKind kind);
  // Throws SdkError if loads are refused.
  void checkLoadAllowed(std::optional<AdKind> kind) const;
  void requestFullScreen(Format format, const std::string& unitId, LoadDelivery deliver);
  // Queues the closed / failed / reward event of `st` for the next tick.
  void queueClosed(const std::shared_ptr<AdState>& st);
  void queueFailed(const std::shared_ptr<AdState>& st, AdError error);
  void queueReward(const std::shared_ptr<AdState>& st);
  std::string adapterName() const;
};

}  // namespace vorn::ads::detail
