/*
 * Keeps the way to the next map shut until the player opens it with stars or coins, and shows
 * feature buttons by progress. A press on a lock opens the popup, which takes its configuration
 * through the lock and checks its Ref to it before use. Both ways of paying end in
 * MapUnlockPopup::Unlock, which saves the flag, hides the lock, moves the map on and offers the
 * area pack. MapLock::Init has to come first, because the level range and the saved flag both
 * follow from mapIndex.
 */
#include "progression/level_map/map_lock.h"

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/level_map/level_map_host.h"
#include "progression/level_map/map_saves.h"
#include "ui/animation/animation_manager.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

namespace {

constexpr float kHideSeconds = 0.5f;

// Without a configuration a map has 0 levels, so the star count over it is 0.
int PerMap(const GameConfiguration* config) { return config ? config->LevelNumPerMap : 0; }

}  // namespace

// Loads on first use, which is why the field is mutable. The result may still be null, and the
// next call then tries again.
const GameConfiguration* MapLock::Config() const {
  if (!gameConfig) gameConfig = GameConfiguration::Load();
  return gameConfig.get();
}

void MapLock::Init(int index, BaseScreen* owner) {
  mapIndex = index;
  screen = owner;
  const bool regionsOn = BoardLinks::Get().remoteFlag("regions_with_star_conditions");
  // Any value other than 0 counts as opened. This only hides the lock; nothing here shows it
  // again.
  if (!regionsOn || MapSaves::MapUnlocked(mapIndex).Get() != 0) gameObject()->SetActive(false);
  if (auto* rect = gameObject()->GetComponent<pf::RectTransform>()) rect->SetAnchoredPosition({0, 0});
}

// With 20 levels per map, map 0 ends at level 20 and map 2 at level 60.
int MapLock::GetMapLevelBeforeLock() const { return PerMap(Config()) * (mapIndex + 1); }

int MapLock::GetMapStarCount() const {
  const int perMap = PerMap(Config());
  int stars = 0;
  // Level numbers start at 1 and both ends count: map 2 with 20 levels per map covers 41 to 60.
  for (int n = mapIndex * perMap + 1; n <= mapIndex * perMap + perMap; ++n) stars += LevelSaves::Stars(n).Get();
  return stars;
}

bool MapLock::IsUnlockable() const {
  const GameConfiguration* config = Config();
  return config && GetMapStarCount() >= config->MapUnlockStarNum;
}

void MapLock::CheckUnlock() {
  if (IsUnlockable()) Unlock();
}

// Changes only what is seen. The saved flag is written by the popup before it calls this.
void MapLock::Unlock() { StartCoroutine(HideThenDisable()); }

pf::Routine MapLock::HideThenDisable() {
  co_await AnimationManager::IHideUI(&transform(), kHideSeconds);
  // Faded out, it would still catch the presses meant for the map below it.
  gameObject()->SetActive(false);
}

void MapLock::LockButtonOnClick() {
  pf::Log::Info("map lock with index : " + std::to_string(mapIndex));
  if (MapSaves::MapUnlocked(mapIndex).Get() != 0) {
    pf::Log::Warning("map lock " + std::to_string(mapIndex) + " is open already");
    return;
  }
  const int lastLevel = GetMapLevelBeforeLock();
  const int nextLevel = ProgressSaves::NextLevel().Get();
  // The next level must lie beyond the lock's map: with a last level of 20, a next level of 20 is
  // refused and 21 is let through.
  if (lastLevel >= nextLevel) {
    pf::Log::Warning("In Map lock onclick : " + std::to_string(nextLevel) + " is not greater than " +
                     std::to_string(lastLevel));
    return;
  }
  // Falls back to the current screen when the lock was given none or its screen is gone.
  BaseScreen* owner = screen.Get();
  if (!owner) owner = BaseScreen::Current();
  if (!owner) {
    pf::Log::Warning("map lock pressed without a screen to open its popup on");
    return;
  }
  owner->OpenPopup<MapUnlockPopup>(std::string(BaseScreen::kPopupPrefix) + "MapUnlockPopup",
                                   [self = pf::Ref<MapLock>(this), index = mapIndex](MapUnlockPopup* popup) {
                                     // The lock may be gone by the time the popup is set up. The
                                     // copied index still gives the right title, and the stars
                                     // then show as 0.
                                     MapLock* lock = self.Get();
                                     popup->Init(index, lock ? lock->GetMapStarCount() : 0, lock);
                                   });
}

// ---- Unlock popup ----

const GameConfiguration* MapUnlockPopup::Config() const {
  MapLock* lock = mapLock.Get();
  return lock ? lock->Config() : nullptr;
}

