/*
 * Fills the popups around a level's start and passes the chosen level on through saved values.
 * Loading draws the title, bubbles, stars and goals through the virtual RenderLevelInfo and saves
 * a colour order, which LevelGoalsPopup::SetGoals later reads and deletes. LoadLevelData has to
 * come before Start, because Start judges the difficult mode by the stars of numLevel. Play stores
 * the level number and leaves the scene. In the game screen, the goals popup closes on a timer and
 * then starts play, while the help popup moves the bubble pool away until it closes.
 */
#include "game/popups/level_start_popups.h"

#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/popups/popup_saves.h"
#include "game/popups/preview_popup.h"
#include "game/popups/tile_popups.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/screen/game_screen.h"
#include "game/screen/screen_art.h"
#include "game/screen/screen_services.h"
#include "game/skills/character_game_logic.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/transition_manager.h"

namespace PellmoraKit {

namespace {

// Both the width of a row and the step between row centres, so neighbouring rows touch without a
// gap.
constexpr float kGoalRowWidth = 170;

// Tests the goal's dynamic type and writes *amount just for the kinds it knows, so the caller must
// preset it. Another kind gives null.
pf::SpritePtr GoalSprite(const LevelGoal& goal, const std::vector<ColorBubbleType>& colorOrder, int* amount) {
  if (auto* g = dynamic_cast<const CollectBubblesGoal*>(&goal)) {
    *amount = g->Amount;
    return Art::BubbleSprite(ToInt(g->Type));
  }
  if (auto* g = dynamic_cast<const CollectRandomBubblesGoal*>(&goal)) {
    *amount = g->Amount;
    // The type serves as an index into colorOrder: with the order {c0, c1, c2}, type 1 shows c1.
    // An empty or too short order falls back to ConcreteType, and so does a negative type, which
    // becomes a huge size_t.
    const auto index = static_cast<size_t>(ToInt(g->Type));
    return Art::BubbleSprite(index < colorOrder.size() ? ToInt(colorOrder[index]) : ToInt(g->ConcreteType));
  }
  if (auto* g = dynamic_cast<const CollectCollectablesGoal*>(&goal)) {
    *amount = g->Amount;
    return Art::Sprite(Art::CollectableKey(ToInt(g->Type)));
  }
  if (auto* g = dynamic_cast<const CollectLeavesGoal*>(&goal)) {
    *amount = g->Amount;
    return ScreenArt::Sprite(ScreenArt::Picture::Leaf);
  }
  return nullptr;
}

// Null when the popup has no parent or the parent is another kind of screen, so callers check the
// result.
GameScreen* GameScreenOf(const Popup& popup) { return dynamic_cast<GameScreen*>(popup.ParentScreen.Get()); }

}  // namespace

// Collects the rows first, because the left edge depends on their count; null goals take no place.
// Children already in group stay, so a second call would lay new rows over the old ones.
void AddGoalRows(pf::GameObject* group, const LevelInfo& level, const std::vector<ColorBubbleType>& colorOrder) {
  if (!group) return;
  std::vector<std::pair<pf::SpritePtr, int>> rows;
  for (const auto& goal : level.Goals) {
    if (!goal) continue;
    int amount = 0;
    rows.emplace_back(GoalSprite(*goal, colorOrder, &amount), amount);
  }
  // Centres the rows: three give left = -170 * 2 / 2 = -170 and offsets -170, 0 and 170; two give
  // -85 and 85. The empty test keeps the unsigned size() - 1 from wrapping round.
  const float left = -kGoalRowWidth * static_cast<float>(rows.empty() ? 0 : rows.size() - 1) / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    pf::GameObject* row = pf::CreateUIObject("GoalItem", group);
    auto* rt = row->GetComponent<pf::RectTransform>();
    rt->SetSizeDelta({kGoalRowWidth, 170});
    rt->SetAnchoredPosition({left + kGoalRowWidth * static_cast<float>(i), 0});
    // A goal of another kind keeps an empty row.
    if (!rows[i].first) continue;
    pf::GameObject* picture = pf::CreateUIObject("BubbleImage", row);
    auto* prt = picture->GetComponent<pf::RectTransform>();
    prt->SetSizeDelta({110, 110});
    prt->SetAnchoredPosition({0, 20});
    auto* image = picture->AddComponent<pf::UIImage>();
    image->SetSprite(rows[i].first);
    image->raycastTarget = false;
    PopupLook::AddText(row, "AmountText", std::to_string(rows[i].second), {0, -60}, {160, 56}, 44,
                       PopupLook::Palette::Title, pf::TextAnchor::MiddleCenter, true);
  }
}

