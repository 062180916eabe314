/*
 * Draws a level's button from the saved progress and decides what a press leads to. Init compares
 * the button's level with the saved next level and sets sprite, labels and stars to match; the
 * press handler later reads the locked state back from that sprite. A press then has to pass the
 * map lock, the lives and the level count, in that order, and the first that refuses ends it.
 */
#include "progression/level_map/level_button.h"

#include <algorithm>
#include <string>

#include "economy/balances.h"
#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "game/popups/level_start_popups.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "progression/level_map/level_screen.h"
#include "progression/level_map/map_lock.h"

namespace PellmoraKit {

namespace {
void Hide(const pf::Ref<pf::Text>& text) {
  if (pf::Text* t = text.Get()) t->gameObject()->SetActive(false);
}
void Hide(const pf::Ref<pf::UIImage>& image) {
  if (pf::UIImage* i = image.Get()) i->gameObject()->SetActive(false);
}
}  // namespace

int LevelButton::ShownStars(int storedStars) { return std::clamp(storedStars, 0, 3); }

// Parts are only hidden here and never shown again, so this expects a button whose labels and
// stars are still visible.
void LevelButton::Init(pf::SpritePtr yellowStarSprite, pf::SpritePtr difficultStarSprite) {
  for (const pf::Ref<pf::Text>& label : {numLevelTextBlue, numLevelTextPink})
    if (pf::Text* t = label.Get()) t->text = std::to_string(NumLevel);
  // A saved next level of 0 counts as 1, which makes level 1 the current button.
  const int nl = std::max(1, ProgressSaves::NextLevel().Get());
  pf::UIImage* image = buttonImage.Get();
  if (NumLevel == nl) {
    if (image) image->SetSprite(currentButtonSprite);
    for (const auto& star : {star1, star2, star3}) Hide(star);
    Hide(numLevelTextBlue);
  } else if (NumLevel > nl) {
    if (image) image->SetSprite(lockedButtonSprite);
    Hide(numLevelTextBlue);
    Hide(numLevelTextPink);
    for (const auto& star : {star1, star2, star3}) Hide(star);
  } else {
    if (image) image->SetSprite(playedButtonSprite);
    Hide(numLevelTextPink);
    const pf::SpritePtr& earned =
        LevelSaves::DifficultStars(NumLevel).Get() > 0 ? difficultStarSprite : yellowStarSprite;
    const int stars = ShownStars(LevelSaves::Stars(NumLevel).Get());
    const pf::Ref<pf::UIImage> starImages[] = {star1, star2, star3};
    // With 2 stars, star1 and star2 get the earned picture and star3 keeps the one it already had.
    for (int i = 0; i < stars; ++i)
      if (pf::UIImage* star = starImages[i].Get()) star->SetSprite(earned);
  }
}

void LevelButton::OnButtonPressed() {
  pf::UIImage* image = buttonImage.Get();
  if (image && lockedButtonSprite && image->sprite == lockedButtonSprite) return;
  LevelScreen* screen = LevelScreen::Find();
  if (gameConfig && gameConfig->IsBlockedByMapLock(NumLevel)) {
    const int lockIdx = gameConfig->GetMapLockIdx(NumLevel);
    // The lock index is brought down to one world's maps: with 5 maps per world, lock 7 is object
    // 2. The minimum of 1 keeps the modulo from dividing by zero.
    const int maps = std::max(1, gameConfig->MapNumPerWorld);
    if (lockIdx >= 0 && screen)
      if (pf::GameObject* lockObj = screen->GetMapLockObj(lockIdx % maps))
        if (auto* lock = lockObj->GetComponent<MapLock>()) lock->LockButtonOnClick();
    pf::Log::Info("cannot start level because of lock");
    return;
  }
  if (!screen) return;
  if (LivesSystem::Instance().Get() < 1) {
    screen->OpenPopup(std::string(BaseScreen::kPopupPrefix) + "BuyLivesPopup");
    return;
  }
  const int count = levelSystem ? levelSystem->LevelCount() : 0;
  if (NumLevel <= count) {
    if (NumLevel < 1) return;
    ProgressSaves::LastSelectedLevel().Set(NumLevel);
    const int level = NumLevel;
    screen->OpenPopup<StartGamePopup>(StartGamePopup::kKey, [level](StartGamePopup* p) { p->LoadLevelData(level); });
    return;
  }
  screen->ShowAlertWithToken("LevelNotExistDescription");
}

}  // namespace PellmoraKit
