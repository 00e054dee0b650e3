#pragma once
/// The game's one ad manager: initializes the ads, keeps a hidden top banner, two interstitial
/// slots and a rewarded video loaded, shows them on request and hands a video's reward to the
/// receiver given with the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_settings.h"
#include "ads/banner_view.h"
#include "ads/full_screen_ad.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/reflect/type_builder.h"

namespace vorn::ads {
class AdNetwork;
class AdsSystem;
}  // namespace vorn::ads

class AdsMediationDemo : public vorn::Component {
 public:
  /// Takes the ad unit identifiers of the runtime's ad network (defaults without one).
  AdsMediationDemo();
  explicit AdsMediationDemo(const vorn::ads::AdUnitIds& ids);
  ~AdsMediationDemo() override;

  std::string bannerAdID;
  std::string interstitialAdID;
  std::string rewardedAdID;
  std::string interstitialAdID1;
  std::unique_ptr<vorn::ads::BannerView> _bannerView;
  std::shared_ptr<vorn::ads::InterstitialAd> _interstitialAd;
  std::shared_ptr<vorn::ads::InterstitialAd> _interstitialAd1;
  std::shared_ptr<vorn::ads::RewardedAd> _rewardedAd;
  /// The first manager to wake.
  static vorn::Ref<AdsMediationDemo> Instance;

  void awake() override;
  void start() override;

  void ShowBannerAtTop();
  void HideBannerAtTop();
  void ShowInterstitialAd();
  void LoadInterstitialAd();
  void LoadInterstitialAd1();
  void LoadRewardedAd();
  /// Runs once when the shown video pays; the requester says who gets the reward.
  using RewardEarned = std::function<void()>;
  /// Reward kind 1 (doubling a finish), then the video; `onEarned` receives the reward.
  void ShowReward_ToGet2xCoin(RewardEarned onEarned);
  /// Reward kind 2 (the menu's coin video), then the video.
  void ShowReward_ToGetCoin(RewardEarned onEarned);
  void ShowRewardedAd(RewardEarned onEarned);
  /// The handler forms, for a button bound by name: the video pays nobody.
  void ShowReward_ToGet2xCoin() { ShowReward_ToGet2xCoin(nullptr); }
  void ShowReward_ToGetCoin() { ShowReward_ToGetCoin(nullptr); }
  void ShowRewardedAd() { ShowRewardedAd(nullptr); }

  /// Slot tried first by the next interstitial request (0: slot 0, else slot 1).
  int32_t slotIndex() const { return index; }
  /// Reward kind of the last rewarded-video request.
  int32_t rewardKind() const { return reward; }

  static void describe(vorn::TypeBuilder<AdsMediationDemo>& t);

 private:
  void CreateBannerView();
  void LoadBannerAd();
  void RegisterReloadHandler(vorn::ads::InterstitialAd& ad);
  void RegisterReloadHandler(vorn::ads::RewardedAd& ad);
  void RegisterReloadHandler1(vorn::ads::InterstitialAd& ad);
  void GiveRewardToUser(const RewardEarned& onEarned);
  vorn::ads::AdsSystem* ads() const;

  int32_t index = 0;
  int32_t reward = 0;
};
