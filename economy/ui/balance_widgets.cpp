/*
 * Keeps the coin, diamond and life displays in step with the balances and builds the bar that
 * holds them. Each widget writes the current balance in Start, then subscribes to its system's
 * event, and each later change arrives through that handler until OnDestroy removes it. The lives
 * widget also listens to the free lives timer, so its picture, number, time text and buy button
 * are driven by two sources that share ShowLives. BuildTopBar creates the objects, hands them to
 * the widgets and connects the "+" buttons.
 */
#include "economy/ui/balance_widgets.h"

#include <cmath>
#include <cstdio>

#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "economy/ui/buy_lives_popup.h"
#include "economy/ui/economy_look.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace {

BaseScreen* Screen() { return BaseScreen::Current(); }

// An unset or vanished text is skipped, so a widget works with only some of its parts assigned.
void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

void OpenShop(EntityType currency) {
  if (auto* manager = ItemManager::Instance())
    manager->ShowShopPanel(Screen(), currency);
  else
    pf::Log::Warning("no item manager to open the shop");
}

}  // namespace

void BuyCoinsWidget::Start() {
  SetText(numCoinsText, EconomyLook::Grouped(CoinsSystem::Instance().Seed()));
  // The handler holds a reference that it tests before use, not a bare this, so a call that comes
  // after the widget is gone does nothing.
  pf::Ref<BuyCoinsWidget> self(this);
  subscription = CoinsSystem::Instance().onCoinsUpdated.Add([self](int n) {
    if (self) self->OnCoinsChanged(n);
  });
}

// The id returned by Add is what Remove needs; each subscription must therefore be kept in a
// member until here.
void BuyCoinsWidget::OnDestroy() { CoinsSystem::Instance().onCoinsUpdated.Remove(subscription); }
void BuyCoinsWidget::OnCoinsChanged(int coins) { SetText(numCoinsText, EconomyLook::Grouped(coins)); }
void BuyCoinsWidget::OnBuyButtonPressed() { OpenShop(EntityType::Coin); }

void BuyDiamondsWidget::Start() {
  // A first run has no saved diamonds; zero is stored before the balance is read and shown.
  if (!EconomySaves::Diamonds().Exists()) EconomySaves::Diamonds().Set(0);
  SetText(diamondsText, EconomyLook::Grouped(DiamondsSystem::Instance().Get()));
  pf::Ref<BuyDiamondsWidget> self(this);
  subscription = DiamondsSystem::Instance().onDiamondsUpdated.Add([self](int n) {
    if (self) self->OnDiamondsChanged(n);
  });
}

void BuyDiamondsWidget::OnDestroy() { DiamondsSystem::Instance().onDiamondsUpdated.Remove(subscription); }
void BuyDiamondsWidget::OnDiamondsChanged(int diamonds) { SetText(diamondsText, EconomyLook::Grouped(diamonds)); }
void BuyDiamondsWidget::OnBuyButtonPressed() { OpenShop(EntityType::Gem); }

std::string BuyLivesWidget::CountdownText(double remainingSeconds) {
  // Negative times are raised to 0 and fractions dropped: 125.9 becomes 125 and reads "02:05".
  long long total = static_cast<long long>(std::floor(std::max(remainingSeconds, 0.0)));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", (total / 60) % 60, total % 60);
  return buffer;
}

