/*
 * Fills and drives the popups that end a level or offer to carry it on, with their goals, stars,
 * rewards and buttons. For a level's rewards, SetRewards lays out a counting panel for each one,
 * GainRewards commits them in one economy change and tells each panel what it was granted, and the
 * panels' count waits for that number. The two match rewards to panels by index, so they need the
 * same list, with SetRewards first. Callbacks that may run later hold a pf::Ref to their popup or
 * screen and check it before use.
 */
#include "game/popups/end_popups.h"

#include <cmath>
#include <memory>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/popups/popup_saves.h"
#include "game/board/game_configuration.h"
#include "economy/ui/reward_views.h"
#include "game/screen/effects.h"
#include "game/screen/game_screen.h"
#include "game/screen/hud.h"
#include "game/screen/screen_art.h"
#include "platform/core/time.h"
#include "platform/ui/particles.h"
#include "platform/ui/selectable.h"
#include "ui/screens/screen_saves.h"
#include "game/skills/character_game_logic.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "game/board/level_system.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {

namespace {

// The distance between the centres of neighbouring panels. A panel itself is 20 narrower, which
// leaves the gap between them.
constexpr float kRewardPanelWidth = 200;

int CurrentLevel() { return ProgressSaves::LastSelectedLevel().Get(); }
bool EliteMode() { return LevelPopupSaves::EliteMode().Get() > 0; }
// Null when the popup has no parent screen or sits on one that is not a GameScreen, so callers
// test the result.
GameScreen* GameScreenOf(const Popup& popup) { return dynamic_cast<GameScreen*>(popup.ParentScreen.Get()); }

// The reward's own picture; the game's coin and heart when the economy has none dressed.
pf::SpritePtr RewardSprite(const Reward& reward) {
  if (pf::SpritePtr sprite = reward.GetSprite()) return sprite;
  if (dynamic_cast<const CoinReward*>(&reward)) return ScreenArt::Sprite(ScreenArt::Picture::Coin);
  if (dynamic_cast<const HeartReward*>(&reward)) return Art::Sprite(Art::CollectableKey(0));
  if (auto* item = dynamic_cast<const ItemReward*>(&reward))
    pf::Log::Warning("item " + std::to_string(item->itemId) + " has no picture");
  return nullptr;
}

int ItemIdOf(const Reward& reward) {
  // -1 marks a reward that is not an item; AddCountingPanel gives such a panel no button.
  auto* item = dynamic_cast<const ItemReward*>(&reward);
  return item ? item->itemId : -1;
}

// How many a change grants, over its kinds.
int Granted(const EconomyChange& change) {
  long long n = 0;
  for (const auto& add : change.prefAdds) n += add.second;
  for (const auto& add : change.itemAdds) n += add.second;
  return static_cast<int>(n);
}

void Increase(const SavedValue<int>& count) { count.Set(count.Get() + 1); }


// A diamond: the economy's gem picture.
pf::SpritePtr DiamondSprite() {
  ItemManager* items = ItemManager::Instance();
  // The fallback picture also serves when there is no item manager.
  pf::SpritePtr sprite = items ? items->GetEntitySprite(EntityType::Gem, 0, 1, "") : nullptr;
  return sprite ? sprite : Art::Sprite("Economy/Gem");
}

}  // namespace

float EndGamePopup::RewardMultiplier(const Reward& reward, bool firstPass, bool elite) {
  // The two bonuses multiply, and the elite one is for coins alone. Coins on an elite first pass
  // get 2 * 1.5 = 3 times the amount, hearts there get 2 times, and coins on an elite replay get
  // 1.5 times.
  float x = elite && dynamic_cast<const CoinReward*>(&reward) ? 1.5f : 1.f;
  return firstPass ? 2 * x : x;
}

void EndGamePopup::SetScore(int score) {
  if (scoreText) scoreText->text = Translations::Translate("Score", "Score") + " " + std::to_string(score);
}

