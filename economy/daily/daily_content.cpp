/*
 * Turns the JSON catalogues into plain structs that the daily view and achievement builders read.
 * The Shipped functions and ShippedDailyQuests hold their result in a function-local static, so an
 * asset is parsed on first use and the returned reference stays valid afterwards. Parsing is all
 * or nothing: one bad reward, goal, category or score makes FromJson return nothing, and LoadOnce
 * then substitutes an empty catalogue. Callers therefore need no null check but must cope with
 * empty lists.
 */
#include "economy/daily/daily_content.h"

#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace {

constexpr const char* kDailyAsset = "Configuration/DailySystem";
constexpr const char* kQuestAsset = "Configuration/DailyQuestSystem";
constexpr const char* kAchievementAsset = "Configuration/AchievementSystem";

// Does no caching itself; the statics in the Shipped functions make the load happen once. A
// missing asset and a refused one both give a default T, told apart by the log line.
template <class T>
T LoadOnce(const char* asset, std::optional<T> (*read)(const pf::Json&)) {
  auto json = pf::Resources::LoadJson(asset);
  if (!json) {
    pf::Log::Error(std::string("catalogue missing: ") + asset);
    return T{};
  }
  auto content = read(*json);
  if (!content) {
    pf::Log::Error(std::string("catalogue unreadable: ") + asset);
    return T{};
  }
  return std::move(*content);
}

// An absent bar arrives here as an empty object and is refused for lacking thresholds, so both
// bars are required parts of their assets.
std::optional<RewardBarContent> ReadBar(const pf::Json& json, const std::string& what) {
  RewardBarContent bar;
  if (!json.is_object() || !json.contains("thresholds") || !json["thresholds"].is_array()) {
    pf::Log::Error(what + ": no thresholds");
    return std::nullopt;
  }
  for (const auto& t : json["thresholds"]) {
    auto n = pf::ReadJsonInt<int>(t, what + " threshold", 0);
    if (!n) return std::nullopt;
    bar.thresholds.push_back(static_cast<float>(*n));
  }
  auto rewards = IapPack::IapReward::ListFromJson(json.value("rewards", pf::Json::array()), what);
  if (!rewards) return std::nullopt;
  bar.rewards = std::move(*rewards);
  // Thresholds and rewards are matched by index, so three thresholds with two rewards refuse the
  // bar.
  if (bar.rewards.size() != bar.thresholds.size()) {
    pf::Log::Error(what + ": one reward per threshold");
    return std::nullopt;
  }
  return bar;
}

// One unreadable goal refuses the whole list, so no quest or mission silently drops out of its
// place.
std::optional<std::vector<AchievementView::AchievementEntry>> ReadGoals(const pf::Json& list, const std::string& what) {
  if (!list.is_array()) {
    pf::Log::Error(what + ": not a list");
    return std::nullopt;
  }
  std::vector<AchievementView::AchievementEntry> goals;
  for (const auto& element : list) {
    auto goal = AchievementView::AchievementEntry::FromJson(element);
    if (!goal) return std::nullopt;
    goals.push_back(std::move(*goal));
  }
  return goals;
}

}  // namespace

std::optional<DailyContent> DailyContent::FromJson(const pf::Json& json) {
  if (!json.is_object()) return std::nullopt;
  DailyContent content;
  for (const auto& day : json.value("dailyRewards", pf::Json::array())) {
    // Renames the asset's rewardNum to amount so that the shared reward reader can check the
    // record. An omitted type reads as Coin, an omitted id or amount as 0.
    auto reward = IapPack::IapReward::FromJson(pf::Json{{"entityType", day.value("entityType", pf::Json("Coin"))},
                                                        {"id", day.value("id", 0)},
                                                        {"amount", day.value("rewardNum", 0)}});
    if (!reward || !reward->IsGrantable()) {
      pf::Log::Error("login reward unreadable: " + day.dump());
      return std::nullopt;
    }
    content.dailyRewards.push_back({reward->entityType, reward->id, reward->amount});
  }
  // A missing dailyRewards list also ends here, as zero entries.
  if (content.dailyRewards.size() != 7) {
    pf::Log::Error("the login track needs seven rewards, has " + std::to_string(content.dailyRewards.size()));
    return std::nullopt;
  }
  auto bar = ReadBar(json.value("weeklyBar", pf::Json::object()), "weekly bar");
  if (!bar) return std::nullopt;
  content.weeklyBar = std::move(*bar);
  // The outer index is the day, so a day without missions still adds an empty list and later days
  // keep their numbers. Leaving out beginnerMissions altogether is accepted.
  for (const auto& day : json.value("beginnerMissions", pf::Json::array())) {
    auto goals = ReadGoals(day.value("missions", pf::Json::array()), "beginner missions");
    if (!goals) return std::nullopt;
    content.beginnerMissions.push_back(std::move(*goals));
  }
  return content;
}

const DailyContent& DailyContent::Shipped() {
  static const DailyContent content = LoadOnce<DailyContent>(kDailyAsset, &DailyContent::FromJson);
  return content;
}

// Level L of category c lands at index 4c + L - 1: the second category's level 3 is entry 6. Two
// categories and three plain achievements give 11 entries.
std::vector<AchievementView::AchievementEntry> AchievementContent::Entries() const {
  std::vector<AchievementView::AchievementEntry> entries;
  for (const auto& category : categories)
    for (int level = 1; level <= AchievementView::kLevelsPerCategory; ++level)
      entries.push_back(category.ProduceAchievementEntry(level));
  entries.insert(entries.end(), achievements.begin(), achievements.end());
  return entries;
}

std::optional<AchievementContent> AchievementContent::FromJson(const pf::Json& json) {
  if (!json.is_object()) return std::nullopt;
  AchievementContent content;
  for (const auto& element : json.value("categories", pf::Json::array())) {
    auto category = AchievementView::AchievementCategory::FromJson(element);
    if (!category) return std::nullopt;
    content.categories.push_back(std::move(*category));
  }
  auto plain = ReadGoals(json.value("achievements", pf::Json::array()), "achievements");
  if (!plain) return std::nullopt;
  content.achievements = std::move(*plain);
  for (const auto& entry : json.value("resultEntries", pf::Json::array())) {
    if (!entry.is_object() || !entry.contains("packageName") || !entry["packageName"].is_string()) {
      pf::Log::Error("score entry unreadable: " + entry.dump());
      return std::nullopt;
    }
    // An omitted score reads as 0: the counter still gets its column but adds nothing to the
    // total.
    auto score = pf::ReadJsonInt<int>(entry.value("score", pf::Json(0)), "score entry");
    if (!score) return std::nullopt;
    content.resultEntries.emplace_back(entry["packageName"].get<std::string>(), *score);
  }
  auto bar = ReadBar(json.value("titleBar", pf::Json::object()), "title bar");
  if (!bar) return std::nullopt;
  content.titleBar = std::move(*bar);
  return content;
}

const AchievementContent& AchievementContent::Shipped() {
  static const AchievementContent content =
      LoadOnce<AchievementContent>(kAchievementAsset, &AchievementContent::FromJson);
  return content;
}

// The panels keep the address of this object, which the static keeps valid. A failed load gives a
// system without requirements.
const AchievementSystem& ShippedDailyQuests() {
  static const AchievementSystem system = AchievementSystem::Load(kQuestAsset).value_or(AchievementSystem{});
  return system;
}
