/*
 * Logs a few date-time and list computations so that a developer can read the results. Test runs
 * the time zone comparison and then the next-midnight computation for two countries, while the
 * list check is called separately. The time checks share TheClock, so they follow the engine's
 * clock when an engine is running.
 */
#include "devtools/dump/list_operations_test.h"

#include <cstdio>
#include <numeric>
#include <span>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace PellmoraKit {
namespace {

// Without a running engine the static system clock stands in, so a reference is returned either
// way and stays valid.
const pf::Clock& TheClock() {
  static const pf::SystemClock system;
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock();
  return system;
}

std::string Compared(const pf::DateTime& a, const pf::DateTime& b) {
  return ListOperationsTest::Text(a) + (a > b ? " is greater than " : " is less than ") + ListOperationsTest::Text(b);
}

std::string Joined(std::span<const int> values) {
  std::string out;
  for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

}  // namespace

std::string ListOperationsTest::Text(const pf::DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

void ListOperationsTest::Test() {
  DateTimeComparisonAcrossTimeZone();
  DateTimeTest(OrvikStat::Country::JP);
  DateTimeTest(OrvikStat::Country::US);
}

void ListOperationsTest::DateTimeComparisonAcrossTimeZone() {
  const pf::Clock& clock = TheClock();
  const int64_t now = clock.NowUnixMillis();
  const int64_t later = now + 3600 * 1000;
  // No offset is given, so the fields are in UTC. At UTC+9 with a UTC time of 12:00, this holds
  // 13:00 while b holds 21:00, and the later instant compares as less.
  pf::DateTime a = pf::DateTime::FromUnixMillis(later);
  const pf::DateTime b = clock.NowLocal();
  pf::Log::Info(Compared(a, b));
  pf::Log::Info("convert to local time");
  // The same instant in local fields: 22:00 against 21:00 in that example, so the order is now
  // right.
  a = pf::DateTime::FromUnixMillis(later, clock.LocalOffsetSeconds(later));
  pf::Log::Info(Compared(a, b));
}

void ListOperationsTest::DateTimeTest(OrvikStat::Country country) {
  const pf::Clock& clock = TheClock();
  const pf::DateTime local = clock.NowLocal(), utc = clock.NowUtc();
  pf::DateTime midnight = local;
  midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
  // The local date's midnight is read as if it were UTC, then moved on a day. With a local date of
  // 10 May this is 11 May 00:00 UTC; JP makes it 10 May 15:00 UTC, which is midnight in Japan.
  int64_t candidate = midnight.ToUnixMillis() + 24LL * 3600 * 1000;
  if (country == OrvikStat::Country::JP) candidate -= 9LL * 3600 * 1000;
  if (country == OrvikStat::Country::US) candidate += 4LL * 3600 * 1000;
  // The local date can lag behind the country's: at 10 May 16:00 UTC the 15:00 candidate has
  // passed, so the following day's is taken.
  if (candidate < clock.NowUnixMillis()) candidate += 24LL * 3600 * 1000;
  // The offset is asked for at the candidate, not at the present, since a daylight-saving change
  // may lie between them.
  const pf::DateTime shown = pf::DateTime::FromUnixMillis(candidate, clock.LocalOffsetSeconds(candidate));
  pf::Log::Info("now " + Text(local) + ", utc now " + Text(utc) + ", midnight of " +
                std::string(country == OrvikStat::Country::JP ? "JP" : country == OrvikStat::Country::US ? "US" : "OTHER") +
                " is " + Text(shown));
}

void ListOperationsTest::TestLinqEvaluationTiming(bool withToList) {
  pf::Log::Info(std::string("Testing linq evaluation timing withToList : ") + (withToList ? "True" : "False"));
  std::vector<int> list(10);
  std::iota(list.begin(), list.end(), 0);
  const std::vector<int> copied(list.begin(), list.begin() + 5);
  // The span owns nothing; it views either the copy or the list, and both live until the end of
  // the method. The list is not changed in between, so both modes log 0 1 2 3 4.
  const std::span<const int> headFive = withToList ? std::span<const int>(copied) : std::span<const int>(list).first(5);
  const std::vector<int> afterSeven(list.begin() + 7, list.end());
  pf::Log::Info("head five : " + Joined(headFive));
  pf::Log::Info("test List after skip 7 : " + Joined(afterSeven));
}

}  // namespace PellmoraKit