namespace {
// One reward panel in holder ("x" + amount, an optional badge); the panels sit side by side,
// centred. The label is added to labels.
void AddPanelTo(pf::GameObject* holder, pf::SpritePtr sprite, int amount, const std::string& badge,
                std::vector<std::string>& labels) {
  const std::string label = "x" + std::to_string(amount);
  // The label is kept before the holder is tested, so RewardLabels can report the reward even when
  // there is nowhere to draw it.
  labels.push_back(label);
  if (!holder) return;
  pf::GameObject* panel = pf::CreateUIObject("RewardPanel", holder);
  auto* rt = panel->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta({kRewardPanelWidth - 20, 200});
  PopupLook::AddSlicedArt(panel, PopupLook::kPanelArt, {1, 0.93f, 0.8f, 1});
  if (sprite) {
    pf::GameObject* picture = pf::CreateUIObject("RewardImage", panel);
    auto* prt = picture->GetComponent<pf::RectTransform>();
    prt->SetSizeDelta({100, 100});
    prt->SetAnchoredPosition({0, 25});
    auto* image = picture->AddComponent<pf::UIImage>();
    image->SetSprite(std::move(sprite));
    image->raycastTarget = false;
  }
  PopupLook::AddText(panel, "RewardText", label, {0, -55}, {170, 56}, 42, PopupLook::Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  if (!badge.empty())
    PopupLook::AddText(panel, "Bonus", badge, {55, 80}, {90, 44}, 32, {0.85f, 0.2f, 0.15f, 1},
                       pf::TextAnchor::MiddleCenter, true);
  // The whole row is placed again after each new panel, since its centre moves. Two panels stand
  // at -100 and 100; a third changes that to -200, 0 and 200.
  const int count = holder->ChildCount();
  for (int i = 0; i < count; ++i)
    if (auto* child = holder->GetChild(i)->GetComponent<pf::RectTransform>())
      child->SetAnchoredPosition({kRewardPanelWidth * (static_cast<float>(i) - static_cast<float>(count - 1) / 2), 0});
}
}  // namespace

void EndGamePopup::AddRewardPanel(pf::SpritePtr sprite, int amount, const std::string& badge) {
  AddPanelTo(rewardItemsHolder.Get(), std::move(sprite), amount, badge, rewardLabels);
}

void EndGamePopup::SimpleSetRewards(const std::vector<IapPack::IapReward>& rewards) {
  ItemManager* items = ItemManager::Instance();
  // These panels are not put in the list of counting panels, so they show their full amount at
  // once and no count runs on them.
  for (const IapPack::IapReward& reward : rewards) AddRewardPanel(items ? items->GetEntitySprite(reward) : nullptr, reward.amount, "");
}

void EndGamePopup::SimpleGainRewards(const std::vector<IapPack::IapReward>& rewards) {
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the rewards cannot be granted");
    return;
  }
  // The whole list in one change: a kill leaves all of it or none.
  if (!items->GetIapRewards(rewards)) pf::Log::Error("the rewards are refused; nothing was granted");
}

