/*
 * Drives the simulated ad network through loading, showing, rewarding, closing and destroying ads,
 * with time supplied by the caller. Loads are answered by a worker thread once the network's clock
 * reaches their latency. The fixture's frame() moves that clock, waits for the worker with
 * flush(), then drains the queue so that noted events reach the main thread. Tests that skip the
 * fixture's frames must still move the clock and flush before reading what a callback wrote.
 * Showing and closing change the network's state at once, while their events arrive with a later
 * frame.
 */
#include "ads/ad_network.h"
#include "ads/ad_network_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ads/banner_view.h"
#include "ads/full_screen_ad.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"

namespace vorn::ads {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Callbacks arrive on the worker; like the game, the fixture carries them to the main thread
// through the queue before looking at them, and notes which thread raised each one.
class AdsTest : public ::testing::Test {
 protected:
  // Log echo is switched off for the length of a test and back on afterwards, as several cases
  // provoke errors on purpose.
  AdsTest() { setLogEcho(false); }
  ~AdsTest() override { setLogEcho(true); }

  // Plays `seconds` of frames at 1/60 s, draining callbacks each frame.
  void simulate(double seconds) {
    // Adding a half rounds to the nearest frame, so floating-point error cannot lose one: 0.3 s
    // gives 18 frames and 0.3 s less a frame gives 17.
    int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) frame();
  }
  void frame() {
    // The time is worked out from the frame count instead of being summed, so rounding errors do
    // not build up over long runs.
    ++frameCount_;
    net.tick(frameCount_ * kFrame);
    // The order matters: tick makes work due, flush waits until the worker has done it, and drain
    // then runs what the callbacks posted. Draining before the flush could leave an event for the
    // next frame.
    net.flush();
    queue.drain();
  }

  // Called on the worker.
  void note(std::string event) {
    {
      // The set is filled on the worker and read from the main thread, so both sides take the
      // mutex. The events list needs none, because it is touched only by the posted function
      // below.
      std::lock_guard lock(threadsMutex_);
      callbackThreads_.insert(std::this_thread::get_id());
    }
    queue.post([this, event = std::move(event)] { events.push_back(event); });
  }
  std::set<std::thread::id> callbackThreads() {
    std::lock_guard lock(threadsMutex_);
    return callbackThreads_;
  }

  std::shared_ptr<InterstitialAd> loadInterstitial(const std::string& unit) {
    // A shared pointer to a shared pointer gives the callback a place to put the ad that lives on
    // after this function returns.
    auto slot = std::make_shared<std::shared_ptr<InterstitialAd>>();
    InterstitialAd::load(net, unit, AdRequest{},
                         [this, slot](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                           note(ad ? "loaded " + ad->responseInfo().toString() : "load failed " + e->toString());
                           // The slot is written on the main thread only, as the manager does.
                           queue.post([slot, ad] { *slot = ad; });
                         });
    // Holding the slot keeps the loaded ad alive until the fixture ends, even if the test lets go
    // of its own pointer.
    loadSlots_.push_back(slot);
    // Interstitial0's latency is waited out whichever unit was asked for, so a test that gives the
    // two slots different latencies cannot rely on this helper. The load also leaves an entry in
    // events, which is why tests clear the list before showing.
    simulate(net.settings().of(AdKind::Interstitial0).latency);
    return *slot;
  }

  std::shared_ptr<RewardedAd> loadRewarded() {
    auto slot = std::make_shared<std::shared_ptr<RewardedAd>>();
    RewardedAd::load(net, net.settings().ids.rewarded, AdRequest{},
                     [this, slot](std::shared_ptr<RewardedAd> ad, std::optional<AdError> e) {
                       note(ad ? "loaded" : "load failed " + e->toString());
                       queue.post([slot, ad] { *slot = ad; });
                     });
    // The result is null if the load failed or has not been answered within the configured
    // latency, so callers assert on it.
    simulate(net.settings().of(AdKind::Rewarded).latency);
    return *slot;
  }

