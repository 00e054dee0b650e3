/*
 * Simulates an ad network whose loads, rewards and closings happen on a clock that the game moves
 * forward. Requests and events become pending entries in a shared core. tick() applies the due
 * ones under the core's mutex and posts the callbacks they return to a worker, which runs them one
 * at a time in order. Callbacks run without that mutex held, so they may call back into the
 * network. Nothing is delivered unless tick() or advance() is called.
 */
#include "ads/ad_network.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

#include "ads/ad_network_internal.h"
#include "engine/core/log.h"

namespace vorn::ads {

// Due times are sums of frame steps; this keeps 18 × 1/60 s "at" 0.3 s.
constexpr double kTimeEpsilon = 1e-9;

std::string_view adKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial0:
      return "interstitial0";
    case AdKind::Interstitial1:
      return "interstitial1";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "?";
}

// Compares with adKindName(), so both directions share one list of names. The match is exact, and
// the cast relies on the kinds being numbered from 0 without gaps.
std::optional<AdKind> parseAdKind(std::string_view name) {
  for (int i = 0; i < kAdKindCount; ++i) {
    auto k = static_cast<AdKind>(i);
    if (adKindName(k) == name) return k;
  }
  return std::nullopt;
}

std::string AdError::toString() const { return message + " (code " + std::to_string(static_cast<int>(code)) + ")"; }

std::string ResponseInfo::toString() const {
  return "ResponseId: " + responseId + ", Adapter: " + adapter + ", Latency: " + std::to_string(latencyMs) + " ms";
}

// Measures y downwards from the top edge and centres the banner across. A 320 by 50 banner at the
// bottom of a 1280 by 720 screen gets x = 480 and y = 670. A banner wider than the screen gets a
// negative x.
ScreenRect bannerRect(AdSize size, AdPosition position, int screenWidth, int screenHeight) {
  int y = position == AdPosition::Top ? 0 : screenHeight - size.height;
  return {(screenWidth - size.width) / 2, y, size.width, size.height};
}

namespace detail {

// ---------------------------------------------------------------- Worker

namespace {
void runTask(std::function<void()>& task) {
  // A callback that raises must not take the network down with it.
  try {
    task();
  } catch (const std::exception& e) {
    logError(std::string("ads: a callback raised an error: ") + e.what());
  } catch (...) {
    logError("ads: a callback raised an unknown error");
  }
  task = nullptr;  // captured objects go away here, outside the lock
}
}  // namespace

#ifdef __EMSCRIPTEN__
// The browser build has one thread: the tasks run in order from the main thread's tick, and
// their callbacks still reach the game through the main-thread queue, as on the desktop.
Worker::Worker() = default;

Worker::~Worker() {
  stop_ = true;
  queue_.clear();
}

void Worker::post(std::function<void()> task) {
  queue_.push_back(std::move(task));
  if (busy_) return;  // a task that posts: the outer loop runs it next
  busy_ = true;
  while (!queue_.empty()) {
    std::function<void()> next = std::move(queue_.front());
    // The task leaves the queue before it runs, so whatever it posts lands behind the tasks
    // already waiting.
    queue_.pop_front();
    runTask(next);
  }
  busy_ = false;
}

// An outermost post() returns with the queue already empty, so there is nothing left to wait for.
void Worker::flush() {}

void Worker::run() {}
#else
// The thread enters run() at once, so the mutex, the conditions and the queue must be constructed
// before thread_.
Worker::Worker() : thread_([this] { run(); }) {}

// Lets the running task finish and drops those not yet started. They are swapped into a local so
// that their captured objects are destroyed without the lock held. Like flush(), this must not be
// reached from a callback, since a thread cannot join itself.
Worker::~Worker() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  idle_.notify_all();
  thread_.join();
}

void Worker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

// Waits until posted tasks have finished, not merely left the queue; shutting down also ends the
// wait.
void Worker::flush() {
  assert(std::this_thread::get_id() != thread_.get_id() && "flush() from a callback would wait for itself");
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stop_ || (queue_.empty() && !busy_); });
}