void BuyLivesWidget::Start() {
  // A timer assigned beforehand is kept; only an empty reference is filled from the services.
  if (!freeLivesChecker) freeLivesChecker = pf::Ref<CheckForFreeLives>(Service<CheckForFreeLives>());
  // Drawn before the timer is looked up, so the number and picture are right even in a scene
  // without one.
  ShowLives(LivesSystem::Instance().Get());
  pf::Ref<BuyLivesWidget> self(this);
  if (CheckForFreeLives* timer = freeLivesChecker.Get()) {
    updatedSubscription = timer->onCountdownUpdated.Add([self](double remaining, int lives) {
      if (self) self->OnLivesCountdownUpdated(remaining, lives);
    });
    finishedSubscription = timer->onCountdownFinished.Add([self](int lives) {
      if (self) self->OnLivesCountdownFinished(lives);
    });
    // The timer answers at once with where it stands.
    int lives = LivesSystem::Instance().Get();
    // Subscribing alone would leave the time text empty until the next event. Lives below the most
    // with no countdown running match neither branch and keep what ShowLives drew above.
    if (lives < BalanceConfig::Current().MaxLives && timer->isRunningCountdown)
      OnLivesCountdownUpdated(timer->timeSpan, lives);
    else if (lives >= BalanceConfig::Current().MaxLives)
      OnLivesCountdownFinished(lives);
  } else {
    pf::Log::Warning("the lives widget finds no lives timer in the scene");
  }
  livesSubscription = LivesSystem::Instance().onLivesUpdate.Add([self](int lives) {
    if (self) self->OnLivesChange(lives);
  });
}

void BuyLivesWidget::OnDestroy() {
  // The timer may be gone before this widget, so it is looked up again; the lives subscription
  // below does not depend on it.
  if (CheckForFreeLives* timer = freeLivesChecker.Get()) {
    timer->onCountdownUpdated.Remove(updatedSubscription);
    timer->onCountdownFinished.Remove(finishedSubscription);
  }
  LivesSystem::Instance().onLivesUpdate.Remove(livesSubscription);
}

void BuyLivesWidget::ShowLives(int lives) {
  SetText(numLivesText, std::to_string(lives));
  if (pf::UIImage* image = lifeImage.Get()) image->SetSprite(lives == 0 ? disabledLifeSprite : enabledLifeSprite);
  bool below = lives < BalanceConfig::Current().MaxLives;
  if (pf::GameObject* button = buyButtonObj.Get()) button->SetActive(below);
  // Below the most, the time text is left alone because it belongs to the countdown handler.
  if (!below) SetText(timeToNextLifeText, "Full");
}

void BuyLivesWidget::OnLivesChange(int lives) {
  pf::Log::Debug("on lives change called in widget : " + std::to_string(lives));
  ShowLives(lives);
}

void BuyLivesWidget::OnLivesCountdownUpdated(double remainingSeconds, int lives) {
  // The time goes in first: if lives are already at the most, ShowLives then replaces it with
  // "Full". In the other order the time would overwrite that word.
  SetText(timeToNextLifeText, CountdownText(remainingSeconds));
  ShowLives(lives);
}

// Unlike ShowLives, this does not compare lives with the most: the end of the countdown is itself
// taken to mean full, so the button is hidden whatever the number.
void BuyLivesWidget::OnLivesCountdownFinished(int lives) {
  SetText(numLivesText, std::to_string(lives));
  if (pf::UIImage* image = lifeImage.Get()) image->SetSprite(lives == 0 ? disabledLifeSprite : enabledLifeSprite);
  SetText(timeToNextLifeText, "Full");
  if (pf::GameObject* button = buyButtonObj.Get()) button->SetActive(false);
}

void BuyLivesWidget::OnBuyButtonPressed() {
  // Lives are read anew here, since they may have filled up between the drawing of the button and
  // the press.
  if (LivesSystem::Instance().Get() >= BalanceConfig::Current().MaxLives) return;
  BaseScreen* screen = Screen();
  if (!screen) return;
  // A second press while the popup is open would otherwise stack another one on it.
  for (const auto& entry : screen->CurrentPopups)
    if (entry && entry->GetComponent<BuyLivesPopup>()) return;
  screen->OpenPopup("Popups/BuyLivesPopup");
}