  void watch(FullScreenAd& ad) {
    ad.onAdFullScreenContentClosed([this] { note("closed"); });
    ad.onAdFullScreenContentFailed([this](const AdError& e) { note("failed " + e.toString()); });
  }

  AdNetwork net;
  MainThreadQueue queue;
  std::vector<std::string> events;  // main thread only

 private:
  int frameCount_ = 0;
  std::mutex threadsMutex_;
  std::set<std::thread::id> callbackThreads_;
  std::vector<std::shared_ptr<std::shared_ptr<InterstitialAd>>> loadSlots_;
};

TEST_F(AdsTest, InterstitialLoadsAfterTheLatencyOnTheWorkerThread) {
  std::shared_ptr<InterstitialAd> got;
  // The callback runs on the worker, so the ad is handed to the local through the queue and is set
  // only once a frame drains it.
  InterstitialAd::load(net, net.settings().ids.interstitial0, AdRequest{},
                       [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                         EXPECT_FALSE(e.has_value());
                         note("loaded");
                         queue.post([&got, ad] { got = ad; });
                       });
  simulate(0.3 - kFrame);
  EXPECT_TRUE(events.empty());  // 17 frames: not yet
  EXPECT_FALSE(net.loaded(AdKind::Interstitial0));
  frame();  // the 18th frame reaches 0.3 s
  ASSERT_EQ(events, std::vector<std::string>{"loaded"});
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->canShowAd());
  EXPECT_EQ(got->kind(), AdKind::Interstitial0);
  EXPECT_TRUE(net.loaded(AdKind::Interstitial0));
  EXPECT_FALSE(net.loaded(AdKind::Interstitial1));
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 1);
  EXPECT_NE(got->responseInfo().toString().find("Latency: 300 ms"), std::string::npos);

  // One callback was raised, so exactly one thread is expected: the network's worker, and not the
  // thread running the test.
  auto threads = callbackThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(*threads.begin(), net.workerThreadId());
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST_F(AdsTest, FailedLoadsReportTheirError) {
  // One refused load: the settings string to apply, the unit to ask for, and the error code
  // expected back.
  struct Case {
    const char* settings;
    std::string unit;  // empty: interstitial slot 0
    AdErrorCode code;
  } cases[] = {
      {"interstitial0.fill=0", "", AdErrorCode::NoFill},
      {"interstitial0.fail-load=1", "", AdErrorCode::NetworkError},
      {"", "no/such/unit", AdErrorCode::InvalidRequest},
      {"", AdUnitIds{}.rewarded, AdErrorCode::InvalidRequest},  // a rewarded unit loaded as interstitial
  };
  for (const auto& c : cases) {
    // A new network for each case keeps the fill and failure settings of one from leaking into the
    // next.
    AdNetwork network;
    ASSERT_EQ(network.configure(c.settings), std::nullopt);
    std::optional<AdError> error;
    bool called = false;
    InterstitialAd::load(network, c.unit.empty() ? network.settings().ids.interstitial0 : c.unit, AdRequest{},
                         [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                           EXPECT_EQ(ad, nullptr);
                           error = e;
                           called = true;
                         });
    // One second is well past the default 0.3 s latency, so the answer is due whether or not the
    // request was valid.
    network.advance(1.0);
    network.flush();  // the worker is idle after this, so reading `called` is ordered
    ASSERT_TRUE(called) << c.settings << c.unit;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, c.code) << error->toString();
    EXPECT_FALSE(error->message.empty());
    EXPECT_FALSE(network.loaded(AdKind::Interstitial0));
  }
}

