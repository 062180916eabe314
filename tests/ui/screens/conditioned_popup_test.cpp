/*
 * Checks the rules that decide whether a popup may show: single conditions, groups of conditions,
 * and the popup's own limits on version, language and first display. A test first seeds the state
 * that the conditions read, such as saved integers, the previous scene or the runner's clock, and
 * then asks for a yes or no. The fixture swaps in a new preference store and resets the language
 * before each test, because both are reached through static calls and would otherwise carry over.
 */
#include "ui/screens/conditioned_popup.h"

#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using pf::PlayerPrefs;
using C = ConditionedPopup;

// The value saved under entry is the left operand and threshold the right: with 6 stored,
// GreaterThan 5 holds and GreaterThan 6 does not.
C::Condition Integer(const std::string& entry, C::IntegerComparison cmp, int threshold) {
  C::Condition c;
  c.conditionType = C::ConditionType::IntegerComparison;
  c.entryName = entry;
  c.integerComparison = cmp;
  c.threshold = threshold;
  return c;
}

// Comparison, threshold and date keep their defaults, so a date condition has to fill them in
// afterwards. For HasCharacter, flag is the ownership that the condition expects.
C::Condition Of(C::ConditionType type, const std::string& entry, bool flag = false) {
  C::Condition c;
  c.conditionType = type;
  c.entryName = entry;
  c.boolFlag = flag;
  return c;
}

class ConditionedPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    popup = pf::GameObject::Create("Offer")->AddComponent<ConditionedPopup>();
  }
  pf::HeadlessRunner runner;
  ConditionedPopup* popup = nullptr;
};

