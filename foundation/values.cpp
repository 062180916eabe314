/*
 * Builds the preference keys and reads and writes the values behind them. Many entries have a
 * builder that joins key and default in a SavedValue; their Get, Set and key-name functions go
 * through it, so both are spelled once. Flags and counters are plain ints in PlayerPrefs, and a
 * flag counts as set when it is above 0. GetFullNickName joins several saved values into one text
 * and ParseNickName takes such a text apart, so the two have to keep the same separators and
 * order.
 */
#include "foundation/values.h"

#include <charconv>
#include <exception>

#include "foundation/level_saves.h"
#include "foundation/player_id.h"
#include "foundation/player_saves.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

namespace {

// Keeps empty parts: n separators give n + 1 parts, so "a__b" gives "a", "", "b" and an empty text
// gives one empty part. The result therefore has at least one element, which ParseNickName relies
// on when it reads index 0.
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
  // Needed because the digit loop below would let an empty text through.
  if (text.empty()) return false;
  // Refuses signs and spaces before the conversion; from_chars alone would accept a leading minus.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches runs of digits too large for an int, which the loop above lets pass.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // Assigned only on success, so the caller's variable keeps its value after a failure.
  out = value;
  return true;
}

}  // namespace

// The flag is read at each call, so the limit follows the current game context.
int Values::MAIL_NUMBER_LIMIT() { return IsReleaseVersion ? 100 : 5; }

const std::vector<std::string>& Values::ConditionDisplayNames() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& [display, stored] : conditionEntryDict) out.push_back(display);
    return out;
  }();
  return names;
}

// Runs over the same list in the same order as ConditionDisplayNames, so one index fits both.
// Stored names can repeat: "prev_level_failed_count" stands behind both ContinuousLevelFailedCount
// and LevelFailedCount.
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
    // An entry never written reads as 0 and so as not set; a negative value is not set either.
    return PlayerPrefs::GetInt(key, 0) > 0;
  } catch (const std::exception& e) {
    // A failed read is logged and answered as not set, so TriggerActionIfAbsence would then run
    // its action.
    pf::Log::Error(std::string("error occurs when reading playerprefs : ") + e.what());
    return false;
  }
}

// Despite the name this also clears a flag: a value of 0 makes IsTriggered answer false.
void Values::SetTriggered(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }

void Values::TriggerActionIfAbsence(const std::string& key, const std::function<void()>& action) {
  if (IsTriggered(key)) return;
  // An empty action is skipped, but the flag is still set. An action that throws leaves the flag
  // clear, so it runs again at the next call.
  if (action) action();
  SetTriggered(key, 1);
}

int Values::IncreaseEntry(const std::string& key) { return IncreaseEntry(key, 1); }

// Returns the new total: a stored 5 with amount 3 stores and returns 8. A missing entry starts
// from 0, and a negative amount lowers the count.
int Values::IncreaseEntry(const std::string& key, int amount) {
  int value = PlayerPrefs::GetInt(key, 0) + amount;
  PlayerPrefs::SetInt(key, value);
  return value;
}

// There is no floor at 0: a missing entry becomes -1, which IsTriggered still reads as not set.
void Values::DecreaseEntryName(const std::string& key) { PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) - 1); }

// ---- Win counters ----

SavedValue<int> Values::WinInPackage(const std::string& name) { return {name + "Win", 0}; }
// "PassLevelDaily" gives "PassLevelDailyWin", the stored name that conditionEntryDict lists for
// its PassLevelDaily condition.
std::string Values::WinNameInPackage(const std::string& name) { return WinInPackage(name).key(); }
int Values::GetWinInPackage(const std::string& name) { return WinInPackage(name).Get(); }
int Values::IncreaseWinInPackage(const std::string& name) { return IncreaseEntry(WinNameInPackage(name)); }
int Values::IncreaseWinInPackage(const std::string& name, int amount) {
  return IncreaseEntry(WinNameInPackage(name), amount);
}
void Values::ResetWinInPackage(const std::string& name) { WinInPackage(name).Set(0); }

int Values::UpdateWinInPackage(const std::string& name, int currentRecord) {
  int stored = GetWinInPackage(name);
  // Only a strictly higher record is written. With 7 stored, 5 returns 7 and writes nothing, while
  // 9 is stored and returned. As the default is 0, a first record of 0 or less is not written.
  if (currentRecord > stored) {
    WinInPackage(name).Set(currentRecord);
    return currentRecord;
  }
  return stored;
}

// ---- Date entries ----