TEST_F(AdsTest, FillRateIsRepeatableForASeed) {
  // Makes 40 loads at a fill rate of one half and returns 1 or 0 for each, in request order. An
  // entry left at -1 would mean a load that was never answered. The vector has its full size from
  // the start, so the worker writes to existing elements.
  auto draw = [](std::uint32_t seed) {
    AdNetwork network;
    EXPECT_EQ(network.configure("interstitial.fill=0.5,interstitial.latency=0,seed=" + std::to_string(seed)),
              std::nullopt);
    std::vector<int> filled(40, -1);
    for (int i = 0; i < 40; ++i) {
      InterstitialAd::load(
          network, network.settings().ids.interstitial1, AdRequest{},
          [&filled, i](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { filled[i] = ad ? 1 : 0; });
    }
    // With zero latency, the loads are due without the clock moving.
    network.advance(0);
    network.flush();
    return filled;
  };
  auto a = draw(7);
  EXPECT_EQ(a, draw(7));
  EXPECT_NE(a, draw(8));
  int fills = 0;
  for (int f : a) fills += f;
  // About 20 of 40 are expected. The wide bounds accept 6 to 34, enough to rule out a rate that is
  // ignored without depending on the exact draw.
  EXPECT_GT(fills, 5);
  EXPECT_LT(fills, 35);
}

TEST_F(AdsTest, LatencyFollowsTheCallersClockNotTheWallClock) {
  ASSERT_EQ(net.configure("rewarded.latency=1.5"), std::nullopt);
  bool called = false;
  RewardedAd::load(net, net.settings().ids.rewarded, AdRequest{},
                   [&](std::shared_ptr<RewardedAd>, std::optional<AdError>) { called = true; });
  // tick() takes an absolute time, not a step. At 1.49 the load is still 0.01 s short; the later
  // tick at exactly 1.5 is enough, so the limit is inclusive.
  net.tick(1.49);
  net.flush();
  EXPECT_FALSE(called);
  net.tick(1.0);  // the clock never runs backwards
  net.flush();
  EXPECT_FALSE(called);
  net.tick(1.5);
  net.flush();
  EXPECT_TRUE(called);
}

TEST_F(AdsTest, InterstitialShowsOnceClosesAndCannotShowAgain) {
  auto ad = loadInterstitial(net.settings().ids.interstitial1);
  ASSERT_TRUE(ad);
  watch(*ad);
  // Drops the "loaded" entry left by the helper, so the checks below see only what showing raises.
  events.clear();
  ad->show();
  // Showing takes effect inside the call: the ad is used up, its slot is empty and the count has
  // gone up before any frame runs.
  EXPECT_FALSE(ad->canShowAd());
  EXPECT_FALSE(net.loaded(AdKind::Interstitial1));
  EXPECT_EQ(net.showing(), AdKind::Interstitial1);
  EXPECT_EQ(net.shownCount(AdKind::Interstitial1), 1);

  auto o = net.overlayState();
  EXPECT_FALSE(o.canClose);
  // The ad must stay up for 3 s before it may be closed. The 180 frames that follow bring the
  // remaining time to zero.
  EXPECT_NEAR(o.remaining, 3.0, 1e-9);
  simulate(3.0);
  o = net.overlayState();
  EXPECT_TRUE(o.canClose);
  EXPECT_NEAR(o.elapsed, 3.0, 1e-9);
  EXPECT_TRUE(events.empty());  // an interstitial waits for its close

  // close() clears the showing ad at once and returns true, but its event needs a frame to arrive.
  // With nothing showing, as at the end of this test, it returns false.
  EXPECT_TRUE(net.close());
  EXPECT_EQ(net.showing(), std::nullopt);
  frame();
  EXPECT_EQ(events, std::vector<std::string>{"closed"});

  // Showing a used ad does not throw; it raises the failed event and leaves the shown count at 1.
  ad->show();  // a shown ad cannot open again
  frame();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[1].find("already been shown"), std::string::npos);
  EXPECT_EQ(net.shownCount(AdKind::Interstitial1), 1);
  EXPECT_FALSE(net.close());
}

