#pragma once
// The level map, story and live-event side that the game screen reads: the challenge catalogue,
// the event calendar's current level and the scene's story player.
#include <functional>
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

// The event calendar. No event is scheduled in this build, so none runs.
class EventDataManager {
 public:
  int currentLevelChainIdx = 0;
  int currentLevelIdx = 0;
  bool IsEventRunning() const { return running; }
  // Nothing when no event runs.
  std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const;
  int GetRemainedLevelBubbleNum() const { return running ? remainedBubbles : 0; }
  // While an event runs, the chain's level index advances and the bubbles left are kept.
  void PassEventLevel(int remainBubbleNum);
  // The levels of the current chain (0 without an event).
  int GetCurrentLevelChainLength() const { return running ? chainLength : 0; }
  // The chain is done: the next one starts at its first level.
  void OnLevelChainComplete();
  // A lost level sends the chain back to its first level with a fresh bubble count.
  void ResetLevelChainProgress();
  // The start date of the next event to announce; "" while none is scheduled.
  std::string nextEventStartDate;
  // Set once the announcement of the event starting on that date was shown.
  static SavedValue<int> AnnouncementShown(const std::string& startDate) {
    return {"event_announcement_shown_" + startDate, 0};
  }

 private:
  bool running = false;
  int remainedBubbles = 0;
  int chainLength = 0;
};

// The services above, as the game screen reads them.
class LevelServices : public GameScreenServices {
 public:
  LevelServices();
  std::string GetChallengeLevelName(int index) const override;
  int ChallengeLevelCount() const override;
  std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const override { return events.GetCurrentEventLevelInfo(); }
  int GetRemainedLevelBubbleNum(int levelBubbles) const override {
    return events.IsEventRunning() ? events.GetRemainedLevelBubbleNum() : levelBubbles;
  }
  void PassEventLevel(int remainBubbleNum) override { events.PassEventLevel(remainBubbleNum); }
  int CurrentLevelChainIdx() const override { return events.currentLevelChainIdx; }
  int CurrentLevelIdx() const override { return events.currentLevelIdx; }
  int CurrentLevelChainLength() const override { return events.GetCurrentLevelChainLength(); }
  void OnLevelChainComplete() override { events.OnLevelChainComplete(); }
  void ResetLevelChainProgress() override { events.ResetLevelChainProgress(); }
  // Through the running scene's story player; false without one.
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) override;
  // Ends the scene's story when one plays.
  void EndStory() override;

  std::shared_ptr<ChallengeLevelSystem> challenges;
  EventDataManager events;
};

}  // namespace PellmoraKit
