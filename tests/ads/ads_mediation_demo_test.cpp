#include "Assets/Scripts/AdsMediationDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "Assets/Scripts/VornUi.h"
#include "ads/ad_network.h"
#include "ads/ads_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/recording_platform.h"
#include "engine/prefs/prefs.h"
#include "engine/reflect/type_registry.h"

using namespace vorn;
using namespace vorn::ads;

namespace {

constexpr float kFrame = 1.f / 60.f;

class AdsMediationDemoTest : public ::testing::Test {
 protected:
  AdsMediationDemoTest() {
    setLogEcho(false);
    previousRecorder_ = setLogRecorder(&log);
    registerType<AdsMediationDemo>("AdsMediationDemo");
    TypeRegistry::global().attachTo(rt);
    rt.setPlatform(&platform);
    system = std::make_unique<AdsSystem>(rt, net);
  }
  ~AdsMediationDemoTest() override {
    rt.clear();
    system.reset();
    setLogRecorder(previousRecorder_);
    setLogEcho(true);
  }

  // Creates the manager and runs the frame in which it starts.
  AdsMediationDemo& startManager(const char* settings = "") {
    EXPECT_EQ(net.configure(settings), std::nullopt);
    auto& m = rt.createObject("AdsManager").addComponent<AdsMediationDemo>();
    rt.frame(kFrame);
    return m;
  }
  void simulate(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) rt.frame(kFrame);
  }
  // Texts logged since the last call, errors prefixed "E: ".
  std::vector<std::string> logged() {
    std::vector<std::string> out;
    for (const auto& l : log.sinceMark()) out.push_back((l.level == LogLevel::Error ? "E: " : "") + l.text);
    log.mark();
    return out;
  }
  std::string response(AdKind kind, int serial, int latencyMs = 300) {
    return "ResponseId: sim-" + std::string(adKindName(kind)) + "-" + std::to_string(serial) +
           ", Adapter: VornAds.SimulatedNetwork, Latency: " + std::to_string(latencyMs) + " ms";
  }

  RecordingPlatform platform;
  Runtime rt;
  AdNetwork net;
  std::unique_ptr<AdsSystem> system;
  LogRecorder log;

 private:
  LogRecorder* previousRecorder_ = nullptr;
};

TEST_F(AdsMediationDemoTest, StartInitializesWithConsentAndLoadsFourAdsAtOnce) {
  rt.setTimeScale(0.f);
  net.setAdapterState("VornAds.MediationAdapter", AdapterState::NotReady);
  auto& m = startManager();
  EXPECT_EQ(AdsMediationDemo::Instance.get(), &m);
  EXPECT_EQ(platform.screenSleep(), ScreenSleep::Never);
  EXPECT_TRUE(m.object().keptAcrossLoads());
  EXPECT_EQ(rt.timeScale(), 1.f);
  EXPECT_EQ(net.mediationMetaData("gdpr.consent"), true);
  // The loads do not wait for the initialization callback.
  EXPECT_EQ(logged(), (std::vector<std::string>{"Loading banner ad.", "Loading the interstitial ad.",
                                                "Loading the rewarded ad.", "Loading the interstitial ad."}));
  for (int k = 0; k < kAdKindCount; ++k) EXPECT_EQ(net.loadCount(static_cast<AdKind>(k)), 1);

  simulate(0.5);
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "Adapter: VornAds.SimulatedNetwork is initialized.",
                          "Adapter: VornAds.MediationAdapter not ready.",
                          "Interstitial ad loaded with response : " + response(AdKind::Interstitial0, 1),
                          "Rewarded ad loaded with response : " + response(AdKind::Rewarded, 2),
                          "Interstitial ad loaded with response : " + response(AdKind::Interstitial1, 3),
                      }));
  EXPECT_TRUE(m._interstitialAd && m._interstitialAd1 && m._rewardedAd);
  EXPECT_TRUE(net.loaded(AdKind::Banner));
  EXPECT_FALSE(net.bannerVisible());  // loaded hidden

  // A second manager is kept too but does not take over.
  auto& second = rt.createObject("AdsManager2").addComponent<AdsMediationDemo>();
  EXPECT_EQ(AdsMediationDemo::Instance.get(), &m);
  EXPECT_TRUE(second.object().keptAcrossLoads());
}

