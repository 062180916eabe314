/*
 * Holds the JSON helpers to two rules: a whole number is read exactly or not at all, and text
 * nested beyond a bound is refused. Tables and hand-made texts cover the edges of both. The last
 * test then feeds altered texts through TryParseJson and walks what parses, checking both rules on
 * input nobody picked by hand.
 */
#include "platform/core/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "support/mutated_inputs.h"

namespace {

// Nested(2) is "[[]]": valid JSON exactly `depth` levels deep.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonTest, WholeNumbersAreReadOnlyWhenTheyFit) {
  struct Case {
    const char* text;
    std::optional<int> asInt;
    std::optional<std::int64_t> asInt64;
    std::optional<std::uint8_t> asByte;
  };
  // Each text is read at three widths, and what counts is the value, not the spelling: "2.0" and
  // "1e3" are whole, "2.5" is not. 256 fits int but not a byte. 9.3e18 is whole yet above the
  // int64 maximum of about 9.22e18, where a plain cast from double would be undefined.
  const Case cases[] = {
      {"7", 7, 7, 7},
      {"-3", -3, -3, std::nullopt},
      {"2.0", 2, 2, 2},
      {"1e3", 1000, 1000, std::nullopt},
      {"2.5", std::nullopt, std::nullopt, std::nullopt},
      {"-0.5", std::nullopt, std::nullopt, std::nullopt},
      {"1e30", std::nullopt, std::nullopt, std::nullopt},
      {"-1e30", std::nullopt, std::nullopt, std::nullopt},
      {"2147483647", 2147483647, 2147483647, std::nullopt},
      {"2147483648", std::nullopt, 2147483648LL, std::nullopt},
      {"-2147483648", INT32_MIN, INT32_MIN, std::nullopt},
      {"2147483648.0", std::nullopt, 2147483648LL, std::nullopt},
      {"-2147483649.0", std::nullopt, -2147483649LL, std::nullopt},
      {"4294967297", std::nullopt, 4294967297LL, std::nullopt},  // not 1
      {"9223372036854775807", std::nullopt, INT64_MAX, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
      {"9.3e18", std::nullopt, std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},  // not -1
      {"255", 255, 255, 255},
      {"256", 256, 256, std::nullopt},
      {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const pf::Json value = pf::Json::parse(c.text);
    EXPECT_EQ(pf::JsonToInt<int>(value), c.asInt);
    EXPECT_EQ(pf::JsonToInt<std::int64_t>(value), c.asInt64);
    EXPECT_EQ(pf::JsonToInt<std::uint8_t>(value), c.asByte);
  }
}

TEST(JsonTest, ACheckedReadThatFailsNamesTheValueAndTheRange) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  EXPECT_EQ(pf::ReadJsonInt<int>(pf::Json(12), "item amount", 0, 99), 12);
  // A read that succeeds must not log.
  EXPECT_TRUE(pf::Log::Captured().empty());
  EXPECT_EQ(pf::ReadJsonInt<int>(pf::Json(100), "item amount", 0, 99), std::nullopt);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "item amount: 100 is not a whole number from 0 to 99"));
  // Without bounds the range is that of the type itself; 2.5 lies inside it and fails for not
  // being whole.
  EXPECT_EQ(pf::ReadJsonInt<int>(pf::Json(2.5), "reward id"), std::nullopt);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "reward id: 2.5 is not a whole number from -2147483648 to"));
}

TEST(JsonTest, NestingDeeperThanTheBoundIsRefusedBeforeParsing) {
  pf::Log::SetQuiet(true);
  EXPECT_TRUE(pf::JsonDepthWithin(Nested(pf::kMaxJsonDepth)));
  EXPECT_FALSE(pf::JsonDepthWithin(Nested(pf::kMaxJsonDepth + 1)));
  // Brackets that are never closed count as well.
  EXPECT_FALSE(pf::JsonDepthWithin(std::string(20000, '{')));
  // Brackets inside texts, escaped quotes included, do not count.
  EXPECT_TRUE(pf::JsonDepthWithin("[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]"));
  // Here the backslash is itself escaped, so the next quote ends the text and the brackets after
  // it count: one outer level plus the full bound is one too many.
  EXPECT_FALSE(pf::JsonDepthWithin("[\"\\\\\"," + Nested(pf::kMaxJsonDepth) + "]"));

  std::string error;
  EXPECT_TRUE(pf::TryParseJson(Nested(pf::kMaxJsonDepth), error));
  // TryParseJson hands the reason back to its caller, while ParseJson below logs it behind the
  // label it was given.
  EXPECT_FALSE(pf::TryParseJson(Nested(20000), error));
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
  pf::Log::ClearCaptured();
  EXPECT_FALSE(pf::ParseJson(Nested(20000), "video clip x"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "video clip x: nested deeper than"));
}

// Every whole number read out of a value equals the number it was read from.
void ExpectIntsExact(const pf::Json& value) {
  // Arrays and objects alike: looping over an object gives its member values. The recursion stays
  // shallow because its input has passed the depth bound.
  if (value.is_structured()) {
    for (const auto& child : value) ExpectIntsExact(child);
    return;
  }
  if (!value.is_number()) return;
  // An empty result is no failure here; a number may be refused, but one that is returned must be
  // equal. Each kind is compared in its own type, and a double holds any int exactly.
  if (auto n = pf::JsonToInt<int>(value)) {
    if (value.is_number_float()) {
      EXPECT_EQ(static_cast<double>(*n), value.get<double>());
    } else {
      EXPECT_EQ(static_cast<std::int64_t>(*n), value.get<std::int64_t>());
    }
  }
  // Only numbers parsed as floating point are compared here. The comparison in double is exact,
  // since the integer was read from a double in the first place.
  if (auto n = pf::JsonToInt<std::int64_t>(value); n && value.is_number_float()) {
    EXPECT_EQ(static_cast<double>(*n), value.get<double>());
  }
}

TEST(JsonTest, MutatedTextsParseOrAreRefusedAndTheirNumbersReadExactly) {
  // Between them the seeds hold signs, fractions, exponents, an escaped quote, nesting and both
  // int limits, so that altered copies land near the edges the tests above check.
  const std::vector<std::string> seeds = {
      R"({"amount": 5, "id": -1, "list": [1, 2.0, 3e2, {"deep": [[4]]}], "name": "a\"b"})",
      R"([0, 2147483647, -2147483648, 1.5, "x", null, true])",
  };
  for (const std::string& text : MutatedInputs(seeds, 3000)) {
    std::string error;
    auto json = pf::TryParseJson(text, error);
    // Broken text may be refused; the rules below bind only what was accepted.
    if (!json) continue;
    EXPECT_TRUE(pf::JsonDepthWithin(text)) << text;
    ExpectIntsExact(*json);
  }
}

}  // namespace