WinPopupRewardPanelRenderer* EndGamePopup::AddCountingPanel(pf::SpritePtr sprite, int amount, float multiplier,
                                                            bool first, bool doubled, bool bonus, int itemId) {
  pf::GameObject* holder = rewardItemsHolder.Get();
  // The child count before and after tells whether AddPanelTo really made a panel, as it returns
  // nothing itself.
  const size_t before = holder ? static_cast<size_t>(holder->ChildCount()) : 0;
  // No picture and no badge are passed, because the panel gets its own below, which the renderer
  // must be able to reach later.
  AddPanelTo(holder, nullptr, amount, "", rewardLabels);
  if (!holder || static_cast<size_t>(holder->ChildCount()) == before) return nullptr;
  // AddPanelTo appends, so the new panel is the last child.
  pf::GameObject* panel = holder->GetChild(holder->ChildCount() - 1);
  auto* renderer = panel->AddComponent<WinPopupRewardPanelRenderer>();
  pf::GameObject* picture = pf::CreateUIObject("RewardImage", panel);
  auto* prt = picture->GetComponent<pf::RectTransform>();
  prt->SetSizeDelta({100, 100});
  prt->SetAnchoredPosition({0, 25});
  renderer->rewardImg = picture->AddComponent<pf::UIImage>();
  renderer->rewardImg->raycastTarget = false;
  // The name must match the one AddPanelTo gives its text. If it does not, the renderer has no
  // text to count in.
  if (pf::Transform* text = panel->transform().Find("RewardText")) renderer->rewardText = text->gameObject()->GetComponent<pf::Text>();
  // The multiplier badge on the panel's corner.
  pf::GameObject* badge = pf::CreateUIObject("BonusIndicator", panel);
  auto* brt = badge->GetComponent<pf::RectTransform>();
  brt->SetSizeDelta({130, 56});
  brt->SetAnchoredPosition({45, 82});
  PopupLook::AddSlicedArt(badge, PopupLook::kPanelArt, {0.9f, 0.25f, 0.2f, 1});
  auto* indicator = badge->AddComponent<BonusIndicator>();
  indicator->bonusText = PopupLook::AddText(badge, "BonusText", "", {14, 0}, {96, 50}, 28, pf::Color::White(),
                                            pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* icon = pf::CreateUIObject("BonusIcon", badge);
  icon->GetComponent<pf::RectTransform>()->SetSizeDelta({40, 40});
  icon->GetComponent<pf::RectTransform>()->SetAnchoredPosition({-46, 0});
  indicator->bonusIconImage = icon->AddComponent<pf::UIImage>();
  indicator->bonusIconImage->raycastTarget = false;
  indicator->firstPassIconSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  indicator->hardModeIconSprite = Art::Sprite("Blocker/Skull");
  renderer->bonusIndicator = indicator;
  // Only an item has a description to open, so coins, hearts and the diamond take no clicks.
  if (itemId >= 0) {
    auto* button = panel->AddComponent<pf::Button>();
    PopupLook::OnClick(button, renderer, [](WinPopupRewardPanelRenderer& r) { r.ShowItemInformation(); });
  }
  // Comes after the picture, text and badge are wired up, since Init writes through those
  // references and skips the ones not set.
  renderer->Init(std::move(sprite), amount, multiplier, first, doubled, bonus, itemId);
  // The order of this list matters: GainRewards hands out the granted numbers by position.
  panels.emplace_back(renderer);
  return renderer;
}

void EndGamePopup::SetRewards(const std::vector<RewardPtr>& rewards) {
  // GainRewards reads the same two flags for itself. They must not change between the two calls,
  // or the panels and the grants would no longer agree.
  const bool first = Values::IsFirstPass();
  const bool elite = EliteMode();
  pf::Log::Info("isFirstPass " + std::string(first ? "True" : "False") + ", isEliteMode " + (elite ? "True" : "False"));
  for (const RewardPtr& reward : rewards) {
    // A null reward gets no panel, and GainRewards skips it in the same way, which keeps the
    // positions equal.
    if (!reward) continue;
    const bool bonus = elite && dynamic_cast<const CoinReward*>(reward.get());
    AddCountingPanel(RewardSprite(*reward), reward->amount, RewardMultiplier(*reward, first, elite), first, true, bonus,
                     ItemIdOf(*reward));
  }
  // The first pass's diamond comes last, as it does in GainRewards. Its multiplier is 1, so
  // neither the doubling nor the elite bonus changes its amount.
  if (first) AddCountingPanel(DiamondSprite(), 1, 1, true, false, elite, -1);
}

void EndGamePopup::GainRewards(const std::vector<RewardPtr>& rewards) {
  const bool first = Values::IsFirstPass();
  const bool elite = EliteMode();
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the level's rewards cannot be granted");
    return;
  }
  // The rewards, the first pass's diamond and the first-pass flag in one change: a kill can
  // neither pay a first pass twice nor close it unpaid.
  EconomyChange change;
  std::vector<int> granted;
  for (const RewardPtr& reward : rewards) {
    if (!reward) continue;
    // Each reward is first added to a change of its own, so that its number can be counted before
    // it joins the common one.
    EconomyChange one;
    if (!reward->AddTo(one, RewardMultiplier(*reward, first, elite)))
      pf::Log::Error("a level reward is left out: " + reward->ToString());
    // A reward that AddTo refuses still gets an entry here. Without it, the numbers of all later
    // rewards would move to the wrong panels.
    granted.push_back(Granted(one));
    change.Append(one);
  }
  if (first) {
    // Paired with the extra panel that SetRewards adds under the same condition.
    change.prefAdds.emplace_back(DiamondsSystem::KEY, 1);
    granted.push_back(1);
  }
  change.prefSets.emplace_back(LevelPopupSaves::FirstPassRewardClaimed(CurrentLevel()).key(), 1);
  if (!items->Commit(change)) {
    pf::Log::Error("the level's rewards are refused; the first pass stays open");
    // Zeros rather than an empty list: each panel still gets a number, so its count can end, and
    // it ends on "x0".
    granted.assign(granted.size(), 0);
  }
  // The panels count to what was given (a draw, the product rounded down), never to more.
  for (size_t i = 0; i < panels.size() && i < granted.size(); ++i)
    if (auto* panel = panels[i].Get()) panel->grantedAmount = granted[i];
}