void Worker::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Stopping wins over queued tasks, so shutdown waits for one callback at most.
      if (stop_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop. Otherwise flush() could see an empty queue and an idle
      // worker while this task had yet to run.
      busy_ = true;
    }
    runTask(task);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

#endif

// ---------------------------------------------------------------- Core

void Core::schedule(double delay, Apply apply) { pending.push_back({now + delay, ++seq, std::move(apply)}); }

// The list holds weak pointers and so keeps no ad alive. Clearing expired ones on each addition
// stops it from growing with every load.
void Core::track(const std::shared_ptr<AdState>& st) {
  std::erase_if(live, [](const std::weak_ptr<AdState>& w) { return w.expired(); });
  live.push_back(st);
}

// Removes the banner first and adds it again only if it still qualifies, so repeated calls never
// list it twice. A banner that is added again moves to the back.
void Core::refreshBanner(const std::shared_ptr<AdState>& st) {
  std::erase_if(visibleBanners, [&](const std::weak_ptr<AdState>& w) {
    auto p = w.lock();
    return !p || p == st;
  });
  if (st->format == Format::Banner && st->loaded && st->bannerShown && !st->destroyed) visibleBanners.push_back(st);
}

// The state must already be marked destroyed or hidden: refreshBanner() would otherwise list a
// loaded, shown banner again.
void Core::forget(const std::shared_ptr<AdState>& st) {
  std::erase_if(live, [&](const std::weak_ptr<AdState>& w) {
    auto p = w.lock();
    return !p || p == st;
  });
  refreshBanner(st);
}

// Writes `error` only when it returns nothing. If two kinds share a unit id, the first in this
// order wins. The rewarded unit requested as an interstitial is refused, as an unknown id is.
std::optional<AdKind> Core::kindFor(Format format, const std::string& unitId, AdError& error) const {
  const auto& ids = settings.ids;
  std::optional<AdKind> match;
  if (unitId == ids.banner)
    match = AdKind::Banner;
  else if (unitId == ids.interstitial0)
    match = AdKind::Interstitial0;
  else if (unitId == ids.interstitial1)
    match = AdKind::Interstitial1;
  else if (unitId == ids.rewarded)
    match = AdKind::Rewarded;
  if (!match) {
    error = {AdErrorCode::InvalidRequest, "Unknown ad unit \"" + unitId + "\"."};
    return std::nullopt;
  }
  Format expected = *match == AdKind::Banner     ? Format::Banner
                    : *match == AdKind::Rewarded ? Format::Rewarded
                                                 : Format::Interstitial;
  if (expected != format) {
    error = {AdErrorCode::InvalidRequest, "Ad unit \"" + unitId + "\" is not of this ad format."};
    return std::nullopt;
  }
  return match;
}

// Returns nothing when the load succeeds. A forced failure comes before the fill rate. The
// generator is used only for rates strictly between 0 and 1, so a rate of 0 or 1 does not advance
// the seeded sequence. At 0.25, a draw of 0.2 fills and 0.25 does not.
std::optional<AdError> Core::drawOutcome(AdKind kind) {
  const auto& ks = settings.of(kind);
  if (ks.failLoad) return AdError{AdErrorCode::NetworkError, "Network error."};
  bool fill = ks.fill >= 1.0;
  if (ks.fill > 0.0 && ks.fill < 1.0) fill = std::uniform_real_distribution<double>(0.0, 1.0)(rng) < ks.fill;
  if (!fill) return AdError{AdErrorCode::NoFill, "No fill."};
  return std::nullopt;
}

// These refusals are thrown at the caller, while no-fill and network errors arrive later through
// the delivery. An unknown unit has no kind, so only the shutdown check applies to it.
void Core::checkLoadAllowed(std::optional<AdKind> kind) const {
  if (stopped) throw SdkError("The ad network has shut down.");
  if (kind && settings.of(*kind).raise) throw SdkError("The ad SDK refused the load call.");
}