// ---------------------------------------------------------------------------------------------
// The start popup

bool StartGamePopup::LoadLevelData(int levelNum) {
  // Cleared before loading, since CheckStory returns at once while a package is stored.
  ProgressSaves::LastSelectedPackage().Set("");
  numLevel = levelNum;
  const std::string name = levelSystem ? levelSystem->GetLevelName(levelNum) : "";
  const bool loaded = LoadAsset(name);
  if (loaded) CheckStory();
  return loaded;
}

// The level test runs before the story call: with entries at 1 and 10 and numLevel 5, just the
// first is tried. A story that returns false lets the loop go on.
void StartGamePopup::CheckStory() {
  if (!ProgressSaves::LastSelectedPackage().Get().empty()) return;
  for (const StartGameStoryInfo& info : startGameStoryInfos)
    if (numLevel >= info.levelNum && GameScreenServices::Current().CheckStartIntroductionStory(info.storyName, {}))
      return;
}

// numLevel is set before LoadAsset, which puts it in the title and the log. The package stays
// stored even when the load fails.
bool StartGamePopup::LoadLevelData(const std::string& packageName, int levelNum) {
  numLevel = levelNum;
  ProgressSaves::LastSelectedPackage().Set(packageName);
  // The game screen loads package levels by the same name.
  return LoadAsset(GameScreen::PackageLevelName(packageName, levelNum));
}

// An empty name counts as a missing level and skips the file load. On failure levelInfo is null,
// so OnPlayButtonPressed does nothing even if called.
bool StartGamePopup::LoadAsset(const std::string& assetName) {
  levelInfo = assetName.empty() ? nullptr : FileUtils::LoadLevel(assetName);
  if (!levelInfo) {
    pf::Log::Error("NullLevelIdx " + std::to_string(numLevel) + ": the start popup has no level asset '" +
                   assetName + "'");
    if (auto* play = playButton.Get()) play->gameObject()->SetActive(false);
    if (levelText) levelText->text = Translations::Translate("Level", "Level") + " " + std::to_string(numLevel);
    // The alert may outlive the popup, so its callback holds a pf::Ref and checks it instead of
    // capturing this.
    pf::Ref<StartGamePopup> self(this);
    if (BaseScreen* screen = ParentScreen.Get())
      screen->ShowAlertWithToken("LevelMissingAlert", [self] {
        if (auto* p = self.Get()) p->Close();
      });
    return false;
  }
  RenderLevelInfo(*levelInfo, std::to_string(numLevel), levelInfo->NumBubbles);
  return true;
}

bool StartEventGamePopup::LoadEventLevel(bool openInGameScreen) {
  isOpenInGameScreen = openInGameScreen;
  GameScreenServices& services = GameScreenServices::Current();
  ProgressSaves::LastSelectedPackage().Set("Event");
  levelInfo = services.GetCurrentEventLevelInfo();
  if (!levelInfo) {
    pf::Log::Error("the event start popup has no current event level");
    if (auto* play = playButton.Get()) play->gameObject()->SetActive(false);
    pf::Ref<StartEventGamePopup> self(this);
    if (BaseScreen* screen = ParentScreen.Get())
      screen->ShowAlertWithToken("LevelMissingAlert", [self] {
        if (auto* p = self.Get()) p->Close();
      });
    return false;
  }
  // Indices count from zero, the shown name from one: chain index 0 and level index 2 give "1-3".
  currentLevelName =
      std::to_string(services.CurrentLevelChainIdx() + 1) + "-" + std::to_string(services.CurrentLevelIdx() + 1);
  RenderLevelInfo(*levelInfo, currentLevelName, services.GetRemainedLevelBubbleNum(levelInfo->NumBubbles));
  CheckStory();
  return true;
}

// The tile row needs tileSystem, which must therefore be set before LoadEventLevel; without it the
// rest is still drawn.
void StartEventGamePopup::RenderLevelInfo(LevelInfo& level, const std::string& name, int bubbles) {
  StartGamePopup::RenderLevelInfo(level, name, bubbles);
  if (TileDisplayPanel* row = tileDisplayPanel.Get(); row && tileSystem) row->Init(*tileSystem, level);
}

void StartEventGamePopup::PreviewButtonOnClicked() {
  BaseScreen* screen = ParentScreen.Get();
  if (!screen || !levelInfo) return;
  const std::string title = levelText ? levelText->text : currentLevelName;
  // The callback shares ownership of the level, so it stays valid even if this popup goes before
  // the preview is filled.
  std::shared_ptr<LevelInfo> level = levelInfo;
  screen->OpenPopup<PreviewPopup>(PreviewPopup::kKey, [title, level](PreviewPopup* popup) { popup->Init(title, *level); });
}

