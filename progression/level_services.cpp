#include "progression/level_services.h"

#include "game/board/level_info.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "progression/story/story_manager.h"

namespace PellmoraKit {

std::string ChallengeLevelSystem::GetLevelName(int index) const {
  if (index < 1 || index > LevelCount()) return "";
  return levelAnnotations[static_cast<size_t>(index - 1)];
}

std::shared_ptr<ChallengeLevelSystem> ChallengeLevelSystem::Load(const std::string& key) {
  auto text = pf::Resources::LoadText(key + ".json");
  if (!text) {
    pf::Log::Error("challenge catalogue " + key + ".json is missing");
    return nullptr;
  }
  pf::Json json = pf::Json::parse(*text, nullptr, false);
  const pf::Json* list = json.is_object() && json.contains("levelAnnotations") ? &json["levelAnnotations"] : nullptr;
  if (!list || !list->is_array()) {
    pf::Log::Error("challenge catalogue " + key + ".json refused: no list levelAnnotations");
    return nullptr;
  }
  auto system = std::make_shared<ChallengeLevelSystem>();
  for (const pf::Json& entry : *list) {
    if (!entry.is_string() || entry.get<std::string>().empty()) {
      pf::Log::Error("challenge catalogue " + key + ".json refused: a level name is not a text");
      return nullptr;
    }
    system->levelAnnotations.push_back(entry.get<std::string>());
  }
  return system;
}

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

LevelServices::LevelServices() : challenges(ChallengeLevelSystem::Load()) {}

std::string LevelServices::GetChallengeLevelName(int index) const {
  return challenges ? challenges->GetLevelName(index) : "";
}

int LevelServices::ChallengeLevelCount() const { return challenges ? challenges->LevelCount() : 0; }

bool LevelServices::CheckStartIntroductionStory(const std::string& storyName, std::function<void()> onFinished) {
  StoryManager* stories = StoryManager::Instance();
  return stories && stories->CheckStartIntroductionStory(storyName, std::move(onFinished));
}

void LevelServices::EndStory() {
  if (StoryManager* stories = StoryManager::Instance(); stories && stories->IsInStory()) stories->EndStory();
}

}  // namespace PellmoraKit
