// The goal record, the levelled-achievement generator and the goal catalogue.
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "foundation/player_saves.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"

using Entry = AchievementView::AchievementEntry;
using Category = AchievementView::AchievementCategory;

namespace {

// Always gives at least one part: an empty text yields one empty part, and a separator at the end
// adds an empty part after it. "a;b;" split at ';' gives "a", "b" and "". Callers may therefore
// read parts[0] without a check.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Reads member `key` into out when present; false (with a log line) when it has the wrong type.
bool ReadText(const pf::Json& json, const char* key, std::string& out, const std::string& what) {
  // A missing or null member counts as success and leaves out untouched, so the default set in the
  // record's type stays in force. The other readers below keep the same rule.
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (!it->is_string()) {
    pf::Log::Error(what + ": \"" + key + "\" is not a text");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// Values below low are refused like values of the wrong type, and out keeps its default then.
// Without an explicit low the whole int range is accepted.
bool ReadInt(const pf::Json& json, const char* key, int& out, const std::string& what,
             int low = std::numeric_limits<int>::lowest()) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  auto value = pf::ReadJsonInt<int>(*it, what + ": \"" + key + "\"", low);
  if (!value) return false;
  out = *value;
  return true;
}

bool ReadBool(const pf::Json& json, const char* key, bool& out, const std::string& what) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  // Only a real JSON boolean passes; 0, 1 or "true" in the data is an error.
  if (!it->is_boolean()) {
    pf::Log::Error(what + ": \"" + key + "\" is not true or false");
    return false;
  }
  out = it->get<bool>();
  return true;
}

// An enumeration given by name or by number below count.
template <class E>
bool ReadEnum(const pf::Json& json, const char* key, E& out, int count,
              std::optional<E> (*fromName)(std::string_view), const std::string& what) {
  // A text is looked up by name only, so "3" in quotes is not taken as the number 3. With a count
  // of 11, the numbers 0 to 10 are cast and 11 falls through to the error line, which keeps a
  // value outside the enumeration from reaching out.
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (it->is_string()) {
    if (auto value = fromName(it->get<std::string>())) {
      out = *value;
      return true;
    }
  } else if (auto n = pf::JsonToInt<int>(*it); n && *n >= 0 && *n < count) {
    out = static_cast<E>(*n);
    return true;
  }
  pf::Log::Error(what + ": unknown \"" + key + "\" " + it->dump());
  return false;
}

// Gives ReadEnum a plain function of exactly the pointer type it takes.
std::optional<EntityType> EntityTypeByName(std::string_view name) { return EntityTypeFromName(name); }

}  // namespace

// The level-up goal has a second way to completion: once every character is at the highest level
// it counts as done even with progress below the threshold, since no further level-up could raise
// the counter.
bool Entry::IsCompleted(int progress) const {
  if (progress >= threshold) return true;
  return packageName == kLevelUpCharacterDaily && DailyLinks::Get().hasAllCharactersMaxLevel();
}

// The reader, when set, supplies the progress for the package; an empty one falls back to the
// goal's own stored counter, never to the win count.
bool Entry::IsCompleted(const CounterReader& reader) const {
  return IsCompleted(reader ? reader(packageName) : Progress(false));
}

// The claim flag is stored under achievementName alone. Two goals with the same name would share
// one claim, and renaming a goal loses the claim already made.
bool Entry::IsClaimed() const { return Values::IsTriggered(achievementName); }

int Entry::Progress(bool useWinEntry) const {
  return useWinEntry ? Values::GetWinInPackage(packageName) : DailySaves::GoalCounter(packageName).Get();
}

// Turns "a,1;b,2" into a=1 and b=2. A part without exactly one comma is dropped silently, so
// "a,1,2" adds nothing. Empty text gives no arguments at all, while text with only malformed parts
// gives an empty set of arguments.
std::optional<LevelScreenLinkArgs> Entry::ParseLinkArgs(const std::string& text) {
  if (text.empty()) return std::nullopt;
  LevelScreenLinkArgs args;
  for (const auto& part : Split(text, ';')) {
    auto pieces = Split(part, ',');
    if (pieces.size() == 2) args[pieces[0]] = pieces[1];
  }
  return args;
}

void Entry::OpenJumpLink() const {
  DailyLinks::Get().openLevelScreenLink(link, ParseLinkArgs(linkArgs));
}

// Takes the largest value that still fits, again and again: 49 gives XL, leaves 9, then IX, so
// "XLIX". The table must stay in descending order with the subtractive pairs in it, or 4 would
// come out as IIII. Zero and negative numbers give an empty text.
std::string Entry::ToRoman(int number) {
  static constexpr std::array<std::pair<int, const char*>, 13> kDigits{{{1000, "M"},
                                                                         {900, "CM"},
                                                                         {500, "D"},
                                                                         {400, "CD"},
                                                                         {100, "C"},
                                                                         {90, "XC"},
                                                                         {50, "L"},
                                                                         {40, "XL"},
                                                                         {10, "X"},
                                                                         {9, "IX"},
                                                                         {5, "V"},
                                                                         {4, "IV"},
                                                                         {1, "I"}}};
  std::string out;
  for (auto [value, digits] : kDigits)
    for (; number >= value; number -= value) out += digits;
  return out;
}

