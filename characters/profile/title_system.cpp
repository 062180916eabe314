/*
 * Loads the title catalogue from JSON and answers lookups by name, level, ownership and rank.
 * Shipped reads the asset, FromJson checks it, and the expanded title list is built when
 * GetAchievementEntries first needs it. The lookups hand out pointers into that list, so these
 * last only until the list is rebuilt or the TitleSystem is gone. Code that changes the category
 * or title vectors has to call Reset afterwards, or the old list stays in use.
 */
#include "characters/profile/title_system.h"

#include <algorithm>
#include <set>

#include "economy/daily/daily_content.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace {

// The order must match TitleRank, because the index is cast to the enum and back: "Expert" is 2.
constexpr const char* kRankNames[] = {"Beginner", "Intermediate", "Expert", "Legendary"};

std::optional<TitleSystem::TitleRank> RankFromName(const std::string& name) {
  for (int i = 0; i < 4; ++i)
    if (name == kRankNames[i]) return static_cast<TitleSystem::TitleRank>(i);
  return std::nullopt;
}

std::optional<pf::Color> ColorFromHex(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  unsigned char c[4] = {0, 0, 0, 255};
  // Each step reads two digits after the '#': "#FF8000" gives 255, 128, 0 and keeps the preset
  // alpha of 255, while nine characters run a fourth step that sets alpha.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const std::string pair = text.substr(i + 1, 2);
    // std::stoi throws when it finds no digit and accepts a sign or leading space, so the pair is
    // checked first.
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    c[i / 2] = static_cast<unsigned char>(std::stoi(pair, nullptr, 16));
  }
  return pf::Color::FromRgba8(c[0], c[1], c[2], c[3]);
}

std::string Text(const pf::Json& json, const char* key) {
  if (!json.is_object()) return "";
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int Int(const pf::Json& json, const char* key) {
  if (!json.is_object()) return 0;
  auto it = json.find(key);
  auto n = it != json.end() ? pf::JsonToInt<int>(*it) : std::nullopt;
  return n ? *n : 0;
}

}  // namespace

// ---- Catalogue ----

void TitleSystem::Init() {
  // Without this, a rebuild after Reset would append the titles a second time.
  allAchievementEntries.clear();
  for (const auto& category : achievementCategories)
    for (int level = 1; level <= kCategoryLevels; ++level)
      allAchievementEntries.push_back(category.ProduceAchievementEntry(level));
  allAchievementEntries.insert(allAchievementEntries.end(), achievementEntries.begin(), achievementEntries.end());
}

const std::vector<TitleSystem::Entry>& TitleSystem::GetAchievementEntries() {
  if (!isInitialized) {
    Init();
    isInitialized = true;
  }
  return allAchievementEntries;
}

const TitleSystem::Entry* TitleSystem::GetTitle(const std::string& titleName, int level) {
  for (const auto& entry : GetAchievementEntries())
    if (entry.achievementName == titleName && (level == 0 || entry.level == level)) return &entry;
  return nullptr;
}

TitleSystem::TitleRankInfo TitleSystem::GetTitleRankInfo(int level) const {
  // With no rows the upper bound would be -1, below the lower one, which std::clamp does not
  // allow. With four rows, 7 picks row 3 and -2 picks row 0.
  if (titleRankInfos.empty()) return {TitleRank::Beginner, pf::Color::White()};
  return titleRankInfos[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(titleRankInfos.size()) - 1))];
}

std::vector<const TitleSystem::Entry*> TitleSystem::GetOwnedAchievementEntries() {
  std::vector<const Entry*> owned;
  for (const auto& entry : GetAchievementEntries())
    if (Values::IsTriggered(entry.achievementName)) owned.push_back(&entry);
  return owned;
}

int TitleSystem::GetOwnedAchievementNum() { return static_cast<int>(GetOwnedAchievementEntries().size()); }

std::string TitleSystem::RankName(TitleRank rank) {
  const auto i = static_cast<size_t>(rank);
  return i < 4 ? kRankNames[i] : "";
}

std::optional<TitleSystem> TitleSystem::FromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "the title catalogue is not an object";
    return std::nullopt;
  }
  // A section that is absent or not an array counts as empty instead of failing the load.
  auto list = [&](const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_array() ? *it : pf::Json::array();
  };
  TitleSystem system;
  for (const auto& c : list("achievementCategories")) {
    auto category = AchievementView::AchievementCategory::FromJson(c);
    if (!category || category->categoryName.find('#') != std::string::npos) {
      error = "a title category that cannot be read: " + c.dump();
      return std::nullopt;
    }
    system.achievementCategories.push_back({*category});
  }
  for (const auto& e : list("achievementEntries")) {
    auto entry = AchievementView::AchievementEntry::FromJson(e);
    if (!entry || entry->achievementName.empty()) {
      error = "a title that cannot be read: " + e.dump();
      return std::nullopt;
    }
    system.achievementEntries.push_back({*entry});
  }
  // Personal titles are read leniently: an unknown rank becomes Beginner and a missing effect 0,
  // whereas a bad rank row below refuses the whole catalogue.
  for (const auto& p : list("personalTitles")) {
    PersonalTitle personal;
    personal.personalTitleSprite = Text(p, "personalTitleSprite");
    personal.titleRank = RankFromName(Text(p, "titleRank")).value_or(TitleRank::Beginner);
    personal.effect = Int(p, "effect");
    system.personalTitles.push_back(personal);
  }
  for (const auto& r : list("titleRankInfos")) {
    auto rank = RankFromName(Text(r, "rank"));
    auto color = ColorFromHex(Text(r, "color"));
    if (!rank || !color) {
      error = "a title rank needs a known rank and a colour \"#RRGGBB\": " + r.dump();
      return std::nullopt;
    }
    system.titleRankInfos.push_back({*rank, *color});
  }
  std::set<std::string> names;
  // This builds the expanded list, so a clash between a category's produced title and a single
  // title is caught too.
  for (const auto& entry : system.GetAchievementEntries())
    if (!names.insert(entry.achievementName).second) {
      error = "the title " + entry.achievementName + " is named twice";
      return std::nullopt;
    }
  system.Reset();
  return system;
}

TitleSystem TitleSystem::Shipped() {
  // Stays as the reason when LoadJson yields nothing, since FromJson then does not run.
  std::string error = "not readable JSON";
  auto json = pf::Resources::LoadJson(kAsset);
  std::optional<TitleSystem> system = json ? FromJson(*json, error) : std::nullopt;
  if (!system) {
    pf::Log::Error(std::string(kAsset) + " refused: " + error);
    system = TitleSystem{};
  }
  // Also reached with a readable asset that lists no titles; one category or title of its own is
  // enough to keep the shipped achievements out.
  if (system->achievementCategories.empty() && system->achievementEntries.empty()) {
    const AchievementContent& achievements = AchievementContent::Shipped();
    for (const auto& category : achievements.categories) system->achievementCategories.push_back({category});
    for (const auto& entry : achievements.achievements) system->achievementEntries.push_back({entry});
  }
  system->Reset();
  return *system;
}
