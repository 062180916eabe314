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
  pf::Transform& t = transform();
  pf::Vec3 p = t.localPosition();
  p.x += 0.002f * kSwayUnits * std::sin(runningTime + dt);
  t.SetLocalPosition(p);
  runningTime += 2 * dt;
}

}  // namespace PellmoraKit