TEST_F(AdsMediationDemoTest, BannerShowsOnlyWhenAsked) {
  auto& m = startManager();
  EXPECT_FALSE(net.bannerVisible());
  // Not for a single frame, before or after its content arrives.
  for (int frame = 0; frame < 120; ++frame) {
    rt.frame(kFrame);
    ASSERT_FALSE(net.overlayState().bannerVisible) << "frame " << frame;
  }
  ASSERT_TRUE(net.loaded(AdKind::Banner));
  m.ShowBannerAtTop();
  EXPECT_TRUE(net.bannerVisible());
  m.HideBannerAtTop();
  EXPECT_FALSE(net.bannerVisible());
  m.ShowBannerAtTop();
  m.ShowBannerAtTop();
  EXPECT_TRUE(net.bannerVisible());
  EXPECT_EQ(net.loadCount(AdKind::Banner), 1);  // created and loaded once
}

TEST_F(AdsMediationDemoTest, BothSlotsLoadedAlternateZeroOneZero) {
  auto& m = startManager();
  simulate(0.5);
  logged();
  const std::vector<std::pair<AdKind, const char*>> expected = {{AdKind::Interstitial0, "Showing interstitial ad."},
                                                                {AdKind::Interstitial1, "Showing interstitial ad1."},
                                                                {AdKind::Interstitial0, "Showing interstitial ad."}};
  int serial = 4;  // responses 1 to 3 were the start's loads
  for (const auto& [kind, line] : expected) {
    m.ShowInterstitialAd();
    EXPECT_EQ(net.showing(), kind);
    simulate(3.0);
    ASSERT_TRUE(net.close());
    simulate(0.5);  // the closed ad's own slot reloads
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            line, "Interstitial Ad full screen content closed.", "Loading the interstitial ad.",
                            "Interstitial ad loaded with response : " + response(kind, serial++)}))
        << adKindName(kind);
  }
  EXPECT_EQ(net.shownCount(AdKind::Interstitial0), 2);
  EXPECT_EQ(net.shownCount(AdKind::Interstitial1), 1);
  EXPECT_EQ(m.slotIndex(), 1);
}

TEST_F(AdsMediationDemoTest, OnlySlotOneLoadedShowsItAndKeepsTheIndex) {
  auto& m = startManager("interstitial0.fill=0");
  simulate(0.5);
  auto lines = logged();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "E: interstitial ad failed to load an ad with error : No fill. (code 3)"),
      lines.end());
  EXPECT_FALSE(m._interstitialAd);  // a failed load leaves the slot empty and is not retried
  m.ShowInterstitialAd();
  EXPECT_EQ(net.showing(), AdKind::Interstitial1);
  EXPECT_EQ(m.slotIndex(), 0);
  EXPECT_EQ(logged(), std::vector<std::string>{"Showing interstitial ad1."});
  simulate(5.0);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 1);
}

TEST_F(AdsMediationDemoTest, NeitherSlotLoadedShowsNothingAndReloadsBoth) {
  auto& m = startManager("interstitial.fill=0");
  simulate(0.5);
  logged();
  m.ShowInterstitialAd();
  EXPECT_EQ(net.showing(), std::nullopt);
  EXPECT_EQ(m.slotIndex(), 0);
  EXPECT_EQ(logged(), (std::vector<std::string>{"Loading the interstitial ad.", "Loading the interstitial ad."}));
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 2);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial1), 2);

  // Once the network fills again, the next request shows slot 0.
  net.setFill(AdKind::Interstitial0, 1);
  net.setFill(AdKind::Interstitial1, 1);
  m.ShowInterstitialAd();
  simulate(0.5);
  m.ShowInterstitialAd();
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
  EXPECT_EQ(m.slotIndex(), 1);
}