// Decides the outcome and the latency now, so settings changed while the load is pending do not
// affect it. A request for an unknown or mismatched unit is not counted, and its error still waits
// for a tick instead of arriving inside this call.
void Core::requestFullScreen(Format format, const std::string& unitId, LoadDelivery deliver) {
  std::lock_guard lock(mutex);
  AdError unitError;
  auto kind = kindFor(format, unitId, unitError);
  checkLoadAllowed(kind);
  std::optional<AdError> outcome;
  double latency = 0;  // a bad request is refused at once
  if (kind) {
    ++loadCount[static_cast<size_t>(*kind)];
    outcome = drawOutcome(*kind);
    latency = settings.of(*kind).latency;
  } else {
    outcome = unitError;
  }
  schedule(latency, [format, unitId, kind, outcome, latency, deliver = std::move(deliver)](Core& c) {
    if (outcome) return deliver(c, nullptr, outcome);
    // The ad comes into being only when the load falls due. No error here means that kindFor()
    // found a kind, so `kind` holds a value.
    auto st = std::make_shared<AdState>();
    st->format = format;
    st->kind = kind;
    st->unitId = unitId;
    st->loaded = true;
    // Serial 7 of the rewarded kind gives "sim-rewarded-7", and a latency of 0.25 s is reported as
    // 250 ms.
    st->response = {"sim-" + std::string(adKindName(*kind)) + "-" + std::to_string(++c.serial), c.adapterName(),
                    static_cast<int>(std::lround(latency * 1000))};
    c.track(st);
    return deliver(c, st, std::nullopt);
  });
}

// Checks for destruction twice: once when the tick applies the entry, and again on the worker,
// because the game may destroy the ad in between. The handlers are copied under the lock and
// called after it is released. The captured core keeps the mutex alive until the task is done.
void Core::queueClosed(const std::shared_ptr<AdState>& st) {
  schedule(0, [st](Core& c) -> std::function<void()> {
    if (st->destroyed) return {};
    return [core = c.shared_from_this(), st] {
      std::vector<std::function<void()>> handlers;
      {
        std::lock_guard lock(core->mutex);
        if (st->destroyed) return;
        handlers = st->onClosed;
      }
      for (auto& h : handlers) h();
    };
  });
}

// Follows the same two checks as queueClosed(), with the error copied into the task so that it
// outlives the caller.
void Core::queueFailed(const std::shared_ptr<AdState>& st, AdError error) {
  schedule(0, [st, error](Core& c) -> std::function<void()> {
    if (st->destroyed) return {};
    return [core = c.shared_from_this(), st, error] {
      std::vector<std::function<void(const AdError&)>> handlers;
      {
        std::lock_guard lock(core->mutex);
        if (st->destroyed) return;
        handlers = st->onFailed;
      }
      for (auto& h : handlers) h(error);
    };
  });
}

// A reward has a single handler, unlike the lists for closing and failing, and an unset one is
// skipped.
void Core::queueReward(const std::shared_ptr<AdState>& st) {
  schedule(0, [st](Core& c) -> std::function<void()> {
    if (st->destroyed) return {};
    return [core = c.shared_from_this(), st] {
      std::function<void(const Reward&)> handler;
      {
        std::lock_guard lock(core->mutex);
        if (st->destroyed) return;
        handler = st->onReward;
      }
      if (handler) handler(Reward{"reward", 1});
    };
  });
}

std::string Core::adapterName() const {
  return settings.adapters.empty() ? std::string("VornAds.SimulatedNetwork") : settings.adapters.front().first;
}

}  // namespace detail

// ---------------------------------------------------------------- AdNetwork

using detail::Format;

AdNetwork::AdNetwork(AdNetworkSettings settings)
    : core_(std::make_shared<detail::Core>(std::move(settings))), worker_(std::make_unique<detail::Worker>()) {}

AdNetwork::~AdNetwork() {
  std::vector<detail::Pending> dropped;
  detail::Showing gone;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopped = true;
    dropped.swap(core_->pending);
    // The ad and the pending entries move into locals declared outside the lock, so their
    // destructors run after it is released.
    gone = std::move(core_->showing);
    core_->showing = {};
  }
  // Joins the worker. The mutex must be free by now, because a callback still running may need it
  // to finish.
  worker_.reset();
}

