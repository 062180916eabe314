#pragma once
// The level map, story and live-event side that the game screen reads: the challenge catalogue,
// the event calendar's current level and the story player.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/saved_value.h"
#include "game/screen/screen_services.h"

namespace PellmoraKit {

class LevelInfo;

// The challenge levels, in order ("Configuration/ChallengeLevelSystem").
class ChallengeLevelSystem {
 public:
  std::vector<std::string> levelAnnotations;
  // The asset name of challenge level index (from 1); "" outside 1 to the count.
  std::string GetLevelName(int index) const;
  int LevelCount() const { return static_cast<int>(levelAnnotations.size()); }
  // Null (with one log line) when the catalogue is missing or broken.
  static std::shared_ptr<ChallengeLevelSystem> Load(const std::string& key = kDefaultKey);
  static constexpr const char* kDefaultKey = "Configuration/ChallengeLevelSystem";
};

// Stories by name. A story is a list of lines shown one after another; none ships yet.
class StoryManager {
 public:
  bool IsInStory = false;
  void AddStory(const std::string& name, std::vector<std::string> lines) { stories[name] = std::move(lines); }
  bool HasStory(const std::string& name) const { return stories.count(name) > 0; }
  // False when no story has that name or its one-shot flag "FinishStory" + name is set; otherwise
  // the flag is set first, the story starts and onFinished runs when it ends.
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished);
  void StartStory(const std::string& storyName);
  void NextMessage();
  void EndStory();
  const std::string* CurrentLine() const;

 private:
  std::map<std::string, std::vector<std::string>> stories;
  std::string current;
  size_t line = 0;
  std::function<void()> onEnd;
};

// The services above, as the game screen reads them.
class LevelServices : public GameScreenServices {
 public:
  LevelServices();
  std::string GetChallengeLevelName(int index) const override;
  int ChallengeLevelCount() const override;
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
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) override {
    return stories.CheckStartIntroductionStory(storyName, std::move(onFinished));
  }
  void EndStory() override { stories.EndStory(); }

  std::shared_ptr<ChallengeLevelSystem> challenges;
  StoryManager stories;
};

}  // namespace PellmoraKit
