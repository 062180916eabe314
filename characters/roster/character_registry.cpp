/*
 * Reads the release schedule and the level configuration, and answers which characters are out,
 * which is newest and whether the roster is complete. Load hands the schedule's JSON to
 * ReadSchedule, which fills characterReleaseInfos; the release checks compare those dates with
 * Now. Character data is read from the folder anew for each question, except in GetCharacterData,
 * which keeps its own list. Load must have run before the release answers mean anything, because
 * an empty schedule counts everyone as released.
 */
#include "characters/roster/character_registry.h"

#include <algorithm>
#include <cmath>

#include "characters/character_saves.h"
#include "foundation/game_context.h"
#include "foundation/time_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

using PellmoraKit::CharacterData;
using PellmoraKit::UDateTime;

namespace {
// The longest newly-released window a schedule may set, in days (a hundred years).
constexpr int kMaxNewlyReleasedDays = 36500;
}  // namespace

namespace {
// The game's registry, read when the context makes it.
struct LoadedCharacterRegistry {
  CharacterRegistry registry;
  LoadedCharacterRegistry() { registry.Load(); }
};
}  // namespace

CharacterRegistry& CharacterRegistry::Instance() {
  return GameContext::Current().Own<LoadedCharacterRegistry>().registry;
}

// A second call rebuilds the schedule from nothing, but newlyReleasedPeriod keeps its last value
// when the file does not name a new one.
void CharacterRegistry::Load() {
  experienceSystem = ExperienceSystem::Load();
  skillLevelSystem = SkillLevelSystem::Load();
  characterReleaseInfos.clear();
  if (!pf::Resources::Exists(kReleaseAssetPath)) return;
  if (auto json = pf::Resources::LoadJson(kReleaseAssetPath)) ReadSchedule(*json);
}

void CharacterRegistry::ReadSchedule(const pf::Json& json) {
  characterReleaseInfos.clear();
  if (!json.is_object()) {
    pf::Log::Error(std::string(kReleaseAssetPath) + " is not an object: every character counts as released");
    return;
  }
  if (auto it = json.find("newlyReleasedPeriod"); it != json.end()) {
    // A value that is not a number becomes -1, so it fails the same range test as a negative one.
    const double days = it->is_number() ? it->get<double>() : -1;
    if (days >= 0 && days <= kMaxNewlyReleasedDays)
      newlyReleasedPeriod = static_cast<float>(days);
    else
      pf::Log::Error("newlyReleasedPeriod " + it->dump() + " is not a number of days from 0 to " +
                     std::to_string(kMaxNewlyReleasedDays) + "; kept at " + std::to_string(newlyReleasedPeriod));
  }
  const pf::Json& list = json.value("characterReleaseInfos", pf::Json::array());
  if (!list.is_array()) {
    pf::Log::Error("characterReleaseInfos is not a list: every character counts as released");
    return;
  }
  for (const pf::Json& entry : list) {
    // A non-object entry gets the end iterator, so the name stays empty and the entry is dropped
    // below without being dereferenced.
    const auto nameIt = entry.is_object() ? entry.find("characterName") : entry.end();
    const std::string name = nameIt != entry.end() && nameIt->is_string() ? nameIt->get<std::string>() : std::string{};
    if (name.empty()) {
      pf::Log::Error("release entry without a character skipped: " + entry.dump());
      continue;
    }
    CharacterReleaseInfo info{name, UDateTime(pf::DateTime{})};
    if (auto date = entry.find("releaseDate"); date != entry.end()) from_json(*date, info.releaseDate);
    // Only entries with a value are stored, since the release checks dereference
    // releaseDate.Value() without testing it. Code that fills the public list directly must keep
    // to this.
    if (!info.releaseDate.HasValue()) {
      pf::Log::Error("release entry of " + name + " without a readable date skipped");
      continue;
    }
    characterReleaseInfos.push_back(std::move(info));
  }
}

// The first source present wins: the override, the time manager, the engine's clock, then the
// system clock, so a time is returned even with no engine running.
pf::DateTime CharacterRegistry::Now() const {
  if (now) return now();
  if (TimeManager* time = TimeManager::Instance()) return time->GetCurrentTimeInstant();
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  static const pf::SystemClock system;
  return system.NowLocal();
}

std::vector<CharacterDataPtr> CharacterRegistry::LoadAllCharacterDatas() {
  std::vector<CharacterDataPtr> datas;
  for (const std::string& name : pf::Resources::List(kCharacterFolder))
    if (auto data = CharacterData::Load(name)) datas.push_back(std::move(data));
  return datas;
}

CharacterDataPtr CharacterRegistry::GetCharacterData(const std::string& characterName) {
  // An empty list counts as not yet read, so a folder without usable characters is read again on
  // each call.
  if (characterDatas.empty()) characterDatas = LoadAllCharacterDatas();
  for (const auto& data : characterDatas)
    if (data->characterName == characterName) return data;
  return nullptr;
}

std::vector<CharacterDataPtr> CharacterRegistry::GetReleasedCharacterDatas() const {
  return FilterUnreleasedCharacterData(LoadAllCharacterDatas());
}

// The first entry with the name decides; later duplicates are not looked at. The release instant
// itself already counts as released.
bool CharacterRegistry::IsCharacterReleased(const CharacterData& characterData) const {
  for (const auto& info : characterReleaseInfos)
    if (info.characterName == characterData.characterName) return Now() >= *info.releaseDate.Value();
  return true;
}

std::vector<CharacterDataPtr> CharacterRegistry::FilterUnreleasedCharacterData(
    const std::vector<CharacterDataPtr>& datas) const {
  std::vector<CharacterDataPtr> released;
  for (const auto& data : datas)
    if (data && IsCharacterReleased(*data)) released.push_back(data);
  return released;
}

CharacterDataPtr CharacterRegistry::GetNewlyReleasedCharacterData() const {
  const int64_t now = TimeManager::WallMillis(Now());
  // Held to the days a schedule may name, so the window's end stays a date.
  const double days = std::isnan(newlyReleasedPeriod)
                          ? 0.0
                          : std::clamp(static_cast<double>(newlyReleasedPeriod), 0.0, double{kMaxNewlyReleasedDays});
  // Seven days become 7 * 86400000 = 604800000 milliseconds; half days work too, as rounding comes
  // after the multiplication.
  const auto period = static_cast<int64_t>(std::llround(days * 86400000.0));
  for (const auto& info : characterReleaseInfos) {
    const pf::DateTime start = *info.releaseDate.Value();
    const int64_t from = TimeManager::WallMillis(start);
    const pf::DateTime end = TimeManager::FromWallMillis(from + period);
    pf::Log::Info("from " + TimeManager::FormatDate(start) + ", to " + TimeManager::FormatDate(end));
    if (from <= now && now <= from + period) {
      // An entry whose character cannot be loaded does not end the search; the next entry in its
      // window is tried.
      if (auto data = CharacterData::Load(info.characterName)) return data;
    }
  }
  return nullptr;
}

// Ownership is checked before level, and the first character that falls short ends the search.
bool CharacterRegistry::HasAllCharactersMaxLevel() const {
  for (const auto& data : LoadAllCharacterDatas()) {
    if (!CharacterSaves::Owns(data->characterName)) return false;
    if (CharacterSaves::Level(data->characterName).Get() < ExperienceSystem::GetLevelThreshold(data->rarity))
      return false;
  }
  return true;
}
