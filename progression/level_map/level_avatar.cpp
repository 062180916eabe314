#include "progression/level_map/level_avatar.h"

#include <cmath>

#include "platform/core/time.h"

namespace PellmoraKit {

void LevelAvatar::ShowThinkSticker(const std::function<pf::GameObject*(pf::Transform* parent)>& thinkItemTemplate) {
  if (!thinkItemTemplate) return;
  if (pf::GameObject* bubble = thinkStickerObj.Get()) bubble->SetActive(true);
  pf::GameObject* holder = thinkItemHolderObj.Get();
  if (!holder) return;
  if (pf::GameObject* item = thinkItemTemplate(&holder->transform())) item->transform().SetLocalPosition({});
}

void LevelAvatar::Update() {
  if (!floating) return;
  const float dt = pf::Time::deltaTime();
  sway += 0.002f * kSwayUnits * std::sin(runningTime + dt);
  runningTime += 2 * dt;
  // The sway moves the avatar in steps of a pixel or so: the frames between look the same and are
  // left undrawn.
  if (std::abs(sway) < kSwayStep) return;
  pf::Transform& t = transform();
  pf::Vec3 p = t.localPosition();
  p.x += sway;
  t.SetLocalPosition(p);
  sway = 0;
}

}  // namespace PellmoraKit