TEST_F(AdsTest, FailedOpenRaisesTheEventAndUsesTheAdUp) {
  // A rate of 1 makes the opening fail while the load itself still succeeds.
  ASSERT_EQ(net.configure("interstitial0.fail-open=1"), std::nullopt);
  auto ad = loadInterstitial(net.settings().ids.interstitial0);
  ASSERT_TRUE(ad);
  watch(*ad);
  events.clear();
  ad->show();
  frame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "failed The ad failed to open. (code 4)");
  EXPECT_EQ(net.showing(), std::nullopt);
  // A failed opening is not counted as shown, yet the ad is spent and has to be loaded again.
  EXPECT_EQ(net.shownCount(AdKind::Interstitial0), 0);
  EXPECT_FALSE(ad->canShowAd());
}

TEST_F(AdsTest, OnlyOneFullScreenAdShowsAtATime) {
  auto first = loadInterstitial(net.settings().ids.interstitial0);
  auto second = loadInterstitial(net.settings().ids.interstitial1);
  ASSERT_TRUE(first && second);
  watch(*second);
  events.clear();
  first->show();
  // The second ad is turned away through its own failed event, and the first stays on screen.
  second->show();
  frame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("Another full-screen ad"), std::string::npos);
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
}

TEST_F(AdsTest, RewardIsPaidOnlyWhenTheVideoPlaysToTheEnd) {
  // Closed early: nothing paid, the closed event still comes.
  auto early = loadRewarded();
  ASSERT_TRUE(early);
  watch(*early);
  events.clear();
  early->show([this](const Reward&) { note("reward"); });
  // The video lasts 5 s, so after 4 s one second remains and no reward has been earned.
  simulate(4.0);
  EXPECT_NEAR(net.overlayState().remaining, 1.0, 1e-9);
  EXPECT_FALSE(net.overlayState().rewardEarned);
  net.close();
  // Running well past the video's end shows that a closed ad does not pay later.
  simulate(10.0);
  EXPECT_EQ(events, std::vector<std::string>{"closed"});

  // Played to the end: paid once, then closed.
  auto full = loadRewarded();
  ASSERT_TRUE(full);
  watch(*full);
  events.clear();
  full->show([this](const Reward& r) { note("reward " + r.type); });
  simulate(5.0);
  // The first word is this test's label and the second is the reward's type.
  EXPECT_EQ(events, std::vector<std::string>{"reward reward"});
  EXPECT_TRUE(net.overlayState().rewardEarned);
  EXPECT_FALSE(net.earn());  // already paid
  simulate(2.0);
  net.close();
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"reward reward", "closed"}));

  // earn() plays the showing video to its end at once, paying before the close.
  auto forced = loadRewarded();
  ASSERT_TRUE(forced);
  watch(*forced);
  events.clear();
  forced->show([this](const Reward&) { note("reward"); });
  // No frame runs between earn() and close(), so both events are still waiting and must arrive in
  // the order they were caused.
  EXPECT_TRUE(net.earn());
  net.close();
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"reward", "closed"}));
  // The video closed early counts as shown too, which makes three.
  EXPECT_EQ(net.shownCount(AdKind::Rewarded), 3);
}

TEST_F(AdsTest, DestroyEndsTheAdAndItsEvents) {
  auto ad = loadRewarded();
  ASSERT_TRUE(ad);
  watch(*ad);
  events.clear();
  ad->show([this](const Reward&) { note("reward"); });
  EXPECT_TRUE(net.earn());
  // The reward is already earned but its callback has not run. Destroying the ad now must drop it,
  // and the second of frames below would reveal a late one.
  ad->destroy();  // before the tick hands the reward over
  EXPECT_EQ(net.showing(), std::nullopt);
  EXPECT_FALSE(ad->canShowAd());
  // A destroyed ad throws from show(), unlike a used one, which reports through its failed event.
  EXPECT_THROW(ad->show(nullptr), SdkError);
  simulate(1.0);
  EXPECT_TRUE(events.empty());

  // An ad nobody keeps is destroyed with its last reference.
  InterstitialAd::load(net, net.settings().ids.interstitial0, AdRequest{},
                       [this](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
                         note(ad && ad->canShowAd() ? "loaded" : "empty");
                       });
  simulate(0.3);
  EXPECT_EQ(events, std::vector<std::string>{"loaded"});
  EXPECT_FALSE(net.loaded(AdKind::Interstitial0));
}

