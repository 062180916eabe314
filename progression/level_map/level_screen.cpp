/*
 * Shows one world of levels and moves the scroll and the avatar over it. Init picks the world from
 * the last selected level, numbers the buttons, sets up the maps and queues the resume steps.
 * MoveScrollAndAvatar then places the avatar, or walks it when a level was just unlocked, and the
 * end of the walk hands control to the next step. Progress lives in saved values, so changing
 * world means saving a level and reloading the scene. Level-to-button lookups count from
 * startLevelIdxInCurrentWorld, so SetupLevelWorld has to run before them.
 */
#include "progression/level_map/level_screen.h"

#include <algorithm>
#include <string>

#include "characters/roster/character_views.h"
#include "characters/gacha/gacha_view.h"
#include "economy/balances.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/daily_view.h"
#include "economy/item_manager.h"
#include "economy/shop/piggy_bank.h"
#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "game/popups/level_start_popups.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "progression/level_map/level_avatar.h"
#include "progression/level_map/level_button.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/map_saves.h"
#include "progression/level_map/roulette_popup.h"
#include "progression/level_services.h"
#include "ui/screens/conditioned_popup.h"
#include "ui/screens/self_initable.h"
#include "ui/screens/tabs.h"
#include "ui/screens/transition_manager.h"
#include "foundation/localization.h"