TEST_F(AdsMediationDemoTest, AFailedOpenLogsAndReloadsItsOwnSlot) {
  auto& m = startManager("interstitial1.fail-open=1");
  simulate(0.5);
  m.ShowInterstitialAd();  // slot 0 opens
  simulate(3.0);
  net.close();
  simulate(0.5);
  logged();
  m.ShowInterstitialAd();  // slot 1 is next and fails
  EXPECT_EQ(m.slotIndex(), 0);
  simulate(0.5);
  EXPECT_EQ(net.showing(), std::nullopt);
  auto lines = logged();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Showing interstitial ad1.");
  EXPECT_EQ(lines[1],
            "E: Interstitial ad failed to open full screen content with error : The ad failed to open. (code 4)");
  EXPECT_EQ(lines[2], "Loading the interstitial ad.");
  EXPECT_EQ(net.loadCount(AdKind::Interstitial1), 2);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 2);
}

TEST_F(AdsMediationDemoTest, OnlySlotZeroLoadedAfterSlotZeroShowedShowsItAgainAndKeepsTheIndex) {
  auto& m = startManager("interstitial1.fill=0");
  simulate(0.5);
  m.ShowInterstitialAd();
  ASSERT_EQ(net.showing(), AdKind::Interstitial0);
  ASSERT_EQ(m.slotIndex(), 1);
  ASSERT_TRUE(net.close());
  simulate(0.5);  // slot 0 reloads; slot 1 stays empty
  logged();
  m.ShowInterstitialAd();  // prefers slot 1, which cannot show
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
  EXPECT_EQ(m.slotIndex(), 1);
  EXPECT_EQ(logged(), std::vector<std::string>{"Showing interstitial ad."});
  EXPECT_EQ(net.loadCount(AdKind::Interstitial1), 1);
}

// Each shown slot reloads itself, and only itself, whether it closed or failed to open.
TEST_F(AdsMediationDemoTest, EachClosedOrFailedInterstitialReloadsItsOwnSlot) {
  struct Case {
    const char* settings;
    bool preferSlot1;  // show slot 0 once first, so the next request takes slot 1
    bool fails;
    AdKind kind;
    const char* showLine;
  };
  const Case cases[] = {
      {"", false, false, AdKind::Interstitial0, "Showing interstitial ad."},
      {"interstitial0.fail-open=1", false, true, AdKind::Interstitial0, "Showing interstitial ad."},
      {"", true, false, AdKind::Interstitial1, "Showing interstitial ad1."},
      {"interstitial1.fail-open=1", true, true, AdKind::Interstitial1, "Showing interstitial ad1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(adKindName(c.kind)) + (c.fails ? " failing" : " closing"));
    rt.clear();
    ASSERT_EQ(net.configure("interstitial.fail-open=0"), std::nullopt);
    auto& m = startManager(c.settings);
    simulate(0.5);
    if (c.preferSlot1) {
      m.ShowInterstitialAd();
      ASSERT_TRUE(net.close());
      simulate(0.5);
    }
    const int loads0 = net.loadCount(AdKind::Interstitial0), loads1 = net.loadCount(AdKind::Interstitial1);
    logged();
    m.ShowInterstitialAd();
    if (!c.fails) {
      ASSERT_EQ(net.showing(), c.kind);
      // Nothing reloads while the ad is on screen.
      simulate(1.0);
      EXPECT_EQ(net.loadCount(AdKind::Interstitial0) + net.loadCount(AdKind::Interstitial1), loads0 + loads1);
      ASSERT_TRUE(net.close());
    }
    simulate(0.5);
    const bool slot0 = c.kind == AdKind::Interstitial0;
    EXPECT_EQ(net.loadCount(AdKind::Interstitial0), loads0 + (slot0 ? 1 : 0));
    EXPECT_EQ(net.loadCount(AdKind::Interstitial1), loads1 + (slot0 ? 0 : 1));
    EXPECT_TRUE(net.loaded(c.kind));
    const std::string event =
        c.fails ? "E: Interstitial ad failed to open full screen content with error : The ad failed to open. (code 4)"
                : "Interstitial Ad full screen content closed.";
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], c.showLine);
    EXPECT_EQ(lines[1], event);
    EXPECT_EQ(lines[2], "Loading the interstitial ad.");
    EXPECT_EQ(
        lines[3].rfind("Interstitial ad loaded with response : ResponseId: sim-" + std::string(adKindName(c.kind)), 0),
        0u)
        << lines[3];
  }
}