// A name without '#' is translated whole. A generated one such as "abc#3" is translated by the
// part before '#', and the numeral comes from the level field, not from the suffix: the
// translation of "abc", then " III". The key itself is the fallback text.
std::string Entry::GetLocalizedName() const {
  auto parts = Split(achievementName, '#');
  if (parts.size() == 1) return Translations::Translate(achievementName, achievementName);
  return Translations::Translate(parts[0], parts[0]) + " " + ToRoman(level);
}

// The threshold is put in after translation, so each language can place $prop where its sentence
// needs it.
std::string Entry::GetLocalizedDescription() const {
  return Translations::Replace(Translations::Translate(achievementDescription, achievementDescription),
                               {{"$prop", std::to_string(threshold)}});
}

// All or nothing: a member of the wrong type rejects the whole record, while missing members keep
// their defaults. Only the name is required.
std::optional<Entry> Entry::FromJson(const pf::Json& json) {
  if (!json.is_object()) {
    pf::Log::Error("goal record is not an object: " + json.dump());
    return std::nullopt;
  }
  Entry entry;
  // The contains check must come first, because reading a missing key from a constant JSON object
  // with [] is not allowed. The label goes in front of the readers' messages so that a log line
  // points at its goal.
  const std::string what =
      "goal " + (json.contains("achievementName") ? json["achievementName"].dump() : std::string("without a name"));
  // The && chain stops at the first bad member, so later members are neither read nor reported.
  // rewardAmount is the one number with a lower bound, 0. The bound for entityType follows its
  // name table, but the 11 for link is written by hand and has to be kept in step with that
  // enumeration.
  bool ok = ReadText(json, "achievementName", entry.achievementName, what) &&
            ReadText(json, "achievementDescription", entry.achievementDescription, what) &&
            ReadText(json, "achievementSprite", entry.achievementSprite, what) &&
            ReadText(json, "packageName", entry.packageName, what) &&
            ReadInt(json, "threshold", entry.threshold, what) &&
            ReadEnum(json, "entityType", entry.entityType, static_cast<int>(kEntityTypeNames.size()),
                     &EntityTypeByName, what) &&
            ReadInt(json, "level", entry.level, what) && ReadInt(json, "itemId", entry.itemId, what) &&
            ReadInt(json, "rewardAmount", entry.rewardAmount, what, 0) &&
            ReadInt(json, "proficiencyNum", entry.proficiencyNum, what) &&
            ReadEnum(json, "link", entry.link, 11, &LevelScreenLinkFromName, what) &&
            ReadText(json, "linkArgs", entry.linkArgs, what);
  // The name is the key of the claim flag, so a goal without one could not be told apart from
  // another.
  if (ok && entry.achievementName.empty()) {
    pf::Log::Error("goal record without a name: " + json.dump());
    ok = false;
  }
  if (!ok) return std::nullopt;
  return entry;
}

// Writes the keys that FromJson reads, with both enumerations as names rather than numbers, so the
// stored text does not depend on the order of their values.
pf::OrderedJson Entry::ToJson() const {
  pf::OrderedJson json;
  json["achievementName"] = achievementName;
  json["achievementDescription"] = achievementDescription;
  json["achievementSprite"] = achievementSprite;
  json["packageName"] = packageName;
  json["threshold"] = threshold;
  json["entityType"] = std::string(EntityTypeName(entityType));
  json["level"] = level;
  json["itemId"] = itemId;
  json["rewardAmount"] = rewardAmount;
  json["proficiencyNum"] = proficiencyNum;
  json["link"] = std::string(LevelScreenLinkName(link));
  json["linkArgs"] = linkArgs;
  return json;
}

// The "#" and level in the name give each level its own claim flag and are what GetLocalizedName
// splits on. The reward grows in a straight line: with a base of 50 coins, level 3 pays 150.
// linkArgs keeps its default.
Entry Category::ProduceAchievementEntry(int level) const {
  Entry entry;
  entry.achievementName = categoryName + "#" + std::to_string(level);
  entry.achievementDescription = categoryDescriptionTemplate;
  entry.achievementSprite = categorySprite;
  entry.packageName = categoryPackageName;
  entry.threshold = GetThresholdNum(level);
  entry.entityType = EntityType::Coin;
  entry.level = level;
  entry.rewardAmount = level * baseRewardCoinNum;
  entry.proficiencyNum = level;
  entry.itemId = 0;
  entry.link = LevelScreenLink::LevelScreenTab;
  return entry;
}