TEST_F(AdsTest, BannerHiddenBeforeItsLoadCompletesStaysHidden) {
  BannerView banner(net, net.settings().ids.banner, kBannerSize, AdPosition::Top);
  banner.onBannerAdLoaded([this] { note("banner loaded"); });
  banner.loadAd(AdRequest{});
  // Hiding while the load is under way must be remembered: the content still arrives and counts as
  // loaded, but the banner stays off screen until show().
  banner.hide();
  simulate(1.0);
  EXPECT_EQ(events, std::vector<std::string>{"banner loaded"});
  EXPECT_TRUE(net.loaded(AdKind::Banner));
  EXPECT_FALSE(net.bannerVisible());
  banner.show();
  EXPECT_TRUE(net.bannerVisible());
  auto o = net.overlayState();
  EXPECT_TRUE(o.bannerVisible);
  // A 320 wide banner centred on a 1280 wide screen starts at (1280 - 320) / 2 = 480, and the top
  // position puts it at y 0.
  EXPECT_EQ(bannerRect(o.bannerSize, o.bannerPosition, 1280, 720), (ScreenRect{480, 0, 320, 50}));
  banner.hide();
  EXPECT_FALSE(net.bannerVisible());
  banner.destroy();
  EXPECT_THROW(banner.show(), SdkError);
  EXPECT_FALSE(net.loaded(AdKind::Banner));
}

TEST_F(AdsTest, BannerShowsOnlyWithContent) {
  ASSERT_EQ(net.configure("banner.fill=0"), std::nullopt);
  BannerView banner(net, net.settings().ids.banner, kBannerSize, AdPosition::Top);
  banner.onBannerAdLoadFailed([this](const AdError& e) { note("banner failed " + e.toString()); });
  banner.loadAd(AdRequest{});
  simulate(1.0);
  EXPECT_EQ(events, std::vector<std::string>{"banner failed No fill. (code 3)"});
  // show() is accepted without content, but there is nothing to make visible.
  banner.show();
  EXPECT_FALSE(net.bannerVisible());

  // A new view shows by itself once loaded, as a real one does.
  BannerView second(net, net.settings().ids.banner, kBannerSize, AdPosition::Top);
  // The fill rate is raised before the second load is requested, so that this one finds an ad.
  net.setFill(AdKind::Banner, 1);
  second.loadAd(AdRequest{});
  EXPECT_FALSE(net.bannerVisible());
  simulate(0.3);
  EXPECT_TRUE(net.bannerVisible());
}

