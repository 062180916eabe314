/*
 * Converts dates between three forms: the pf::DateTime value, its fixed text and JSON. On reading,
 * from_json fills _dateTime and OnAfterDeserialize turns it into the value through Parse. On
 * writing, OnBeforeSerialize rebuilds the text from the value through Format. Set changes value
 * and text together, while a direct change to one field leaves the other stale until one of the
 * two hooks runs.
 */
#include "foundation/udate_time.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace PellmoraKit {

namespace {

// Without a running engine the system clock answers, so a UDateTime can also be built outside a
// game.
pf::DateTime LocalNow() {
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  return pf::SystemClock().NowLocal();
}

// Reads the text part by part; white space may stand between any two parts.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Skips white space; true when there was some.
  bool SkipSpace() {
    size_t start = at_;
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    return at_ > start;
  }
  // A number of min_digits to max_digits digits.
  bool Number(int min_digits, int max_digits, int& out) {
    SkipSpace();
    int digits = 0;
    out = 0;
    // Stopping at max_digits keeps out small and leaves any surplus digit to the next part: in
    // "123/" with at most 2 digits, 12 is read and Char('/') then fails on 3.
    while (digits < max_digits && at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      out = out * 10 + (text_[at_++] - '0');
      ++digits;
    }
    return digits >= min_digits;
  }
  bool Char(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // White space that the form itself holds.
  bool Space() { return SkipSpace(); }
  // "AM" or "PM", either case; true for PM in pm.
  bool Designator(bool& pm) {
    SkipSpace();
    // Both characters must exist before either is read.
    if (at_ + 2 > text_.size()) return false;
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_])));
    char second = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_ + 1])));
    if ((first != 'A' && first != 'P') || second != 'M') return false;
    pm = first == 'P';
    at_ += 2;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

 private:
  // Only a reference, so the text must outlive the reader.
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

UDateTime::UDateTime()
    : dateTimeFormats{"M/d/yyyy hh:mm:ss tt", "M/dd/yyyy hh:mm:ss tt", "MM/d/yyyy hh:mm:ss tt",
                      "MM/dd/yyyy hh:mm:ss tt"} {
  Set(LocalNow());
}

// Delegating fills dateTimeFormats first; the current time it sets is then replaced by value.
UDateTime::UDateTime(const pf::DateTime& value) : UDateTime() { Set(value); }

void UDateTime::Set(const pf::DateTime& value) {
  dateTime = value;
  _dateTime = Format(value);
}

void UDateTime::OnBeforeSerialize() { _dateTime = dateTime ? Format(*dateTime) : std::string(); }

void UDateTime::OnAfterDeserialize() {
  dateTime = Parse(_dateTime);
  // A text of nothing but white space counts as absent too and logs nothing.
  if (!dateTime && !Reader(_dateTime).AtEnd())
    pf::Log::Warning("date text \"" + _dateTime + "\" could not be read; the date is treated as absent");
}

std::string UDateTime::Format(const pf::DateTime& value) {
  // Hours 0 and 12 both show as 12, told apart by the designator: 0 gives 12 AM, 12 gives 12 PM,
  // 21 gives 09 PM.
  int hour12 = value.hour % 12 == 0 ? 12 : value.hour % 12;
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d %s", value.month, value.day, value.year, hour12,
                value.minute, value.second, value.hour < 12 ? "AM" : "PM");
  return text;
}

std::optional<pf::DateTime> UDateTime::Parse(const std::string& text) {
  Reader in(text);
  pf::DateTime t;
  int hour12 = 0;
  bool pm = false;
  if (!in.Number(1, 2, t.month) || !in.Char('/') || !in.Number(1, 2, t.day) || !in.Char('/') ||
      !in.Number(4, 4, t.year) || !in.Space() || !in.Number(2, 2, hour12) || !in.Char(':') ||
      !in.Number(2, 2, t.minute) || !in.Char(':') || !in.Number(2, 2, t.second) || !in.Space() ||
      !in.Designator(pm) || !in.AtEnd())
    return std::nullopt;
  // The month is tested first, so DaysInMonth is asked only about months 1 to 12. Minutes and
  // seconds need no lower bound because Reader takes digits without a sign.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > pf::DateTime::DaysInMonth(t.year, t.month) ||
      hour12 < 1 || hour12 > 12 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  // Undoes the 12-hour form: 12 AM gives 0, 12 PM gives 0 + 12 = 12, 09 PM gives 21.
  t.hour = hour12 % 12 + (pm ? 12 : 0);
  return t;
}

namespace {

// Whether the value's arrays and objects nest no deeper than pf::kMaxJsonDepth; walked without
// recursion, so any depth is safe to test.
bool NestsWithinBound(const pf::Json& value) {
  std::vector<std::pair<const pf::Json*, int>> stack{{&value, 0}};
  while (!stack.empty()) {
    // Copied out, because pop_back destroys the element.
    const auto [at, depth] = stack.back();
    stack.pop_back();
    if (!at->is_structured()) continue;
    // The outermost value has depth 0, so exactly kMaxJsonDepth nested levels pass and one more
    // fails.
    if (depth >= pf::kMaxJsonDepth) return false;
    for (const pf::Json& child : *at) stack.emplace_back(&child, depth + 1);
  }
  return true;
}

template <class J>
void Write(J& json, const UDateTime& value) {
  // Works on a copy so the const value stays untouched and the text follows dateTime even where
  // that field was set directly.
  UDateTime copy = value;
  copy.OnBeforeSerialize();
  json = J::object();
  json["_dateTime"] = copy._dateTime;
}
}  // namespace

void to_json(pf::OrderedJson& json, const UDateTime& value) { Write(json, value); }
void to_json(pf::Json& json, const UDateTime& value) { Write(json, value); }

void from_json(const pf::Json& json, UDateTime& value) {
  // Left empty by a missing key, a null or too deep a nesting, so the date ends absent without a
  // second log line.
  value._dateTime.clear();
  const pf::Json* text = &json;
  if (json.is_object()) {
    auto it = json.find("_dateTime");
    text = it == json.end() ? nullptr : &*it;
  }
  if (text && text->is_string()) {
    value._dateTime = text->get<std::string>();
  } else if (text && !NestsWithinBound(*text)) {
    // Printing it would recurse once per level: refused as every reader refuses such nesting.
    pf::Log::Warning("date value nested deeper than " + std::to_string(pf::kMaxJsonDepth) +
                     " levels could not be read; the date is treated as absent");
  } else if (text && !text->is_null()) {
    value._dateTime = text->dump();  // not a text: logged as unreadable below
  }
  // Runs on every path, so an earlier value never survives a failed read.
  value.OnAfterDeserialize();
}

}  // namespace PellmoraKit