// Without equal spacing the thresholds alternate between 1 and 5 times a power of ten. A base
// power of 2 gives 10, 50, 100, 500 for levels 1 to 4; 3 starts half a step later with 50, 100,
// 500. Here e is the exponent and m the leading digit, and both depend on whether b and level are
// odd.
int Category::GetThresholdNum(int level) const {
  if (IsEqualSpacingThreshold) return level * equalSpacingBase;
  const int b = basePowerForThreshold;
  const int e = b / 2 + (level + b % 2 - 1) / 2;
  const int m = (b % 2 + level % 2 == 1) ? 1 : 5;
  if (e < 0) return m;
  // With e at 8 the largest result is 500,000,000, which fits an int; 5 times 10^9 would not.
  if (e > 8) return std::numeric_limits<int>::max();  // beyond any counter
  // Rounded rather than cast, so a power that comes out slightly below the whole number is not cut
  // to one less.
  return static_cast<int>(std::lround(m * std::pow(10.0, e)));
}

// Follows the same rules as the goal record: defaults for missing members, rejection at the first
// wrong type. The name is required because every generated goal name starts with it.
std::optional<Category> Category::FromJson(const pf::Json& json) {
  if (!json.is_object()) {
    pf::Log::Error("achievement category is not an object: " + json.dump());
    return std::nullopt;
  }
  Category c;
  const std::string what =
      "category " + (json.contains("categoryName") ? json["categoryName"].dump() : std::string("without a name"));
  bool ok = ReadText(json, "categoryName", c.categoryName, what) &&
            ReadText(json, "categorySprite", c.categorySprite, what) &&
            ReadText(json, "categoryDescriptionTemplate", c.categoryDescriptionTemplate, what) &&
            ReadText(json, "categoryPackageName", c.categoryPackageName, what) &&
            ReadInt(json, "baseRewardCoinNum", c.baseRewardCoinNum, what) &&
            ReadInt(json, "basePowerForThreshold", c.basePowerForThreshold, what) &&
            ReadBool(json, "IsEqualSpacingThreshold", c.IsEqualSpacingThreshold, what) &&
            ReadInt(json, "equalSpacingBase", c.equalSpacingBase, what);
  if (ok && c.categoryName.empty()) {
    pf::Log::Error("achievement category without a name: " + json.dump());
    ok = false;
  }
  if (!ok) return std::nullopt;
  return c;
}

pf::OrderedJson Category::ToJson() const {
  pf::OrderedJson json;
  json["categoryName"] = categoryName;
  json["categorySprite"] = categorySprite;
  json["categoryDescriptionTemplate"] = categoryDescriptionTemplate;
  json["categoryPackageName"] = categoryPackageName;
  json["baseRewardCoinNum"] = baseRewardCoinNum;
  json["basePowerForThreshold"] = basePowerForThreshold;
  json["IsEqualSpacingThreshold"] = IsEqualSpacingThreshold;
  json["equalSpacingBase"] = equalSpacingBase;
  return json;
}

// The comparison is strict: a goal of level 5 is left out while the next level is 5 and appears
// once it is 6. Catalogue order is kept, and the result holds copies.
std::vector<Entry> AchievementSystem::GetDailyQuests() const {
  const int nextLevel = ProgressSaves::NextLevel().Get();
  std::vector<Entry> quests;
  for (const auto& entry : requirements)
    if (entry.level < nextLevel) quests.push_back(entry);
  return quests;
}

// One unreadable goal rejects the whole catalogue instead of leaving a gap. An empty list is valid
// and gives a catalogue without goals.
std::optional<AchievementSystem> AchievementSystem::FromJson(const pf::Json& json, const std::string& assetName) {
  const pf::Json* list = json.is_object() && json.contains("requirements") ? &json["requirements"] : nullptr;
  if (!list || !list->is_array()) {
    pf::Log::Error(assetName + ": no list \"requirements\"");
    return std::nullopt;
  }
  AchievementSystem system;
  for (const auto& element : *list) {
    auto entry = Entry::FromJson(element);
    if (!entry) {
      // Every goal before this one was added, so the size of the list is the zero-based index of
      // the bad element.
      pf::Log::Error(assetName + ": goal " + std::to_string(system.requirements.size()) + " unreadable");
      return std::nullopt;
    }
    system.requirements.push_back(std::move(*entry));
  }
  return system;
}

// The path doubles as the catalogue's name in the log lines of FromJson.
std::optional<AchievementSystem> AchievementSystem::Load(const std::string& path) {
  auto json = pf::Resources::LoadJson(path);
  if (!json) {
    pf::Log::Error("goal catalogue missing: " + path);
    return std::nullopt;
  }
  return FromJson(*json, path);
}
