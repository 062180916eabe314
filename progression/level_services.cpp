/*
 * Passes the game screen's questions on to the challenge catalogue, the story player and the event
 * calendar. The catalogue is loaded once and kept, while the two managers are looked up on each
 * call, so they may appear or go away between calls. When one is absent, queries give a neutral
 * value and commands do nothing, so the game screen needs no null checks of its own for them.
 */
#include "progression/level_services.h"

#include "game/board/level_info.h"
#include "progression/events/event_data_manager.h"
#include "progression/story/story_manager.h"

namespace PellmoraKit {

LevelServices::LevelServices() : challenges(ChallengeLevelSystem::Load()) {}

std::string LevelServices::GetChallengeLevelName(int index) const {
  return challenges ? challenges->GetLevelName(index) : "";
}

int LevelServices::ChallengeLevelCount() const { return challenges ? challenges->LevelCount() : 0; }

// Without a story player onFinished is dropped uncalled, so on false the caller must not wait for
// it.
bool LevelServices::CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) {
  StoryManager* stories = StoryManager::Instance();
  return stories && stories->CheckStartIntroductionStory(storyName, std::move(onFinished));
}

void LevelServices::StartStory(const std::string& storyName) {
  if (StoryManager* stories = StoryManager::Instance()) stories->StartStory(storyName);
}

void LevelServices::EndStory() {
  // The IsInStory check makes this harmless to call when no story is playing.
  if (StoryManager* stories = StoryManager::Instance(); stories && stories->IsInStory()) stories->EndStory();
}

std::shared_ptr<LevelInfo> LevelServices::GetCurrentEventLevelInfo() const {
  const EventDataManager* events = EventDataManager::Instance();
  return events ? events->GetCurrentEventLevelInfo() : nullptr;
}

// Within a level chain the calendar's count replaces the level's own; outside one, levelBubbles
// comes back unchanged.
int LevelServices::GetRemainedLevelBubbleNum(int levelBubbles) const {
  const EventDataManager* events = EventDataManager::Instance();
  return events && events->GetCurrentLevelChain() ? events->GetRemainedLevelBubbleNum() : levelBubbles;
}

void LevelServices::PassEventLevel(int remainBubbleNum) {
  if (EventDataManager* events = EventDataManager::Instance()) events->PassEventLevel(remainBubbleNum);
}

// The 0 given without a calendar looks the same as a real index 0, so the value alone does not
// show that an event is running.
int LevelServices::CurrentLevelChainIdx() const {
  const EventDataManager* events = EventDataManager::Instance();
  return events ? events->currentLevelChainIdx : 0;
}

int LevelServices::CurrentLevelIdx() const {
  const EventDataManager* events = EventDataManager::Instance();
  return events ? events->currentLevelIdx : 0;
}

int LevelServices::CurrentLevelChainLength() const {
  const EventDataManager* events = EventDataManager::Instance();
  // Two things can be absent here, the calendar and its current chain, and both lead to length 0.
  const EventLevelSystem::LevelChain* chain = events ? events->GetCurrentLevelChain() : nullptr;
  return chain ? chain->LevelCount() : 0;
}

std::vector<IapPack::IapReward> LevelServices::GetCurrentEventLevelChainRewards() const {
  const EventDataManager* events = EventDataManager::Instance();
  return events ? events->GetCurrentLevelChainRewards() : std::vector<IapPack::IapReward>{};
}

void LevelServices::OnLevelChainComplete() {
  if (EventDataManager* events = EventDataManager::Instance()) events->OnLevelChainComplete();
}

void LevelServices::ResetLevelChainProgress() {
  if (EventDataManager* events = EventDataManager::Instance()) events->ResetLevelChainProgress();
}

}  // namespace PellmoraKit
