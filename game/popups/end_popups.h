#pragma once
// The popups that close a main or package level: the win popup (stars, score, the level's
// rewards, doubled on the first pass with one more diamond, coins x 1.5 in difficult mode), the
// continue offer when the bubbles run out, and the lose popup.
#include <array>
#include <string>
#include <vector>

#include "game/screen/screen_popups.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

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

class OutOfBubblesPopup : public IContinueOfferPopup {
 public:
  static constexpr const char* kKey = "Popups/OutOfBubblesPopup";

  pf::Ref<pf::Text> numBubblesText, questionText, priceText, freeContinueLevelText;
  pf::Ref<pf::UIImage> priceIconImage;
  pf::Ref<pf::GameObject> continueButtonObj, freeContinueButtonObj;
  // Continues after a rewarded ad (shown while an advertisement manager runs).
  pf::Ref<pf::GameObject> adContinueButtonObj;
  pf::Ref<GameScreen> gameScreen;

  void SetInfo(GameScreen* screen) override;
  void OnBuyButtonPressed();
  void OnFreeBuyButtonPressed();
  void OnAdContinueButtonPressed();
  void OnQuitButtonPressed();

 private:
  void ContinueGame();
};

}  // namespace PellmoraKit
