#pragma once
// The popups the game screen opens by name ("Popups/<Name>"). They sit above the screen, so the
// screen knows them only through these; game/popups implements them.
#include <functional>
#include <string>
#include <vector>

#include "economy/reward.h"
#include "game/board/level_goal.h"
#include "ui/screens/popup.h"

namespace PellmoraKit {

class GameScreen;
class LevelGoalsWidget;
class LevelInfo;

// "Popups/LevelGoalsPopup": shows the level's goals, closes itself and starts play.
class ILevelGoalsPopup : public Popup {
 public:
  virtual void SetGoals(const LevelInfo* levelInfo) = 0;
};

// "Popups/TileDescriptionPopup": one tile's picture, name and description.
class ITileDescriptionPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/TileDescriptionPopup";
  virtual void Init(const std::string& tileName) = 0;
};

// The end popups of a level ("Popups/WinPopup", "Popups/LosePopup").
class IEndGamePopup : public Popup {
 public:
  virtual void SetScore(int score) = 0;
  // Shows the rewards of the level with their multipliers; GainRewards grants them once.
  virtual void SetRewards(const std::vector<RewardPtr>& /*rewards*/) {}
  virtual void GainRewards(const std::vector<RewardPtr>& /*rewards*/) {}
  // The win popup's stars (0, 2 or 3).
  virtual void SetStars(int /*stars*/) {}
  // A mark per goal, ticked or crossed, with the HUD's picture of it.
  virtual void SetGoals(const std::vector<GoalPtr>& /*goals*/, const GoalCounts& /*state*/,
                        const LevelGoalsWidget* /*goalsWidget*/) {}
};

// "Popups/OutOfBubblesPopup", "Popups/ChallengeContinuePopup", "Popups/EventLevelContinuePopup":
// a continue for a price, or the end of the level.
class IContinueOfferPopup : public Popup {
 public:
  virtual void SetInfo(GameScreen* screen) = 0;
};

// A conditioned popup offered when a level is left that takes the way on itself (it calls it
// when it is done) instead of leaving it to its closing.
class ISpecialCallbackInitable {
 public:
  virtual ~ISpecialCallbackInitable() = default;
  virtual void Init(std::function<void()> callback) = 0;
};

// The end popups of challenge runs and event levels are end popups (above) that also take one of
// these (the popup component is found by either type).
// "Popups/EndChallengePopup": the end of a challenge run of n levels won.
class IEndChallengePopup {
 public:
  virtual ~IEndChallengePopup() = default;
  virtual void Init(int completeChallengeLevelNum) = 0;
};
// "Popups/WinEventPopup" (the bubbles left) and "Popups/LoseEventPopup" (the chain starts over).
class IWinEventPopup {
 public:
  virtual ~IWinEventPopup() = default;
  virtual void Init(int remainBubbleNum) = 0;
};
class ILoseEventPopup {
 public:
  virtual ~ILoseEventPopup() = default;
  virtual void Init() = 0;
};

}  // namespace PellmoraKit
