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
#include "progression/challenge/challenge_level_system.h"

namespace PellmoraKit {

class LevelInfo;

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
  void ChallengeLevelWon(int level, int stars) override { ChallengeSaves::RecordWin(level, stars); }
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
  bool CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) override {
    return stories.CheckStartIntroductionStory(storyName, std::move(onFinished));
  }
  void EndStory() override { stories.EndStory(); }

  std::shared_ptr<ChallengeLevelSystem> challenges;
  EventDataManager events;
  StoryManager stories;
};

}  // namespace PellmoraKit
