#pragma once
// The popups that close a main or package level: the win popup (stars, score, the level's
// rewards, doubled on the first pass with one more diamond, coins x 1.5 in difficult mode), the
// continue offer when the bubbles run out, and the lose popup.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "game/screen/screen_popups.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class LevelSystem;

class EndGamePopup : public IEndGamePopup {
 public:
  pf::Ref<pf::Text> scoreText;
  pf::Ref<pf::GameObject> rewardItemsHolder;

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
  // The panel texts, in order ("x30", ...).
  const std::vector<std::string>& RewardLabels() const { return rewardLabels; }

  // Back to the level map.
  virtual void OnCloseButtonPressed();
  // Plays the level again (a life is needed).
  virtual void OnReplayButtonPressed();

 protected:
  void AddRewardPanel(pf::SpritePtr sprite, int amount, const std::string& badge);
  std::vector<std::string> rewardLabels;
};

class WinPopup : public EndGamePopup {
 public:
  static constexpr const char* kKey = "Popups/WinPopup";
  static constexpr pf::Color kGreyStar{0.73f, 0.73f, 0.73f, 1};

  std::array<pf::Ref<pf::UIImage>, 3> starImages;
  pf::SpritePtr enabledStarSprite, difficultModeStarSprite;
  // The picture of a star not earned (the earned one in grey when unset).
  pf::SpritePtr disabledStarSprite;
  pf::Ref<pf::Text> bannerText;

  void Start() override;
  void SetStars(int stars) override;
  void SetRewards(const std::vector<RewardPtr>& rewards) override;
  int Stars() const { return stars; }

 private:
  int stars = 0;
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