void AdNetwork::tick(double unscaledTime) {
  std::vector<detail::Pending> due;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(core_->mutex);
    auto& c = *core_;
    // An earlier time leaves the clock where it is, so due times never move back out of reach.
    c.now = std::max(c.now, unscaledTime);
    auto& sh = c.showing;
    if (sh.ad && sh.ad->format == Format::Rewarded && !sh.paid &&
        c.now - sh.start + kTimeEpsilon >= c.settings.rewardedDuration) {
      // Marked before queueing so that later ticks do not pay again. The entry is due immediately,
      // so the partition below picks it up in this same tick.
      sh.paid = true;
      c.queueReward(sh.ad);
    }
    auto split = std::stable_partition(c.pending.begin(), c.pending.end(),
                                       [&](const detail::Pending& p) { return p.due > c.now + kTimeEpsilon; });
    // Due entries leave `pending` before any is applied, since applying one may schedule more and
    // invalidate the iterators. Entries added that way wait for the next tick.
    due.assign(std::make_move_iterator(split), std::make_move_iterator(c.pending.end()));
    c.pending.erase(split, c.pending.end());
    // Equal due times fall back to the order of scheduling: (1.0, seq 5), (0.8, seq 6), (1.0, seq
    // 4) run as 6, 4, 5.
    std::sort(due.begin(), due.end(), [](const detail::Pending& a, const detail::Pending& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& p : due) {
      if (auto task = p.apply(c)) tasks.push_back(std::move(task));
    }
  }
  // Only the main thread ticks, so posting outside the lock keeps the order.
  for (auto& t : tasks) worker_->post(std::move(t));
}

// now() has released the lock before tick() takes it. A negative step does not turn the clock
// back.
void AdNetwork::advance(double seconds) { tick(now() + seconds); }

double AdNetwork::now() const {
  std::lock_guard lock(core_->mutex);
  return core_->now;
}

void AdNetwork::flush() { worker_->flush(); }

std::thread::id AdNetwork::workerThreadId() const { return worker_->id(); }

void AdNetwork::initialize(std::function<void(const InitializationStatus&)> onComplete) {
  std::lock_guard lock(core_->mutex);
  if (core_->stopped) throw SdkError("The ad network has shut down.");
  // Adapter states are read when the entry falls due, so a setAdapterState() call made during the
  // wait shows in the reported status.
  core_->schedule(core_->settings.initLatency, [onComplete](detail::Core& c) -> std::function<void()> {
    InitializationStatus status;
    for (const auto& [name, state] : c.settings.adapters) {
      status.adapterStatusMap.push_back(
          {name, AdapterStatus{state, state == AdapterState::Ready ? "Ready." : "Not ready."}});
    }
    return [onComplete, status] {
      if (onComplete) onComplete(status);
    };
  });
}

void AdNetwork::setMediationMetaData(const std::string& key, bool value) {
  std::lock_guard lock(core_->mutex);
  core_->metaData[key] = value;
}

std::optional<std::string> AdNetwork::configure(std::string_view text) {
  std::lock_guard lock(core_->mutex);
  auto before = core_->settings.seed;
  auto error = applyAdSettings(core_->settings, text);
  // Reseeds only for a changed seed; other settings can be altered without restarting the random
  // sequence.
  if (!error && core_->settings.seed != before) core_->rng.seed(core_->settings.seed);
  return error;
}

AdNetworkSettings AdNetwork::settings() const {
  std::lock_guard lock(core_->mutex);
  return core_->settings;
}

// Applies to later requests only, as pending loads have already drawn their outcome.
void AdNetwork::setFill(AdKind kind, double fill) {
  assert(fill >= 0.0 && fill <= 1.0);
  std::lock_guard lock(core_->mutex);
  core_->settings.of(kind).fill = fill;
}

void AdNetwork::setLatency(AdKind kind, double seconds) {
  assert(seconds >= 0.0);
  std::lock_guard lock(core_->mutex);
  core_->settings.of(kind).latency = seconds;
}

void AdNetwork::setFailLoad(AdKind kind, bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->settings.of(kind).failLoad = fail;
}

void AdNetwork::setFailOpen(AdKind kind, bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->settings.of(kind).failOpen = fail;
}