TEST_F(AdsMediationDemoTest, AnswersWaitForTheMainThreadBeforeTheManagerSeesThem) {
  auto& m = startManager();
  logged();
  // The network answers on its worker; until the main thread drains its queue nothing changes.
  net.advance(1.0);
  net.flush();
  EXPECT_FALSE(m._interstitialAd || m._interstitialAd1 || m._rewardedAd);
  EXPECT_TRUE(logged().empty());
  EXPECT_GE(rt.mainThreadQueue().pending(), 4u);  // initialization and the three loads
  rt.mainThreadQueue().drain();
  EXPECT_TRUE(m._interstitialAd && m._interstitialAd1 && m._rewardedAd);
  EXPECT_EQ(logged().size(), 5u);

  // The same for the closed event of a shown ad.
  m.ShowInterstitialAd();
  logged();
  ASSERT_TRUE(net.close());
  net.advance(0.0);
  net.flush();
  EXPECT_TRUE(logged().empty());
  EXPECT_TRUE(m._interstitialAd);  // still the shown ad, not yet destroyed
  rt.mainThreadQueue().drain();
  EXPECT_EQ(logged(),
            (std::vector<std::string>{"Interstitial Ad full screen content closed.", "Loading the interstitial ad."}));
  EXPECT_FALSE(m._interstitialAd);  // emptied at the start of the reload
}

// A request that finds neither slot ready while their loads are still on the way starts a
// second load for each. Two answers then come for one slot; the ad shown from the first must
// not be pulled off the screen by the second.
TEST_F(AdsMediationDemoTest, ASecondAnswerForASlotLeavesTheAdItHolds) {
  auto& m = startManager("interstitial.latency=1");
  simulate(0.5);
  m.ShowInterstitialAd();  // neither slot has an answer yet: both load again
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 2);
  simulate(0.6);  // the first answers arrive
  ASSERT_TRUE(m._interstitialAd);
  logged();
  m.ShowInterstitialAd();
  ASSERT_EQ(net.showing(), AdKind::Interstitial0);
  const auto* shownAd = m._interstitialAd.get();
  simulate(0.5);  // the second answers arrive while slot 0's ad is on screen
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
  EXPECT_EQ(m._interstitialAd.get(), shownAd);
  EXPECT_FALSE(net.loaded(AdKind::Interstitial0));  // the spare answer was destroyed, not kept aside
  EXPECT_TRUE(m._interstitialAd1 && m._interstitialAd1->canShowAd());
  simulate(3.0);
  ASSERT_TRUE(net.close());
  simulate(1.1);  // the closed ad's slot reloads as usual
  EXPECT_TRUE(m._interstitialAd && m._interstitialAd->canShowAd());
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 3);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial1), 2);
}

TEST_F(AdsMediationDemoTest, SdkErrorsAreSwallowedWhereTheManagerSaysSo) {
  // Interstitial and banner loads that raise: swallowed without a log line.
  auto& m = startManager("interstitial.raise=1,banner.raise=1");
  EXPECT_EQ(logged(), (std::vector<std::string>{"Loading banner ad.", "Loading the interstitial ad.",
                                                "Loading the rewarded ad.", "Loading the interstitial ad."}));
  m.ShowInterstitialAd();  // neither can show; the reloads raise again, swallowed
  m.ShowBannerAtTop();     // the banner's show and hide raise too
  m.HideBannerAtTop();
  EXPECT_EQ(logged(), (std::vector<std::string>{"Loading the interstitial ad.", "Loading the interstitial ad."}));
  EXPECT_EQ(m.slotIndex(), 0);
  simulate(1.0);
  EXPECT_EQ(net.loadCount(AdKind::Banner), 0);
  EXPECT_TRUE(m._bannerView);  // created all the same, for the shows to come
}

// Paused games show ads too (the exit panel, the pause's banner): the network keeps unscaled time.
TEST_F(AdsMediationDemoTest, AtTimeScaleZeroAnswersAndReloadsStillArrive) {
  auto& m = startManager();
  rt.setTimeScale(0.f);
  simulate(0.5);
  ASSERT_TRUE(m._interstitialAd);
  m.ShowInterstitialAd();
  ASSERT_TRUE(net.close());
  simulate(0.5);
  EXPECT_TRUE(m._interstitialAd && m._interstitialAd->canShowAd());
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 2);
}

