#pragma once
// The level map, story and live-event side that the game screen reads: the challenge catalogue,
// the event calendar's current level and the scene's story player.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/saved_value.h"
#include "game/screen/screen_services.h"
#include "progression/challenge/challenge_level_system.h"

namespace PellmoraKit {

class LevelInfo;

// The services above, as the game screen reads them.
class LevelServices : public GameScreenServices {
 public:
  LevelServices();
  std::string GetChallengeLevelName(int index) const override;
  int ChallengeLevelCount() const override;
  void ChallengeLevelWon(int level, int stars) override { ChallengeSaves::RecordWin(level, stars); }
  // The live events go through the game's event calendar (none without one).
  std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const override;
  int GetRemainedLevelBubbleNum(int levelBubbles) const override;
  void PassEventLevel(int remainBubbleNum) override;
  int CurrentLevelChainIdx() const override;
  int CurrentLevelIdx() const override;
  int CurrentLevelChainLength() const override;
  std::vector<IapPack::IapReward> GetCurrentEventLevelChainRewards() const override;
  void OnLevelChainComplete() override;
  void ResetLevelChainProgress() override;
  // Through the running scene's story player; false without one.
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) override;
  // Ends the scene's story when one plays.
  void EndStory() override;
  void StartStory(const std::string& storyName) override;

  std::shared_ptr<ChallengeLevelSystem> challenges;
};

}  // namespace PellmoraKit