void AdNetwork::setRaise(AdKind kind, bool raise) {
  std::lock_guard lock(core_->mutex);
  core_->settings.of(kind).raise = raise;
}

void AdNetwork::setAdapterState(const std::string& name, AdapterState state) {
  std::lock_guard lock(core_->mutex);
  core_->settings.setAdapter(name, state);
}

// Pays the rewarded ad on show without waiting for its duration. Returns false when there is no
// such ad or it has already paid; the handler itself runs after a later tick.
bool AdNetwork::earn() {
  std::lock_guard lock(core_->mutex);
  auto& sh = core_->showing;
  if (!sh.ad || sh.ad->format != Format::Rewarded || sh.paid) return false;
  sh.paid = true;
  core_->queueReward(sh.ad);
  return true;
}

// Ends the showing at once, even before a reward is earned, while the closed handlers wait for a
// tick. After earn() and close() with no tick between, the reward was scheduled first and so is
// delivered first.
bool AdNetwork::close() {
  detail::Showing gone;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->showing.ad) return false;
    core_->queueClosed(core_->showing.ad);
    gone = std::move(core_->showing);
    // Resets the start time and the paid flag too, which moving the struct may leave unchanged.
    core_->showing = {};
  }
  return true;
}

std::optional<AdKind> AdNetwork::showing() const {
  std::lock_guard lock(core_->mutex);
  if (!core_->showing.ad) return std::nullopt;
  return core_->showing.ad->kind;
}

bool AdNetwork::bannerVisible() const {
  std::lock_guard lock(core_->mutex);
  for (const auto& w : core_->visibleBanners)
    if (!w.expired()) return true;
  return false;
}

bool AdNetwork::loaded(AdKind kind) const {
  std::lock_guard lock(core_->mutex);
  for (const auto& w : core_->live) {
    auto st = w.lock();
    if (!st || st->kind != kind || st->destroyed || !st->loaded) continue;
    // A full-screen ad stops counting once shown, while a banner remains loaded during display.
    if (st->format == Format::Banner || !st->shown) return true;
  }
  return false;
}

int AdNetwork::shownCount(AdKind kind) const {
  std::lock_guard lock(core_->mutex);
  return core_->shownCount[static_cast<size_t>(kind)];
}

int AdNetwork::loadCount(AdKind kind) const {
  std::lock_guard lock(core_->mutex);
  return core_->loadCount[static_cast<size_t>(kind)];
}

std::map<std::string, bool> AdNetwork::mediationMetaData() const {
  std::lock_guard lock(core_->mutex);
  return core_->metaData;
}

// An empty result means the key was never set, which differs from a stored false.
std::optional<bool> AdNetwork::mediationMetaData(const std::string& key) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->metaData.find(key);
  if (it == core_->metaData.end()) return std::nullopt;
  return it->second;
}

// Takes the whole snapshot under one lock, so its fields describe the same moment.
OverlayState AdNetwork::overlayState() const {
  std::lock_guard lock(core_->mutex);
  const auto& c = *core_;
  OverlayState o;
  for (const auto& w : c.visibleBanners) {
    auto st = w.lock();
    if (st) {
      o.bannerVisible = true;
      o.bannerSize = st->size;
      o.bannerPosition = st->position;
      break;
    }
  }
  if (const auto& sh = c.showing; sh.ad) {
    o.showing = sh.ad->kind;
    o.elapsed = c.now - sh.start;
    o.rewardEarned = sh.paid;
    if (sh.ad->format == Format::Rewarded) {
      // A video can be left early; it then pays nothing.
      o.canClose = true;
      o.remaining = sh.paid ? 0.0 : std::max(0.0, c.settings.rewardedDuration - o.elapsed);
    } else {
      // With a close delay of 5 s, 2 s into the ad leaves 3 s remaining and closing not yet
      // offered.
      o.remaining = std::max(0.0, c.settings.interstitialCloseAfter - o.elapsed);
      o.canClose = o.elapsed + kTimeEpsilon >= c.settings.interstitialCloseAfter;
    }
  }
  return o;
}

}  // namespace vorn::ads
