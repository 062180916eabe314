#pragma once
// A date and time kept in data as text ("12/05/2020 09:30:00 PM"), for editor-set dates such as
// popup conditions, event start dates and character release dates.
//
// The text is always written and read in one fixed form, month first with a 12-hour clock and the
// designators AM and PM, whatever the player's language. A stored text that cannot be read leaves
// the date absent (with a log line), never "now".
#include <array>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class UDateTime {
 public:
  // The accepted text forms, in this order.
  std::array<std::string, 4> dateTimeFormats;
  // The value; nothing when the stored text could not be read.
  std::optional<pf::DateTime> dateTime;
  // The stored form of the value.
  std::string _dateTime;

  // Now, local time of the game's clock.
  UDateTime();
  UDateTime(const pf::DateTime& value);

  bool HasValue() const { return dateTime.has_value(); }
  const std::optional<pf::DateTime>& Value() const { return dateTime; }
  pf::DateTime ValueOr(const pf::DateTime& fallback) const { return dateTime.value_or(fallback); }
  void Set(const pf::DateTime& value);

  // Before the value is written: the text from the value ("" when absent).
  void OnBeforeSerialize();
  // After the text is read: the value from the text; absent, with a log line, when it matches none
  // of the forms (an empty text is simply absent).
  void OnAfterDeserialize();
  // The stored text.
  const std::string& ToString() const { return _dateTime; }

  // "MM/dd/yyyy hh:mm:ss tt".
  static std::string Format(const pf::DateTime& value);
  // Month and day of one or two digits, a four-digit year, two-digit hours 01 to 12, minutes and
  // seconds, then AM or PM; white space allowed before, after and between the parts.
  static std::optional<pf::DateTime> Parse(const std::string& text);
};

// {"_dateTime": text}; a bare text is read as well.
void to_json(pf::OrderedJson& json, const UDateTime& value);
void to_json(pf::Json& json, const UDateTime& value);
void from_json(const pf::Json& json, UDateTime& value);

}  // namespace PellmoraKit
