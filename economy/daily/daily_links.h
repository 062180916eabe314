#pragma once
// What the daily view, the quests and the achievements ask of the folders above them: the
// characters, the titles and their frames, the stories, the level map and the live events.
// `app/` fills every link once.
#include <optional>
#include <string>
#include <vector>

#include "economy/daily/achievement_view.h"
#include "economy/daily/level_screen_link.h"
#include "foundation/links.h"

class BaseScreen;
namespace pf {
class UIImage;
}

struct DailyLinks : LinkTable {
  DailyLinks() : LinkTable("DailyLinks") {}

  // Whether every character is at its maximum level (the goal on levelling one then counts as
  // done).
  Link<bool()> hasAllCharactersMaxLevel{*this, "hasAllCharactersMaxLevel"};
  // Plays a story once per installation.
  Link<void(const std::string& storyName)> startIntroductionStory{*this, "startIntroductionStory"};
  // Dresses the frame of a title level (0 for a plain title); unfilled, the frame is tinted by level.
  Link<void(pf::UIImage& frame, int frameLevel)> initFrame{*this, "initFrame"};
  // Every title, levelled ones first; unfilled, the shipped achievement catalogue.
  Link<std::vector<AchievementView::AchievementEntry>()> titleEntries{*this, "titleEntries"};
  // The live event's quest snapshot on a new day.
  Link<void()> resetEventQuestProgress{*this, "resetEventQuestProgress"};
  // The daily-view button redraws its badge (the daily view closed on this screen; the level
  // map's own button when it is the map).
  Link<void(BaseScreen* parentScreen)> renderDailyViewButton{*this, "renderDailyViewButton"};
  // Opens where a goal's continue-play button leads.
  Link<void(LevelScreenLink, const std::optional<LevelScreenLinkArgs>&)> openLevelScreenLink{*this,
                                                                                               "openLevelScreenLink"};

  static DailyLinks& Get() { return GameContext::Current().Links<DailyLinks>(); }
};