TEST_F(ConditionedPopupTest, ConditionsByType) {
  PlayerPrefs::SetInt("login_day_num", 6);
  PlayerPrefs::SetString(Values::PREVIOUS_SCENE, "GameScreen");
  Values::SetHasCharacter("Pico");
  // Pins the local time so the date rows don't depend on the day the test runs; the past date lies
  // 36 hours earlier.
  runner.clock().SetLocal({2026, 5, 1, 12, 0, 0});
  auto date = [](C::IntegerComparison cmp, pf::DateTime when) {
    C::Condition c = Of(C::ConditionType::DateComparison, "");
    c.integerComparison = cmp;
    c.uDateTime = PellmoraKit::UDateTime(when);
    return c;
  };
  using I = C::IntegerComparison;
  // PeriodicWith asks for a multiple of the threshold: 6 with 3 holds, 6 with 4 leaves 2 and
  // fails. A threshold of 0 must hold instead of dividing by zero, and a missing key reads as 0,
  // which is a multiple of 3.
  const struct {
    const char* name;
    C::Condition condition;
    bool holds;
  } cases[] = {
      {"6 > 5", Integer("login_day_num", I::GreaterThan, 5), true},
      {"6 > 6", Integer("login_day_num", I::GreaterThan, 6), false},
      {"6 < 7", Integer("login_day_num", I::LessThan, 7), true},
      {"6 == 6", Integer("login_day_num", I::Equals, 6), true},
      {"6 every 3", Integer("login_day_num", I::PeriodicWith, 3), true},
      {"6 every 4", Integer("login_day_num", I::PeriodicWith, 4), false},
      {"every 0", Integer("login_day_num", I::PeriodicWith, 0), true},
      {"missing reads 0, every 3", Integer("never_stored", I::PeriodicWith, 3), true},
      {"after a past date", date(I::GreaterThan, {2026, 4, 30, 0, 0, 0}), true},
      {"before a past date", date(I::LessThan, {2026, 4, 30, 0, 0, 0}), false},
      {"date periodic", date(I::PeriodicWith, {2030, 1, 1, 0, 0, 0}), true},
      {"owns Pico", Of(C::ConditionType::HasCharacter, "Pico", true), true},
      {"does not own Pico", Of(C::ConditionType::HasCharacter, "Pico", false), false},
      {"does not own Zed", Of(C::ConditionType::HasCharacter, "Zed", false), true},
      {"from the game", Of(C::ConditionType::FromScene, "GameScreen"), true},
      {"from home", Of(C::ConditionType::FromScene, "HomeScreen"), false},
      {"other", Of(C::ConditionType::Other, ""), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.condition.CheckCondition(), c.holds) << c.name;
  // The text ends with the value currently stored, not just the threshold.
  EXPECT_EQ(cases[0].condition.ToString(), "IntegerComparison login_day_num GreaterThan 5, val 6");
}

TEST_F(ConditionedPopupTest, GroupsNeedTheirConditionsAndOneEndGroup) {
  PlayerPrefs::SetInt("level", 10);
  const C::Condition yes = Integer("level", C::IntegerComparison::GreaterThan, 5);
  const C::Condition no = Integer("level", C::IntegerComparison::LessThan, 5);
  // The first braces hold the end groups, the second the group's own conditions. With no end
  // groups, the own conditions decide alone.
  C::ConditionGroup alone{{}, {yes}};
  EXPECT_TRUE(alone.CheckConditions());
  // Neither end group holds, as the second needs both of its conditions and one is false. The
  // group fails although its own condition is met.
  C::ConditionGroup endsFail{{C::EndConditionGroup{{no}}, C::EndConditionGroup{{yes, no}}}, {yes}};
  EXPECT_FALSE(endsFail.CheckConditions());
  C::ConditionGroup oneEndHolds{{C::EndConditionGroup{{no}}, C::EndConditionGroup{{yes}}}, {yes}};
  EXPECT_TRUE(oneEndHolds.CheckConditions());
  // An end group without conditions counts as holding.
  C::ConditionGroup emptyEnd{{C::EndConditionGroup{}}, {yes}};
  EXPECT_TRUE(emptyEnd.CheckConditions());
  // The failing condition comes first, so a later success must not overwrite it.
  C::ConditionGroup failsFirst{{C::EndConditionGroup{}}, {no, yes}};
  EXPECT_FALSE(failsFirst.CheckConditions());
  const C::EndConditionGroup twice{{yes, yes}};
  EXPECT_EQ(twice.ToString(),
            "End Condition group: \n" + yes.ToString() + " AND\n" + yes.ToString());

  // The popup shows when any group holds.
  popup->conditionGroups = {endsFail};
  EXPECT_FALSE(popup->CheckPopupCondition(true));
  // The failing group is placed first to show that the search goes on past it.
  popup->conditionGroups = {endsFail, oneEndHolds};
  EXPECT_TRUE(popup->CheckPopupCondition(true));
}

TEST_F(ConditionedPopupTest, VersionLocationAndFirstTimeGate) {
  EXPECT_TRUE(popup->CheckPopupCondition(false));  // no groups, no limits
  popup->onlyDisplayFirstTime = true;
  EXPECT_FALSE(popup->CheckPopupCondition(false));  // back from a level
  EXPECT_TRUE(popup->CheckPopupCondition(true));

  OrvikStat::Instance()->version = 40;
  // The minimum is inclusive: version 40 fails against 41 and passes against 40.
  popup->minVersionNumber = 41;
  EXPECT_FALSE(popup->CheckPopupCondition(true));
  popup->minVersionNumber = 40;
  EXPECT_TRUE(popup->CheckPopupCondition(true));

  // Location is judged by the current language, so the same popup passes or fails as the language
  // changes.
  popup->location = C::Location::JP;
  EXPECT_FALSE(popup->CheckPopupCondition(true));
  Translations::SetCurrentLanguage("Japanese");
  EXPECT_TRUE(popup->CheckPopupCondition(true));
  popup->location = C::Location::US;
  EXPECT_FALSE(popup->CheckPopupCondition(true));
  Translations::SetCurrentLanguage("English");
}

}  // namespace