namespace BalanceWidgets {

namespace {

// A pill with an icon at its left, a number and a round "+" button at its right.
pf::GameObject* Pill(pf::GameObject* parent, const std::string& name, pf::Vec2 center, const std::string& iconKey,
                     pf::Text** number, pf::GameObject** plus, pf::UIImage** icon) {
  // The pill is 300 wide, so its content runs from -150 to 150; the icon, 104 wide at -118, sticks
  // out to -170 on purpose of the layout's left edge.
  pf::GameObject* pill = EconomyLook::Place(parent, name, center, {300, 92});
  PopupLook::AddSlicedArt(pill, PopupLook::kPanelArt, pf::Color{1, 1, 1, 0.95f});
  *icon = EconomyLook::AddIcon(pill, "Icon", Art::Sprite(iconKey), {-118, 0}, {104, 104});
  *number = PopupLook::AddText(pill, "Number", "", {0, 0}, {150, 80}, 44, PopupLook::Palette::Title,
                               pf::TextAnchor::MiddleCenter, true);
  pf::Button* button = PopupLook::AddButton(pill, "BuyButton", "+", {112, 0}, {72, 72}, PopupLook::kAcceptArt);
  *plus = button->gameObject();
  return pill;
}

}  // namespace

pf::GameObject* BuildTopBar(pf::GameObject* parent) {
  // Pills at -350, 0 and 350, each 300 wide, leave gaps of 50 and fit the bar's 1060 even with the
  // icons sticking out on the left.
  pf::GameObject* bar = EconomyLook::Place(parent, "TopBar", {0, 850}, {1060, 130});
  // These three are refilled by each Pill call, so a widget must take its parts before the next
  // pill is built.
  pf::Text* number = nullptr;
  pf::GameObject* plus = nullptr;
  pf::UIImage* icon = nullptr;

  pf::GameObject* lives = Pill(bar, "Lives", {-350, 0}, "Economy/Heart", &number, &plus, &icon);
  auto* livesWidget = lives->AddComponent<BuyLivesWidget>();
  livesWidget->numLivesText = pf::Ref<pf::Text>(number);
  // The number of lives moves from the middle onto the heart, whose centre is also at -118; this
  // frees the middle for the time text.
  number->rectTransform()->SetAnchoredPosition({-118, 0});
  number->rectTransform()->SetSizeDelta({90, 80});
  number->color = pf::Color::White();
  livesWidget->lifeImage = pf::Ref<pf::UIImage>(icon);
  livesWidget->enabledLifeSprite = Art::Sprite("Economy/Heart");
  livesWidget->disabledLifeSprite = Art::Sprite("UI/ButtonDisabled");
  livesWidget->timeToNextLifeText = PopupLook::AddText(lives, "Timer", "", {0, 0}, {150, 80}, 40, PopupLook::Palette::Title,
                                                       pf::TextAnchor::MiddleCenter, true);
  livesWidget->buyButtonObj = pf::Ref<pf::GameObject>(plus);
  pf::Ref<BuyLivesWidget> livesRef(livesWidget);
  plus->GetComponent<pf::Button>()->onClick.Add([livesRef] {
    if (livesRef) livesRef->OnBuyButtonPressed();
  });

  pf::GameObject* coins = Pill(bar, "Coins", {0, 0}, "Economy/Coin", &number, &plus, &icon);
  auto* coinWidget = coins->AddComponent<BuyCoinsWidget>();
  coinWidget->numCoinsText = pf::Ref<pf::Text>(number);
  pf::Ref<BuyCoinsWidget> coinRef(coinWidget);
  plus->GetComponent<pf::Button>()->onClick.Add([coinRef] {
    if (coinRef) coinRef->OnBuyButtonPressed();
  });

  pf::GameObject* gems = Pill(bar, "Diamonds", {350, 0}, "Economy/Gem", &number, &plus, &icon);
  auto* gemWidget = gems->AddComponent<BuyDiamondsWidget>();
  gemWidget->diamondsText = pf::Ref<pf::Text>(number);
  pf::Ref<BuyDiamondsWidget> gemRef(gemWidget);
  plus->GetComponent<pf::Button>()->onClick.Add([gemRef] {
    if (gemRef) gemRef->OnBuyButtonPressed();
  });
  return bar;
}

}  // namespace BalanceWidgets
