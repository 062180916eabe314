/*
 * Fills the prize popup and runs its countdown. Init stores the table, builds one row per bracket
 * through the row template and adds a listener to TimeManager, whose calls reach RenderRemainTime.
 * Close takes that listener off again. The popup keeps a bare pointer to the table without owning
 * it, so the table has to outlive it, as the static one from LeaderboardRewardSystem::Shipped
 * does.
 */
#include "social/leaderboard/rank_reward_popup.h"

#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "social/leaderboard/leaderboard.h"

namespace {
constexpr float kRowGap = 16;
}  // namespace

void PrizeDescriptionEntry::Init(const LeaderboardRewardSystem::LeaderboardReward& leaderboardReward) {
  if (pf::Text* text = rankingRangeText.Get()) text->text = RangeText(leaderboardReward.fromRank, leaderboardReward.toRank);
  if (RewardsRenderer* rewards = rewardsRenderer.Get()) {
    rewards->Reset();
    rewards->Init(&leaderboardReward.rewards);
    RewardCells::LayOutRow(rewards->gameObject(), rewardCellSide, 20, 4);
  }
}

std::string PrizeDescriptionEntry::RangeText(int fromRank, int toRank) {
  if (fromRank == toRank)
    return Translations::Replace(Translations::Translate("LeaderboardRankOne", "No.$rank"),
                                 {{"$rank", std::to_string(fromRank)}});
  return Translations::Replace(Translations::Translate("LeaderboardRankRange", "No.$from - $to"),
                               {{"$from", std::to_string(fromRank)}, {"$to", std::to_string(toRank)}});
}

void RankRewardPopup::Init(const std::string& leaderboardType, const LeaderboardRewardSystem* table) {
  leaderboardRewardSystem = table;
  if (pf::GameObject* holder = prizeDescriptionsHolderT.Get()) {
    for (pf::GameObject* child : holder->Children()) pf::Destroy(child);
    // The rows one under another from the holder's top.
    const float top = holder->GetComponent<pf::RectTransform>()->sizeDelta().y / 2;
    // y is the top edge of the next row and each row is placed by its centre. In a holder 600 high
    // with rows of 100, y starts at 300 and the first centre is 250; y then drops by 116 to 184,
    // which puts the second centre at 134.
    float y = top;
    if (table && prizeDescriptionTemplate)
      for (const LeaderboardRewardSystem::LeaderboardReward& bracket : table->leaderboardRewards) {
        pf::GameObject* row = prizeDescriptionTemplate(holder);
        auto* entry = row ? row->GetComponent<PrizeDescriptionEntry>() : nullptr;
        if (!entry) {
          pf::Log::Error("prize row template has no PrizeDescriptionEntry");
          break;
        }
        entry->Init(bracket);
        pf::RectTransform* rt = row->GetComponent<pf::RectTransform>();
        const float height = rt->sizeDelta().y;
        rt->SetAnchoredPosition({0, y - height / 2});
        y -= height + kRowGap;
      }
  }
  if (pf::Text* title = titleText.Get()) title->text = Translations::Translate(leaderboardType, leaderboardType);
  // A second Init rebuilds the rows and the title but keeps the running countdown, so there is one
  // listener per popup.
  if (timeCountingTask) return;
  TimeManager* clock = TimeManager::Instance();
  if (!clock) return;
  pf::Ref<RankRewardPopup> self(this);
  pf::Ref<TimeManager> clockRef(clock);
  timeCountingTask = clock->AddTimeCountingTaskListener(
      [clockRef] { return clockRef ? clockRef->GetTimeUntilMidNight() : TimeManager::TimeSpan{0}; },
      [] { pf::Log::Info("time count reset"); },
      [self](TimeManager::TimeSpan remain) {
        if (RankRewardPopup* popup = self.Get()) popup->RenderRemainTime(remain);
      },
      this);
}

void RankRewardPopup::Close() {
  Popup::Close();
  if (!timeCountingTask) return;
  if (TimeManager* clock = TimeManager::Instance()) clock->RemoveTimeCountingTaskListener(timeCountingTask);
  // Resetting the handle lets a later Init start the countdown again.
  timeCountingTask.reset();
}

void RankRewardPopup::RenderRemainTime(TimeManager::TimeSpan remainTime) {
  if (pf::Text* text = timeText.Get()) text->text = LeaderboardRemainTimeText(remainTime);
}