// Ads destroyed long ago (by earlier boots' managers) are forgotten: what the overlay asks each
// frame looks only at the banners up now.
TEST_F(AdsTest, DestroyedAdsAreForgottenAndTheOverlayAsksOnlyTheShownBanner) {
  // The views are held to the end of the test, so the emptied lists must come from destroy() and
  // not from the views' destructors.
  std::vector<std::unique_ptr<BannerView>> old;
  for (int i = 0; i < 200; ++i) {
    old.push_back(std::make_unique<BannerView>(net, net.settings().ids.banner, kBannerSize, AdPosition::Top));
    old.back()->loadAd(AdRequest{});
  }
  simulate(0.5);
  EXPECT_TRUE(net.bannerVisible());
  for (auto& b : old) b->destroy();  // the views themselves are still held
  EXPECT_FALSE(net.bannerVisible());
  EXPECT_FALSE(net.overlayState().bannerVisible);
  // Looks into the network's internal lists, since a visibility check alone could not tell a
  // forgotten ad from one skipped on each call.
  EXPECT_TRUE(net.core()->live.empty());
  EXPECT_TRUE(net.core()->visibleBanners.empty());

  BannerView now(net, net.settings().ids.banner, kBannerSize, AdPosition::Bottom);
  now.loadAd(AdRequest{});
  simulate(0.5);
  // Only the new banner is listed, so the 200 earlier ones add nothing to what is searched.
  EXPECT_EQ(net.core()->live.size(), 1u);
  ASSERT_EQ(net.core()->visibleBanners.size(), 1u);
  EXPECT_EQ(net.overlayState().bannerPosition, AdPosition::Bottom);
  now.hide();
  EXPECT_TRUE(net.core()->visibleBanners.empty());
  EXPECT_FALSE(net.overlayState().bannerVisible);
}

TEST_F(AdsTest, InitializationReportsAdaptersInOrder) {
  // Set before initialize(), while the next adapter is set after it but before the latency has
  // passed. Both must be in the status, after the simulated network's own entry and in the order
  // they were set.
  net.setAdapterState("VornAds.MediationAdapter", AdapterState::NotReady);
  std::vector<std::pair<std::string, AdapterState>> seen;
  net.initialize([&](const InitializationStatus& status) {
    note("init");
    // Written straight from the worker. Reading it below is in order because each simulated frame
    // flushes the worker.
    for (const auto& [name, st] : status.adapterStatusMap) seen.emplace_back(name, st.initializationState);
  });
  net.setAdapterState("Late.Adapter", AdapterState::Ready);  // reported: the status is taken on completion
  simulate(0.3);
  EXPECT_EQ(events, std::vector<std::string>{"init"});
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, AdapterState>>{{"VornAds.SimulatedNetwork", AdapterState::Ready},
                                                               {"VornAds.MediationAdapter", AdapterState::NotReady},
                                                               {"Late.Adapter", AdapterState::Ready}}));
  EXPECT_EQ(*callbackThreads().begin(), net.workerThreadId());
}

TEST_F(AdsTest, ConsentMetaDataIsReadable) {
  // Consent that was never set reads as no value, which is distinct from a stored false.
  EXPECT_EQ(net.mediationMetaData("gdpr.consent"), std::nullopt);
  net.setMediationMetaData("gdpr.consent", true);
  EXPECT_EQ(net.mediationMetaData("gdpr.consent"), true);
  EXPECT_EQ(net.mediationMetaData().size(), 1u);
}

