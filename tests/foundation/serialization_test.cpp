/*
 * Exercises the path from foundation records to JSON text and back, for arrays, dictionaries,
 * integer vectors and dates. Input that can't be read must give an empty list, an empty optional
 * or a date without a value, never a partly filled or wrongly cast result. Since some of those
 * results look like valid empty data, many tests also check the captured log, which is shared and
 * has to be cleared before each such check. Fixed examples are backed by mutated texts and by a
 * random run against a simple model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/json_helper.h"
#include "foundation/serializable_dictionary.h"
#include "foundation/serializable_vector2_int.h"
#include "foundation/udate_time.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "support/mutated_inputs.h"

namespace {

using PellmoraKit::UDateTime;

struct Reward {
  std::string kind;
  int amount = 0;
  bool operator==(const Reward&) const = default;
  // Ordered JSON keeps kind ahead of amount, which the exact text comparison in
  // DictionaryAndPairDataFormats depends on.
  pf::OrderedJson ToJson() const { return {{"kind", kind}, {"amount", amount}}; }
  // Both fields are required. The array test relies on this: an element with a kind but no amount
  // must fail the read and not come back with amount 0.
  static Reward FromJson(const pf::Json& json) { return {json.at("kind").get<std::string>(), json.at("amount").get<int>()}; }
};

class SerializationTest : public ::testing::Test {
 protected:
  // The log state is static, so entries from an earlier test would otherwise satisfy or spoil a
  // check here. Capturing goes on while the log is quiet.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
};

TEST_F(SerializationTest, JsonArraysReadThroughTheWrapper) {
  EXPECT_TRUE(JsonHelper::getJsonArray<Reward>("[]").empty());
  auto rewards = JsonHelper::getJsonArray<Reward>(
      R"([{"kind":"Coin","amount":5},{"kind":"Gem","amount":1},{"kind":"Item","amount":2}])");
  EXPECT_EQ(rewards, (std::vector<Reward>{{"Coin", 5}, {"Gem", 1}, {"Item", 2}}));
  EXPECT_EQ(JsonHelper::getJsonArray<int>("[3, 1, 2]"), (std::vector<int>{3, 1, 2}));

  // An empty list is the answer both for "[]" and for a failed read, so only the silent log proves
  // that the reads above succeeded.
  EXPECT_TRUE(pf::Log::Captured().empty());
  // Texts that are not one array, some of which would close a wrapper object early.
  for (const char* bad : {"[{\"kind\":\"Coin\"}]", "{\"kind\":\"Coin\"}", "[1,", "null, \"array\": []",
                          "[], \"array\": []", "[]} {\"array\": []", "5"}) {
    SCOPED_TRACE(bad);
    // Cleared for each text, or the error logged for the previous one would satisfy the check
    // below.
    pf::Log::ClearCaptured();
    EXPECT_TRUE(JsonHelper::getJsonArray<Reward>(bad).empty());
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "JSON array could not be read"));
  }
}

TEST_F(SerializationTest, NumbersThatDoNotFitAreRefusedNotCast) {
  using Counts = SerializableDictionary<std::string, int>;
  // Puts raw text in the Value position, so a case can hold numbers that an int could never carry.
  auto counts = [](const std::string& value) { return R"({"list":[{"Key":"a","Value":)" + value + "}]}"; };
  ASSERT_TRUE(JsonHelper::FromJsonText<Counts>(counts("3.0")));
  EXPECT_EQ((*JsonHelper::FromJsonText<Counts>(counts("3.0")))["a"], 3);
  // Covers a fraction, sizes far outside int, and values a cast would disguise: 4294967297 is 2^32
  // + 1 and would wrap to 1, while 18446744073709551615 is 2^64 - 1 and would become -1.
  for (const char* bad : {"2.5", "1e30", "-1e30", "4294967297", "18446744073709551615"}) {
    SCOPED_TRACE(bad);
    std::string why;
    EXPECT_FALSE(JsonHelper::FromJsonText<Counts>(counts(bad), &why));
    EXPECT_NE(why.find("not a whole number that fits"), std::string::npos) << why;
    // One bad element empties the whole list; the valid 1 before it is not kept.
    EXPECT_TRUE(JsonHelper::getJsonArray<int>(std::string("[1, ") + bad + "]").empty());
    EXPECT_FALSE(JsonHelper::FromJsonText<SerializableVector2Int>(std::string(R"({"x":)") + bad + "}"));
  }
  // Too deep to copy or print safely: refused before it is parsed.
  const std::string deep = counts(std::string(20000, '[') + std::string(20000, ']'));
  std::string why;
  EXPECT_FALSE(JsonHelper::FromJsonText<Counts>(deep, &why));
  EXPECT_EQ(why, "nested too deeply");
  // The brackets are never closed, yet the reason given is the depth, so the depth check has to
  // come before any complaint about syntax.
  EXPECT_FALSE(JsonHelper::FromJsonText<UDateTime>(R"({"_dateTime":)" + std::string(20000, '[') + "}", &why));
  EXPECT_EQ(why, "nested too deeply");
}

TEST_F(SerializationTest, MutatedRecordTextsAreReadWholeOrRefused) {
  using Counts = SerializableDictionary<std::string, int>;
  const std::vector<std::string> seeds = {R"({"list":[{"Key":"a","Value":1},{"Key":"b","Value":-2}]})",
                                          R"([3, 1, 2])", R"({"_dateTime":"05/17/2024 09:05:00 PM"})"};
  // Each text goes to all three readers whatever seed it came from, so a reader also meets texts
  // shaped for another type.
  for (const std::string& text : MutatedInputs(seeds, 3000)) {
    // What is read comes back the same when written and read again.
    if (auto counts = JsonHelper::FromJsonText<Counts>(text)) {
      auto again = JsonHelper::FromJsonText<Counts>(JsonHelper::ToJsonText(*counts));
      ASSERT_TRUE(again) << text;
      EXPECT_EQ(again->Keys(), counts->Keys());
      EXPECT_EQ(again->Values(), counts->Values());
    }
    const std::vector<int> list = JsonHelper::getJsonArray<int>(text);
    // An empty list may mean "[]" or a refusal, so there is nothing to compare in that case.
    if (!list.empty()) {
      EXPECT_EQ(JsonHelper::getJsonArray<int>(JsonHelper::ToJsonText(list)), list) << text;
    }
    if (auto date = JsonHelper::FromJsonText<UDateTime>(text)) {
      auto again = JsonHelper::FromJsonText<UDateTime>(JsonHelper::ToJsonText(*date));
      ASSERT_TRUE(again) << text;
      // A date record can be read and still hold no date. Writing it must keep that state, so an
      // absent date does not return as a present one.
      EXPECT_EQ(again->dateTime.has_value(), date->dateTime.has_value()) << text;
    }
  }
}

TEST_F(SerializationTest, DictionaryKeepsPositionsInStepWithTheList) {
  SerializableDictionary<std::string, int> d;
  d.Add("a", 1);
  d.Add("b", 2);
  d.Add("c", 3);
  EXPECT_TRUE(d.Remove("b"));
  EXPECT_FALSE(d.Remove("b"));
  // Removing "b" from position 1 moves "c" from 2 to 1. Positions left as they were would make
  // later lookups by key reach the wrong element.
  EXPECT_EQ(d.KeyPositions().at("a"), 0u);
  EXPECT_EQ(d.KeyPositions().at("c"), 1u);
  EXPECT_EQ(d["c"], 3);
  // A key that was removed and added again goes to the end and does not regain its old place.
  d.Add("b", 20);
  EXPECT_EQ(d.Keys(), (std::vector<std::string>{"a", "c", "b"}));

  d.Set("a", 10);  // a present key: new value, same count
  EXPECT_EQ(d["a"], 10);
  EXPECT_EQ(d.Count(), 3);

  try {
    d.Add("c", 99);
    FAIL() << "duplicate key accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "An element with the same key already exists in the dictionary.");
  }
  // The refused Add left "c" at 3: the duplicate check must come before any change to the list.
  EXPECT_EQ(d.Values(), (std::vector<int>{10, 3, 20}));
  // Reading a missing key throws; it does not insert a default as std::map would.
  EXPECT_THROW(d["zz"], std::out_of_range);
  // Starts at -1 so that the 0 seen afterwards shows a failed lookup resets the output.
  int value = -1;
  EXPECT_FALSE(d.TryGetValue("zz", value));
  EXPECT_EQ(value, 0);

  // Pairs answer by key alone.
  EXPECT_TRUE(d.Contains({"c", 12345}));
  EXPECT_TRUE(d.Remove(std::pair<std::string, int>{"c", 12345}));
  EXPECT_FALSE(d.ContainsKey("c"));

  // Two entries remain, so three slots with offset 1 fit exactly, while offset 2 would need a
  // fourth slot.
  std::vector<std::pair<std::string, int>> out(3);
  d.CopyTo(out, 1);
  EXPECT_EQ(out[1], (std::pair<std::string, int>{"a", 10}));
  EXPECT_EQ(out[2], (std::pair<std::string, int>{"b", 20}));
  EXPECT_THROW(d.CopyTo(out, 2), std::invalid_argument);
  EXPECT_THROW(d.CopyTo(out, -1), std::invalid_argument);

  d.Clear();
  EXPECT_FALSE(d.ContainsKey("a"));
  // Adding "a" again without an exception shows that Clear also empties the key positions, not
  // just the list.
  d.Add("a", 1);
  EXPECT_EQ(d.Count(), 1);
}

TEST_F(SerializationTest, DictionaryMatchesAnOrderedModelUnderRandomChanges) {
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  SerializableDictionary<int, int> d;
  // A plain vector searched from the front serves as the reference. It has no index that could
  // fall out of step, and its order is the insertion order the dictionary must keep.
  std::vector<std::pair<int, int>> model;
  auto find = [&](int key) {
    return std::find_if(model.begin(), model.end(), [key](auto& p) { return p.first == key; });
  };
  for (int step = 0; step < 3000; ++step) {
    // Only 24 different keys, so that duplicates, overwrites and successful removals come up
    // often.
    const int key = static_cast<int>(random() % 24), value = static_cast<int>(random() % 1000);
    // Out of ten draws, three set, two add, three remove and one writes and rereads. The last
    // clears only once in twenty, about 15 times in 3000 steps, so the dictionary has time to
    // fill.
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        d.Set(key, value);
        if (auto it = find(key); it != model.end()) {
          it->second = value;
        } else {
          model.emplace_back(key, value);
        }
        break;
      case 3:
      case 4: {
        const bool present = find(key) != model.end();
        if (present) {
          EXPECT_THROW(d.Add(key, value), std::invalid_argument);
        } else {
          d.Add(key, value);
          model.emplace_back(key, value);
        }
        break;
      }
      case 5:
      case 6:
      case 7: {
        auto it = find(key);
        EXPECT_EQ(d.Remove(key), it != model.end());
        if (it != model.end()) model.erase(it);
        break;
      }
      case 8: {
        // Written out and read back: positions rebuilt from the list.
        std::string why;
        auto copy = JsonHelper::FromJsonText<SerializableDictionary<int, int>>(JsonHelper::ToJsonText(d), &why);
        ASSERT_TRUE(copy) << why;
        // The reread copy replaces the original, so the following steps run on rebuilt positions
        // and not merely compare them once.
        d = std::move(*copy);
        break;
      }
      default:
        if (random() % 20 == 0) {
          d.Clear();
          model.clear();
        }
    }
    // The size is asserted first because the loop indexes d.list by the model's length.
    ASSERT_EQ(d.Count(), static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(d.list[i].Key, model[i].first);
      ASSERT_EQ(d.KeyPositions().at(model[i].first), i);
      ASSERT_EQ(d[model[i].first], model[i].second);
    }
    // The loop looks up only keys the model holds. Equal counts rule out a leftover position for a
    // removed key.
    ASSERT_EQ(d.KeyPositions().size(), model.size());
  }
}

TEST_F(SerializationTest, DictionaryAndPairDataFormats) {
  SerializableDictionary<std::string, Reward> d;
  d.Add("daily", {"Coin", 20});
  d.Add("weekly", {"Gem", 3});
  const std::string text = JsonHelper::ToJsonText(d);
  EXPECT_EQ(text,
            R"({"list":[{"Key":"daily","Value":{"kind":"Coin","amount":20}},)"
            R"({"Key":"weekly","Value":{"kind":"Gem","amount":3}}]})");
  auto back = JsonHelper::FromJsonText<SerializableDictionary<std::string, Reward>>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Keys(), d.Keys());
  EXPECT_EQ((*back)["weekly"], (Reward{"Gem", 3}));

  SerializableVector2Int p(3, -4), q(3, -4), r(-4, 3);
  EXPECT_EQ(p.ToString(), "(3, -4)");
  EXPECT_EQ(p, q);
  EXPECT_EQ(p.GetHashCode(), q.GetHashCode());
  EXPECT_NE(p, r);
  EXPECT_EQ(JsonHelper::FromJsonText<SerializableVector2Int>(JsonHelper::ToJsonText(p)), p);
  std::unordered_set<SerializableVector2Int> set{p, q, r};
  // p and q are equal and fall together, while r has the same numbers swapped and stays apart,
  // which leaves two.
  EXPECT_EQ(set.size(), 2u);
}

TEST_F(SerializationTest, DateTextParsesInTheFixedForms) {
  struct Case {
    const char* text;
    std::optional<pf::DateTime> expected;
  };
  // The accepted rows show the 12-hour conversion: 12 AM becomes hour 0, 12 PM stays 12 and 09 PM
  // becomes 21. Month and day may have one digit, but the hour needs two. Extra spaces and a
  // lower-case designator are allowed.
  const std::vector<Case> cases = {
      {"12/05/2020 09:30:00 PM", pf::DateTime{2020, 12, 5, 21, 30, 0}},
      {" 1/5/2020 09:30:00 AM ", pf::DateTime{2020, 1, 5, 9, 30, 0}},
      {"1/05/2020 12:00:00 AM", pf::DateTime{2020, 1, 5, 0, 0, 0}},
      {"01/5/2020 12:15:30 PM", pf::DateTime{2020, 1, 5, 12, 15, 30}},
      {"02/29/2024 11:59:59 pm", pf::DateTime{2024, 2, 29, 23, 59, 59}},
      {"12 / 05 / 2020  09 : 30 : 00  PM", pf::DateTime{2020, 12, 5, 21, 30, 0}},
      {"2020-12-05 21:30:00", std::nullopt},       // the saved-value form is not this one
      {"12/05/2020 21:30:00", std::nullopt},       // no designator
      {"12/05/2020 9:30:00 PM", std::nullopt},     // one-digit hour
      {"12/05/2020 00:30:00 AM", std::nullopt},    // hour 00
      {"13/05/2020 09:30:00 PM", std::nullopt},    // month 13
      {"02/30/2021 09:30:00 PM", std::nullopt},    // no such day
      {"12/05/20 09:30:00 PM", std::nullopt},      // two-digit year
      {"12/05/2020 09:30:00 PM x", std::nullopt},  // trailing text
      {"12/05/2020 09:30:00 午後", std::nullopt},  // another language's designator
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UDateTime::Parse(c.text), c.expected);
  }
}

TEST_F(SerializationTest, DatesRoundTripAndUnreadableDatesAreAbsent) {
  // Supplies the game clock that a default-constructed UDateTime reads further down.
  pf::HeadlessRunner runner;
  // Midnight and noon are both written with hour 12, so only the designator keeps them apart on
  // the way back.
  for (const pf::DateTime& t : {pf::DateTime{2026, 5, 1, 0, 0, 0}, pf::DateTime{2026, 5, 1, 12, 0, 0},
                                pf::DateTime{1999, 12, 31, 23, 59, 59}, pf::DateTime{2024, 2, 29, 7, 5, 9}}) {
    UDateTime date(t);
    const std::string text = JsonHelper::ToJsonText(date);
    auto back = JsonHelper::FromJsonText<UDateTime>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Value(), t) << text;
  }
  EXPECT_EQ(JsonHelper::ToJsonText(UDateTime(pf::DateTime{2020, 12, 5, 21, 30, 0})),
            R"({"_dateTime":"12/05/2020 09:30:00 PM"})");

  // The default is the game clock's local now.
  runner.clock().SetLocal({2026, 3, 4, 5, 6, 7});
  EXPECT_EQ(UDateTime().Value(), (pf::DateTime{2026, 3, 4, 5, 6, 7}));

  // The record itself still reads; only its date is missing. Falling back to the current time
  // would pass off a damaged entry as a real date.
  for (const char* stored : {R"({"_dateTime":"2020-12-05 21:30:00"})", R"({"_dateTime":42})"}) {
    SCOPED_TRACE(stored);
    pf::Log::ClearCaptured();
    auto date = JsonHelper::FromJsonText<UDateTime>(stored);
    ASSERT_TRUE(date);
    EXPECT_FALSE(date->HasValue());  // not "now"
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "the date is treated as absent"));
  }
  pf::Log::ClearCaptured();
  // An empty text is the normal form of an unset date, so unlike the unreadable ones it logs
  // nothing.
  auto unset = JsonHelper::FromJsonText<UDateTime>(R"({"_dateTime":""})");
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->HasValue());
  EXPECT_TRUE(pf::Log::Captured().empty());
}

// A date value nested deeper than any reader takes (a date read from JSON that skipped the text
// check) is absent with a log line, and is never printed level by level.
TEST_F(SerializationTest, ADeeplyNestedDateValueIsAbsent) {
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  struct Case {
    std::string json;
    const char* logged;
  };
  // The deep value is tried both as the field and as the whole JSON value. The shallow [[1]] is
  // also no date, but it is small enough to be quoted in the message.
  const std::vector<Case> cases = {{R"({"_dateTime":)" + deep + "}", "nested deeper than 128 levels"},
                                   {deep, "nested deeper than 128 levels"},
                                   {R"({"_dateTime":[[1]]})", "date text \"[[1]]\" could not be read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    pf::Log::ClearCaptured();
    // Parsing directly skips the depth check that FromJsonText makes on the text, so the
    // conversion to a date has to guard itself.
    const UDateTime date = pf::Json::parse(c.json).get<UDateTime>();
    EXPECT_FALSE(date.HasValue());
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, c.logged));
  }
}

}  // namespace