SavedValue<std::string> Values::PrevDateTime(const std::string& entryName) {
  // For the entry "shop" the key is "shop_prev_date_time".
  return {entryName + "_prev_date_time", ""};
}
bool Values::HasPrevDateString(const std::string& entryName) { return PrevDateTime(entryName).Exists(); }
std::string Values::GetPrevDateTimeString(const std::string& entryName) { return PrevDateTime(entryName).Get(); }
void Values::SetPrevDateTimeString(const std::string& entryName, const std::string& text) {
  PrevDateTime(entryName).Set(text);
}
// Removes the entry instead of storing an empty text, since HasPrevDateString asks whether the
// entry exists.
void Values::ClearPrevDateTimeString(const std::string& entryName) { PrevDateTime(entryName).Delete(); }

// ---- Player accessors ----

SavedValue<int> Values::HasCharacterEntry(const std::string& characterName) { return {"Has" + characterName, 0}; }
// Characters and skins use different prefixes: "Fox" gives "HasFox" as a character and
// "has_skin_Fox" as a skin.
SavedValue<int> Values::HasSkinEntry(const std::string& skinName) { return {"has_skin_" + skinName, 0}; }
// Goes through IsTriggered rather than Get, so the above-0 rule and the logged answer on a failed
// read apply here too.
bool Values::HasCharacter(const std::string& characterName) { return IsTriggered(HasCharacterEntry(characterName).key()); }
void Values::SetHasCharacter(const std::string& characterName, int value) {
  SetTriggered(HasCharacterEntry(characterName).key(), value);
}
// The default of 1 gives a character that was never levelled up a valid level without writing
// anything.
SavedValue<int> Values::CharacterLevel(const std::string& characterName) { return {characterName + "Level", 1}; }
SavedValue<int> Values::CharacterLevelProgress(const std::string& characterName) {
  return {characterName + "LevelProgress", 0};
}
SavedValue<int> Values::SkillLevel(const std::string& characterName, int skillIdx) {
  // The index is part of the key: skill 2 of "Fox" is stored under "FoxSkillIdx2".
  return {characterName + "SkillIdx" + std::to_string(skillIdx), 1};
}
int Values::GetCharacterLevel(const std::string& characterName) { return CharacterLevel(characterName).Get(); }
void Values::SetCharacterLevel(const std::string& characterName, int level) {
  CharacterLevel(characterName).Set(level);
}
int Values::GetCharacterLevelProgress(const std::string& characterName) {
  return CharacterLevelProgress(characterName).Get();
}
void Values::SetCharacterLevelProgress(const std::string& characterName, int progress) {
  CharacterLevelProgress(characterName).Set(progress);
}
int Values::GetSkillLevelOfCharacter(const std::string& characterName, int skillIdx) {
  return SkillLevel(characterName, skillIdx).Get();
}
void Values::SetSkillLevelOfCharacter(const std::string& characterName, int skillIdx, int level) {
  SkillLevel(characterName, skillIdx).Set(level);
}
bool Values::HasSkin(const std::string& skinName) { return IsTriggered(HasSkinEntry(skinName).key()); }
void Values::SetHasSkin(const std::string& skinName, int value) { SetTriggered(HasSkinEntry(skinName).key(), value); }

