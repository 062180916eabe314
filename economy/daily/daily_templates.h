#pragma once
// The templates of the daily view ("Popups/DailyView": login track, daily quests, beginner
// missions), the achievement tab and the full achievement view, dressed with the shipped catalogues.
#include <string>
#include <vector>

#include "platform/core/object.h"

class AchievementPanel;
class AchievementView;

namespace DailyTemplates {

void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

// The achievement tab filling a parent of the given size, with its tab button's badge.
AchievementPanel* BuildAchievementPanel(pf::GameObject* parent, pf::Vec2 size);
// The full-screen achievement view over a parent (not yet shown: call Init).
AchievementView* BuildAchievementView(pf::GameObject* parent, pf::Vec2 size);

}  // namespace DailyTemplates
