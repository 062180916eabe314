#pragma once
// JSON for game code: nlohmann-json under the platform's name, with the checks every reader of
// files and replies goes through.
#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pf {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The deepest nesting of arrays and objects a reader takes: copying, printing and comparing a value
// recurse once per level, so deeper text could overflow the stack.
inline constexpr int kMaxJsonDepth = 128;

// Whether the arrays and objects of the text nest no deeper than max_depth (texts inside strings
// do not count). One pass over the text, nothing is built.
bool JsonDepthWithin(std::string_view text, int max_depth = kMaxJsonDepth);

// Parses text; nothing when it is not JSON or nests deeper than kMaxJsonDepth, the reason in error.
std::optional<Json> TryParseJson(std::string_view text, std::string& error);

// Parses text like TryParseJson; on failure logs "<what>: <reason>" and returns nothing.
std::optional<Json> ParseJson(const std::string& text, const std::string& what);

// The whole number a JSON number holds, when it fits T: an integer in T's range, or a float without a
// fraction in T's range (2.0, 1e3). Nothing for anything else: 2.5, 1e30, a text, null...
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::optional<T> JsonToInt(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (!std::in_range<T>(n)) return std::nullopt;
    return static_cast<T>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (!std::in_range<T>(n)) return std::nullopt;
    return static_cast<T>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
    // T's limits as doubles: the lowest is exact, the highest plus one is a power of two.
    const double low = static_cast<double>(std::numeric_limits<T>::lowest());
    const double past_high = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (d < low || d >= past_high) return std::nullopt;
    return static_cast<T>(d);
  }
  return std::nullopt;
}

namespace detail {
void LogUnfitNumber(std::string_view what, const Json& value, long double low, long double high);
}

// JsonToInt, also bounded to [low, high]; a value that does not fit gets one log line naming what
// was read ("<what>: 2.5 is not a whole number from 0 to 100").
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::optional<T> ReadJsonInt(const Json& value, std::string_view what, T low = std::numeric_limits<T>::lowest(),
                             T high = std::numeric_limits<T>::max()) {
  auto n = JsonToInt<T>(value);
  if (n && *n >= low && *n <= high) return n;
  detail::LogUnfitNumber(what, value, static_cast<long double>(low), static_cast<long double>(high));
  return std::nullopt;
}

}  // namespace pf
