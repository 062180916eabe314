#pragma once
// Things of the economy that last a while: their age is counted in whole minutes from a start date
// saved under "<entry>_prev_date_time" as "yyyy-MM-dd HH:mm:ss" (local time).
#include <functional>
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace pf {
class Text;
}

namespace TimeEntries {
// "yyyy-MM-dd HH:mm:ss" of now, local time of the game's clock.
std::string NowText();
// Stores now as the entry's start date.
void SetCurrentDateOnEntry(const std::string& entryName);
// Whole minutes since the entry's start date; 0 when none is stored or it is unreadable (with a
// log line for an unreadable one).
int GetMinuteDifferenceWithPreviousEntry(const std::string& entryName);
}  // namespace TimeEntries

// Hides its button once a configured limit has passed and saves a flag; checked every 10 s. The
// limit is the configuration's (EconomyLinks::timeLimitLookup).
class TimeLimitButton : public pf::Component {
 public:
  static constexpr float kCheckSeconds = 10;

  std::string timedEntryName;
  std::string timeLimitKey;
  bool affectToTrue = true;
  std::string affectedEntryName;

  void OnEnable() override;
  void OnDisable() override;
  // limit - passed < 0: the flag is saved and the button hidden.
  void CheckTimeOut();

 private:
  pf::Routine CheckRoutine();
  pf::RoutineHandle checkRoutine;
};

// Saves its start date the first time one with that entry is created, and answers how long is left.
class TimeLimitedComponent : public pf::Component {
 public:
  int expirationMinutes = 0;
  std::string timeEntryName;

  void Awake() override;
  int GetRemainMinutes() const;
  bool IsExpired() const { return GetRemainMinutes() < 0; }
  // Days, hours and minutes with their translated units, joined with the separator; clipDay puts
  // every hour in the hour part, clipMinute leaves the minutes out.
  std::string GetRemainTimeString(bool clipDay, bool clipMinute, const std::string& separator) const;
};

// Shows the days and hours left of a time-limited component when it is enabled.
class RemainTimeRenderer : public pf::Component {
 public:
  pf::Ref<pf::Text> remainTimeText;
  std::string timeDisplaySeparator = "\n";
  pf::Ref<TimeLimitedComponent> timeLimitedComponent;

  void OnEnable() override;
};
