#pragma once
// The templates of the daily view ("Popups/DailyView": login track, daily quests, beginner
// missions), the achievement tab and the full achievement view, dressed with the shipped catalogues.
#include <string>
#include <vector>

#include "platform/core/object.h"

class AchievementPanel;
class RewardIndicator;
class AchievementView;

namespace DailyTemplates {

void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

// The achievement tab filling a parent of the given size, with its tab button's badge.
AchievementPanel* BuildAchievementPanel(pf::GameObject* parent, pf::Vec2 size);
// A red count badge centred at a place of the parent, hidden at 0.
RewardIndicator* AddBadge(pf::GameObject* parent, pf::Vec2 at);
// The full-screen achievement view over a parent (not yet shown: call Init).
AchievementView* BuildAchievementView(pf::GameObject* parent, pf::Vec2 size);

}  // namespace DailyTemplates
