#pragma once
// The popups that close a main or package level: the win popup (stars, score, the level's
// rewards, doubled on the first pass with one more diamond, coins x 1.5 in difficult mode), the
// continue offer when the bubbles run out, and the lose popup.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "game/screen/screen_popups.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class BonusIndicator;
class FirstPassEffect;
class LevelSystem;

// A reward panel of the win popup: the reward's picture and amount; once the banner is over its
// badge shows and the amount counts up to what was granted.
class WinPopupRewardPanelRenderer : public pf::Component {
 public:
  static constexpr float kCountTime = 0.7f;
  pf::Ref<pf::UIImage> rewardImg;
  pf::Ref<pf::Text> rewardText;
  pf::Ref<BonusIndicator> bonusIndicator;
  int itemId = -1;
  float multiplier = 1;
  int rewardAmount = 0;
  // What the grant gave for this panel; the count ends there.
  std::optional<int> grantedAmount;

  void Init(pf::SpritePtr rewardSprite, int amount, float rewardMultiplier, bool isFirstPassed,
            bool isFirstPassDoubledBonus, bool isDifficultModeBonusTarget, int rewardItemId);
  void RenderMultiplierEffect();
  // The panel's button: the item's description.
  void ShowItemInformation();
  // The number the count ends on.
  int FinalAmount() const;
  bool IsCounting() const { return counting && counting->IsRunning(); }

 private:
  pf::Routine ApplyMultiplier(float duration);
  pf::RoutineHandle counting;
};

class EndGamePopup : public IEndGamePopup {
 public:
  pf::Ref<pf::Text> scoreText;
  pf::Ref<pf::GameObject> rewardItemsHolder;
  // The goal marks.
  pf::Ref<pf::GameObject> goalGroup;

  // The multiplier of a reward: x 1.5 for coins in difficult mode, then x 2 on the first pass.
  static float RewardMultiplier(const Reward& reward, bool firstPass, bool elite);

  void SetScore(int score) override;
  // One panel per reward with its multiplied amount, and the first pass's diamond.
  void SetRewards(const std::vector<RewardPtr>& rewards) override;
  // Grants the rewards (and the first pass's diamond), then marks the first pass as claimed.
  void GainRewards(const std::vector<RewardPtr>& rewards) override;
  // Reward records shown and granted as they are: no multiplier, no first-pass bonus.
  void SimpleSetRewards(const std::vector<IapPack::IapReward>& rewards);
  void SimpleGainRewards(const std::vector<IapPack::IapReward>& rewards);
  // The panel texts as they show now, in order ("x30", ...).
  std::vector<std::string> RewardLabels() const;
  // Whether a panel is still counting up.
  bool IsCounting() const;
  const std::vector<pf::Ref<WinPopupRewardPanelRenderer>>& RewardPanels() const { return panels; }
  void SetGoals(const std::vector<GoalPtr>& goals, const GoalCounts& state,
                const LevelGoalsWidget* goalsWidget) override;

  // Back to the level map.
  virtual void OnCloseButtonPressed();
  // Plays the level again (a life is needed).
  virtual void OnReplayButtonPressed();

 protected:
  void AddRewardPanel(pf::SpritePtr sprite, int amount, const std::string& badge);
  // A counting panel (the rewards of a level).
  WinPopupRewardPanelRenderer* AddCountingPanel(pf::SpritePtr sprite, int amount, float multiplier, bool first,
                                                bool doubled, bool bonus, int itemId);
  std::vector<std::string> rewardLabels;
  std::vector<pf::Ref<WinPopupRewardPanelRenderer>> panels;
};

class WinPopup : public EndGamePopup {
 public:
  static constexpr const char* kKey = "Popups/WinPopup";
  static constexpr pf::Color kGreyStar{0.73f, 0.73f, 0.73f, 1};

  std::array<pf::Ref<pf::UIImage>, 3> starImages;
  pf::SpritePtr enabledStarSprite, difficultModeStarSprite;
  // The picture of a star not earned (the earned one in grey when unset).
  pf::SpritePtr disabledStarSprite;
  // The banner before the count (first pass or difficult mode) and its icons.
  pf::Ref<FirstPassEffect> firstPassEffect;
  pf::SpritePtr hardModeIconSprite, firstPassIconSprite;
  // Shown a second after the popup has opened; a star's sparkles only for a star earned.
  pf::Ref<pf::GameObject> particleEffectsHolderObj;
  std::array<pf::Ref<pf::GameObject>, 3> starParticles;

  void Awake() override;
  void Start() override;
  void SetStars(int stars) override;
  void SetRewards(const std::vector<RewardPtr>& rewards) override;
  int Stars() const { return stars; }

 private:
  pf::Routine PlayParticles();
  int stars = 0;
};

// The lose popup's ways on: the gacha, the characters, the shop, and the level's top list.
class SuggestionManager : public pf::Component {
 public:
  pf::Ref<BaseScreen> screen;
  void Start() override;
  void ShowGachaPopup() { Suggest("Gacha"); }
  void ShowCharacterPopup() { Suggest("Character"); }
  void ShowIapPopup() { Suggest("Shop"); }
  void ShowPassLevelInfoPopup();

 private:
  void Suggest(const std::string& word);
};

class LosePopup : public EndGamePopup {
 public:
  static constexpr const char* kKey = "Popups/LosePopup";
  void Start() override;
  // Both leave through the game screen's end-of-level offers.
  void OnCloseButtonPressed() override;
  void OnReplayButtonPressed() override;
};

// "Popups/LoseRewardPopup": giving up a first pass loses its bonus; shows the level's rewards
// and the first pass's diamond. The buttons run the callbacks; the popup does not close itself.
class LoseRewardPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/LoseRewardPopup";
  pf::Ref<pf::Text> descriptionText;
  pf::Ref<pf::GameObject> rewardsHolder;
  std::shared_ptr<LevelSystem> levelSystem;

  void Init(const std::string& descriptionStr, std::function<void()> onAccept, std::function<void()> onCancel);
  void OnAcceptButtonPressed();
  void OnCancelButtonPressed();
  const std::vector<std::string>& RewardLabels() const { return rewardLabels; }

  // Opens it on screen for the first pass of the current level.
  static void Open(BaseScreen* screen, std::function<void()> onAccept, std::function<void()> onCancel);

 private:
  std::function<void()> onAcceptAction, onCancelAction;
  std::vector<std::string> rewardLabels;
};

class OutOfBubblesPopup : public IContinueOfferPopup {
 public:
  static constexpr const char* kKey = "Popups/OutOfBubblesPopup";

  pf::Ref<pf::Text> numBubblesText, questionText, priceText, freeContinueLevelText;
  pf::Ref<pf::UIImage> priceIconImage;
  pf::Ref<pf::GameObject> continueButtonObj, freeContinueButtonObj;
  pf::Ref<GameScreen> gameScreen;

  void SetInfo(GameScreen* screen) override;
  void OnBuyButtonPressed();
  void OnFreeBuyButtonPressed();
  void OnQuitButtonPressed();

 private:
  void ContinueGame();
};

}  // namespace PellmoraKit