void StartEventGamePopup::Close() {
  // Read before the base Close starts closing; a repeated Close then finds IsClosing() true and
  // starts no second scene change.
  const bool back = isOpenInGameScreen && !IsClosing();
  StartGamePopup::Close();
  if (!back) return;
  // Stored before the load, while the active scene is still the one being left.
  SceneSaves::PreviousScene().Set(pf::SceneManager::GetActiveScene().name());
  if (TransitionManager* transitions = TransitionManager::Instance())
    transitions->LoadLevel("LevelScreen", 1, pf::Color::Black());
  else
    pf::SceneManager::LoadScene("LevelScreen");
}

int StartGamePopup::StoredStars() const { return LevelPopupSaves::Stars(numLevel).Get(); }

void StartGamePopup::RenderLevelInfo(LevelInfo& level, const std::string& name, int bubbles) {
  const bool difficultStars = LevelPopupSaves::DifficultStars(numLevel).Get() > 0;
  // The difficult-mode star needs both a saved record for this level and a sprite; otherwise the
  // normal star is used.
  pf::SpritePtr star = difficultStars && difficultModeStarSprite ? difficultModeStarSprite : enabledStarSprite;
  if (levelText) levelText->text = Translations::Translate("Level", "Level") + " " + name;
  if (numBubblesText) numBubblesText->text = std::to_string(bubbles);
  const int stars = StoredStars();
  for (int i = 0; i < 3; ++i) {
    pf::UIImage* image = starImages[static_cast<size_t>(i)].Get();
    if (!image) continue;
    // With 2 stars, images 0 and 1 show the star in white. Image 2 shows the disabled sprite, or
    // the same star when that is unset, and is tinted grey in both cases.
    image->SetSprite(i < stars || !disabledStarSprite ? star : disabledStarSprite);
    image->color = i < stars ? pf::Color::White() : kGreyStar;
  }
  // The game screen's random cells and the goals popup use this order.
  BubbleFactory::SaveColorOrder(level);
  AddGoalRows(goalGroup.Get(), level, level.AvailableColors);
}

void StartGamePopup::Start() {
  Popup::Start();
  if (startGameCharacterCell) {
    const std::string name = Values::HasCharacterSystem ? CharacterSelection::CurrentCharacterName()
                                                        : CharacterSelection::kDefaultCharacter;
    InitCharacterCell(CharacterRegistry::Instance().GetCharacterData(name));
  }
  const SavedValue<int>& elite = LevelPopupSaves::EliteMode();
  // The difficult mode needs three stars on this level, so a mode left on from another level is
  // switched off here. This must precede InitGameOption, which draws the switch from the saved
  // value.
  if (StoredStars() <= 2 && elite.Get() > 0) elite.Set(0);
  InitGameOption();
}

void StartGamePopup::InitCharacterCell(std::shared_ptr<CharacterData> characterData) {
  StartGameCharacterCell* cell = startGameCharacterCell.Get();
  if (!cell || !characterData) return;
  // A weak handle again, because the cell keeps the callback. Null character data leaves the cell
  // untouched.
  pf::Ref<StartGamePopup> self(this);
  cell->Init(std::move(characterData), [self](CharacterDataPtr) {
    if (auto* popup = self.Get()) popup->CharacterImageOnClick();
  });
}

void StartGamePopup::CharacterImageOnClick() {
  if (auto* cell = startGameCharacterCell.Get()) cell->OpenSelection(ParentScreen.Get());
}

void StartGamePopup::InitGameOption() {
  pf::GameObject* option = gameOptionObj.Get();
  if (!option) return;
  option->SetActive(Values::HasEliteMode());
  if (Values::HasEliteMode()) RenderEliteMode(LevelPopupSaves::EliteMode().Get() > 0);
}

void StartGamePopup::RenderEliteMode(bool isEliteMode) {
  if (gameOptionText) gameOptionText->text = Translations::Translate("Difficult", "Difficult") + "  x 1.5";
  if (auto* mask = maskObj.Get()) mask->SetActive(!isEliteMode);
}