TEST_F(AdsMediationDemoTest, AShowThatRaisesIsSwallowedAndLeavesTheIndex) {
  auto& m = startManager();
  simulate(0.5);
  logged();
  net.setRaise(AdKind::Interstitial0, true);
  m.ShowInterstitialAd();
  EXPECT_EQ(logged(), std::vector<std::string>{"Showing interstitial ad."});
  EXPECT_EQ(net.showing(), std::nullopt);
  EXPECT_EQ(m.slotIndex(), 0);  // and slot 1 was not tried in its place
  simulate(0.5);
  EXPECT_EQ(net.loadCount(AdKind::Interstitial0), 1);  // nothing was registered to reload it
  net.setRaise(AdKind::Interstitial0, false);
  m.ShowInterstitialAd();
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
  EXPECT_EQ(m.slotIndex(), 1);
}

TEST_F(AdsMediationDemoTest, ARewardedLoadThatRaisesIsAnUncaughtErrorAndTheFrameGoesOn) {
  auto& m = startManager("rewarded.raise=1");
  auto lines = logged();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Loading the rewarded ad.");
  EXPECT_NE(lines[3].find("E: Uncaught error in AdsMediationDemo.start"), std::string::npos) << lines[3];
  // The start stopped there, as an unhandled error stops it: slot 1 is never loaded.
  EXPECT_EQ(net.loadCount(AdKind::Interstitial1), 0);
  simulate(0.5);
  EXPECT_TRUE(m._interstitialAd);
  m.ShowInterstitialAd();
  EXPECT_EQ(net.showing(), AdKind::Interstitial0);
}

TEST_F(AdsMediationDemoTest, WithoutAnAdNetworkEverythingActsOnNothing) {
  system.reset();
  auto& m = startManager();
  auto lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no ad network"), std::string::npos);
  m.ShowBannerAtTop();
  m.ShowInterstitialAd();
  m.ShowReward_ToGetCoin();
  simulate(1.0);
  EXPECT_EQ(m.rewardKind(), 2);
}

TEST_F(AdsMediationDemoTest, CallbacksAfterTheAdsSystemIsGoneAreDropped) {
  auto& m = startManager();
  system.reset();
  net.advance(1.0);  // the answers arrive with nobody left to carry them over
  net.flush();
  simulate(0.5);
  EXPECT_FALSE(m._interstitialAd);
  EXPECT_EQ(rt.mainThreadQueue().pending(), 0u);
}

// The two receivers: the main menu's coin video opens its congratulation popup, the driving
// panels' doubling adds coins. Each receiver is watched through what it changes.
class RewardDeliveryTest : public AdsMediationDemoTest {
 protected:
  RewardDeliveryTest() {
    registerType<VornUi>("VornUi");
    registerType<VornStunt_MainMenu>("VornStunt_MainMenu");
    ActivationWatch::enables = 0;
    rt.setPrefs(&prefs);
    ui = &rt.createObject("Panels").addComponent<VornUi>();
    menu = &rt.createObject("Menu").addComponent<VornStunt_MainMenu>();
    congratulation = &rt.createObject("Congratulation");
    congratulation->setActive(false);
    menu->congratulationPop = congratulation;
    congratulation->addComponent<ActivationWatch>();
  }
  ~RewardDeliveryTest() override {
    rt.clear();
    rt.setPrefs(nullptr);
  }
  int menuCalls() const { return ActivationWatch::enables; }
  int uiCalls() { return prefs.getInt("coins") / 1000; }

  // Counts the popup's openings and the thread they happen on.
  struct ActivationWatch : Component {
    static inline int enables = 0;
    static inline std::thread::id thread;
    void onEnable() override {
      ++enables;
      thread = std::this_thread::get_id();
    }
  };

  MemoryPrefs prefs;
  VornUi* ui = nullptr;
  VornStunt_MainMenu* menu = nullptr;
  SceneObject* congratulation = nullptr;
};

