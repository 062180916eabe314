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
#include "game/screen/game_screen.h"
#include "game/screen/screen_art.h"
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

constexpr float kRewardPanelWidth = 200;

int CurrentLevel() { return ProgressSaves::LastSelectedLevel().Get(); }
bool EliteMode() { return LevelPopupSaves::EliteMode().Get() > 0; }
GameScreen* GameScreenOf(const Popup& popup) { return dynamic_cast<GameScreen*>(popup.ParentScreen.Get()); }

pf::SpritePtr RewardSprite(const Reward& reward) {
  if (dynamic_cast<const CoinReward*>(&reward)) return ScreenArt::Sprite(ScreenArt::Picture::Coin);
  if (dynamic_cast<const HeartReward*>(&reward)) return Art::Sprite(Art::CollectableKey(0));
  if (auto* item = dynamic_cast<const ItemReward*>(&reward)) return Art::Sprite(Art::PurchasableBoosterKey(item->itemId % 4));
  return nullptr;
}

void Increase(const SavedValue<int>& count) { count.Set(count.Get() + 1); }

// "x2", "x1.5", "x3".
std::string MultiplierBadge(float multiplier) {
  const int tenths = static_cast<int>(std::lround(multiplier * 10));
  return "x" + std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// A diamond: the gem bubble of the art.
pf::SpritePtr DiamondSprite() { return Art::BubbleSprite(4); }

}  // namespace

float EndGamePopup::RewardMultiplier(const Reward& reward, bool firstPass, bool elite) {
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

void EndGamePopup::SetRewards(const std::vector<RewardPtr>& rewards) {
  const bool first = Values::IsFirstPass();
  const bool elite = EliteMode();
  pf::Log::Info("isFirstPass " + std::string(first ? "True" : "False") + ", isEliteMode " + (elite ? "True" : "False"));
  for (const RewardPtr& reward : rewards) {
    if (!reward) continue;
    const float multiplier = RewardMultiplier(*reward, first, elite);
    // The amount the grant gives for the reward's fixed amount.
    const int amount = Reward::ScaledAmount(reward->amount, multiplier).value_or(0);
    AddRewardPanel(RewardSprite(*reward), amount, multiplier > 1 ? MultiplierBadge(multiplier) : "");
  }
  if (first) AddRewardPanel(DiamondSprite(), 1, "");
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
  for (const RewardPtr& reward : rewards)
    if (reward && !reward->AddTo(change, RewardMultiplier(*reward, first, elite)))
      pf::Log::Error("a level reward is left out: " + reward->ToString());
  if (first) change.prefAdds.emplace_back(DiamondsSystem::KEY, 1);
  change.prefSets.emplace_back(LevelPopupSaves::FirstPassRewardClaimed(CurrentLevel()).key(), 1);
  if (!items->Commit(change)) pf::Log::Error("the level's rewards are refused; the first pass stays open");
}

void EndGamePopup::OnCloseButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  Close();
  if (screen) screen->BackToPreviousScene();
}

void EndGamePopup::OnReplayButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return;
  ItemManager* items = ItemManager::Instance();
  if (items && items->GetLiveNum() <= 0) {
    items->ShowNotEnoughAlert(screen, EntityType::Heart, 1);
    return;
  }
  Close();
  if (screen->GameLogic) screen->GameLogic->RestartGame();
  screen->CloseTopCanvas();
}

// ---------------------------------------------------------------------------------------------

void WinPopup::Start() {
  EndGamePopup::Start();
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(1, 0, CurrentLevel(), 0, 0);
}

void WinPopup::SetStars(int starCount) {
  stars = starCount;
  pf::SpritePtr sprite = enabledStarSprite;
  if (EliteMode()) {
    LevelPopupSaves::DifficultStars(CurrentLevel()).Set(stars);
    if (difficultModeStarSprite) sprite = difficultModeStarSprite;
  }
  for (int i = 0; i < 3; ++i) {
    pf::UIImage* image = starImages[static_cast<size_t>(i)].Get();
    if (!image) continue;
    image->SetSprite(i < stars || !disabledStarSprite ? sprite : disabledStarSprite);
    image->color = i < stars ? pf::Color::White() : kGreyStar;
  }
}

void WinPopup::SetRewards(const std::vector<RewardPtr>& rewards) {
  EndGamePopup::SetRewards(rewards);
  if (!bannerText) return;
  if (Values::IsFirstPass())
    bannerText->text = Translations::Translate("FirstPassReward", "FirstPassReward");
  else if (EliteMode())
    bannerText->text = Translations::Translate("DifficultMode", "DifficultMode");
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
  screen->OnEndGame([self] {
    if (auto* p = self.Get()) p->EndGamePopup::OnCloseButtonPressed();
  });
}

void LosePopup::OnReplayButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return EndGamePopup::OnReplayButtonPressed();
  pf::Ref<LosePopup> self(this);
  screen->OnEndGame([self] {
    if (auto* p = self.Get()) p->EndGamePopup::OnReplayButtonPressed();
  });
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
  if (levelSystem) rewards = levelSystem->GetLevelRewards(n - 1);
  for (const RewardPtr& reward : rewards)
    if (reward) AddPanelTo(rewardsHolder.Get(), RewardSprite(*reward), reward->amount, "", rewardLabels);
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
  screen->OpenPopup<LoseRewardPopup>(kKey, [onAccept, onCancel](LoseRewardPopup* popup) {
    pf::Ref<LoseRewardPopup> self(popup);
    popup->Init(
        Translations::Translate("LoseRewardAlert", "LoseRewardAlert"),
        [self, onAccept] {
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
  const bool free = Values::HasDailyFreeContinueChances();
  if (auto* button = freeContinueButtonObj.Get()) button->SetActive(free);
  if (auto* button = continueButtonObj.Get()) button->SetActive(!free);
  if (free && freeContinueLevelText) {
    const int limit = Values::MID_SUBSCRIPTION_FREE_CONTINUE_LIMIT;
    const int used = LevelPopupSaves::FreeContinuesToday().Get();
    std::string text = Translations::Translate("FreeAddBubbleButtonStr", "FreeAddBubbleButtonStr");
    auto replace = [&text](const std::string& what, const std::string& with) {
      if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    };
    replace("$prop", std::to_string(limit - used));
    replace("$limit", std::to_string(limit));
    freeContinueLevelText->text = text;
  }
}

void OutOfBubblesPopup::OnBuyButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  ItemManager* items = ItemManager::Instance();
  if (!screen || !items || !screen->GameConfig) return;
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
        if (auto* p = self.Get()) p->ContinueGame();
      },
      {});
}

void OutOfBubblesPopup::OnFreeBuyButtonPressed() {
  if (!Values::HasDailyFreeContinueChances()) return;
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("free_buy_extra_bubbles", true);
  Increase(LevelPopupSaves::FreeContinuesToday());
  ContinueGame();
}

void OutOfBubblesPopup::ContinueGame() {
  GameScreen* screen = gameScreen.Get();
  Close();
  if (screen && screen->GameLogic) screen->GameLogic->ContinueGame();
}

void OutOfBubblesPopup::OnQuitButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  Close();
  if (!screen) return;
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