std::vector<std::string> Values::GetCurrentTitleNames() {
  std::vector<std::string> names;
  for (int i = 0; i < TITLE_SLOT_NUM; ++i) {
    std::string name = TitleSlot(i).Get();
    // Empty slots are dropped, so a position in the result is not a slot number: slots "", "A",
    // "B" give {"A", "B"}.
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

bool Values::IsFirstPass() {
  // The answer is about the last selected level, so that selection has to be saved before this is
  // asked.
  const int level = ProgressSaves::LastSelectedLevel().Get();
  return LevelSaves::FirstPassRewardClaimed(level).Get() <= 0;
}

// Strictly above 70: a next level of 70 answers false, 71 answers true.
bool Values::HasEliteMode() { return ProgressSaves::NextLevel().Get() > 70; }

bool Values::HasDailyFreeContinueChances() {
  // Needs the subscription flag and a used count below the limit of 3: counts 0, 1 and 2 pass, 3
  // does not. Asking uses up no chance; the count is only read here.
  return IsTriggered(IS_MID_SUBSCRIPTION) &&
         PlayerPrefs::GetInt(MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL, 0) < MID_SUBSCRIPTION_FREE_CONTINUE_LIMIT;
}

// ---- Full nickname ----

std::string Values::GetFullNickName() {
  // Before the back-end has a nickname, the player id stands in.
  const auto& nick = PlayerSaves::NickName();
  // Existence decides, not content: a nickname entry that exists is used whatever it holds.
  std::string nickname = nick.Exists() ? nick.Get() : PlayerId::Get();
  // The avatar comes directly after the nickname, because ParseNickName takes the second part as
  // avatar and the later ones as titles. Nickname "Ann", avatar "Fox", titles "A" and "B",
  // personal title 4 and a subscription give "Ann_Fox_A_B@4@P".
  std::string full = nickname + "_" + PlayerSaves::AvatarName().Get();
  for (auto& title : GetCurrentTitleNames()) full += "_" + title;
  int personal = PlayerSaves::PersonalTitleName().Get();
  // Index 0 is a real title; a negative value means none, and the part is left out.
  if (personal >= 0) full += "@" + std::to_string(personal);
  if (IsTriggered(IS_MID_SUBSCRIPTION)) full += "@P";
  pf::Log::Warning("get full nickname : " + full);
  return full;
}

Values::NickName Values::ParseNickName(const std::string& fullNickName) {
  NickName result;
  // The '@' parts come off first, so the split at '_' sees only nickname, avatar and titles:
  // "Ann_Fox_A@4@P" becomes "Ann_Fox_A", "4" and "P".
  std::vector<std::string> at_parts = Split(fullNickName, '@');
  for (size_t i = 1; i < at_parts.size(); ++i) {
    int index = 0;
    // The parts are told apart by content, not position: digits are the personal title, "P" is the
    // subscription, and others are ignored. If several numbers occur, the last one stands.
    if (ReadIndex(at_parts[i], index))
      result.personalTitleIndex = index;
    else if (at_parts[i] == "P")
      result.isSubscriber = true;
  }
  std::vector<std::string> parts = Split(at_parts[0], '_');
  result.nickname = parts[0];
  // "Fox" fills in only when there is no '_' at all; "Ann_" yields an empty avatar name, since
  // Split keeps empty parts.
  result.avatarName = parts.size() > 1 ? parts[1] : "Fox";
  for (size_t i = 2; i < parts.size(); ++i) result.titleNames.push_back(parts[i]);
  return result;
}

// ---- Key builders ----

std::string Values::GetLevelStarEntryName(int n) { return LevelSaves::Stars(n).key(); }
// These key names are taken from the LevelSaves entries, so no key text is repeated here.
std::string Values::GetDifficultStarEntryName(int n) { return LevelSaves::DifficultStars(n).key(); }
std::string Values::GetLevelHighScoreEntryName(int n) { return LevelSaves::HighScore(n).key(); }
std::string Values::GetLevelOperationNumEntryName(int n) { return LevelSaves::OperationNum(n).key(); }
std::string Values::GetLevelAttemptedEntryName(int n) { return LevelSaves::Attempted(n).key(); }
std::string Values::GetLevelFirstPassRewardClaimedEntryName(int n) { return LevelSaves::FirstPassRewardClaimed(n).key(); }
std::string Values::GetContinueLevelEntryName(int n) { return LevelSaves::DiamondContinue(n).key(); }
std::string Values::SpinRouletteTriggerName(int levelIdx) {
  return "has_spinned_roulette_level_" + std::to_string(levelIdx);
}
// GetCurrentTitleNames reads slots 0 to TITLE_SLOT_NUM - 1, that is "title_name_0" to
// "title_name_2"; a title stored under another index would not show up there.
SavedValue<std::string> Values::TitleSlot(int titleIdx) { return {"title_name_" + std::to_string(titleIdx), ""}; }
std::string Values::GetTitleEntryName(int titleIdx) { return TitleSlot(titleIdx).key(); }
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
  // The story and attempt keys below are built on this text, so a change here would change them as
  // well: "Forest" and 3 give "Forest_level3", then "start_Forest_level3", "pass_Forest_level3"
  // and "attempt_Forest_level3".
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

SavedValue<int> Values::Hint(const std::string& packageName, int levelIdx) {
  // 0 means no hint was bought for the level.
  return {GetHintName(packageName, levelIdx), 0};
}
SavedValue<int> Values::LevelIdxInPackage(const std::string& packageName) {
  return {GetPackageLevelIdxName(packageName), 0};
}
bool Values::HasHint(const std::string& packageName, int levelIdx) { return Hint(packageName, levelIdx).Get() > 0; }
// Only marks the hint as bought, and buying twice leaves the same 1. No price is taken here.
void Values::BuyHint(const std::string& packageName, int levelIdx) { Hint(packageName, levelIdx).Set(1); }
int Values::GetLevelIdxInPackage(const std::string& packageName) { return LevelIdxInPackage(packageName).Get(); }
void Values::SetLevelIdxInPackage(const std::string& packageName, int levelIdx) {
  LevelIdxInPackage(packageName).Set(levelIdx);
}
