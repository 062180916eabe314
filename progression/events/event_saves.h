#pragma once
// The saved values of the live events. The keys are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"
#include "foundation/values.h"

namespace PellmoraKit {

struct EventSaves {
  // Whether the event window was open when the calendar last started (read by the gacha and the
  // character views).
  static SavedValue<int> IsDuringEvent() { return {Values::IS_DURING_EVENT, 0}; }
  // "yyyy-MM-dd": the start date of the event last detected as new.
  static SavedValue<std::string> PrevEventStartDate() { return {"prev_event_start_date", ""}; }
  static SavedValue<int> TokenNum(const std::string& eventName) { return {Values::GetEventTokenName(eventName), 0}; }
  // A quest counter's value when the quest day (or the event) began.
  static SavedValue<int> QuestBaseline(const std::string& counterName, const std::string& eventName) {
    return {counterName + "_" + eventName, 0};
  }
  static SavedValue<int> ChainLevelIdx(const std::string& eventName, int chain) {
    return {eventName + "_level_chain_" + std::to_string(chain) + "_current_level_idx", 0};
  }
  static SavedValue<int> ChainRemainBubbles(const std::string& eventName, int chain) {
    return {eventName + "_level_chain_" + std::to_string(chain) + "_remain_bubble_num", 0};
  }
  static SavedValue<int> PurchasedCount(const std::string& eventName, const std::string& productName) {
    return {eventName + "_" + productName + "_purchased_count", 0};
  }
  // Set once the announcement of the event starting on that date ("yyyy-MM-dd") was shown.
  static SavedValue<int> AnnouncementShown(const std::string& startDate) {
    return {"event_announcement_shown_" + startDate, 0};
  }
  static SavedValue<int> RewardCount(const std::string& eventName) { return {Values::GetEventRewardCount(eventName), 0}; }
};

}  // namespace PellmoraKit