std::vector<std::string> EndGamePopup::RewardLabels() const {
  std::vector<std::string> labels = rewardLabels;
  // Counting panels show their own text; the others keep the label they were made with.
  if (pf::GameObject* holder = rewardItemsHolder.Get()) {
    // AddPanelTo adds a label and a child together, so index i means the same panel in both. The
    // smaller count guards against other children in the holder.
    const int n = std::min(holder->ChildCount(), static_cast<int>(labels.size()));
    for (int i = 0; i < n; ++i)
      if (auto* panel = holder->GetChild(i)->GetComponent<WinPopupRewardPanelRenderer>())
        if (pf::Text* text = panel->rewardText.Get()) labels[static_cast<size_t>(i)] = text->text;
  }
  return labels;
}

bool EndGamePopup::IsCounting() const {
  // A panel that has been destroyed gives an empty reference and does not hold the answer at true.
  for (const auto& panel : panels)
    if (panel && panel->IsCounting()) return true;
  return false;
}

void EndGamePopup::SetGoals(const std::vector<GoalPtr>& goals, const GoalCounts& state,
                            const LevelGoalsWidget* goalsWidget) {
  pf::GameObject* group = goalGroup.Get();
  if (!group) return;
  const float side = 130;
  for (size_t i = 0; i < goals.size(); ++i) {
    // A null goal leaves its slot empty and the index goes on, so the later marks still line up
    // with the HUD's widgets.
    if (!goals[i]) continue;
    pf::GameObject* mark = pf::CreateUIObject("EndGameGoalWidget", group);
    auto* rt = mark->GetComponent<pf::RectTransform>();
    rt->SetSizeDelta({side, side});
    // Centres the row with a step of 160: three goals stand at -160, 0 and 160, two at -80 and 80.
    rt->SetAnchoredPosition({(side + 30) * (static_cast<float>(i) - static_cast<float>(goals.size() - 1) / 2), 0});
    auto* widget = mark->AddComponent<EndGameGoalWidget>();
    // Makes one picture of the mark. Raycasts are off so that the pictures do not take clicks.
    auto image = [mark](const std::string& name, pf::Vec2 at, float size, pf::SpritePtr sprite) {
      pf::GameObject* o = pf::CreateUIObject(name, mark);
      o->GetComponent<pf::RectTransform>()->SetSizeDelta({size, size});
      o->GetComponent<pf::RectTransform>()->SetAnchoredPosition(at);
      auto* img = o->AddComponent<pf::UIImage>();
      img->SetSprite(std::move(sprite));
      img->raycastTarget = false;
      return img;
    };
    widget->Image = image("Image", {0, 0}, side, nullptr);
    // Tick and cross share the same place in the lower right corner, so just one of them may be
    // enabled at a time.
    widget->TickImage = image("Tick", {side * 0.35f, -side * 0.35f}, side * 0.5f, ScreenArt::Sprite(ScreenArt::Picture::Tick));
    widget->CrossImage =
        image("Cross", {side * 0.35f, -side * 0.35f}, side * 0.5f, ScreenArt::Sprite(ScreenArt::Picture::Cross));
    // Null without a HUD or without a widget at this index. The mark then gets no goal picture,
    // and its tick or cross is set straight from the counts.
    const LevelGoalWidget* hud = goalsWidget ? goalsWidget->Widget(i) : nullptr;
    if (hud) {
      widget->Initialize(goals[i]->IsComplete(state), *hud);
    } else {
      widget->TickImage->SetEnabled(goals[i]->IsComplete(state));
      widget->CrossImage->SetEnabled(!goals[i]->IsComplete(state));
    }
  }
}

// ---------------------------------------------------------------------------------------------