TEST_F(RewardDeliveryTest, CoinVideoPlayedToTheEndPaysTheMenuOnceOnTheMainThread) {
  auto& m = startManager();
  simulate(0.5);
  logged();
  menu->watch();  // the coin video, as the menu asks for it
  EXPECT_EQ(net.showing(), AdKind::Rewarded);
  EXPECT_EQ(m.rewardKind(), 2);
  simulate(5.0);  // the video's length
  EXPECT_EQ(menuCalls(), 1);
  EXPECT_EQ(ActivationWatch::thread, std::this_thread::get_id());
  EXPECT_EQ(uiCalls(), 0);
  congratulation->setActive(false);
  simulate(2.0);
  EXPECT_EQ(menuCalls(), 1);  // pays once
  net.close();
  simulate(0.5);
  EXPECT_EQ(logged(),
            (std::vector<std::string>{"Rewarded Ad full screen content closed.", "Loading the rewarded ad.",
                                      "Rewarded ad loaded with response : " + response(AdKind::Rewarded, 4)}));
  EXPECT_EQ(m.rewardKind(), 2);  // never reset
}

TEST_F(RewardDeliveryTest, DoublingPaysThePanelsAndAVideoClosedEarlyPaysNothing) {
  startManager();
  simulate(0.5);
  ui->TwoXbutton();  // the doubling, as the panels ask for it
  simulate(1.0);
  net.close();  // before the end
  simulate(0.5);
  EXPECT_EQ(uiCalls(), 0);
  EXPECT_TRUE(net.loaded(AdKind::Rewarded));  // the closed event still reloaded it

  ui->TwoXbutton();  // the doubling, as the panels ask for it
  ASSERT_TRUE(net.earn());
  simulate(kFrame);
  EXPECT_EQ(uiCalls(), 1);
  EXPECT_EQ(menuCalls(), 0);
}

TEST_F(RewardDeliveryTest, NoVideoReadyOnlyChangesTheRewardKind) {
  auto& m = startManager("rewarded.fill=0");
  simulate(0.5);
  auto lines = logged();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "E: Rewarded ad failed to load an ad with error : No fill. (code 3)"),
            lines.end());
  ui->TwoXbutton();  // the doubling, as the panels ask for it
  simulate(6.0);
  EXPECT_EQ(m.rewardKind(), 1);
  EXPECT_EQ(net.showing(), std::nullopt);
  EXPECT_TRUE(logged().empty());  // nothing logged, nothing loaded
  EXPECT_EQ(net.loadCount(AdKind::Rewarded), 1);
  EXPECT_EQ(uiCalls(), 0);
}

TEST_F(RewardDeliveryTest, AVideoThatFailsToOpenPaysNothingAndReloads) {
  startManager("rewarded.fail-open=1");
  simulate(0.5);
  logged();
  menu->watch();  // the coin video, as the menu asks for it
  simulate(6.0);
  auto lines = logged();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "E: Rewarded ad failed to open full screen content with error : The ad failed to open. (code 4)");
  EXPECT_EQ(lines[1], "Loading the rewarded ad.");
  EXPECT_EQ(menuCalls(), 0);
}

// The receiver travels with the shown video: a coin-video request made while the doubling
// video plays (it cannot show, but it changes the kind) must not take the doubling's reward.
TEST_F(RewardDeliveryTest, ARequestDuringAVideoDoesNotRedirectItsReward) {
  auto& m = startManager();
  simulate(0.5);
  ui->TwoXbutton();
  ASSERT_EQ(net.showing(), AdKind::Rewarded);
  menu->watch();
  EXPECT_EQ(m.rewardKind(), 2);
  ASSERT_TRUE(net.earn());
  simulate(kFrame);
  EXPECT_EQ(uiCalls(), 1);
  EXPECT_EQ(menuCalls(), 0);
}

TEST_F(RewardDeliveryTest, AnUnknownRewardKindPaysNobody) {
  auto& m = startManager();
  simulate(0.5);
  m.ShowRewardedAd();  // kind still 0
  ASSERT_TRUE(net.earn());
  simulate(0.5);
  EXPECT_EQ(uiCalls() + menuCalls(), 0);
}

}  // namespace
