#pragma once
// The popups that end or interrupt a challenge run or an event level: the end of a challenge run
// (20 coins per level won, a badge for a new best), the paid continue offers of both, and the win
// and lose popups of an event level.
#include <string>

#include "game/popups/end_popups.h"
#include "platform/core/routine.h"

namespace PellmoraKit {

class CharacterGameLogic;

class EndChallengePopup : public EndGamePopup, public IEndChallengePopup {
 public:
  static constexpr const char* kKey = "Popups/EndChallengePopup";
  static constexpr int kCoinsPerLevel = 20;

  pf::Ref<pf::GameObject> highScoreObj, highScoreShineObj;

  // Pays for the levels won, reports the run and, for a new best, saves it and shows the badge.
  void Init(int completeChallengeLevelNum) override;
  // The number of levels won, under its own label.
  void SetScore(int score) override;
  bool IsNewHighScore() const { return newHighScore; }

 private:
  pf::Routine HighScoreAnimation();
  bool newHighScore = false;
};

// The text of the current event chain: one mark per level, filled up to the level reached.
std::string LevelChainProgressText();

class WinEventPopup : public EndGamePopup, public IWinEventPopup {
 public:
  static constexpr const char* kKey = "Popups/WinEventPopup";

  pf::Ref<pf::Text> levelChainText;
  pf::Ref<pf::GameObject> continueEventLevelButtonObj;

  // The chain goes on (the next level is offered), or it is complete and pays its rewards.
  void Init(int remainBubbleNum) override;
  void ContinueEventLevelButtonOnClick();
};

class LoseEventPopup : public EndGamePopup, public ILoseEventPopup {
 public:
  static constexpr const char* kKey = "Popups/LoseEventPopup";

  pf::Ref<pf::Text> levelChainText;

  // The chain starts over.
  void Init() override;
  void OnCloseButtonPressed() override;
  void OnReplayButtonPressed() override;
};

// The continue offers of a challenge run and an event level: the same price, "ContinueChallengeCost".
class RunContinuePopup : public IContinueOfferPopup {
 public:
  pf::Ref<pf::Text> passLevelText, priceText, priceBorderText;
  pf::Ref<pf::UIImage> priceIconImage;
  pf::Ref<GameScreen> gameScreen;

  void SetInfo(GameScreen* screen) override;
  void OnBuyButtonPressed();
  void OnQuitButtonPressed();

 protected:
  virtual std::string PassLevelString(const GameScreen& screen) const = 0;
  // The name of the purchase in the reports.
  virtual const char* PurchaseName() const = 0;
  virtual void Continue(CharacterGameLogic& logic) = 0;
  virtual void Decline(GameScreen& screen) = 0;
};

class ChallengeContinuePopup : public RunContinuePopup {
 public:
  static constexpr const char* kKey = "Popups/ChallengeContinuePopup";

 protected:
  std::string PassLevelString(const GameScreen& screen) const override;
  const char* PurchaseName() const override { return "diamond_buy_continue_challenge"; }
  void Continue(CharacterGameLogic& logic) override;
  void Decline(GameScreen& screen) override;
};

class EventLevelContinuePopup : public RunContinuePopup {
 public:
  static constexpr const char* kKey = "Popups/EventLevelContinuePopup";
  pf::Ref<pf::Text> levelChainText;
  void Start() override;

 protected:
  std::string PassLevelString(const GameScreen& screen) const override;
  const char* PurchaseName() const override { return "diamond_buy_continue_event_level"; }
  void Continue(CharacterGameLogic& logic) override;
  void Decline(GameScreen& screen) override;
};

}  // namespace PellmoraKit