void WinPopupRewardPanelRenderer::Init(pf::SpritePtr rewardSprite, int amount, float rewardMultiplier,
                                       bool isFirstPassed, bool isFirstPassDoubledBonus,
                                       bool isDifficultModeBonusTarget, int rewardItemId) {
  // Logged first, because the sprite is moved away below and its name could not be read
  // afterwards.
  pf::Log::Info("Init with win popup reward panel renderer : " + std::string(rewardSprite ? rewardSprite->name() : "") +
                ", amount " + std::to_string(amount) + ", multiplier " + std::to_string(rewardMultiplier));
  rewardAmount = amount;
  multiplier = rewardMultiplier;
  itemId = rewardItemId;
  if (auto* image = rewardImg.Get()) {
    // The test must come before the move in the next call, which gives the sprite away. Without a
    // picture the image is switched off.
    image->SetEnabled(rewardSprite != nullptr);
    image->SetSprite(std::move(rewardSprite));
  }
  if (auto* text = rewardText.Get()) text->text = "x" + std::to_string(amount);
  if (auto* badge = bonusIndicator.Get()) {
    badge->Init(isFirstPassed, isDifficultModeBonusTarget, isFirstPassDoubledBonus);
    // The badge starts hidden; RenderMultiplierEffect asks it to appear when the count is due.
    badge->gameObject()->SetActive(false);
  }
}

int WinPopupRewardPanelRenderer::FinalAmount() const {
  // What was really granted goes before the computed product. Until GainRewards has run the
  // product stands in, or 0 when the scaling gives no value.
  if (grantedAmount) return *grantedAmount;
  return Reward::ScaledAmount(rewardAmount, multiplier).value_or(0);
}

void WinPopupRewardPanelRenderer::RenderMultiplierEffect() {
  // The count may start after the badge's animation, when the panel can already be gone, so the
  // callback checks the reference first.
  pf::Ref<WinPopupRewardPanelRenderer> self(this);
  auto count = [self] {
    if (auto* p = self.Get()) p->counting = p->StartCoroutine(p->ApplyMultiplier(kCountTime));
  };
  // The count is handed to the badge to start when it has appeared. A panel without a badge to
  // show starts counting straight away.
  if (auto* badge = bonusIndicator.Get(); badge && badge->canBeShown)
    badge->ShowIndicator(count);
  else
    count();
}

pf::Routine WinPopupRewardPanelRenderer::ApplyMultiplier(float duration) {
  // The count starts once the rewards are granted, and ends on what was granted.
  while (!grantedAmount) co_await pf::NextFrame{};
  // Read after the wait, so it is the granted number and not the computed one.
  const int last = FinalAmount();
  float ratio = 0;
  // Counts up from near 0, not from the base amount. With 10 granted, a duration of 1 second and
  // frames of 0.25, it shows 2, 5 and 8, as nearbyint takes 2.5 to 2 and 7.5 to 8, and then the
  // loop ends.
  for (;;) {
    // A duration of 0 or less finishes the count in the first step instead of dividing by it.
    ratio += duration > 0 ? pf::Time::deltaTime() / duration : 1;
    if (ratio >= 1) break;
    // Never past the number granted on the way.
    const int shown = std::min(last, static_cast<int>(std::nearbyint(ratio * static_cast<float>(last))));
    if (auto* text = rewardText.Get()) text->text = "x" + std::to_string(shown);
    co_await pf::NextFrame{};
  }
  // Sets the exact number at the end, however the frames fell.
  if (auto* text = rewardText.Get()) text->text = "x" + std::to_string(last);
}

void WinPopupRewardPanelRenderer::ShowItemInformation() {
  if (itemId < 0) return;
  BaseScreen* screen = nullptr;
  // Climbs from the panel to the popup around it and takes that popup's screen. A popup without a
  // screen does not stop the climb; if none is found, any screen in the scene will do.
  for (pf::GameObject* o = gameObject(); o && !screen; o = o->Parent())
    if (auto* popup = o->GetComponent<Popup>()) screen = popup->ParentScreen.Get();
  if (!screen) screen = pf::GameObject::FindObjectOfType<BaseScreen>();
  if (!screen) return;
  // Copied so that the callback does not need this panel when the description popup opens.
  const int id = itemId;
  screen->OpenPopup<ItemDescriptionPopup>("Popups/ItemDescriptionPopup", [id](ItemDescriptionPopup* popup) { popup->Init(id); });
}

