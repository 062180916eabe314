/*
 * Decides whether a popup may be shown now, from the app version, the language, the calling screen
 * and a tree of conditions. The popup needs one of its condition groups to hold; a group needs all
 * its own conditions plus, if it has nested end groups, at least one of those, and an end group
 * needs all its conditions. Single conditions compare saved numbers, the current time, owned
 * characters or the previous scene. The ToString methods describe the same tree for the log.
 */
#include "ui/screens/conditioned_popup.h"

#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "ui/screens/screen_saves.h"

namespace {

// Puts the separator before every part but the first, so a single part comes out unchanged and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? " AND\n" : "") + parts[i];
  return out;
}

// An empty list holds, so a group without conditions of its own does not block anything.
template <class T>
bool AllHold(const std::vector<T>& conditions) {
  for (const T& c : conditions)
    if (!c.CheckCondition()) return false;
  return true;
}

// Prefers the running engine's clock, so conditions follow the same time as the game, and falls
// back to the system clock when no engine is running. Both give local time.
pf::DateTime DeviceNow() {
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  return pf::SystemClock().NowLocal();
}

std::string DateText(const PellmoraKit::UDateTime& d) {
  return d.HasValue() ? PellmoraKit::UDateTime::Format(*d.Value()) : std::string("(no date)");
}

}  // namespace

// A value outside the enumerators falls through the switch to "Unknown".
const char* ConditionedPopup::Name(IntegerComparison comparison) {
  switch (comparison) {
    case IntegerComparison::GreaterThan: return "GreaterThan";
    case IntegerComparison::LessThan: return "LessThan";
    case IntegerComparison::Equals: return "Equals";
    case IntegerComparison::PeriodicWith: return "PeriodicWith";
  }
  return "Unknown";
}

// A condition type outside the switch counts as holding, whereas a comparison outside its inner
// switch does not.
bool ConditionedPopup::Condition::CheckCondition() const {
  switch (conditionType) {
    case ConditionType::IntegerComparison: {
      const int v = ScreenSaves::Entry(entryName).Get();
      switch (integerComparison) {
        case IntegerComparison::GreaterThan: return v > threshold;
        case IntegerComparison::LessThan: return v < threshold;
        case IntegerComparison::Equals: return v == threshold;
        // With threshold 5 this holds at 0, 5 and 10. A threshold of 0 or less holds for any
        // value, and testing it first also avoids a division by zero.
        case IntegerComparison::PeriodicWith: return threshold <= 0 || v % threshold == 0;
      }
      return false;
    }
    case ConditionType::DateComparison: {
      // Answered before the date is looked at, so this comparison needs no date and logs no
      // warning.
      if (integerComparison == IntegerComparison::PeriodicWith) return true;
      if (!uDateTime.HasValue()) {
        pf::Log::Warning("a date condition without a date does not hold");
        return false;
      }
      const pf::DateTime now = DeviceNow(), date = *uDateTime.Value();
      switch (integerComparison) {
        // Strict comparison: it holds only once the clock has passed the date. A time window takes
        // two conditions in the same group, GreaterThan its start and LessThan its end.
        case IntegerComparison::GreaterThan: return now > date;
        case IntegerComparison::LessThan: return now < date;
        case IntegerComparison::Equals: return now == date;
        case IntegerComparison::PeriodicWith: return true;
      }
      return false;
    }
    // With boolFlag false the test is reversed and holds when the character is not owned.
    case ConditionType::HasCharacter: return Values::HasCharacter(entryName) == boolFlag;
    case ConditionType::FromScene: return SceneSaves::PreviousScene().Get() == entryName;
    case ConditionType::Other: return true;
  }
  return true;
}

// Reads the saved number again to print it next to the threshold, so the log shows why a
// comparison held or failed.
std::string ConditionedPopup::Condition::ToString() const {
  switch (conditionType) {
    case ConditionType::IntegerComparison:
      return "IntegerComparison " + entryName + " " + Name(integerComparison) + " " + std::to_string(threshold) +
             ", val " + std::to_string(ScreenSaves::Entry(entryName).Get());
    case ConditionType::DateComparison:
      return std::string("DateComparison ") + Name(integerComparison) + " " + DateText(uDateTime);
    case ConditionType::HasCharacter:
      return "HasCharacter " + entryName + " " + (boolFlag ? "True" : "False");
    case ConditionType::FromScene: return "From Scene " + entryName;
    case ConditionType::Other: break;
  }
  return "Unknown conditionType " + std::to_string(static_cast<int>(conditionType));
}

bool ConditionedPopup::EndConditionGroup::CheckConditions() const { return AllHold(conditions); }

std::string ConditionedPopup::EndConditionGroup::ToString() const {
  std::vector<std::string> parts;
  for (const Condition& c : conditions) parts.push_back(c.ToString());
  return "End Condition group: \n" + Join(parts);
}

// With conditions A and B and nested groups C and D, this is A and B and (C or D).
bool ConditionedPopup::ConditionGroup::CheckConditions() const {
  if (!AllHold(conditions)) return false;
  // Needed because the loop below finds nothing in an empty list and would end in false.
  if (conditionGroups.empty()) return true;
  for (const EndConditionGroup& g : conditionGroups)
    if (g.CheckConditions()) return true;
  return false;
}

std::string ConditionedPopup::ConditionGroup::ToString() const {
  std::vector<std::string> parts;
  for (const EndConditionGroup& g : conditionGroups) parts.push_back(g.ToString());
  for (const Condition& c : conditions) parts.push_back(c.ToString());
  return "Condition group: \n" + Join(parts);
}

// Goes by the game's language, not by where the device is. US, like any value not listed, means
// English, so a player using a third language sees only popups marked All.
bool ConditionedPopup::CheckLocation() const {
  switch (location) {
    case Location::All: return true;
    case Location::JP: return Translations::CurrentLanguage() == "Japanese";
    case Location::US: break;
  }
  return Translations::CurrentLanguage() == "English";
}

// The plain checks come first, so the groups are evaluated and logged only for a popup that passes
// them. A version equal to the minimum is accepted.
bool ConditionedPopup::CheckPopupCondition(bool isFromHomeScreen) {
  if (OrvikStat::Instance()->version < minVersionNumber) return false;
  if (!CheckLocation()) return false;
  // Within this check, the flag only limits the popup to calls made from the home screen.
  if (onlyDisplayFirstTime && !isFromHomeScreen) return false;
  // A popup without groups is unconditional; the loop alone would reject it.
  if (conditionGroups.empty()) return true;
  pf::Log::Debug("start checking condition groups");
  for (const ConditionGroup& g : conditionGroups) {
    // Logged before the check, so when the popup is accepted the last group in the log is the one
    // that held.
    pf::Log::Debug(g.ToString());
    if (g.CheckConditions()) return true;
  }
  return false;
}
