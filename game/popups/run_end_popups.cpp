/*
 * Ends or interrupts challenge runs and event levels. EndChallengePopup pays and records a
 * finished run, while the win and lose popups show an event chain's progress and move it on or
 * reset it. RunContinuePopup holds the shared purchase flow of the two continue offers, and its
 * subclasses supply the text, the report name and what buying or declining does. Chain progress
 * lives in GameScreenServices, so the order of resetting it and reading its text matters. Handlers
 * fetch the screen before Close and use it afterwards.
 */
#include "game/popups/run_end_popups.h"

#include <memory>

#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/game_screen.h"
#include "game/screen/screen_services.h"
#include "game/skills/character_game_logic.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

namespace {

GameScreen* GameScreenOf(const Popup& popup) { return dynamic_cast<GameScreen*>(popup.ParentScreen.Get()); }

// The next event level's start popup, opened on screen.
void OpenNextEventLevel(BaseScreen* screen) {
  if (!screen) return;
  screen->OpenPopup<StartEventGamePopup>(StartEventGamePopup::kKey,
                                         [](StartEventGamePopup* start) { start->LoadEventLevel(true); });
}

}  // namespace

std::string LevelChainProgressText() {
  const GameScreenServices& services = GameScreenServices::Current();
  const int length = services.CurrentLevelChainLength();
  const int reached = services.CurrentLevelIdx();
  std::string marks;
  // A chain of 5 with index 2 gives two filled and three hollow marks, with spaces between but
  // none at the end. A length of 0 gives an empty text.
  for (int i = 0; i < length; ++i) marks += (i < reached ? "\u25CF" : "\u25CB") + std::string(i + 1 < length ? " " : "");
  return marks;
}

// ---------------------------------------------------------------------------------------------

void EndChallengePopup::Init(int n) {
  Values::IncreaseWinInPackage("FinishChallengeDaily");
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(1, 1, n, 0, 0);
  SetScore(n);
  // The run's coins, as they are: no first-pass bonus of the last main level applies here.
  const std::vector<IapPack::IapReward> rewards = {IapPack::IapReward(EntityType::Coin, -1, kCoinsPerLevel * n)};
  // The first call sets the rewards on the popup and the second grants them: 7 levels won give 140
  // coins. WinEventPopup makes just the first call, as its rewards are already paid.
  SimpleSetRewards(rewards);
  SimpleGainRewards(rewards);

  if (auto* badge = highScoreObj.Get()) badge->SetActive(false);
  const int best = ProgressSaves::ChallengeLevelHighScore().Get();
  // Equalling the best is not a new record. The old best is read before Set overwrites it, because
  // the report needs both numbers.
  if (best >= n) return;
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogChallengeModeHighScore(best, n);
  ProgressSaves::ChallengeLevelHighScore().Set(n);
  newHighScore = true;
  StartCoroutine(HighScoreAnimation());
}

void EndChallengePopup::SetScore(int score) {
  if (scoreText) scoreText->text = std::to_string(score);
}

pf::Routine EndChallengePopup::HighScoreAnimation() {
  co_await pf::WaitForSeconds{0.3f};
  pf::Log::Warning("You reached a high score");
  if (auto* shine = highScoreShineObj.Get()) shine->SetActive(false);
  pf::GameObject* badge = highScoreObj.Get();
  // Without a badge only the animation is dropped; Init has already saved the new best.
  if (!badge) co_return;
  badge->SetActive(true);
  badge->transform().SetLocalScale({3, 3, 0});
  // The tween ends half a second later, so its callback holds a handle of its own and not the
  // popup. The sound plays even if the shine is gone by then.
  pf::Ref<pf::GameObject> shine = highScoreShineObj;
  pf::Tweens::Scale(badge->transform(), {1, 1, 1}, 0.5f).OnComplete([shine] {
    if (auto* s = shine.Get()) s->SetActive(true);
    SoundPlayer::PlaySoundFx("Bump");
  });
}

// ---------------------------------------------------------------------------------------------

void WinEventPopup::Init(int remainBubbleNum) {
  GameScreenServices& services = GameScreenServices::Current();
  SetScore(remainBubbleNum);
  // In a chain of 5, index 4 still leaves a level to play; index 5 means the chain is complete.
  const bool goesOn = services.CurrentLevelIdx() < services.CurrentLevelChainLength();
  if (levelChainText) {
    levelChainText->text = LevelChainProgressText();
    levelChainText->gameObject()->SetActive(goesOn);
  }
  if (auto* button = continueEventLevelButtonObj.Get()) button->SetActive(goesOn);
  if (goesOn) return;
  // Read before OnLevelChainComplete tells the services that this chain is over.
  const std::vector<IapPack::IapReward> rewards = services.GetCurrentEventLevelChainRewards();
  std::string listed;
  for (const IapPack::IapReward& reward : rewards)
    listed += (listed.empty() ? "" : ",") + std::to_string(static_cast<int>(reward.entityType)) + ":" +
              std::to_string(reward.amount);
  pf::Log::Info("rewards : " + listed);
  // Paid already, in the same saved change as the chain's completion (PassEventLevel).
  SimpleSetRewards(rewards);
  services.OnLevelChainComplete();
}