void MapUnlockPopup::Init(int mapIndex, int stars, MapLock* lock) {
  // The count is taken once; the star button later compares this stored number and does not count
  // again.
  starCount = stars;
  mapLock = lock;
  SetTitle(mapIndex);
  SetStarCondition(stars);
  SetCoinUnlockNum();
}

void MapUnlockPopup::SetTitle(int mapIndex) {
  if (pf::Text* t = titleText.Get()) t->text = PopupLook::Tr("Region") + " " + std::to_string(mapIndex + 1);
}

void MapUnlockPopup::SetStarCondition(int stars) {
  const GameConfiguration* config = Config();
  if (pf::Text* t = starCountText.Get())
    t->text = std::to_string(stars) + "/" + std::to_string(config ? config->MapUnlockStarNum : 0);
}

void MapUnlockPopup::SetCoinUnlockNum() {
  const GameConfiguration* config = Config();
  if (pf::Text* t = coinUnlockNumText.Get()) t->text = "X" + std::to_string(config ? config->MapUnlockCoinNum : 0);
}

void MapUnlockPopup::StarUnlockButtonOnClick() {
  const GameConfiguration* config = Config();
  if (!config || starCount < config->MapUnlockStarNum) return;
  Unlock();
}

void MapUnlockPopup::CoinUnlockButtonOnClick() {
  const GameConfiguration* config = Config();
  MapLock* lock = mapLock.Get();
  if (!config || !lock) {
    pf::Log::Warning("map unlock popup without its lock or configuration");
    return;
  }
  const int price = config->MapUnlockCoinNum;
  // A purse that was never written gets its starting coins first, so that the check below and the
  // subtraction work from the same stored amount.
  if (!pf::PlayerPrefs::HasKey(CoinsSystem::KEY)) pf::PlayerPrefs::SetInt(CoinsSystem::KEY, config->InitialCoins);
  if (pf::PlayerPrefs::GetInt(CoinsSystem::KEY, 0) < price) {
    if (BaseScreen* owner = ParentScreen.Get()) owner->OpenPopup(std::string(BaseScreen::kPopupPrefix) + "BuyCoinsPopup");
    return;
  }
  // The price and the opened lock are one saved change.
  EconomyChange change;
  change.prefAdds.emplace_back(CoinsSystem::KEY, -price);
  change.prefSets.emplace_back(MapSaves::MapUnlocked(lock->mapIndex).key(), 1);
  ItemManager* items = ItemManager::Instance();
  // Nothing has been opened yet at this point, so a failed save leaves both the lock and the popup
  // as they were.
  if (!items || !items->Commit(change)) {
    pf::Log::Error("map unlock by coins could not be saved; the lock stays");
    return;
  }
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(MapSaves::kCoinUnlockEvent, true);
  Unlock();
}

void MapUnlockPopup::Unlock() {
  MapLock* lock = mapLock.Get();
  if (!lock) {
    pf::Log::Warning("map unlock popup without its lock");
    Close();
    return;
  }
  const int mapIndex = lock->mapIndex;
  // On the star route this is where the flag is first saved; after a coin unlock it is already 1
  // and the same value is written again.
  MapSaves::MapUnlocked(mapIndex).Set(1);
  lock->Unlock();
  LevelMapHost* map = LevelMapHost::Current();
  if (map) map->GoToNextLevel();
  Close();
  // The pack's start date, its flag and its level are all stored before the offer is shown, so
  // keep the popup call last.
  if (TimeManager* time = TimeManager::Instance()) time->SetCurrentDateOnEntry(Values::AREA_PACK_START_DATE_STR);
  Values::SetTriggered(Values::IS_AREA_PACK_AVAILABLE);
  pf::PlayerPrefs::SetInt(Values::AREA_PACK_LEVEL, mapIndex);
  if (map) map->ShowAreaPackPopup();
}

// ---- Feature buttons ----

void MetaSystemController::Start() { Apply(); }

void MetaSystemController::Apply() {
  const int nextLevel = ProgressSaves::NextLevel().Get();
  for (const auto& info : metaSystemUnlockInfos) {
    pf::GameObject* button = info.metaSystemButtonObj.Get();
    if (!button) continue;
    // A test version lifts the level condition but not the flag check that follows. With levelIdx
    // 10 the button appears once the next level is 10.
    bool show = Values::IsTestVersion || nextLevel >= info.levelIdx;
    if (show && info.checkNotTriggered) show = !Values::IsTriggered(info.entryName);
    button->SetActive(show);
  }
}

}  // namespace PellmoraKit