// Toggles the saved mode between 0 and 1, treating values of 0 or less as off. Below three stars
// the value stays as it is and an alert explains why.
void StartGamePopup::GameOptionButtonOnClicked() {
  if (StoredStars() > 2) {
    const bool elite = LevelPopupSaves::EliteMode().Get() <= 0;
    LevelPopupSaves::EliteMode().Set(elite ? 1 : 0);
    RenderEliteMode(elite);
    return;
  }
  if (BaseScreen* screen = ParentScreen.Get()) screen->ShowAlertWithToken("CannotChangeGameOptionAlert");
}

void StartGamePopup::OnPlayButtonPressed() {
  if (!levelInfo) return;
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameStart();
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogGamePlay();
  // Stored before either way out of the scene. The return after the transition keeps the scene
  // from being loaded twice.
  ProgressSaves::LastSelectedLevel().Set(numLevel);
  // Through the loading screen, remembering the scene left.
  if (auto* transition = GetComponent<ScreenTransition>()) {
    transition->PerformTransition();
    return;
  }
  pf::SceneManager::LoadScene(GameScreen::kSceneName);
}

// ---------------------------------------------------------------------------------------------
// The goals popup

void LevelGoalsPopup::SetGoals(const LevelInfo* levelInfo) {
  const std::vector<ColorBubbleType> order = BubbleFactory::ReadColorOrder();
  // Deleted even when levelInfo is null, so a saved order serves one SetGoals call and can't leak
  // into a later level.
  BubbleFactory::DeleteColorOrder();
  if (levelInfo) AddGoalRows(goalGroup.Get(), *levelInfo, order);
}

int LevelGoalsPopup::GoalRowCount() const {
  pf::GameObject* group = goalGroup.Get();
  return group ? group->ChildCount() : 0;
}

void LevelGoalsPopup::Start() {
  Popup::Start();
  StartCoroutine(CloseAndStartPlay());
}

pf::Routine LevelGoalsPopup::CloseAndStartPlay() {
  co_await pf::WaitForSeconds{kCloseDelaySeconds};
  // Copied before Close, so the last step doesn't depend on the popup's own state after closing.
  // Under a parent that isn't a GameScreen the popup just closes.
  pf::Ref<BaseScreen> parent = ParentScreen;
  Close();
  if (auto* screen = dynamic_cast<GameScreen*>(parent.Get())) screen->StartPlay();
}

// ---------------------------------------------------------------------------------------------
// The help popup

void HelpInfoPopup::Start() {
  Popup::Start();
  Init();
}

// Runs once, whether called directly or by Start, so the rows aren't added twice. The flag is set
// before the screen check, so a call without a game screen also uses up the one run.
void HelpInfoPopup::Init() {
  if (initialized) return;
  initialized = true;
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return;
  if (auto* panel = skillDescriptionPanel.Get())
    if (auto character = screen->CurrentCharacter()) panel->Init(*character);
  if (CharacterGameLogic* logic = screen->GameLogic.Get()) {
    rows = {Translations::Translate("RemainedLevelBubbleNumber", "RemainedLevelBubbleNumber") + ": " +
                std::to_string(logic->GetRemainedBubbleNumber()),
            Translations::Translate("BubbleNumberOnScreen", "BubbleNumberOnScreen") + ": " +
                std::to_string(logic->GetBubbleNumberOnScreen())};
    // The first row sits at y = 60, the second at -40. The texts stay in rows even without a
    // statHolder.
    float y = 60;
    for (const std::string& row : rows) {
      if (statHolder)
        PopupLook::AddText(statHolder.Get(), "StatInfo", row, {0, y}, {720, 80}, 44, PopupLook::Palette::Body,
                           pf::TextAnchor::MiddleCenter);
      y -= 100;
    }
  }
  // The board's bubbles leave the view while the popup is open.
  if (::BubblePool* pool = screen->BubblePool.Get()) pool->transform().SetPosition({0, 1000, 0});
  // Placed after the pool is moved, so the board leaves the view even without a tileSystem.
  if (!tileSystem) return;
  if (TileDisplayPanel* row = tileDisplayPanel.Get())
    if (auto level = screen->GetLevelInfo()) row->Init(*tileSystem, *level);
  if (PreviewPanel* preview = previewPanel.Get()) preview->Init(*tileSystem, *screen);
}

// Puts the pool back at the origin, not at a remembered position, so the pool is expected to rest
// at (0, 0, 0). The guard keeps a repeated Close from moving it again.
void HelpInfoPopup::Close() {
  if (IsClosing()) return;
  if (GameScreen* screen = GameScreenOf(*this))
    if (::BubblePool* pool = screen->BubblePool.Get()) pool->transform().SetPosition({0, 0, 0});
  Popup::Close();
}

}  // namespace PellmoraKit