void EndGamePopup::OnCloseButtonPressed() {
  // The screen is looked up before Close, so nothing has to be read from the popup once it is
  // closing.
  GameScreen* screen = GameScreenOf(*this);
  Close();
  if (screen) screen->BackToPreviousScene();
}

void EndGamePopup::OnReplayButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return;
  ItemManager* items = ItemManager::Instance();
  // Without a heart the alert opens and this popup stays, so the player can still replay after
  // getting one. If there is no item manager, hearts are not checked.
  if (items && items->GetLiveNum() <= 0) {
    items->ShowNotEnoughAlert(screen, EntityType::Heart, 1);
    return;
  }
  Close();
  if (screen->GameLogic) screen->GameLogic->RestartGame();
  screen->CloseTopCanvas();
}

// ---------------------------------------------------------------------------------------------

void WinPopup::Awake() {
  EndGamePopup::Awake();
  // Hidden at first, because SetRewards uses the banner just for a first pass or elite mode.
  if (auto* banner = firstPassEffect.Get()) banner->gameObject()->SetActive(false);
}

void WinPopup::Start() {
  EndGamePopup::Start();
  StartCoroutine(PlayParticles());
  // The first argument tells the result: 1 here, 0 in LosePopup.
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(1, 0, CurrentLevel(), 0, 0);
}

pf::Routine WinPopup::PlayParticles() {
  // Once the popup has grown to its size.
  while (transform().localScale().x < 0.95f) co_await pf::NextFrame{};
  co_await pf::WaitForSeconds{1};
  if (pf::GameObject* holder = particleEffectsHolderObj.Get()) holder->SetActive(true);
}

void WinPopup::SetStars(int starCount) {
  stars = starCount;
  pf::SpritePtr sprite = enabledStarSprite;
  if (EliteMode()) {
    // This method saves stars in elite mode only; the other mode's stars are shown but not written
    // here.
    LevelPopupSaves::DifficultStars(CurrentLevel()).Set(stars);
    if (difficultModeStarSprite) sprite = difficultModeStarSprite;
  }
  for (int i = 0; i < 3; ++i) {
    pf::UIImage* image = starImages[static_cast<size_t>(i)].Get();
    if (!image) continue;
    // Without a picture for an unlit star the lit one is used, and the grey tint below tells them
    // apart. With 2 stars, places 0 and 1 are white with sparkles and place 2 is grey without.
    image->SetSprite(i < stars || !disabledStarSprite ? sprite : disabledStarSprite);
    image->color = i < stars ? pf::Color::White() : kGreyStar;
    if (pf::GameObject* sparkles = starParticles[static_cast<size_t>(i)].Get()) sparkles->SetActive(i < stars);
  }
}

void WinPopup::SetRewards(const std::vector<RewardPtr>& rewards) {
  // The panels must exist first, since the count below walks over them.
  EndGamePopup::SetRewards(rewards);
  const bool first = Values::IsFirstPass();
  if (!first && !EliteMode()) return;  // plain amounts, no banner
  pf::Ref<WinPopup> self(this);
  // Starts all panels together. It is passed to the banner as a callback, so the numbers wait for
  // it.
  auto count = [self] {
    if (WinPopup* p = self.Get())
      for (const auto& panel : p->panels)
        if (auto* r = panel.Get()) r->RenderMultiplierEffect();
  };
  FirstPassEffect* banner = firstPassEffect.Get();
  if (!banner) return count();
  // On an elite first pass the first-pass banner is the one shown; the elite one is for replays.
  if (first)
    banner->Init(0.5f, firstPassIconSprite, Translations::Translate("FirstPassReward", "FirstPassReward"), count);
  else
    banner->Init(0.5f, hardModeIconSprite, Translations::Translate("DifficultMode", "DifficultMode"), count);
}

// ---------------------------------------------------------------------------------------------

void LosePopup::Start() {
  EndGamePopup::Start();
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(0, 0, CurrentLevel(), 0, 0);
}

void LosePopup::OnCloseButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return EndGamePopup::OnCloseButtonPressed();
  pf::Ref<LosePopup> self(this);
  // The screen ends the game first and the ordinary closing follows in its callback.
  screen->OnEndGame([self] {
    // The qualified name calls the base version directly. A plain call would come back to this
    // override and ask the screen to end the game again.
    if (auto* p = self.Get()) p->EndGamePopup::OnCloseButtonPressed();
  });
}

