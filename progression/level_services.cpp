#include "progression/level_services.h"

#include "game/board/level_info.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "progression/progression_saves.h"

namespace PellmoraKit {

std::shared_ptr<LevelInfo> EventDataManager::GetCurrentEventLevelInfo() const { return nullptr; }

void EventDataManager::PassEventLevel(int remainBubbleNum) {
  if (!running) return;
  ++currentLevelIdx;
  remainedBubbles = remainBubbleNum;
}

void EventDataManager::OnLevelChainComplete() {
  if (!running) return;
  ++currentLevelChainIdx;
  currentLevelIdx = 0;
  remainedBubbles = 0;
}

void EventDataManager::ResetLevelChainProgress() {
  currentLevelIdx = 0;
  remainedBubbles = 0;
}

bool StoryManager::CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) {
  const SavedValue<int> finished = ProgressionSaves::StoryFinished(storyName);
  if (!stories.count(storyName) || finished.Get() > 0) return false;
  finished.Set(1);
  onEnd = std::move(onFinished);
  StartStory(storyName);
  return true;
}

void StoryManager::StartStory(const std::string& storyName) {
  if (!stories.count(storyName)) return;
  IsInStory = true;
  current = storyName;
  line = 0;
}

void StoryManager::NextMessage() {
  if (!IsInStory) return;
  if (++line < stories[current].size()) return;
  EndStory();
}

void StoryManager::EndStory() {
  if (!IsInStory) return;
  IsInStory = false;
  if (auto done = std::move(onEnd)) {
    onEnd = nullptr;
    done();
  }
}

const std::string* StoryManager::CurrentLine() const {
  if (!IsInStory) return nullptr;
  auto it = stories.find(current);
  return it != stories.end() && line < it->second.size() ? &it->second[line] : nullptr;
}

LevelServices::LevelServices() : challenges(ChallengeLevelSystem::Load()) {}

std::string LevelServices::GetChallengeLevelName(int index) const {
  return challenges ? challenges->GetLevelName(index) : "";
}

int LevelServices::ChallengeLevelCount() const { return challenges ? challenges->LevelCount() : 0; }

}  // namespace PellmoraKit
