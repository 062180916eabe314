#include "foundation/values.h"

#include <charconv>
#include <exception>

#include "foundation/player_id.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A plain run of decimal digits that fits an int.
bool ReadIndex(const std::string& text, int& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace

int Values::MAIL_NUMBER_LIMIT() { return IsReleaseVersion ? 100 : 5; }

const std::vector<std::string>& Values::ConditionDisplayNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& [display, stored] : conditionEntryDict) out.push_back(display);
    return out;
  }();
  return names;
}

const std::vector<std::string>& Values::ConditionEntryNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& [display, stored] : conditionEntryDict) out.push_back(stored);
    return out;
  }();
  return names;
}

const std::vector<std::string>& Values::CharacterNames() {
  static const std::vector<std::string> names = pf::Resources::List("Characters");
  return names;
}

// ---- Flags and counters ----

bool Values::IsTriggered(const std::string& key) {
  try {
    return PlayerPrefs::GetInt(key, 0) > 0;
  } catch (const std::exception& e) {
    pf::Log::Error(std::string("error occurs when reading playerprefs : ") + e.what());
    return false;
  }
}

void Values::SetTriggered(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }

void Values::TriggerActionIfAbsence(const std::string& key, const std::function<void()>& action) {
  if (IsTriggered(key)) return;
  if (action) action();
  SetTriggered(key, 1);
}

int Values::IncreaseEntry(const std::string& key) { return IncreaseEntry(key, 1); }

int Values::IncreaseEntry(const std::string& key, int amount) {
  int value = PlayerPrefs::GetInt(key, 0) + amount;
  PlayerPrefs::SetInt(key, value);
  return value;
}

void Values::DecreaseEntryName(const std::string& key) { PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) - 1); }

// ---- Win counters ----

std::string Values::WinNameInPackage(const std::string& name) { return name + "Win"; }
int Values::GetWinInPackage(const std::string& name) { return PlayerPrefs::GetInt(WinNameInPackage(name), 0); }
int Values::IncreaseWinInPackage(const std::string& name) { return IncreaseEntry(WinNameInPackage(name)); }
int Values::IncreaseWinInPackage(const std::string& name, int amount) {
  return IncreaseEntry(WinNameInPackage(name), amount);
}
void Values::ResetWinInPackage(const std::string& name) { PlayerPrefs::SetInt(WinNameInPackage(name), 0); }

int Values::UpdateWinInPackage(const std::string& name, int currentRecord) {
  int stored = GetWinInPackage(name);
  if (currentRecord > stored) {
    PlayerPrefs::SetInt(WinNameInPackage(name), currentRecord);
    return currentRecord;
  }
  return stored;
}

// ---- Date entries ----

namespace {
std::string DateKey(const std::string& entryName) { return entryName + "_prev_date_time"; }
}  // namespace

bool Values::HasPrevDateString(const std::string& entryName) { return PlayerPrefs::HasKey(DateKey(entryName)); }
std::string Values::GetPrevDateTimeString(const std::string& entryName) {
  return PlayerPrefs::GetString(DateKey(entryName), "");
}
void Values::SetPrevDateTimeString(const std::string& entryName, const std::string& text) {
  PlayerPrefs::SetString(DateKey(entryName), text);
}
void Values::ClearPrevDateTimeString(const std::string& entryName) { PlayerPrefs::DeleteKey(DateKey(entryName)); }

// ---- Player accessors ----

bool Values::HasCharacter(const std::string& characterName) { return IsTriggered("Has" + characterName); }
void Values::SetHasCharacter(const std::string& characterName, int value) {
  SetTriggered("Has" + characterName, value);
}
int Values::GetCharacterLevel(const std::string& characterName) {
  return PlayerPrefs::GetInt(characterName + "Level", 1);
}
void Values::SetCharacterLevel(const std::string& characterName, int level) {
  PlayerPrefs::SetInt(characterName + "Level", level);
}
int Values::GetCharacterLevelProgress(const std::string& characterName) {
  return PlayerPrefs::GetInt(characterName + "LevelProgress", 0);
}
void Values::SetCharacterLevelProgress(const std::string& characterName, int progress) {
  PlayerPrefs::SetInt(characterName + "LevelProgress", progress);
}
int Values::GetSkillLevelOfCharacter(const std::string& characterName, int skillIdx) {
  return PlayerPrefs::GetInt(characterName + "SkillIdx" + std::to_string(skillIdx), 1);
}
void Values::SetSkillLevelOfCharacter(const std::string& characterName, int skillIdx, int level) {
  PlayerPrefs::SetInt(characterName + "SkillIdx" + std::to_string(skillIdx), level);
}
bool Values::HasSkin(const std::string& skinName) { return IsTriggered("has_skin_" + skinName); }
void Values::SetHasSkin(const std::string& skinName, int value) { SetTriggered("has_skin_" + skinName, value); }

