#pragma once
// The balances of the screens' top bars: coins and diamonds with a button to their shop, lives
// with the time to the next life and a button to the lives popup.
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
class CheckForFreeLives;

class BuyCoinsWidget : public pf::Component {
 public:
  pf::Ref<pf::Text> numCoinsText;

  void Start() override;
  void OnDestroy() override;
  void OnCoinsChanged(int coins);
  void OnBuyButtonPressed();

 private:
  pf::EventHandlerId subscription = 0;
};

class BuyDiamondsWidget : public pf::Component {
 public:
  pf::Ref<pf::Text> diamondsText;

  void Start() override;
  void OnDestroy() override;
  void OnDiamondsChanged(int diamonds);
  void OnBuyButtonPressed();

 private:
  pf::EventHandlerId subscription = 0;
};

class BuyLivesWidget : public pf::Component {
 public:
  pf::SpritePtr enabledLifeSprite, disabledLifeSprite;
  pf::Ref<pf::UIImage> lifeImage;
  pf::Ref<pf::Text> numLivesText;
  pf::Ref<pf::Text> timeToNextLifeText;
  pf::Ref<pf::GameObject> buyButtonObj;  // shown while lives are below the most
  pf::Ref<CheckForFreeLives> freeLivesChecker;

  void Start() override;
  void OnDestroy() override;
  void OnLivesChange(int lives);
  void OnLivesCountdownUpdated(double remainingSeconds, int lives);
  void OnLivesCountdownFinished(int lives);
  // Opens "Popups/BuyLivesPopup" while lives are below the most and none is open.
  void OnBuyButtonPressed();
  // "MM:SS" of the minutes (0..59) and seconds of a remaining time.
  static std::string CountdownText(double remainingSeconds);

 private:
  void ShowLives(int lives);
  pf::EventHandlerId livesSubscription = 0, updatedSubscription = 0, finishedSubscription = 0;
};

namespace BalanceWidgets {
// The three widgets in a row at the top of the parent (a 1080-wide canvas).
pf::GameObject* BuildTopBar(pf::GameObject* parent);
}  // namespace BalanceWidgets
