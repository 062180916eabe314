#pragma once
// The lives popup: a full refill of lives for coins.
#include "ui/screens/popup.h"

namespace pf {
class Text;
class Button;
class ParticleEmitter;
}  // namespace pf

class BuyLivesPopup : public Popup {
 public:
  pf::Ref<pf::Text> refillCostText;
  pf::Ref<pf::Button> refillButton;
  pf::Ref<pf::GameObject> refillButtonMaskObj;
  pf::Ref<pf::ParticleEmitter> livesParticles;

  void Start() override;
  void DisableRefillButton();
  // Short of coins: the coin popup replaces this one and brings it back when it closes. Otherwise
  // lives to the most, the price taken, the button disabled.
  void OnRefillButtonPressed();
};
