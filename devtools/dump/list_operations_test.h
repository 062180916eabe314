#pragma once
// A developer's scratch checks of date-time computations, written to the log; nothing calls them.
#include <string>

#include "online/orvik_stat.h"
#include "platform/core/clock.h"
#include "platform/core/object.h"

namespace PellmoraKit {

struct ListOperationTestEntry {
  int intValue = 0;
};

class ListOperationsTest : public pf::Component {
 public:
  // The zone comparison, then the next midnight of JP and of US.
  void Test();
  // UTC plus one hour against the local time, as plain date-times, before and after converting.
  void DateTimeComparisonAcrossTimeZone();
  // Tomorrow's local date moved by the country's hours from UTC (-9 JP, +4 US), a day later when past.
  void DateTimeTest(OrvikStat::Country country);
  // The first five of 0..9 and the elements after the first seven.
  void TestLinqEvaluationTiming(bool withToList);

  static std::string Text(const pf::DateTime& t);
};

}  // namespace PellmoraKit