namespace PellmoraKit {

namespace {

int NextLevel() { return ProgressSaves::NextLevel().Get(); }
int LastSelected() { return ProgressSaves::LastSelectedLevel().Get(); }
std::string Text(pf::Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
// A value of 1 asks for a walk from the last selected level to the next one; MoveScrollAndAvatar
// reads it and puts it back to 0.
const SavedValue<int>& UnlockedNextLevel() {
  static const SavedValue<int> v{Values::UNLOCKED_NEXT_LEVEL, 0};
  return v;
}

// A step of this screen as a chain step; nothing once the screen is gone.
LevelScreen::Step StepOf(LevelScreen* screen, void (LevelScreen::*op)(std::function<void()>)) {
  return [self = pf::Ref<LevelScreen>(screen), op](std::function<void()> next) {
    if (LevelScreen* s = self.Get()) (s->*op)(std::move(next));
  };
}

}  // namespace

std::map<std::string, std::string> LevelScreenLinkComponent::GetArgs() const {
  std::map<std::string, std::string> args;
  for (const ArgKeyValuePair& pair : argKeyValuePairs) args.emplace(pair.key, pair.value);
  return args;
}

// ---- Layout and world ----

int LevelScreen::LevelsPerWorld() const {
  // Negative settings count as 0, and a missing configuration gives 0 too, so callers must test
  // the result before dividing by it.
  return gameConfig ? std::max(0, gameConfig->MapNumPerWorld) * std::max(0, gameConfig->LevelNumPerMap) : 0;
}

int LevelScreen::WorldOf(int levelIdx) const {
  const int perWorld = LevelsPerWorld();
  // Levels count from 1, hence the minus one: with 100 levels per world, level 100 gives 99 / 100
  // = 0 and level 101 gives 1. Division truncates toward zero, so level 0 also lands in world 0.
  return perWorld > 0 ? (levelIdx - 1) / perWorld : 0;
}

int LevelScreen::WorldCount() const {
  const int perWorld = LevelsPerWorld();
  const int count = levelSystem ? levelSystem->LevelCount() : 0;
  // Rounds up so that a partly filled last world counts: 250 levels at 100 per world give 349 /
  // 100 = 3.
  return perWorld > 0 ? (count + perWorld - 1) / perWorld : 0;
}

void LevelScreen::Start() {
  BaseScreen::Start();
  // Inside the tab frame the panel group initialises and resumes the map; alone, it does so itself.
  if (!panelGroup) {
    Init();
    OnResume();
  }
}

void LevelScreen::Init() {
  SetDefaultValues();
  if (Values::IsTestVersion) {
    Values::TriggerActionIfAbsence("tempTrigger", [] {
      ProgressSaves::NextLevel().Set(120);
      for (int n = 1; n <= 120; ++n) LevelSaves::Stars(n).Set(1);
    });
  }
  // Must come before InitLevelMaps, which needs worldIdx, and after the test progress above,
  // because the world buttons are set from saved progress.
  SetupLevelWorld();
  // Saved first because RenderDailyViewButton reads this count back.
  DailySaves::DailyRewardCount().Set(DailyView::CountRewards());
  RenderDailyViewButton();
  isAutoStartGamePopupShown = false;
  // Turns the world into its first map number: world 2 with 5 maps per world starts at map 10.
  InitLevelMaps(worldIdx * (gameConfig ? gameConfig->MapNumPerWorld : 0));
  // Starting from an empty chain keeps a second Init from queuing the same steps twice. The steps
  // run in the order pushed, so the avatar is placed before the start popup is considered.
  onResumeActions = Chain();
  onResumeActions.push(StepOf(this, &LevelScreen::CheckPlayStories));
  onResumeActions.push(StepOf(this, &LevelScreen::CheckPopupLikeUsPopup));
  onResumeActions.push(StepOf(this, &LevelScreen::MoveScrollAndAvatar));
  onResumeActions.push(StepOf(this, &LevelScreen::CheckAutoOpenStartGamePopup));
  IsInitialized = true;
}

void LevelScreen::SetDefaultValues() {
  if (Values::IsTestVersion) {
    if (ItemManager* items = ItemManager::Instance()) {
      // Not guarded by a trigger key like the defaults below, so in a test version each Init adds
      // these amounts again.
      items->AddCoins(100000, false);
      items->AddDiamonds(1000);
    }
  }
  Values::TriggerActionIfAbsence("__start_game_default__", [] {
    Values::SetHasCharacter("Fox", 1);
    PlayerSaves::CurrentCharacter().Set("Fox");
  });
  Values::TriggerActionIfAbsence("give_default_boosters", [] {
    for (int i = 0; i < 4; ++i) pf::PlayerPrefs::SetInt("num_boosters_" + std::to_string(i), 2);
  });
}

void LevelScreen::SetupLevelWorld() {
  const int perWorld = LevelsPerWorld();
  worldIdx = WorldOf(LastSelected());
  const int worlds = WorldCount();
  // With 3 worlds of 100 levels, a saved level 350 gives world 3, which is clamped to 2. The start
  // level and the world buttons below rely on the corrected index.
  if (worldIdx < 0 || (worlds > 0 && worldIdx >= worlds)) {
    pf::Log::Warning("last selected level " + std::to_string(LastSelected()) +
                     " lies outside the worlds; the nearest world is shown");
    worldIdx = std::clamp(worldIdx, 0, std::max(0, worlds - 1));
  }
  startLevelIdxInCurrentWorld = worldIdx * perWorld;
  if (pf::GameObject* prev = prevWorldButtonObj.Get()) prev->SetActive(worldIdx > 0);
  if (pf::GameObject* next = nextWorldButtonObj.Get()) {
    next->SetActive(worldIdx + 1 < worlds);
    // The next world's button can be visible yet unusable: in world 0 with 100 levels per world it
    // needs 100 passed levels.
    if (auto* button = next->GetComponent<pf::Selectable>())
      button->SetInteractable(ProgressSaves::PassedLevelNum().Get() >= (worldIdx + 1) * perWorld);
  }
  pf::Transform* holder = levelButtonsHolderT.Get();
  if (!holder) return;
  for (int i = 0; i < holder->childCount(); ++i) {
    auto* button = holder->GetChild(i)->gameObject()->GetComponent<LevelButton>();
    if (!button) continue;
    // Child order is level order: with a start of 100, child 0 becomes level 101. A child without
    // a LevelButton still uses up its number, which keeps this in step with
    // GetLevelButtonByLevelIndex.
    button->NumLevel = startLevelIdxInCurrentWorld + i + 1;
    button->gameConfig = gameConfig;
    button->levelSystem = levelSystem;
    button->Init(normalModeStarSprite, difficultStarSprite);
  }
}

void LevelScreen::InitLevelMaps(int startMapIdx) {
  if (levelMapsHolderT) InitMapLocksAndRoulettes(*this, startMapIdx);
}

LevelButton* LevelScreen::GetLevelButtonByLevelIndex(int levelIndex) const {
  pf::Transform* holder = levelButtonsHolderT.Get();
  // Reverses the numbering of SetupLevelWorld: with a start of 100, level 105 is child 4. Levels
  // of other worlds fall outside the range and give null.
  const int i = levelIndex - startLevelIdxInCurrentWorld - 1;
  if (!holder || i < 0 || i >= holder->childCount()) return nullptr;
  return holder->GetChild(i)->gameObject()->GetComponent<LevelButton>();
}

// mapIdx is a position in maplockObjs, which holds the shown world's locks, and not a map number
// across worlds.
pf::GameObject* LevelScreen::GetMapLockObj(int mapIdx) const {
  if (mapIdx < 0 || mapIdx >= static_cast<int>(maplockObjs.size())) return nullptr;
  return maplockObjs[static_cast<size_t>(mapIdx)].Get();
}

// Besides finding the button, this records the level in currentLevelIdx, from which GoToNextLevel
// and GoToTargetLevelIdx start their walks. The fallback leaves the old value in place, and an
// empty holder gives null.
LevelButton* LevelScreen::CurrentOrLastButton(int levelIdx) {
  if (LevelButton* button = GetLevelButtonByLevelIndex(levelIdx)) {
    currentLevelIdx = levelIdx;
    return button;
  }
  pf::Log::Warning("cannot find current button by nextLevel : " + std::to_string(levelIdx));
  pf::Transform* holder = levelButtonsHolderT.Get();
  if (!holder || holder->childCount() == 0) return nullptr;
  return holder->GetChild(holder->childCount() - 1)->gameObject()->GetComponent<LevelButton>();
}

void LevelScreen::RenderDailyViewButton() {
  if (DailyViewButtonRenderer* renderer = dailyViewButtonRenderer.Get())
    renderer->Init(DailySaves::DailyRewardCount().Get());
}

void LevelScreen::JumpToLevel(int levelIdx) {
  const int target = WorldOf(levelIdx);
  // Read before the save below replaces the last selected level; afterwards both worlds would come
  // out equal and the scene would not reload.
  const int shown = WorldOf(LastSelected());
  ProgressSaves::LastSelectedLevel().Set(levelIdx);
  if (target == shown) {
    SetLastSelectedScrollPosition();
    return;
  }
  Values::SetTriggered(Values::JUST_CHANGE_WORLD);
  if (TransitionManager* transitions = TransitionManager::Instance())
    transitions->LoadLevel(kSceneName, 1, pf::Color::Black());
  else
    pf::SceneManager::LoadScene(kSceneName);
}

// The start index is also the number of the previous world's last level: a start of 100 jumps to
// level 100, in world 0.
void LevelScreen::ToPreviousWorld() { JumpToLevel(startLevelIdxInCurrentWorld); }
// Goes to the first level of the next world: a start of 100 with 100 levels per world gives 201.
void LevelScreen::ToNextWorld() { JumpToLevel(startLevelIdxInCurrentWorld + LevelsPerWorld() + 1); }

// ---- Scrolling ----

void LevelScreen::SetScrollPosition(LevelButton* currentButton, bool allowScrollBackward) {
  pf::RectTransform* content = scrollView.Get();
  pf::ScrollRect* scroll = scrollRect.Get();
  if (!currentButton || !content || !scroll) return;
  // In the view's own coordinates (its middle at 0): the content moves by what brings the button
  // to the middle.
  const float buttonY = scroll->transform().InverseTransformPoint(currentButton->transform().position()).y;
  const pf::Vec2 current = content->anchoredPosition();
  const float y = current.y - buttonY;
  // A smaller y brings up what lies above the middle: with the content at -500 and the button 300
  // above the middle, y is -800. Moves the other way need allowScrollBackward.
  if (y < current.y || allowScrollBackward) {
    content->SetAnchoredPosition({current.x, y});
    scroll->StopMovement();
  }
}

void LevelScreen::SetScrollPosition() {
  int lv = std::max(NextLevel(), 1);
  if (gameConfig && gameConfig->IsBlockedByMapLock(lv)) --lv;
  // Still needed when the button is replaced below, because the call also sets currentLevelIdx.
  LevelButton* button = CurrentOrLastButton(lv);
  if (UnlockedNextLevel().Get() != 1) {
    button = GetLevelButtonByLevelIndex(LastSelected());
    if (!button) button = GetLevelButtonByLevelIndex(startLevelIdxInCurrentWorld + 1);
  }
  SetScrollPosition(button, false);
}

void LevelScreen::SetLastSelectedScrollPosition() {
  LevelButton* button = GetLevelButtonByLevelIndex(LastSelected());
  if (!button) button = GetLevelButtonByLevelIndex(startLevelIdxInCurrentWorld + 1);
  SetScrollPosition(button, true);
}

void LevelScreen::CheckKeyboardScroll() {
  pf::RectTransform* content = scrollView.Get();
  pf::ScrollRect* scroll = scrollRect.Get();
  if (!content || !scroll || !scroll->vertical || !CurrentPopups.empty()) return;
  float step = 0;
  if (pf::Input::GetKey(pf::KeyCode::UpArrow)) step -= kKeyScrollUnits;
  if (pf::Input::GetKey(pf::KeyCode::DownArrow)) step += kKeyScrollUnits;
  if (step == 0) return;
  auto* view = scroll->GetComponent<pf::RectTransform>();
  const float viewHeight = view ? view->rect().height : 0;
  // A view of 1920 and content of 8000 allow y from -6080 to 0. Content shorter than the view
  // gives 0, which keeps the clamp bounds in order and the map still.
  const float lowest = std::min(0.f, viewHeight - content->rect().height);
  const pf::Vec2 at = content->anchoredPosition();
  const float y = std::clamp(at.y + step, lowest, 0.f);
  if (y == at.y) return;
  scroll->StopMovement();
  content->SetAnchoredPosition({at.x, y});
}

// ---- Avatar ----

pf::Vec3 LevelScreen::AvatarSpot(LevelButton* button) const {
  pf::RectTransform* content = scrollView.Get();
  const pf::Vec3 world = button->transform().position();
  const pf::Vec3 p = content ? content->transform().InverseTransformPoint(world) : world;
  // The result is in the content's coordinates because the avatar is created under it and placed
  // by local position. The default offset (-1.1, 0.1) becomes 110 units left and 10 up.
  return p + targetOffset * kOffsetUnits;
}

void LevelScreen::MoveScrollAndAvatar(std::function<void()> next) {
  bool continued = false;
  // On a later resume the chain goes on at once. The code below still places the avatar again, but
  // with an empty continuation, so that next does not run twice.
  if (isAvatarInstantiated || isAvatarMoved) {
    isAvatarMoved = true;
    if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->vertical = true;
    if (next) next();
    continued = true;
  }
  pf::RectTransform* content = scrollView.Get();
  if (!avatar && avatarTemplate && content) avatar = avatarTemplate(&content->transform());
  isAvatarInstantiated = true;
  int lv = std::max(NextLevel(), 1);
  if (gameConfig && gameConfig->IsBlockedByMapLock(lv)) --lv;
  LevelButton* current = CurrentOrLastButton(lv);
  // Has to be read before the flag is reset below. It is null when no walk is due or the last
  // selected level is not in this world, and the avatar is then placed directly.
  LevelButton* previous =
      UnlockedNextLevel().Get() == 1 ? GetLevelButtonByLevelIndex(LastSelected()) : nullptr;
  UnlockedNextLevel().Set(0);
  isAvatarMoved = false;
  std::function<void()> then = continued ? std::function<void()>() : next;
  if (previous) {
    SetScrollPosition(current, false);
    // Returns before the walk is over; the walk's last callback continues the chain.
    MoveAvatar(previous, current, then);
    return;
  }
  // With last selected level 7 and lv 8 the avatar stands on 8; with last selected level 3 it
  // stays on 3.
  LevelButton* target = lv == LastSelected() + 1 ? GetLevelButtonByLevelIndex(lv) : GetLevelButtonByLevelIndex(LastSelected());
  if (!target) target = current;
  SetScrollPosition(target, false);
  isAvatarMoved = true;
  if (pf::GameObject* a = avatar.Get()) {
    if (target) a->transform().SetLocalPosition(AvatarSpot(target));
    if (auto* look = a->GetComponent<LevelAvatar>()) look->StartFloatingAnimation();
  }
  if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->vertical = true;
  if (then) then();
}

// Puts the avatar on the first button, waits 0.5 seconds and moves it for 0.8, so the callback
// comes after about 1.3 seconds. When a button or the avatar is absent it returns without calling
// next, which ends the chain.
void LevelScreen::MoveAvatar(LevelButton* previous, LevelButton* target, std::function<void()> next) {
  if (!previous || !target) return;
  const pf::Vec3 from = AvatarSpot(previous), to = AvatarSpot(target);
  pf::Log::Warning("target button pos " + Text(target->transform().localPosition()) + ", offset : " +
                   Text(targetOffset) + ", targetPos : " + Text(to));
  pf::RectTransform* content = scrollView.Get();
  if (!avatar && avatarTemplate && content) avatar = avatarTemplate(&content->transform());
  pf::GameObject* a = avatar.Get();
  if (!a) return;
  a->transform().SetLocalPosition(from);
  const int worldEnd = startLevelIdxInCurrentWorld + LevelsPerWorld();
  pf::Tweens::Sequence()
      .AppendInterval(kWalkWaitSeconds)
      .Append(pf::Tweens::LocalMove(a->transform(), to, kWalkSeconds))
      .AppendCallback([self = pf::Ref<LevelScreen>(this), next, worldEnd] {
        LevelScreen* s = self.Get();
        if (!s) return;
        if (pf::GameObject* av = s->avatar.Get())
          if (auto* look = av->GetComponent<LevelAvatar>()) look->StartFloatingAnimation();
        if (pf::ScrollRect* scroll = s->scrollRect.Get()) scroll->vertical = true;
        s->CheckAvatarIndication();
        // The chain goes on only while the next level is in the shown world: with a start of 100
        // and 100 levels per world, next level 201 is past 200 and ends it here.
        if (next && NextLevel() <= worldEnd) next();
      })
      .SetTarget(a);
}

void LevelScreen::CheckAvatarIndication() {
  // Marks the walk as finished, whether or not an indication matches. Of several indications for
  // the same level, the first one is used.
  isAvatarMoved = true;
  const int nl = NextLevel();
  for (const LevelAvatarIndication& indication : levelAvatarIndications) {
    if (indication.level != nl) continue;
    if (pf::GameObject* a = avatar.Get())
      if (auto* look = a->GetComponent<LevelAvatar>()) look->ShowThinkSticker(indication.thinkItemTemplate);
    break;
  }
}

void LevelScreen::GoToNextLevel() {
  pf::Log::Error("Go to next level prev " + std::to_string(currentLevelIdx) + ", next " +
                 std::to_string(currentLevelIdx + 1));
  LevelButton* from = GetLevelButtonByLevelIndex(currentLevelIdx);
  LevelButton* to = GetLevelButtonByLevelIndex(currentLevelIdx + 1);
  // Advanced after both buttons are looked up and before the walk starts, so currentLevelIdx
  // already names the destination while the avatar is moving.
  ++currentLevelIdx;
  isAvatarMoved = false;
  MoveAvatar(from, to, [self = pf::Ref<LevelScreen>(this)] {
    if (LevelScreen* s = self.Get()) s->CheckAutoOpenStartGamePopup({});
  });
}

void LevelScreen::GoToTargetLevelIdx() {
  pf::Log::Error("Go to target level prev " + std::to_string(currentLevelIdx) + ", next " +
                 std::to_string(targetLevelIdx));
  LevelButton* from = GetLevelButtonByLevelIndex(currentLevelIdx);
  LevelButton* to = GetLevelButtonByLevelIndex(targetLevelIdx);
  currentLevelIdx = targetLevelIdx;
  // Saved before the walk because its callback reads the next level for the think sticker and for
  // the world's end check.
  ProgressSaves::NextLevel().Set(targetLevelIdx);
  isAvatarMoved = false;
  MoveAvatar(from, to, [self = pf::Ref<LevelScreen>(this)] {
    if (LevelScreen* s = self.Get()) s->CheckAutoOpenStartGamePopup({});
  });
}

// Opens the start popup for the next level, or the lives popup when no lives are left. A level
// behind a map lock passes control straight to next, while the other early returns end the chain.
void LevelScreen::CheckOpenMainStartGamePopup(std::function<void()> next) {
  pf::Log::Info("check open main start game popup");
  // An absent next level counts as the first.
  const int s = LastSelected(), n = std::max(1, NextLevel());
  if (gameConfig && gameConfig->IsBlockedByMapLock(n)) {
    pf::Log::Info("cannot start level because of lock");
    if (next) next();
    return;
  }
  // Stops when an earlier level was selected: last selected 5 with next level 8 gives 5 < 7, while
  // 7 or 8 would go on. An open popup stops it too.
  if (s < n - 1 || !CurrentPopups.empty()) return;
  if (LivesSystem::Instance().Get() > 0) {
    const int count = levelSystem ? levelSystem->LevelCount() : 0;
    if (n < 1 || n > count) return;
    // next is passed twice, as in OpenStepPopup: for the popup's closing and for a template that
    // is not registered.
    OpenPopup<StartGamePopup>(
        StartGamePopup::kKey, [n](StartGamePopup* p) { p->LoadLevelData(n); }, next, {}, false, next);
    return;
  }
  OpenStepPopup<Popup>("BuyLivesPopup", {}, next);
}

}  // namespace PellmoraKit