void WinEventPopup::ContinueEventLevelButtonOnClick() {
  BaseScreen* screen = ParentScreen.Get();
  Close();
  OpenNextEventLevel(screen);
}

// ---------------------------------------------------------------------------------------------

void LoseEventPopup::Init() {
  // The reset comes first so that the text below shows the chain as it now stands.
  GameScreenServices::Current().ResetLevelChainProgress();
  if (levelChainText) levelChainText->text = LevelChainProgressText();
}

void LoseEventPopup::OnCloseButtonPressed() {
  GameScreen* screen = GameScreenOf(*this);
  if (!screen) return EndGamePopup::OnCloseButtonPressed();
  pf::Ref<LoseEventPopup> self(this);
  // The base close is put off until OnEndGame calls back; without a game screen it runs at once.
  screen->OnEndGame([self] {
    // The qualified name is needed: a plain virtual call would enter this override again and never
    // reach the base.
    if (auto* p = self.Get()) p->EndGamePopup::OnCloseButtonPressed();
  });
}

void LoseEventPopup::OnReplayButtonPressed() {
  BaseScreen* screen = ParentScreen.Get();
  Close();
  OpenNextEventLevel(screen);
}

// ---------------------------------------------------------------------------------------------

void RunContinuePopup::SetInfo(GameScreen* screen) {
  gameScreen = pf::Ref<GameScreen>(screen);
  if (!screen) return;
  if (passLevelText) passLevelText->text = PassLevelString(*screen);
  const GameConfiguration* config = screen->GameConfig.get();
  // Without a configuration the price reads 0, but OnBuyButtonPressed then refuses to start a
  // purchase.
  const std::string price = std::to_string(config ? config->ContinueChallengeCost.amount : 0);
  if (priceText) priceText->text = price;
  if (priceBorderText) priceBorderText->text = price;
  ItemManager* items = ItemManager::Instance();
  if (priceIconImage && items && config)
    priceIconImage->SetSprite(items->GetEntitySprite(config->ContinueChallengeCost.entityType, -1, 0, ""));
}

void RunContinuePopup::OnBuyButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  ItemManager* items = ItemManager::Instance();
  if (!screen || !items || !screen->GameConfig) return;
  // Cost and report name are copied now, so the callback can still report the purchase when the
  // popup no longer exists.
  const GameConfiguration::Cost cost = screen->GameConfig->ContinueChallengeCost;
  const std::string name = PurchaseName();
  pf::Ref<RunContinuePopup> self(this);
  items->PurchaseButtonOnClick(
      screen, cost.entityType, cost.amount,
      [self, cost, name] {
        // Reported before the popup is tested, since the payment counts whether or not the popup
        // is still there.
        if (OrvikStat* stat = OrvikStat::Instance()) stat->SendDiamondPurchase(cost.amount, name, true);
        if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
        RunContinuePopup* popup = self.Get();
        if (!popup) return;
        // Fetched before Close, then used to continue the run on the screen's game logic.
        GameScreen* s = popup->gameScreen.Get();
        popup->Close();
        if (s && s->GameLogic) popup->Continue(*s->GameLogic);
      },
      {});
}

void RunContinuePopup::OnQuitButtonPressed() {
  GameScreen* screen = gameScreen.Get();
  Close();
  // The subclass opens the popup that ends the run, after this offer has closed.
  if (screen) Decline(*screen);
}

std::string ChallengeContinuePopup::PassLevelString(const GameScreen& screen) const {
  // Reads as prefix, number of levels won, suffix, so translations can word both sides of the
  // number.
  return Translations::Translate("ChallengeLevelStatusPrefix", "ChallengeLevelStatusPrefix") + " " +
         std::to_string(screen.CompleteChallengeNum()) + " " +
         Translations::Translate("ChallengeLevelStatusSuffix", "ChallengeLevelStatusSuffix");
}
void ChallengeContinuePopup::Continue(CharacterGameLogic& logic) { logic.ContinueChallengeLevel(); }
void ChallengeContinuePopup::Decline(GameScreen& screen) { screen.OpenEndChallengePopupAsync(); }

void EventLevelContinuePopup::Start() {
  RunContinuePopup::Start();
  // LoseEventPopup::Init is what resets the chain, so this still shows the progress reached so
  // far.
  if (levelChainText) levelChainText->text = LevelChainProgressText();
}
std::string EventLevelContinuePopup::PassLevelString(const GameScreen&) const {
  return Translations::Translate("EventLevelChainResetAlert", "EventLevelChainResetAlert");
}
void EventLevelContinuePopup::Continue(CharacterGameLogic& logic) { logic.ContinueEventLevel(); }
void EventLevelContinuePopup::Decline(GameScreen& screen) { screen.OpenLoseEventLevelPopupAsync(); }

}  // namespace PellmoraKit
