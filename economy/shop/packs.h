#pragma once
// The pack offers: the beginner pack (with a character), the booster pack, the area pack of a
// newly unlocked map (with its timer) and the golden-week pack. Each popup shows its bundle and
// price and starts the purchase of its own product; the purchase pipeline grants it (Offers),
// whichever popup is open, and the popup then only shows what was bought.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "ui/screens/conditioned_popup.h"

namespace pf {
class Text;
}
class RewardsRenderer;
namespace PellmoraKit {
class IapPurchaseButton;
}

// Each pack popup may carry conditions of its own (the beginner pack's: not bought yet).
class OfferPackPopup : public ConditionedPopup, public ISpecialItemProcessor {
 public:
  pf::Ref<pf::Text> titleText, priceText, timeText, originalPriceText;
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<PellmoraKit::IapPurchaseButton> purchaseButton;  // starts the purchase of iapItem
  std::optional<SpecialIapItem> iapItem;  // the offer's special entry
  std::vector<IapPack::IapReward> bundle;  // shown

  void Start() override;
  void OnDestroy() override;
  // The entry, its price and the bundle's cells (once).
  virtual void Init();
  // Before the purchase button buys: the click report and the popup as the product's display.
  void BuyButtonOnClicked();
  // The click report: the store's click counters at the entry's usd price, then the offer's own
  // click event.
  void LogPurchaseButtonOnClick();
  // Closes and shows what was bought.
  bool AfterPurchaseCompleted() override;

  virtual std::string OfferName() const = 0;
  virtual std::string ClickEvent() const = 0;
  virtual std::vector<IapPack::IapReward> Bundle() const = 0;

 protected:
  bool initialized = false;
};

class BeginnerPackPopup : public OfferPackPopup {
 public:
  pf::Ref<pf::Text> characterNameStr;

  void Init() override;
  std::string OfferName() const override;
  std::string ClickEvent() const override { return "iap_beginner_pack_onclicked"; }
  std::vector<IapPack::IapReward> Bundle() const override;
  bool AfterPurchaseCompleted() override;

 private:
  bool ownedBefore = false;  // the character, when the popup opened
};

class BoosterPackPopup : public OfferPackPopup {
 public:
  // Runs once when the popup is done, bought or not.
  std::function<void()> callback;

  void Init(std::function<void()> then);
  using OfferPackPopup::Init;
  std::string OfferName() const override;
  std::string ClickEvent() const override { return "iap_booster_pack_onclicked"; }
  std::vector<IapPack::IapReward> Bundle() const override;
  bool AfterPurchaseCompleted() override;
  void Close() override;
};

class AreaPackPopup : public OfferPackPopup {
 public:
  void Init() override;
  void Update() override;
  std::string OfferName() const override;
  std::string ClickEvent() const override { return "iap_area_pack_onclicked"; }
  std::vector<IapPack::IapReward> Bundle() const override;

 private:
  float accTime = 0;
};

class GoldenWeekSpecialPackPopup : public OfferPackPopup {
 public:
  std::string OfferName() const override;
  std::string ClickEvent() const override { return "iap_golden_week_pack_onclicked"; }
  std::vector<IapPack::IapReward> Bundle() const override;
};

namespace Packs {
// "Popups/BeginnerPackPopup", "Popups/BoosterPackPopup", "Popups/AreaPackPopup",
// "Popups/GoldenWeekSpecialPackPopup".
void RegisterTemplates();
}  // namespace Packs
