/*
 * Keeps a banner, two interstitial slots and a rewarded video in step with the ad network. start()
 * initializes the network and sends the first loads without waiting, and the load callbacks later
 * fill the slots. A show request uses a slot only if its ad can be shown, then registers handlers
 * on that ad which load the same slot again once it closes or fails to open. Callbacks go through
 * AdsSystem::onMainThread with a Ref to the component, and `index` and `reward` carry state from
 * one request to the next.
 */
#include "Assets/Scripts/AdsMediationDemo.h"

#include <exception>

#include "ads/ad_network.h"
#include "ads/ads_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "engine/reflect/type_registry.h"

using namespace vorn;
using namespace vorn::ads;

// Filled by awake(). A manager that wakes while this still refers to another one does not replace
// it.
vorn::Ref<AdsMediationDemo> AdsMediationDemo::Instance;

namespace {

// Yields the unit identifiers from the attached ad network's settings, or a default-constructed
// set when there is no current runtime or no AdsSystem on it. It goes through the static
// Runtime::current(), so a constructor can use it before it has members to work with.
AdUnitIds idsOfCurrentRuntime() {
  if (Runtime* rt = Runtime::current())
    if (AdsSystem* a = rt->system<AdsSystem>()) return a->network().settings().ids;
  return AdUnitIds{};
}
}  // namespace

// The identifiers are copied into the string members here, once. A later change to the network's
// settings does not reach a manager that already exists.
AdsMediationDemo::AdsMediationDemo() : AdsMediationDemo(idsOfCurrentRuntime()) {}

// The numbering shifts by name: interstitial0 goes to interstitialAdID, which serves slot 0, and
// interstitial1 goes to interstitialAdID1, which serves slot 1.
AdsMediationDemo::AdsMediationDemo(const AdUnitIds& ids)
    : bannerAdID(ids.banner),
      interstitialAdID(ids.interstitial0),
      rewardedAdID(ids.rewarded),
      interstitialAdID1(ids.interstitial1) {}

AdsMediationDemo::~AdsMediationDemo() = default;

// The strings are the names by which the members are looked up, so renaming a method in C++ must
// leave its string alone or every place that binds it by name has to change too.
void AdsMediationDemo::describe(TypeBuilder<AdsMediationDemo>& t) {
  t.staticField("Instance", &AdsMediationDemo::Instance);
  t.field("reward", &AdsMediationDemo::reward);
  t.handler("ShowBannerAtTop", &AdsMediationDemo::ShowBannerAtTop);
  t.handler("HideBannerAtTop", &AdsMediationDemo::HideBannerAtTop);
  t.handler("ShowInterstitialAd", &AdsMediationDemo::ShowInterstitialAd);
  t.handler("LoadInterstitialAd", &AdsMediationDemo::LoadInterstitialAd);
  t.handler("LoadInterstitialAd1", &AdsMediationDemo::LoadInterstitialAd1);
  t.handler("LoadRewardedAd", &AdsMediationDemo::LoadRewardedAd);
  using Handler = void (AdsMediationDemo::*)();
  // The three rewarded requests each have two overloads, so the cast is needed to pick the form
  // without arguments; the bare member address would be ambiguous.
  t.handler("ShowReward_ToGet2xCoin", static_cast<Handler>(&AdsMediationDemo::ShowReward_ToGet2xCoin));
  t.handler("ShowReward_ToGetCoin", static_cast<Handler>(&AdsMediationDemo::ShowReward_ToGetCoin));
  t.handler("ShowRewardedAd", static_cast<Handler>(&AdsMediationDemo::ShowRewardedAd));
}

// Looked up afresh on each call and null when the runtime has no AdsSystem, so callers check the
// result before using it.
AdsSystem* AdsMediationDemo::ads() const { return runtime().system<AdsSystem>(); }

void AdsMediationDemo::awake() {
  if (!Instance) Instance = this;
  object().keepAcrossLoads();
}

