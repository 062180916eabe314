#pragma once
// The wall clock, the local time zone and a monotonic clock, from one injectable source.
#include <cstdint>
#include <string>

namespace pf {

// Calendar date and time of day.
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;

  // Unix milliseconds shifted by an offset, as calendar fields.
  static DateTime FromUnixMillis(int64_t unix_millis, int offset_seconds = 0);
  // Back to Unix milliseconds, reading the fields as local to the offset.
  int64_t ToUnixMillis(int offset_seconds = 0) const;
  int DayOfWeek() const;  // 0 Sunday .. 6 Saturday
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);
  // Days since 1970-01-01 of the date part.
  int64_t DaysSinceEpoch() const;
  bool operator==(const DateTime&) const = default;
  auto operator<=>(const DateTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowUnixMillis() const = 0;
  // Offset of local time from UTC at the given moment, in seconds.
  virtual int LocalOffsetSeconds(int64_t unix_millis) const = 0;
  // Seconds on a clock that never goes backwards.
  virtual double MonotonicSeconds() const = 0;

  DateTime NowLocal() const;
  DateTime NowUtc() const;
};

class SystemClock final : public Clock {
 public:
  int64_t NowUnixMillis() const override;
  int LocalOffsetSeconds(int64_t unix_millis) const override;
  double MonotonicSeconds() const override;
};

// A clock that moves only when told; tests and headless runs use it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(int64_t unix_millis = 1767225600000LL /* 2026-01-01 00:00 UTC */, int offset_seconds = 0)
      : now_(unix_millis), offset_(offset_seconds) {}
  int64_t NowUnixMillis() const override { return now_; }
  int LocalOffsetSeconds(int64_t) const override { return offset_; }
  double MonotonicSeconds() const override { return mono_; }

  void SetNowUnixMillis(int64_t ms) { now_ = ms; }
  void SetLocal(const DateTime& local) { now_ = local.ToUnixMillis(offset_); }
  void SetOffsetSeconds(int offset) { offset_ = offset; }
  void Advance(double seconds) {
    now_ += static_cast<int64_t>(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5));
    mono_ += seconds;
  }

 private:
  int64_t now_;
  int offset_;
  double mono_ = 0;
};

}  // namespace pf