void LosePopup::OnReplayButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return EndGamePopup::OnReplayButtonPressed();
  pf::Ref<LosePopup> self(this);
  screen->OnEndGame([self] {
    // Qualified for the same reason. The check for hearts is in the base version, so it is made
    // after the game has ended.
    if (auto* p = self.Get()) p->EndGamePopup::OnReplayButtonPressed();
  });
}

// ---------------------------------------------------------------------------------------------

void SuggestionManager::Start() {
  if (!screen) screen = pf::GameObject::FindObjectOfType<BaseScreen>();
}

void SuggestionManager::Suggest(const std::string& word) {
  // The level map's tabs read the word and open there.
  ::ScreenSaves::Suggestion().Set(word);
  // Goes through the popup's own close button, so the game is ended as if the player had pressed
  // it. Without a lose popup the word is just saved.
  if (auto* popup = pf::GameObject::FindObjectOfType<LosePopup>()) popup->OnCloseButtonPressed();
}

void SuggestionManager::ShowPassLevelInfoPopup() {
  // The level's top lists have no popup yet: its button stays hidden.
  pf::Log::Warning("no top list of level " + std::to_string(CurrentLevel()) + " to show");
}

// ---------------------------------------------------------------------------------------------

void LoseRewardPopup::Init(const std::string& descriptionStr, std::function<void()> onAccept,
                           std::function<void()> onCancel) {
  if (descriptionText) descriptionText->text = descriptionStr;
  onAcceptAction = std::move(onAccept);
  onCancelAction = std::move(onCancel);
  rewardLabels.clear();
  const int n = CurrentLevel();
  std::vector<RewardPtr> rewards;
  // The reward list is indexed from 0 while the saved level counts from 1: level 1 asks for index
  // 0.
  if (levelSystem) rewards = levelSystem->GetLevelRewards(n - 1);
  // Shows the plain amounts, without the first-pass or elite multipliers that SetRewards applies.
  for (const RewardPtr& reward : rewards)
    if (reward) AddPanelTo(rewardsHolder.Get(), RewardSprite(*reward), reward->amount, "", rewardLabels);
  // The diamond a first pass pays, shown here as part of what would be lost.
  AddPanelTo(rewardsHolder.Get(), DiamondSprite(), 1, "", rewardLabels);
}

void LoseRewardPopup::OnAcceptButtonPressed() {
  if (onAcceptAction) onAcceptAction();
}

void LoseRewardPopup::OnCancelButtonPressed() {
  if (onCancelAction) onCancelAction();
}

void LoseRewardPopup::Open(BaseScreen* screen, std::function<void()> onAccept, std::function<void()> onCancel) {
  if (!screen) return;
  // The caller's actions are copied into the callback, because the popup may be ready after Open
  // has returned.
  screen->OpenPopup<LoseRewardPopup>(kKey, [onAccept, onCancel](LoseRewardPopup* popup) {
    pf::Ref<LoseRewardPopup> self(popup);
    popup->Init(
        Translations::Translate("LoseRewardAlert", "LoseRewardAlert"),
        [self, onAccept] {
          // Closes before the caller's action runs, since that action may open another popup.
          if (auto* p = self.Get()) p->Close();
          if (onAccept) onAccept();
        },
        [self, onCancel] {
          if (auto* p = self.Get()) p->Close();
          if (onCancel) onCancel();
        });
  });
}

// ---------------------------------------------------------------------------------------------

