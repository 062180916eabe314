/*
 * Sells a full refill of lives for coins. Start shows the price and blocks the button when lives
 * are already at the most. A press then either leads to the coin popup and back, or asks the lives
 * timer for the refill and blocks the button again.
 */
#include "economy/ui/buy_lives_popup.h"

#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "online/firebase_manager.h"
#include "platform/ui/particles.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

void BuyLivesPopup::Start() {
  Popup::Start();
  if (LivesSystem::Instance().Get() >= BalanceConfig::Current().MaxLives) DisableRefillButton();
  if (pf::Text* text = refillCostText.Get()) text->text = std::to_string(BalanceConfig::Current().LivesRefillCost);
}

void BuyLivesPopup::DisableRefillButton() {
  if (pf::GameObject* mask = refillButtonMaskObj.Get()) mask->SetActive(true);
  if (pf::Button* button = refillButton.Get()) button->SetInteractable(false);
}

void BuyLivesPopup::OnRefillButtonPressed() {
  int coins = CoinsSystem::Instance().Get();
  // Exactly the price is enough: only fewer coins take this branch.
  if (coins < BalanceConfig::Current().LivesRefillCost) {
    BaseScreen* screen = ParentScreen.Get();
    if (!screen) return;
    if (!PopupPrefab::FromKey("Popups/BuyCoinsPopup")) {
      // No coin shop yet: this popup stays, the shortage is told.
      if (auto* manager = ItemManager::Instance()) manager->ShowNotEnoughAlert(screen, EntityType::Coin, -1);
      return;
    }
    screen->CloseCurrentPopup();
    // This popup has been closed by now, so the callbacks capture the screen and not this; the
    // screen is tested again when the coin popup closes.
    pf::Ref<BaseScreen> screenRef(screen);
    screen->OpenPopup<Popup>("Popups/BuyCoinsPopup", [screenRef](Popup* coinPopup) {
      coinPopup->OnClose.Add([screenRef] {
        if (BaseScreen* s = screenRef.Get()) s->OpenPopup("Popups/BuyLivesPopup");
      });
    });
    return;
  }
  auto* timer = Service<CheckForFreeLives>();
  if (!timer) return;
  // A refused refill ends here, leaving the button usable and logging no event.
  if (!timer->RefillLives()) return;
  if (auto* analytics = FirebaseManager::Instance()) analytics->Log("coin_refill_heart", true);
  if (pf::ParticleEmitter* particles = livesParticles.Get()) particles->Play();
  DisableRefillButton();
}
