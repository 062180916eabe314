/*
 * Turns text into Json values in two stages: a scan that measures bracket nesting, then the
 * library parser, whose exceptions become an error text. ParseJson adds the log line, and a helper
 * words the complaint about numbers that do not fit.
 */
#include "platform/core/json.h"

#include <cstdio>

#include "platform/core/log.h"

namespace pf {

// Brackets are counted without matching their kinds, since the parser rejects a mismatch later.
// With max_depth 1, "[[1]]" brings depth to 2 at the second bracket and fails there.
bool JsonDepthWithin(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<Json> TryParseJson(std::string_view text, std::string& error) {
  if (!JsonDepthWithin(text)) {
    error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    error = std::string("cannot parse JSON: ") + e.what();
    return std::nullopt;
  }
}

std::optional<Json> ParseJson(const std::string& text, const std::string& what) {
  std::string error;
  auto json = TryParseJson(text, error);
  if (!json) Log::Error(what + ": " + error);
  return json;
}

namespace detail {
void LogUnfitNumber(std::string_view what, const Json& value, long double low, long double high) {
  std::string shown = value.dump();
  // The value may be a whole array or object, so its text is cut to keep the log line short.
  if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
  char range[96];
  std::snprintf(range, sizeof range, "%.0Lf to %.0Lf", low, high);
  Log::Error(std::string(what) + ": " + shown + " is not a whole number from " + range);
}
}  // namespace detail

}  // namespace pf
