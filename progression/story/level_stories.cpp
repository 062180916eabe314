/*
 * Lists the game screen's stories as data, each with the name it is started by. Line makes their
 * messages, and the steps tied to some of them act through StorySteps.
 */
#include "progression/story/level_stories.h"

#include <functional>
#include <string>

#include "progression/story/story_steps.h"

namespace PellmoraKit {

namespace {

Message Line(const std::string& token, NarratorName narrator = NarratorName::Fox,
             std::function<void()> step = {}) {
  Message m;
  m.messageName = token;
  m.narratorName = narrator;
  // The default side is left, so the bear stands opposite the fox.
  if (narrator == NarratorName::Bear) m.position = Message::NarratorPosition::Right;
  if (step) m.eventsBeforeStart.push_back(std::move(step));
  return m;
}

}  // namespace

std::vector<Story> LevelStories() {
  // In Level1Intro the second line's step stops the indication that the first one starts, so their
  // order matters.
  return {
      Story{"Level1Intro",
            {Line("StoryLevel1Aim", NarratorName::Fox, [] { StorySteps::ShowShootIndication(); }),
             Line("StoryLevel1Match", NarratorName::Bear, [] { StorySteps::StopShootIndication(); }),
             Line("StoryLevel1Goal")}},
      Story{"Level2Intro", {Line("StoryLevel2Bounce"), Line("StoryLevel2BounceTry", NarratorName::Bear)}},
      Story{"Level3Intro",
            {Line("StoryLevel3Swap", NarratorName::Fox, [] { StorySteps::SetSwitchBubbleSequence(); })}},
      Story{"SkillReleaseIntro", {Line("StorySkillRelease"), Line("StorySkillReleaseUse", NarratorName::Bear)}},
  };
}

}  // namespace PellmoraKit
