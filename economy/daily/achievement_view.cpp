/*
 * Fills the achievement screen and recomputes two sums from saved counters. Init writes the
 * weighted score table, then InitAchievementEntries builds a row per category and level and lets
 * the row decide whether its proficiency counts. The base class Init runs last, once the contents
 * are in place. Labels, holder and rows may be missing; those parts are skipped.
 */
#include "economy/daily/achievement_view.h"

#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/goal_rows.h"
#include "foundation/values.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

void AchievementView::Init() {
  DailyLinks::Get().startIntroductionStory("AchievementIntro");
  int total = 0;
  for (const ResultEntry& result : resultEntries) {
    const int count = Values::GetWinInPackage(result.packageName);
    if (pf::Text* label = result.resultText.Get()) label->text = std::to_string(count);
    // The total grows even when the entry has no label: a count of 3 with score 2 adds 6.
    total += count * result.score;
  }
  if (pf::Text* text = totalScoreText.Get()) text->text = std::to_string(total);
  InitAchievementEntries();
  if (pf::GameObject* holder = achievementsHolderT.Get())
    if (auto* rt = holder->GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition({0, 0});
  SelfDestroyView::Init();
}

void AchievementView::InitAchievementEntries() {
  int sum = 0;
  pf::GameObject* holder = achievementsHolderT.Get();
  for (const AchievementCategory& category : achievementCategories)
    for (int level = 1; level <= kLevelsPerCategory; ++level) {
      pf::GameObject* made = achievementEntryPrefab && holder ? achievementEntryPrefab(holder) : nullptr;
      auto* row = made ? made->GetComponent<AchievementEntryRenderer>() : nullptr;
      if (!row) continue;
      const AchievementEntry entry = category.ProduceAchievementEntry(level);
      if (row->Init(entry, true, true, {}, {})) sum += entry.proficiencyNum;
    }
  // Overwrites the saved sum, so reopening the screen never counts a level twice.
  DailySaves::Proficiency().Set(sum);
}

void AchievementView::ProficiencyHelperOnClick() {
  if (auto* manager = Orvik::View::ViewManager::Instance())
    manager->ShowPopoutView("Complete achievements to increase!", "Got it!", {}, {});
}
