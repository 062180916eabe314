/*
 * Puts together a story of three messages for the map: two that a tap passes, then one that waits
 * for a press on a level button. That button is looked up only when the last message starts, by
 * the step stored with it.
 */
#include "progression/story/intro_story.h"

#include <algorithm>

#include "foundation/player_saves.h"
#include "progression/level_map/level_button.h"
#include "progression/level_map/level_screen.h"
#include "progression/story/story_manager.h"
#include "progression/story/tutorial_indicator.h"

namespace PellmoraKit {

Story IntroStory(LevelScreen& map) {
  Story story{LevelScreen::kIntroStory, {}};
  Message welcome;
  welcome.messageName = "StoryIntroWelcome";
  Message path;
  path.narratorName = NarratorName::Bear;
  path.position = Message::NarratorPosition::Right;
  path.messageName = "StoryIntroPath";
  Message nextLevel;
  nextLevel.messageName = "StoryIntroNextLevel";
  nextLevel.triggerType = Message::TriggerType::ButtonClick;
  // The map is held by a Ref, because the step runs later and the screen may be gone by then.
  nextLevel.eventsBeforeStart.push_back([ref = pf::Ref<LevelScreen>(&map)] {
    StoryManager* stories = StoryManager::Instance();
    Message* message = stories ? stories->GetCurrentMessage() : nullptr;
    LevelScreen* screen = ref.Get();
    if (!message || !screen) return;
    // A new player has no saved next level yet: that is level 1.
    LevelButton* button = screen->GetLevelButtonByLevelIndex(std::max(ProgressSaves::NextLevel().Get(), 1));
    // Written into the playing story's message, which StoryManager reads again after the steps;
    // with no button it ends the story.
    message->triggerButtonObj = button ? button->gameObject() : nullptr;
    if (TutorialIndicator* hand = stories->tutorialIndicator.Get()) {
      hand->SetIndicationDirection("Down");
      hand->StartBackAndForthIndication();
    }
  });
  story.messages = {welcome, path, nextLevel};
  return story;
}

}  // namespace PellmoraKit
