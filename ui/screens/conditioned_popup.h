#pragma once
// A popup that decides by itself whether it may be shown now, from the data of its template: the
// app version, the language, whether the player comes from the title scene, and groups of
// conditions on saved integers, the date, owned characters and the scene the player came from.
#include <string>
#include <vector>

#include "foundation/udate_time.h"
#include "ui/screens/popup.h"

class ConditionedPopup : public Popup {
 public:
  enum class Location { All = 0, JP = 1, US = 2 };
  enum class ConditionType { IntegerComparison = 0, DateComparison = 1, HasCharacter = 2, FromScene = 3, Other = 4 };
  enum class IntegerComparison { GreaterThan = 0, LessThan = 1, Equals = 2, PeriodicWith = 3 };

  struct Condition {
    ConditionType conditionType = ConditionType::IntegerComparison;
    // A saved integer's stored name, a character name or a scene name.
    std::string entryName;
    PellmoraKit::UDateTime uDateTime;
    bool boolFlag = false;
    IntegerComparison integerComparison = IntegerComparison::GreaterThan;
    int threshold = 0;

    bool CheckCondition() const;
    std::string ToString() const;
  };

  // Every condition must hold (an empty list holds).
  struct EndConditionGroup {
    std::vector<Condition> conditions;
    bool CheckConditions() const;
    std::string ToString() const;
  };

  // Every condition must hold, then one of the end groups (when there are any).
  struct ConditionGroup {
    std::vector<EndConditionGroup> conditionGroups;
    std::vector<Condition> conditions;
    bool CheckConditions() const;
    std::string ToString() const;
  };

  bool onlyDisplayFirstTime = false;
  int minVersionNumber = 0;
  Location location = Location::All;
  // Alternatives; none means no condition.
  std::vector<ConditionGroup> conditionGroups;

  // Callers pass whether the saved "previous_scene" is "HomeScreen".
  virtual bool CheckPopupCondition(bool isFromHomeScreen);
  bool CheckLocation() const;

  static const char* Name(IntegerComparison comparison);
};
