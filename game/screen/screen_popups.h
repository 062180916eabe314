#pragma once
// The popups the game screen opens by name ("Popups/<Name>"). They sit above the screen, so the
// screen knows them only through these; game/popups implements them.
#include <vector>

#include "economy/reward.h"
#include "ui/screens/popup.h"

namespace PellmoraKit {

class GameScreen;
class LevelInfo;

// "Popups/LevelGoalsPopup": shows the level's goals, closes itself and starts play.
class ILevelGoalsPopup : public Popup {
 public:
  virtual void SetGoals(const LevelInfo* levelInfo) = 0;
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
};

// "Popups/OutOfBubblesPopup": extra bubbles for a price, or the lose popup.
class IContinueOfferPopup : public Popup {
 public:
  virtual void SetInfo(GameScreen* screen) = 0;
};

}  // namespace PellmoraKit
