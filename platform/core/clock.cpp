/*
 * Converts between Unix milliseconds and calendar fields with integer arithmetic on day counts,
 * and reads the system's wall and steady clocks. The offset from UTC is a parameter in both
 * directions, so ToUnixMillis gives back the same instant when it gets the offset that
 * FromUnixMillis had.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <ctime>

namespace pf {
namespace {
// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // 153 days make up five months from March on. For 1970-01-01 this gives day 306 of year 1969,
  // and the result below is 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365: day 135080 of the era gives 134991 / 365 =
  // 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
// Rounds down where C++ division rounds toward zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

DateTime DateTime::FromUnixMillis(int64_t unix_millis, int offset_seconds) {
  int64_t ms = unix_millis + static_cast<int64_t>(offset_seconds) * 1000;
  // Rounding down keeps rest within 0 to 86399999: -1 ms is day -1 at 23:59:59.999.
  int64_t days = FloorDiv(ms, 86400000);
  int64_t rest = ms - days * 86400000;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

int64_t DateTime::DaysSinceEpoch() const { return DaysFromCivil(year, month, day); }

int64_t DateTime::ToUnixMillis(int offset_seconds) const {
  int64_t days = DaysSinceEpoch();
  int64_t ms = days * 86400000 + hour * 3600000LL + minute * 60000LL + second * 1000LL + millisecond;
  return ms - static_cast<int64_t>(offset_seconds) * 1000;
}

int DateTime::DayOfWeek() const {
  int64_t days = DaysSinceEpoch();
  // Sunday is 0. Adding 11 keeps the sum positive for days before 1970: day 0 gives 4, and day -1
  // gives 3.
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

DateTime Clock::NowLocal() const {
  // Read once, so the offset belongs to the same instant.
  int64_t now = NowUnixMillis();
  return DateTime::FromUnixMillis(now, LocalOffsetSeconds(now));
}
DateTime Clock::NowUtc() const { return DateTime::FromUnixMillis(NowUnixMillis(), 0); }

int64_t SystemClock::NowUnixMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::LocalOffsetSeconds(int64_t unix_millis) const {
  std::time_t t = static_cast<std::time_t>(unix_millis / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff);
}

double SystemClock::MonotonicSeconds() const {
  using namespace std::chrono;
  // Has no calendar meaning; use it for differences.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace pf
