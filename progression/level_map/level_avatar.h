#pragma once
// The player's animal on the level map: it sways while it stands on a level and may show a
// thought in a bubble.
#include <functional>

#include "platform/core/object.h"

namespace pf {
class Transform;
}

namespace PellmoraKit {

class LevelAvatar : public pf::Component {
 public:
  // Canvas units of one sway unit.
  static constexpr float kSwayUnits = 100;
  // Canvas units the sway gathers before the avatar moves.
  static constexpr float kSwayStep = 1.5f;

  bool floating = false;
  float runningTime = 0;
  pf::Ref<pf::GameObject> thinkStickerObj;
  pf::Ref<pf::GameObject> thinkItemHolderObj;
  // Sway not yet applied.
  float sway = 0;

  void StartFloatingAnimation() { floating = true; }
  // Shows the bubble with an instance of the template in it; nothing without a template.
  void ShowThinkSticker(const std::function<pf::GameObject*(pf::Transform* parent)>& thinkItemTemplate);
  void Update() override;
};

}  // namespace PellmoraKit
