#pragma once
// The challenge popup of the level map ("Popups/ChallengeLevelPopup"): the best run so far, the
// milestone rewards over it on a bar of 0 to 30 levels, the numbered challenge levels and the
// button that starts a challenge run in the game screen.
#include <memory>
#include <vector>

#include "economy/iap_reward.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"
#include "ui/screens/self_initable.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace Orvik::UI {
class RewardedProgressBar;
}

struct EconomyChange;

namespace PellmoraKit {

class ChallengeLevelSystem;

// One numbered challenge level: current, played (with its stars) or locked, from the challenge
// progress (ChallengeSaves), never from the main levels' keys.
class ChallengeLevelButton : public pf::Component {
 public:
  enum class State { Current, Played, Locked };

  int NumLevel = 0;
  // The challenge catalogue: its count bounds the buttons that can start.
  std::shared_ptr<ChallengeLevelSystem> levelSystem;
  pf::SpritePtr currentButtonSprite, playedButtonSprite, lockedButtonSprite, yellowStarSprite;
  pf::Ref<pf::UIImage> buttonImage;
  pf::Ref<pf::Text> numLevelTextBlue, numLevelTextPink;
  pf::Ref<pf::UIImage> star1, star2, star3;

  // The state of button n against the current challenge level.
  static State StateOf(int numLevel, int currentLevel);
  // The stars a played button colours for the saved count: 1 or 2 as saved, any other count 3.
  static int ShownStars(int savedStars);

  void Init(int numLevel);
  State GetState() const { return state; }
  // The challenge level's start popup; the lives shop without lives; an alert beyond the catalogue.
  void OnButtonPressed();

 private:
  State state = State::Locked;
};

class ChallengeLevelPopup : public Popup, public ISelfInitable {
 public:
  static constexpr const char* kKey = "Popups/ChallengeLevelPopup";
  // The bar's scale in levels, whatever the catalogue's length.
  static constexpr int kBarMaximum = 30;

  pf::Ref<pf::GameObject> levelsHolderT;
  pf::TemplateBuilder challengeLevelButtonTemplate;
  pf::Ref<pf::GameObject> startChallengeButtonObj;
  pf::Ref<pf::Text> highScoreText;
  // Its segments are the best scores at which the milestones open, one reward each.
  pf::Ref<Orvik::UI::RewardedProgressBar> rewardedProgressBar;
  // Loaded on Init when unset.
  std::shared_ptr<ChallengeLevelSystem> levelSystem;

  // The best score, the milestones and the numbered buttons.
  void Init() override;
  void InitRewardedProgressBar(int highScore);
  // Grants milestone k's reward with its claimed flag in one change; false when refused.
  bool GetReward(int milestone, const IapPack::IapReward& reward);
  // Starts a challenge run (the lives shop without lives).
  void ChallengeButtonOnClicked();
  pf::GameObject* GetStartChallengeButtonObj() const { return startChallengeButtonObj.Get(); }
  // One numbered button per challenge level of the catalogue.
  void InitChallengeLevels();
  std::vector<ChallengeLevelButton*> Buttons() const;

  // Milestone k opens at its segment's best score and is claimed once.
  static bool IsMilestoneAvailable(float segment, int highScore, bool claimed) {
    return !claimed && segment <= static_cast<float>(highScore);
  }
  // The bar's fill for a best score, 0 to 1.
  static float BarRatio(int highScore);

  // Registers the popup's template.
  static void RegisterTemplate();
};

}  // namespace PellmoraKit