void AdsMediationDemo::start() {
  // The screen and time settings come before the ads check, so they apply even when no network is
  // attached.
  runtime().platform().setScreenSleepTimeout(vorn::ScreenSleep::Never);
  runtime().setTimeScale(1.f);
  AdsSystem* a = ads();
  if (!a) {
    logError("AdsMediationDemo: no ad network is attached to the runtime; ads stay off");
    return;
  }
  // The callback only reports the adapters' states. No load in this class depends on it having
  // run.
  a->network().initialize(
      a->onMainThread<const InitializationStatus&>(Ref<AdsMediationDemo>(this), "initialization callback",
                                                   [](AdsMediationDemo&, const InitializationStatus& status) {
                                                     // One log line per adapter; a state other than the
                                                     // two handled below is passed over silently.
                                                     for (const auto& [name, st] : status.adapterStatusMap) {
                                                       switch (st.initializationState) {
                                                         case AdapterState::NotReady:
                                                           logInfo("Adapter: " + name + " not ready.");
                                                           break;
                                                         case AdapterState::Ready:
                                                           logInfo("Adapter: " + name + " is initialized.");
                                                           break;
                                                       }
                                                     }
                                                   }));
  // Handed to the network ahead of the first load requests below.
  a->network().setMediationMetaData("gdpr.consent", true);
  // These do not wait for the initialization callback.
  LoadBannerAd();
  LoadInterstitialAd();
  // Unlike the interstitial loads, this one lets exceptions out, so slot 1 is requested only after
  // it returns normally.
  LoadRewardedAd();
  LoadInterstitialAd1();
}

// Leaves _bannerView null when there is no AdsSystem, and the other banner methods treat that as
// nothing to do. An existing view would be replaced, which is why LoadBannerAd() calls this only
// when there is none.
void AdsMediationDemo::CreateBannerView() {
  AdsSystem* a = ads();
  if (!a) return;
  _bannerView = std::make_unique<BannerView>(a->network(), bannerAdID, kBannerSize, AdPosition::Top);
}

// Requests the banner and hides it straight away, so that it stays out of sight until
// ShowBannerAtTop() is called. The view is created on the first call and reused afterwards.
void AdsMediationDemo::LoadBannerAd() {
  if (!_bannerView) CreateBannerView();
  logInfo("Loading banner ad.");
  try {
    if (_bannerView) _bannerView->loadAd(AdRequest{});
  } catch (const std::exception&) {}
  // A separate try block, so that the hide is still attempted when loadAd() throws.
  try {
    if (_bannerView) _bannerView->hide();
  } catch (const std::exception&) {}
}

void AdsMediationDemo::ShowBannerAtTop() {
  try {
    if (_bannerView) _bannerView->show();
  } catch (const std::exception&) {}
}

// Only hides the view and keeps the object, so ShowBannerAtTop() can bring the same banner back.
void AdsMediationDemo::HideBannerAtTop() {
  try {
    if (_bannerView) _bannerView->hide();
  } catch (const std::exception&) {}
}

namespace {

// Two loads can be on the way for one slot (a request that found neither slot ready loads
// both again). The slot keeps the first answer: dropping it for the second would destroy an
// ad that may be on screen by then. The spare ad is destroyed at once.
template <class Ad>
void keepFirstAnswer(std::shared_ptr<Ad>& slot, std::shared_ptr<Ad> answer) {
  if (!slot) {
    slot = std::move(answer);
    return;
  }
  // `answer` must not be null here; both load callbacks return early on a missing ad before they
  // call this.
  answer->destroy();
}

// One interstitial slot's load (steps 1 to 3); the caller decides what errors do.
void loadInterstitialSlot(AdsMediationDemo& self, std::shared_ptr<InterstitialAd> AdsMediationDemo::*slot,
                          const std::string& unitId) {
  // The slot has to be emptied before the request. Otherwise keepFirstAnswer() would find the old
  // ad still in place and destroy the new one.
  if (auto& held = self.*slot) {
    held->destroy();
    held.reset();
  }
  logInfo("Loading the interstitial ad.");
  // Without an AdsSystem the slot simply stays empty, and the old ad is already gone by this
  // point.
  AdsSystem* a = self.runtime().system<AdsSystem>();
  if (!a) return;
  // The callback captures the pointer to member, not the slot's address. It reaches the slot
  // through the component it is given when the answer arrives.
  InterstitialAd::load(
      a->network(), unitId, AdRequest{},
      a->onMainThread<std::shared_ptr<InterstitialAd>, std::optional<AdError>>(
          Ref<AdsMediationDemo>(&self), "interstitial load callback",
          [slot](AdsMediationDemo& s, std::shared_ptr<InterstitialAd>& ad, std::optional<AdError>& error) {
            // A failed load leaves the slot empty and is not retried from here.
            // ShowInterstitialAd() asks again once neither slot can be shown.
            if (error || !ad) {
              logError("interstitial ad failed to load an ad with error : " +
                       (error ? error->toString() : std::string()));
              return;
            }
            logInfo("Interstitial ad loaded with response : " + ad->responseInfo().toString());
            keepFirstAnswer(s.*slot, std::move(ad));
          }));
}

}  // namespace

