#pragma once
// The month cards and the subscribers' claims. A card offer shows the card's first rewards and its
// price and starts the purchase of its subscription; the purchase pipeline grants the rewards and
// sets the subscription's flags (Offers, IapManager), the card only shows them. The reward panels
// of the profile let a subscriber claim the daily diamonds (small card) and one reward a period.
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "platform/core/event.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}
class BaseScreen;
class RewardsRenderer;
namespace PellmoraKit {
class IapPurchaseButton;
}

class MonthCardPanel : public Panel, public ISpecialItemProcessor {
 public:
  std::string getMonthCardAlertToken, monthCardName;
  std::string entryName;  // "is_small_subscription" or "is_mid_subscription"
  pf::Ref<pf::Text> priceText;
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<PellmoraKit::IapPurchaseButton> purchaseButton;  // starts the purchase of the subscription
  std::vector<IapPack::IapReward> rewards;  // the card's purchase rewards
  std::optional<SubscriptionItem> subscriptionItem;
  bool isPurchasable = true;
  pf::Ref<BaseScreen> ParentScreen;
  // What shows the card's purchases: the popup around the panel, else the panel itself.
  ISpecialItemProcessor* display = nullptr;

  void Awake() override;
  void OnDestroy() override;
  // The card's settings, its subscription entry and price (once).
  void Init() override;
  // Hidden while the subscription runs.
  void OnResume() override;
  void BuyButtonOnClicked();
  void RegisterSpecialItemProcessor();
  // Shows the rewards, then the thank-you alert; the panel hides.
  bool AfterPurchaseCompleted() override;
};

class MonthCardPopup : public Popup, public ISpecialItemProcessor {
 public:
  pf::Ref<MonthCardPanel> monthCardPanel;

  void Start() override;
  void OnDestroy() override;
  void Init();
  // The panel's, then the popup closes.
  bool AfterPurchaseCompleted() override;

 private:
  pf::EventHandlerId diamondListener = 0;
};

class SubscriptionRewardButton : public pf::Component {
 public:
  pf::Ref<pf::Text> claimRewardText;
  pf::Ref<pf::GameObject> maskObj, claimedIndicatorObj;

  void Init(const std::string& textStr, bool isClaimed);
};

// A subscriber's claims of one subscription: the period reward and, for the small card, the daily
// diamonds. Shown only while the subscription runs.
class SubscriptionRewardPanel : public pf::Component {
 public:
  std::string entryName;
  pf::Ref<SubscriptionRewardButton> dailySubscriptionRewardButton;  // small card only
  pf::Ref<SubscriptionRewardButton> subscriptionRewardButton;

  void Init();
  void GetSubscriptionDailyReward();
  void GetSubscriptionReward();

 protected:
  virtual std::optional<IapPack::IapReward> DailyReward() const { return std::nullopt; }
  virtual IapPack::IapReward PeriodReward() const = 0;
  virtual std::string PeriodEvent() const = 0;

 private:
  void GetReward(const std::string& claimedKey, const IapPack::IapReward& reward, const std::string& event);
};

class SmallSubscriptionRewardPanel : public SubscriptionRewardPanel {
 public:
  SmallSubscriptionRewardPanel() { entryName = "is_small_subscription"; }

 protected:
  std::optional<IapPack::IapReward> DailyReward() const override;
  IapPack::IapReward PeriodReward() const override;
  std::string PeriodEvent() const override { return "small_subscription_reward_claimed"; }
};

class MidSubscriptionRewardPanel : public SubscriptionRewardPanel {
 public:
  MidSubscriptionRewardPanel() { entryName = "is_mid_subscription"; }

 protected:
  IapPack::IapReward PeriodReward() const override;
  std::string PeriodEvent() const override { return "mid_subscription_reward_claimed"; }
};

namespace Subscriptions {
// "Popups/DiamondMonthCardPopup" and "Popups/VIPMonthCardPopup".
void RegisterTemplates();
// The two claim panels side by side under a parent (the profile places them).
void BuildRewardPanels(pf::GameObject* parent);
}  // namespace Subscriptions
