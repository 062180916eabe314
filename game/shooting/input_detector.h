#pragma once
// Looks at every press first: a press on the swap icon swaps the bubbles in hand, a press on the
// energy orb is a skill press, and either switches the aim off for that press; any other press
// switches the aim on. While a popup is open presses are left to it.
#include <functional>

#include "platform/core/object.h"

namespace PellmoraKit {

class GameScreenLink;
class PlayerBubbles;
class Shooter;

class InputDetector : public pf::Component {
 public:
  GameScreenLink* gameScreen = nullptr;  // not owned
  pf::Ref<PellmoraKit::PlayerBubbles> playerBubbles;
  pf::Ref<PellmoraKit::Shooter> shooter;
  pf::Ref<pf::GameObject> swapBubblesIcon;
  pf::Ref<pf::GameObject> energyOrb;
  // The skill orb's press handling (it comes with the skills): a short tap on the orb, and the
  // description shown after a long press or on an orb that is not ready.
  std::function<void(pf::GameObject*)> onSkillTap;
  std::function<void(pf::GameObject*)> onSkillDescription;
  std::function<bool()> isMainSkillReady;

  static constexpr float kLongPress = 1.0f;

  void Update() override;

 private:
  // The UI element under the pointer that this detector handles, or null.
  pf::GameObject* HitObject() const;

  pf::Ref<pf::GameObject> hitGameObject;
  float timeCount = 0;
};

}  // namespace PellmoraKit