void AdsMediationDemo::LoadInterstitialAd() {
  try {
    loadInterstitialSlot(*this, &AdsMediationDemo::_interstitialAd, interstitialAdID);
  } catch (const std::exception&) {}
}

void AdsMediationDemo::LoadInterstitialAd1() {
  try {
    loadInterstitialSlot(*this, &AdsMediationDemo::_interstitialAd1, interstitialAdID1);
  } catch (const std::exception&) {}
}

// Follows the same steps as an interstitial load: empty the slot, request, and let the first
// answer fill it.
void AdsMediationDemo::LoadRewardedAd() {
  // Errors here are not swallowed: they reach the runtime as uncaught.
  if (_rewardedAd) {
    _rewardedAd->destroy();
    _rewardedAd.reset();
  }
  logInfo("Loading the rewarded ad.");
  AdsSystem* a = ads();
  if (!a) return;
  RewardedAd::load(
      a->network(), rewardedAdID, AdRequest{},
      a->onMainThread<std::shared_ptr<RewardedAd>, std::optional<AdError>>(
          Ref<AdsMediationDemo>(this), "rewarded load callback",
          [](AdsMediationDemo& s, std::shared_ptr<RewardedAd>& ad, std::optional<AdError>& error) {
            // After a failure the slot stays empty. ShowRewardedAd() then does nothing until
            // LoadRewardedAd() is called again, since it sends no request itself.
            if (error || !ad) {
              logError("Rewarded ad failed to load an ad with error : " + (error ? error->toString() : std::string()));
              return;
            }
            logInfo("Rewarded ad loaded with response : " + ad->responseInfo().toString());
            keepFirstAnswer(s._rewardedAd, std::move(ad));
          }));
}

// Alternates between the two slots and falls back to the other when the preferred one is not
// ready. For example, with index 0 and only slot 1 ready, slot 1 is shown and index becomes 0
// again, so the next request still begins with slot 0.
void AdsMediationDemo::ShowInterstitialAd() {
  try {
    auto trySlot0 = [this] {
      if (!_interstitialAd || !_interstitialAd->canShowAd()) return false;
      logInfo("Showing interstitial ad.");
      _interstitialAd->show();
      RegisterReloadHandler(*_interstitialAd);
      // Set only after a successful show, so a slot that was not ready does not use up its turn.
      index = 1;
      return true;
    };
    auto trySlot1 = [this] {
      if (!_interstitialAd1 || !_interstitialAd1->canShowAd()) return false;
      logInfo("Showing interstitial ad1.");
      _interstitialAd1->show();
      RegisterReloadHandler1(*_interstitialAd1);
      index = 0;
      return true;
    };
    // The short circuit of || ensures that at most one ad is shown per request.
    const bool shown = index == 0 ? (trySlot0() || trySlot1()) : (trySlot1() || trySlot0());
    // This request shows nothing; the loads only prepare for a later one.
    if (!shown) {
      LoadInterstitialAd();
      LoadInterstitialAd1();
    }
  } catch (const std::exception&) {}
}