void OutOfBubblesPopup::SetInfo(GameScreen* screen) {
  gameScreen = pf::Ref<GameScreen>(screen);
  // Without a screen or its configuration the popup still fills itself, with "+ 0" bubbles and a
  // price of 0.
  const GameConfiguration* config = screen && screen->GameConfig ? screen->GameConfig.get() : nullptr;
  const int extra = config ? config->NumExtraBubbles : 0;
  if (numBubblesText) numBubblesText->text = "+ " + std::to_string(extra);
  if (questionText)
    questionText->text = Translations::Translate("OutOfBubblesDescriptionPrefix", "OutOfBubblesDescriptionPrefix") +
                         " " + std::to_string(extra) + " " +
                         Translations::Translate("OutOfBubblesDescriptionSuffix", "OutOfBubblesDescriptionSuffix");
  if (priceText) priceText->text = std::to_string(config ? config->ExtraBubblesCost.amount : 0);
  if (priceIconImage)
    priceIconImage->SetSprite(config && config->ExtraBubblesCost.entityType == EntityType::Coin
                                  ? ScreenArt::Sprite(ScreenArt::Picture::Coin)
                                  : DiamondSprite());
  // Exactly one of the two buttons is active: the free one while chances are left today, otherwise
  // the paid one.
  const bool free = Values::HasDailyFreeContinueChances();
  if (auto* button = freeContinueButtonObj.Get()) button->SetActive(free);
  if (auto* button = continueButtonObj.Get()) button->SetActive(!free);
  if (free && freeContinueLevelText) {
    const int limit = Values::MID_SUBSCRIPTION_FREE_CONTINUE_LIMIT;
    const int used = LevelPopupSaves::FreeContinuesToday().Get();
    std::string text = Translations::Translate("FreeAddBubbleButtonStr", "FreeAddBubbleButtonStr");
    // Replaces the first match only. A translation without the placeholder stays as it is.
    auto replace = [&text](const std::string& what, const std::string& with) {
      if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    };
    // With a limit of 3 and 1 already used, "$prop" becomes 2 and "$limit" becomes 3.
    replace("$prop", std::to_string(limit - used));
    replace("$limit", std::to_string(limit));
    freeContinueLevelText->text = text;
  }
}

void OutOfBubblesPopup::OnBuyButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  ItemManager* items = ItemManager::Instance();
  if (!screen || !items || !screen->GameConfig) return;
  // Copied by value, because the callback below may run when the screen and its configuration are
  // gone.
  const GameConfiguration::Cost cost = screen->GameConfig->ExtraBubblesCost;
  pf::Ref<OutOfBubblesPopup> self(this);
  items->PurchaseButtonOnClick(
      screen, cost.entityType, cost.amount,
      [self, cost] {
        if (OrvikStat* stat = OrvikStat::Instance())
          stat->SendDiamondPurchase(cost.amount, "diamond_buy_extra_bubbles", true);
        if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("diamond_buy_extra_bubbles", true);
        if (ResourceManager* resources = ResourceManager::Instance()) resources->ContinueMainLevel(CurrentLevel());
        Increase(LevelPopupSaves::DiamondContinues(CurrentLevel()));
        // The statistics and the counter above do not need the popup and are written even if it is
        // gone; only the game's continuation depends on it.
        if (auto* p = self.Get()) p->ContinueGame();
      },
      {});
}

void OutOfBubblesPopup::OnFreeBuyButtonPressed() {
  // Checked again on the press, since the chances may have run out after SetInfo showed the
  // button.
  if (!Values::HasDailyFreeContinueChances()) return;
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("free_buy_extra_bubbles", true);
  // Uses up one of today's chances before the game goes on; SetInfo reads this counter for the
  // number left.
  Increase(LevelPopupSaves::FreeContinuesToday());
  ContinueGame();
}

void OutOfBubblesPopup::ContinueGame() {
  // Taken before Close, as in the other buttons. Both the paid and the free way end here.
  GameScreen* screen = gameScreen.Get();
  Close();
  if (screen && screen->GameLogic) screen->GameLogic->ContinueGame();
}

void OutOfBubblesPopup::OnQuitButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  Close();
  if (!screen) return;
  // With no first-pass bonus to lose there is nothing to confirm, so the lose popup opens
  // directly.
  if (!Values::IsFirstPass()) {
    screen->OpenLosePopupAsync();
    return;
  }
  // Giving up the first pass loses its bonus: the player confirms, or goes back to the offer.
  pf::Ref<GameScreen> ref(screen);
  LoseRewardPopup::Open(
      screen,
      [ref] {
        if (auto* s = ref.Get()) s->OpenLosePopupAsync();
      },
      [ref] {
        if (auto* s = ref.Get())
          s->OpenPopup<IContinueOfferPopup>(kKey, [ref](IContinueOfferPopup* offer) { offer->SetInfo(ref.Get()); });
      });
}

}  // namespace PellmoraKit
