#pragma once
// The piggy bank: a diamond offer unlocked by wins within a window. The panel shows the progress,
// the window's clock and the price; the popup ("Popups/PiggyBankPopup") holds the panel; the
// level map's button shows the clock and a discount mark once it is unlocked. A purchase is
// granted by the purchase pipeline (Offers); the panel only shows it.
#include <optional>
#include <string>

#include "economy/iap_manager.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"

namespace pf {
class Button;
class Text;
class UIImage;
}  // namespace pf
class BaseScreen;
namespace PellmoraKit {
class IapPurchaseButton;
}

class PiggyBankPanel : public Panel, public ISpecialItemProcessor {
 public:
  static constexpr float kPricePurchasableY = 100;
  static constexpr float kPriceLockedY = 90;

  int diamondAmount = 0;
  pf::Ref<pf::Text> descriptionText, priceText, timeText, progressText;
  pf::Ref<pf::GameObject> fillerT;  // the bar's filler, scaled horizontally
  pf::Ref<pf::Button> iapButton;
  pf::Ref<PellmoraKit::IapPurchaseButton> purchaseButton;  // starts the purchase of iapItem
  pf::Ref<pf::GameObject> iapButtonMaskObj;
  pf::Ref<pf::UIImage> mainBackgroundImage, lockImage;
  pf::SpritePtr lockedBackground, unlockedBackground, lockedSprite, unlockedSprite;
  pf::Ref<BaseScreen> ParentScreen;
  std::optional<SpecialIapItem> iapItem;
  bool isPurchasable = false;
  float accTime = 0;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // The special entry and its price (once).
  void Init() override;
  // Progress, lock state, clock and description.
  void OnResume() override;
  // Before the purchase button buys: the click report and the panel as the product's display.
  void BuyButtonOnClicked();
  void RegisterSpecialItemProcessor();
  // The alert of the diamonds and the fresh (locked) state; the grant was the pipeline's.
  bool AfterPurchaseCompleted() override;

 private:
  void ShowRemainTime();
  pf::Routine FillBar(float ratio);
  pf::RoutineHandle fillRoutine;
};

class PiggyBankPopup : public Popup {
 public:
  pf::Ref<PiggyBankPanel> piggyBankPanel;

  void Start() override;
  void OnDestroy() override;
  // The panel's Init, then its OnResume.
  void Init();

 private:
  pf::EventHandlerId diamondListener = 0;
};

class PiggyBankButton : public pf::Component {
 public:
  pf::Ref<pf::GameObject> sizerRT, discountIndicatorObj;
  pf::Ref<pf::Text> remainTimeText;
  pf::Ref<pf::UIImage> buttonImage;
  pf::SpritePtr lockedSprite, unlockedSprite;
  float accTime = 0;

  void Update() override;
  // Each time the button is shown again.
  void OnEnable() override { Init(); }
  // The discount mark and picture by whether the offer is unlocked; the sizer keeps its width.
  void Init();
  static bool IsPurchasable();
};

namespace PiggyBank {
void RegisterTemplate();
}  // namespace PiggyBank
