#pragma once
// The live events' records: one event (its yearly start, length, art keys, name, shop, quests and
// level chains) and the calendar asset that lists them with the calendar's settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/daily/achievement_view.h"
#include "economy/iap_reward.h"
#include "platform/core/clock.h"
#include "platform/core/json.h"
#include "platform/core/math.h"

namespace PellmoraKit {

class LevelInfo;

// An event's level chains: short series of levels sharing one bubble supply. The progress of each
// chain is saved under the keys of the event that owns this system.
class EventLevelSystem {
 public:
  enum class Difficulty { Normal = 0, Hard = 1, Extreme = 2 };
  struct EventLevelInfo {
    std::string levelName;  // the level asset "Levels/" + levelName
    int bubbleIncrement = 0;
    // The level asset; null (logged) when it is missing or broken.
    std::shared_ptr<LevelInfo> levelInfo() const;
  };
  struct LevelChain {
    int totalBubbleNum = 0;
    Difficulty difficulty = Difficulty::Normal;
    std::vector<EventLevelInfo> levels;
    std::vector<IapPack::IapReward> rewards;  // paid once the chain's last level is won
    int LevelCount() const { return static_cast<int>(levels.size()); }
  };
  struct LevelChainProgress {
    int remainBubbleNum = 0;
    int currentLevelIdx = 0;  // the next level to play, from 0
    bool operator==(const LevelChainProgress&) const = default;
  };

  std::vector<LevelChain> levelChains;
  std::vector<std::string> backgroundSprites;
  // The event whose keys hold the progress.
  std::string eventName;

  // The saved level index; the supply is the chain's total at level 0 (a stored count is not read
  // then), else the saved remaining count.
  LevelChainProgress GetLevelChainProgress(int i) const;
  void SetLevelChainProgress(int i, int remainBubbleNum, int currentLevelIdx) const;
  void ResetLevelChainProgress(int i) const;
  bool HasChain(int i) const { return i >= 0 && i < static_cast<int>(levelChains.size()); }

  static std::string DifficultyName(Difficulty difficulty);
};

// A shop product of an event, priced in its tokens.
struct EventProduct {
  std::string productName;
  EntityType entityType = EntityType::Coin;
  int itemId = -1;
  int amount = 0;
  int price = 0;           // tokens per unit
  int purchaseLimit = -1;  // units per event; -1: no limit
  IapPack::IapReward ToReward() const { return IapPack::IapReward(entityType, itemId, amount); }
};

struct EventProductSystem {
  std::vector<EventProduct> eventProducts;
};

// One event record. Its start's month, day and time of day repeat every year; the year is not read.
struct EventData {
  pf::DateTime eventStartDateTime;
  int eventDuration = 0;  // days (the dated calendar)
  std::string eventPopupTemplate = "EventPopup";  // key after "Popups/"
  std::string eventLevelScreenIcon;               // art keys
  pf::Color eventLevelCountdownTextColor{1, 1, 1, 1};
  pf::Vec2 eventLevelCountdownTextOffset{0, -50};
  std::string eventLevelButtonSprite;
  std::string eventTokenSprite;
  std::string eventName;
  EventProductSystem eventProductSystem;
  AchievementSystem eventQuestSystem;
  EventLevelSystem eventLevelSystem;
};

// The calendar's settings.
struct EventCalendarSettings {
  bool noEventCycle = false;   // monthly cycle: only singleEventMonth has an event
  int singleEventMonth = 10;   // 1 to 12
  bool useEventDataEventTime = false;  // true: each record's own dates; false: the monthly cycle
  int eventAnnouncementDayNum = 3;     // dated: days before a start that count as waiting
  int eventStartDateInMonth = 1;       // monthly: the start day, from 1
  int eventDurationDayNum = 14;        // monthly: the length; both: the length in the date texts
  int eventShopExtraDurationDayNum = 7;  // both: days the shop stays open after the end
};

// A calendar asset: the settings and the records.
struct EventCalendarAsset {
  EventCalendarSettings settings;
  std::vector<EventData> eventDatas;

  static constexpr const char* kDefaultKey = "Configuration/EventCalendar";
  // Nothing (with the reason in error) for a malformed asset. A record starting on 29 February, an
  // unreadable date, a name given twice, a chain without levels or an ungrantable reward refuses
  // the whole asset.
  static std::optional<EventCalendarAsset> FromJson(const pf::Json& json, std::string& error);
  // The asset at a resource path; nothing (one error line) when missing or refused.
  static std::optional<EventCalendarAsset> Load(const std::string& key = kDefaultKey);
};

}  // namespace PellmoraKit
