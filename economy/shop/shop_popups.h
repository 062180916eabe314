#pragma once
// The popups beside the shop: coins for a rewarded advertisement, and diamonds to fill a shortfall
// of materials.
#include <functional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "economy/reward.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}
class RewardsRenderer;

namespace PellmoraKit {

class BuyCoinsPopup : public Popup {
 public:
  // Plays a rewarded advertisement and runs onRewarded only once it has given its reward (set by
  // the advertisement rules; unset: no advertisement plays and nothing is given).
  static inline std::function<void(std::function<void()> onRewarded)> playRewardedVideo;

  // Coins of one advertisement, from the game configuration (set at start-up).
  static inline int configuredCoins = 0;

  pf::Ref<pf::Text> rewardText;
  int RewardedAdCoins = configuredCoins;

  void Start() override;
  void ShowRewardedAd();
  // The advertisement gave its reward: closes, gives the coins, and the screen says so.
  void OnRewarded();
};

class AlertDiamondFillPopup : public Popup {
 public:
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<pf::Text> textLabel, buttonText;
  std::function<void()> fullfillAction;
  int fillDiamondAmount = 0;

  void Init(const std::vector<EntityGap>& entityGaps, const std::string& text, std::function<void()> fullfillAction,
            bool hideCloseButton);
  // Pays the diamonds; then the report, the action and the close.
  void OnButtonPressed();
  void OnCloseButtonPressed() { Close(); }
  // Closes and shows the parent screen's top bar again.
  void Close() override;

 private:
  std::vector<IapPack::IapReward> gapRewards;
};

}  // namespace PellmoraKit