// Ties slot 0's reload to the ad just shown. Both a normal close and a failure to open lead to
// LoadInterstitialAd(), which destroys the used ad and requests its successor. The registration
// belongs to that ad object, so it is repeated for each ad shown.
void AdsMediationDemo::RegisterReloadHandler(InterstitialAd& ad) {
  AdsSystem* a = ads();
  if (!a) return;
  Ref<AdsMediationDemo> self(this);
  ad.onAdFullScreenContentClosed(a->onMainThread<>(self, "interstitial closed", [](AdsMediationDemo& s) {
    logInfo("Interstitial Ad full screen content closed.");
    s.LoadInterstitialAd();
  }));
  ad.onAdFullScreenContentFailed(
      a->onMainThread<const AdError&>(self, "interstitial failed to open", [](AdsMediationDemo& s, const AdError& e) {
        logError("Interstitial ad failed to open full screen content with error : " + e.toString());
        s.LoadInterstitialAd();
      }));
}

// The slot 1 counterpart. It is separate because its handlers must reload through
// LoadInterstitialAd1(); sharing the other version would refill the wrong slot.
void AdsMediationDemo::RegisterReloadHandler1(InterstitialAd& ad) {
  AdsSystem* a = ads();
  if (!a) return;
  Ref<AdsMediationDemo> self(this);
  ad.onAdFullScreenContentClosed(a->onMainThread<>(self, "interstitial closed", [](AdsMediationDemo& s) {
    logInfo("Interstitial Ad full screen content closed.");
    s.LoadInterstitialAd1();
  }));
  ad.onAdFullScreenContentFailed(
      a->onMainThread<const AdError&>(self, "interstitial failed to open", [](AdsMediationDemo& s, const AdError& e) {
        logError("Interstitial ad failed to open full screen content with error : " + e.toString());
        s.LoadInterstitialAd1();
      }));
}

// The rewarded overload reloads on close or failure whether or not a reward was earned.
void AdsMediationDemo::RegisterReloadHandler(RewardedAd& ad) {
  AdsSystem* a = ads();
  if (!a) return;
  Ref<AdsMediationDemo> self(this);
  ad.onAdFullScreenContentClosed(a->onMainThread<>(self, "rewarded closed", [](AdsMediationDemo& s) {
    logInfo("Rewarded Ad full screen content closed.");
    s.LoadRewardedAd();
  }));
  ad.onAdFullScreenContentFailed(
      a->onMainThread<const AdError&>(self, "rewarded failed to open", [](AdsMediationDemo& s, const AdError& e) {
        logError("Rewarded ad failed to open full screen content with error : " + e.toString());
        s.LoadRewardedAd();
      }));
}

// The kind is recorded before the video is tried, so rewardKind() changes even if no video can be
// shown.
void AdsMediationDemo::ShowReward_ToGet2xCoin(RewardEarned onEarned) {
  reward = 1;
  ShowRewardedAd(std::move(onEarned));
}

void AdsMediationDemo::ShowReward_ToGetCoin(RewardEarned onEarned) {
  reward = 2;
  ShowRewardedAd(std::move(onEarned));
}

// Called directly, this leaves `reward` at the kind of the previous request. If no video is ready
// or no AdsSystem exists, `onEarned` is dropped without being called.
void AdsMediationDemo::ShowRewardedAd(RewardEarned onEarned) {
  if (!_rewardedAd || !_rewardedAd->canShowAd()) return;
  AdsSystem* a = ads();
  if (!a) return;
  // The receiver goes with this video, so a later request cannot redirect its reward.
  _rewardedAd->show(a->onMainThread<const Reward&>(
      Ref<AdsMediationDemo>(this), "reward earned",
      [onEarned = std::move(onEarned)](AdsMediationDemo& s, const Reward&) { s.GiveRewardToUser(onEarned); }));
  RegisterReloadHandler(*_rewardedAd);
}

// The receiver is empty when the request came through a handler form, which passes nullptr, and
// calling an empty std::function would throw.
void AdsMediationDemo::GiveRewardToUser(const RewardEarned& onEarned) {
  if (onEarned) onEarned();
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<AdsMediationDemo>("AdsMediationDemo");