TEST_F(AdsTest, RefusedCallsRaiseAtOnce) {
  // While this is on, calls for the slot throw SdkError to the caller instead of answering through
  // the callback, and a refused load is not counted.
  net.setRaise(AdKind::Interstitial0, true);
  EXPECT_THROW(InterstitialAd::load(net, net.settings().ids.interstitial0, AdRequest{},
                                    [](std::shared_ptr<InterstitialAd>, std::optional<AdError>) {}),
               SdkError);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 0);
  net.setRaise(AdKind::Banner, true);
  // Creating the view is still allowed; it is loading, showing and hiding that throw.
  BannerView banner(net, net.settings().ids.banner, kBannerSize, AdPosition::Top);
  EXPECT_THROW(banner.loadAd(AdRequest{}), SdkError);
  EXPECT_THROW(banner.show(), SdkError);
  EXPECT_THROW(banner.hide(), SdkError);

  // A refused show leaves the ad as it was: it can still be shown once the network takes calls.
  net.setRaise(AdKind::Interstitial0, false);
  std::shared_ptr<InterstitialAd> ad;
  InterstitialAd::load(net, net.settings().ids.interstitial0, AdRequest{},
                       [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
  // The clock is moved without the fixture's frames, so nothing drains the queue. The callback
  // therefore sets the local directly, and the flush must come before it is read.
  net.advance(0.3);
  net.flush();
  ASSERT_TRUE(ad);
  net.setRaise(AdKind::Interstitial0, true);
  EXPECT_THROW(ad->show(), SdkError);
  EXPECT_TRUE(ad->canShowAd());
  EXPECT_EQ(net.showing(), std::nullopt);
  net.setRaise(AdKind::Interstitial0, false);
  ad->show();
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
}

TEST_F(AdsTest, ARaisingCallbackIsLoggedAndTheWorkerGoesOn) {
  LogRecorder log;
  auto* previous = setLogRecorder(&log);
  // Both loads fall due together, so the second can be answered only if the worker survives the
  // exception from the first.
  InterstitialAd::load(
      net, net.settings().ids.interstitial0, AdRequest{},
      [](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { throw std::runtime_error("boom"); });
  bool second = false;
  InterstitialAd::load(net, net.settings().ids.interstitial1, AdRequest{},
                       [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { second = true; });
  simulate(0.3);
  // The previous recorder is restored before the checks, because the local one dies with this test
  // and an ASSERT may return early.
  setLogRecorder(previous);
  EXPECT_TRUE(second);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_NE(lines[0].text.find("boom"), std::string::npos);
}

TEST(AdNetworkLifetime, AdsAndPendingLoadsOutliveTheNetworkSafely) {
  std::shared_ptr<InterstitialAd> kept;
  // Counted on the worker and read by the test after the network is gone.
  std::atomic<int> calls{0};
  {
    AdNetwork network;
    InterstitialAd::load(network, network.settings().ids.interstitial0, AdRequest{},
                         [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
                           kept = ad;
                           ++calls;
                         });
    network.advance(0.3);
    network.flush();
    // The clock is not moved after this load, so it is still waiting when the network is destroyed
    // at the end of the block. Its callback must be dropped, which leaves the count at 1.
    InterstitialAd::load(network, network.settings().ids.interstitial1, AdRequest{},
                         [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { ++calls; });
  }  // the second load never answers
  EXPECT_EQ(calls.load(), 1);
  ASSERT_TRUE(kept);
  // The ad keeps its own state after the network has gone and still reports that it can be shown,
  // but showing needs the network and throws.
  EXPECT_TRUE(kept->canShowAd());
  EXPECT_THROW(kept->show(), SdkError);
}

// Many answers in flight while the main thread keeps reading: the sanitizer build checks that
// the worker and the main thread never touch the same state unguarded.
TEST_F(AdsTest, CallbacksRaceNothingWithTheMainThread) {
  ASSERT_EQ(net.configure("interstitial.fill=0.5,interstitial.latency=0"), std::nullopt);
  std::vector<std::shared_ptr<InterstitialAd>> ads;  // main thread only
  int answers = 0;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 10; ++i) {
      InterstitialAd::load(net, net.settings().ids.interstitial0, AdRequest{},
                           [this, &ads, &answers](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
                             if (ad) (void)ad->canShowAd();  // the worker reads the ad too
                             queue.post([&ads, &answers, ad] {
                               ++answers;
                               if (ad) ads.push_back(ad);
                             });
                           });
    }
    // Zero latency makes this round's ten loads due now, so the reads and the destroy below
    // overlap with the worker's callbacks.
    net.advance(kFrame);
    (void)net.loaded(AdKind::Interstitial0);  // no flush yet: the worker is running
    (void)net.overlayState();
    if (!ads.empty()) {
      // Destroys an ad from an earlier round while the worker may be answering new loads.
      ads.back()->destroy();
      ads.pop_back();
    }
    // Flushing and draining inside the loop collects ten answers per round, filled or not, giving
    // 20 x 10 = 200 at the end.
    net.flush();
    queue.drain();
  }
  EXPECT_EQ(answers, 200);
}

}  // namespace
}  // namespace vorn::ads