std::vector<std::string> Values::GetCurrentTitleNames() {
  std::vector<std::string> names;
  for (int i = 0; i < TITLE_SLOT_NUM; ++i) {
    std::string name = PlayerPrefs::GetString(GetTitleEntryName(i), "");
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

bool Values::IsFirstPass() {
  int level = PlayerPrefs::GetInt(LAST_SELECTED_LEVEL, 0);
  return !IsTriggered(GetLevelFirstPassRewardClaimedEntryName(level));
}

bool Values::HasEliteMode() { return PlayerPrefs::GetInt(NEXT_LEVEL, 0) > 70; }

bool Values::HasDailyFreeContinueChances() {
  return IsTriggered(IS_MID_SUBSCRIPTION) &&
         PlayerPrefs::GetInt(MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL, 0) < MID_SUBSCRIPTION_FREE_CONTINUE_LIMIT;
}

// ---- Full nickname ----

std::string Values::GetFullNickName() {
  std::string nickname =
      PlayerPrefs::HasKey(NICK_NAME) ? PlayerPrefs::GetString(NICK_NAME, "") : PlayerId::Get();
  std::string avatar = PlayerPrefs::HasKey(AVATAR_NAME) ? PlayerPrefs::GetString(AVATAR_NAME, "") : "Fox";
  std::string full = nickname + "_" + avatar;
  for (auto& title : GetCurrentTitleNames()) full += "_" + title;
  int personal = PlayerPrefs::GetInt(PERSONAL_TITLE_NAME, -1);
  if (personal >= 0) full += "@" + std::to_string(personal);
  if (IsTriggered(IS_MID_SUBSCRIPTION)) full += "@P";
  pf::Log::Warning("get full nickname : " + full);
  return full;
}

Values::NickName Values::ParseNickName(const std::string& fullNickName) {
  NickName result;
  std::vector<std::string> at_parts = Split(fullNickName, '@');
  for (size_t i = 1; i < at_parts.size(); ++i) {
    int index = 0;
    if (ReadIndex(at_parts[i], index))
      result.personalTitleIndex = index;
    else if (at_parts[i] == "P")
      result.isSubscriber = true;
  }
  std::vector<std::string> parts = Split(at_parts[0], '_');
  result.nickname = parts[0];
  result.avatarName = parts.size() > 1 ? parts[1] : "Fox";
  for (size_t i = 2; i < parts.size(); ++i) result.titleNames.push_back(parts[i]);
  return result;
}

// ---- Key builders ----

std::string Values::GetLevelStarEntryName(int n) { return "level_stars_" + std::to_string(n); }
std::string Values::GetDifficultStarEntryName(int n) { return "difficult_level_stars_" + std::to_string(n); }
std::string Values::GetLevelHighScoreEntryName(int n) { return "highscore_level_" + std::to_string(n); }
std::string Values::GetLevelOperationNumEntryName(int n) { return "operation_num_level_" + std::to_string(n); }
std::string Values::GetLevelAttemptedEntryName(int n) { return "level_attempted_" + std::to_string(n); }
std::string Values::GetLevelFirstPassRewardClaimedEntryName(int n) { return "level_first_pass_" + std::to_string(n); }
std::string Values::GetContinueLevelEntryName(int n) { return "diamond_continue_level_" + std::to_string(n); }
std::string Values::SpinRouletteTriggerName(int levelIdx) {
  return "has_spinned_roulette_level_" + std::to_string(levelIdx);
}
std::string Values::GetTitleEntryName(int titleIdx) { return "title_name_" + std::to_string(titleIdx); }
std::string Values::GetPersonalTitleEntryName(int titleIdx) { return "personal_title_" + std::to_string(titleIdx); }
std::string Values::GetEventTokenName(const std::string& eventName) { return eventName + "_token_num"; }
std::string Values::GetEventRewardCount(const std::string& eventName) { return eventName + "_reward_count"; }
std::string Values::GetDailyRewardClaimedTriggerName(const std::string& entryName) {
  return entryName + "_daily_diamond_claimed";
}
std::string Values::GetRewardClaimedTriggerName(const std::string& entryName) { return entryName + "_reward_claimed"; }
std::string Values::GetExpirationDate(const std::string& entryName) { return entryName + "_expiration_date"; }
std::string Values::GetNextLevelEntryName(const std::string& packageName) { return packageName + "NextLevel"; }
std::string Values::PackageUnlockName(const std::string& packageName) { return packageName + "_unlock"; }
std::string Values::PassedLevelName(const std::string& packageName, int levelIdx) {
  return packageName + "_level" + std::to_string(levelIdx);
}
std::string Values::LevelStartStoryName(const std::string& packageName, int levelIdx) {
  return "start_" + PassedLevelName(packageName, levelIdx);
}
std::string Values::PassLevelStoryName(const std::string& packageName, int levelIdx) {
  return "pass_" + PassedLevelName(packageName, levelIdx);
}
std::string Values::AttemptedLevelName(const std::string& packageName, int levelIdx) {
  return "attempt_" + PassedLevelName(packageName, levelIdx);
}
std::string Values::GetHintName(const std::string& packageName, int levelIdx) {
  return packageName + "_level" + std::to_string(levelIdx) + "_hint";
}
std::string Values::GetPackageLevelIdxName(const std::string& packageName) { return packageName + "_levelIdx"; }

bool Values::HasHint(const std::string& packageName, int levelIdx) {
  return PlayerPrefs::GetInt(GetHintName(packageName, levelIdx), 0) > 0;
}
void Values::BuyHint(const std::string& packageName, int levelIdx) {
  PlayerPrefs::SetInt(GetHintName(packageName, levelIdx), 1);
}
int Values::GetLevelIdxInPackage(const std::string& packageName) {
  return PlayerPrefs::GetInt(GetPackageLevelIdxName(packageName), 0);
}
void Values::SetLevelIdxInPackage(const std::string& packageName, int levelIdx) {
  PlayerPrefs::SetInt(GetPackageLevelIdxName(packageName), levelIdx);
}
