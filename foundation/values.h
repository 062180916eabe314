/*
 * Gives the game one static interface to its saved values, so callers need not spell keys
 * themselves. Fixed keys are string constants; keys that depend on a level, character, package or
 * entry come from functions, often as a SavedValue builder with key, Get and Set helpers beside
 * it. The two build switches read like constants, yet each use goes to the BuildFlags of the
 * current GameContext. The daily and statistics lists copy the constants, so those have to be
 * defined above them.
 */
#pragma once
// The saved-value registry: every preference name the game stores, the builders of per-level,
// per-character and per-entry names, one-shot flags, counters, date entries, design limits and
// build flags, and the public full nickname.
//
// The stored names are the on-phone format of the player's progress: never rename one (the odd
// spellings below are part of that format).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/game_context.h"
#include "foundation/saved_value.h"

// The build's switches that change while a game runs: one set per game context, so a test of a
// debug build never leaks into the next one.
struct BuildFlags {
  // A fresh context counts as a release build until something clears this, so MAIL_NUMBER_LIMIT
  // starts at 100.
  bool releaseVersion = true;
  bool testVersion = false;  // the developer cheat-mode toggle changes it

  // Looks the flags up in the current context at each call; a kept reference would go on pointing
  // at the flags of the context it came from.
  static BuildFlags& Current() { return GameContext::Current().Own<BuildFlags>(); }
};

// A switch of the running game's BuildFlags, read and set as a plain bool.
class BuildFlag {
 public:
  // Takes a pointer to a member, not an object, which lets a switch be a constexpr constant while
  // its value lives in the context and can change.
  constexpr explicit BuildFlag(bool BuildFlags::*flag) : flag_(flag) {}
  // Implicit on purpose of use: a switch can stand directly in a condition, as in IsReleaseVersion
  // ? 100 : 5.
  operator bool() const { return BuildFlags::Current().*flag_; }
  // Const because the switches are constexpr and therefore const objects. The assignment changes
  // the current context's BuildFlags, not the switch itself.
  const BuildFlag& operator=(bool on) const {
    BuildFlags::Current().*flag_ = on;
    return *this;
  }

 private:
  // Names which flag to use and holds no on or off state of its own.
  bool BuildFlags::*flag_;
};

class Values {
 public:
  // All members are static, so there is nothing to construct.
  Values() = delete;

  // ---- Build flags ----
  static constexpr BuildFlag IsReleaseVersion{&BuildFlags::releaseVersion};
  static constexpr BuildFlag IsTestVersion{&BuildFlags::testVersion};
  // Unlike the two switches above, these are true compile-time constants and cannot be changed by
  // a running game.
  static constexpr bool HasCharacterSystem = true;
  static constexpr bool EnterFirstLevelImmediately = true;

  // ---- Design limits ----
  static constexpr int friendGiftCoinAmount = 20;
  static constexpr int FRIEND_LIMIT = 50;
  static constexpr int FRIEND_REQUEST_LIMIT = 50;
  static constexpr int FRIEND_INVITE_REWARD_LIMIT = 10;
  // Slots are numbered 0 to 2. Lowering this number would leave titles saved in the higher slots
  // unread.
  static constexpr int TITLE_SLOT_NUM = 3;
  // Compared with the count under MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL: the chance is open while
  // that count is 0 to 2 and closed from 3 on.
  static constexpr int MID_SUBSCRIPTION_FREE_CONTINUE_LIMIT = 3;
  // 100 in release builds, 5 otherwise.
  static int MAIL_NUMBER_LIMIT();

  // ---- Registered names ----
  static inline const std::string CURRENT_CHARACTER = "current_character";
  static inline const std::string HAS_RATED = "has_rated";
  // Cleared each new day through DailyTriggerNames, unlike HAS_RATED, which is not in that list.
  static inline const std::string SKIP_RATED = "skip_rated";
  static inline const std::string APP_INSTANCE_ID = "app_instance_id";
  static inline const std::string CUMULATIVE_REV = "cumulative_revenue";
  static inline const std::string EVENT_LEVEL_GAMEPLAY = "event_level_gameplay";
  static inline const std::string HAS_GO_QUESTIONNAIRE = "has_go_questionnaire";
  static inline const std::string HAS_PROMPT_QUESTIONNAIRE = "has_prompt_questionnaire";
  static inline const std::string HAS_ATTEMPT_REWARDED_AD = "has_attempt_rewarded_ad";
  static inline const std::string REWARDED_AD_NOT_LOADED_DATE_STR = "rewarded_ad_not_loaded_date_str";
  static inline const std::string PLAYER_INFO_REWARD_COUNT = "player_info_reward_count";
  static inline const std::string IS_ELITE_MODE = "is_elite_mode";
  static inline const std::string WORLD_IDX = "world_idx";
  static inline const std::string JUST_CHANGE_WORLD = "just_change_world";
  static inline const std::string LAST_SELECTED_LEVEL = "last_selected_level";
  // conditionEntryDict spells this key out as a literal instead of using the constant, so the two
  // texts must stay equal.
  static inline const std::string NEXT_LEVEL = "next_level";
  static inline const std::string UNLOCKED_NEXT_LEVEL = "unlocked_next_level";
  static inline const std::string PREVIOUS_SCENE = "previous_scene";
  static inline const std::string IS_POTENTIAL_IAP_USER = "is_potential_iap_user";
  static inline const std::string AVATAR_NAME = "avatar_name";
  static inline const std::string NICK_NAME = "nick_name";
  static inline const std::string CURRENT_TITLE_NAME = "current_title_name";
  static inline const std::string PERSONAL_TITLE_NAME = "personal_title_name";
  static inline const std::string COMPLETED_EVENT_MISSION_NUM = "completed_event_mission_num";
  // Also a literal in conditionEntryDict, behind the condition IsDuringEvent.
  static inline const std::string IS_DURING_EVENT = "is_during_event";
  // This counter and those after it, down to DESTROYED_BLOCKER_NUM, appear in gameStatisticsKeys.
  // That list sets the display order, not the order here; a new counter shows up only once it is
  // added there.
  static inline const std::string COMPLETED_CHALLENGE_LEVEL_NUM = "completed_challenge_level_num";
  static inline const std::string COMPLETED_LEVEL_NUM = "completed_level_num";
  static inline const std::string PASSED_LEVEL_NUM = "passed_level_num";
  static inline const std::string DESTROYED_BUBBLE_NUM = "destroyed_bubble_num";
  static inline const std::string FALL_BUBBLE_NUM = "fall_bubble_num";
  static inline const std::string EFFECTIVE_SHOT_NUM = "effective_shot_num";
  static inline const std::string BOUNCED_EFFECTIVE_SHOT_NUM = "bounced_effective_shot_num";
  static inline const std::string PENETRATED_SHOT_NUM = "penetrated_shot_num";
  static inline const std::string BIG_SHOT_NUM = "big_shot_num";
  static inline const std::string MEGA_SHOT_NUM = "mega_shot_num";
  static inline const std::string SKILL_RELEASE_NUM = "skill_release_num";
  static inline const std::string DESTROYED_COVER_NUM = "destroyed_cover_num";
  static inline const std::string DESTROYED_BOOSTER_NUM = "destroyed_booster_num";
  static inline const std::string DESTROYED_BLOCKER_NUM = "destroyed_blocker_num";
  static inline const std::string REGISTRATION_DATE_STR = "registration_date_str";
  static inline const std::string RETENTION_LOGGED_DATE_STR = "retention_logged_date_str";
  // Popup conditions compare this entry under the display name InAppPurchaseNum.
  static inline const std::string IN_APP_PURCHASE = "in_app_purchase";
  static inline const std::string IS_SMALL_SUBSCRIPTION = "is_small_subscription";
  // Read as a flag in two places: it opens the free continue chances and adds "@P" to the full
  // nickname.
  static inline const std::string IS_MID_SUBSCRIPTION = "is_mid_subscription";
  // The same text that GetRewardClaimedTriggerName builds from "is_small_subscription", so
  // constant and builder reach one entry.
  static inline const std::string IS_SMALL_SUBSCRIPTION_REWARD_CLAIMED = "is_small_subscription_reward_claimed";
  static inline const std::string IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED =
      "is_small_subscription_daily_diamond_claimed";
  // The same text that GetRewardClaimedTriggerName builds from "is_mid_subscription".
  static inline const std::string IS_MID_SUBSCRIPTION_REWARD_CLAIMED = "is_mid_subscription_reward_claimed";
  // Holds a count, not a level number: HasDailyFreeContinueChances compares it with the limit of
  // 3. Being in DailyTriggerNames, it starts over each new day.
  static inline const std::string MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL = "mid_subscription_free_continue_level";
  static inline const std::string NO_AD = "no_ad";
  // The stored text says "product" where the constant says PACK. conditionEntryDict repeats the
  // stored text, so a search for one spelling misses the other.
  static inline const std::string IS_BEGINNER_PACK_PURCHASED = "is_beginner_product_purchased";
  static inline const std::string PIGGY_BANK_LEVEL_PROGRESS = "piggy_bank_level_progress";
  static inline const std::string PIGGY_BANK_PREVIOUS_LEVEL_PROGRESS = "piggy_bank_previous_level_progress";
  static inline const std::string PIGGY_BANK_START_DATE_STR = "piggy_bank_start_date_str";
  static inline const std::string BOOSTER_PACK_PURCHASE_NUM = "booster_pack_purhcase_num";
  static inline const std::string IS_AREA_PACK_AVAILABLE = "is_area_pack_available";
  static inline const std::string AREA_PACK_PURCHASE_NUM = "area_pack_purchase_num";
  static inline const std::string AREA_PACK_START_DATE_STR = "area_pack_start_date_str";
  static inline const std::string AREA_PACK_LEVEL = "area_pack_level";
  static inline const std::string PREV_FAILED_LEVEL_IDX = "prev_failed_level_Idx";
  static inline const std::string PREV_FAILED_PACKAGE = "prev_failed_package";
  // Two display names in conditionEntryDict lead to this one counter, so both conditions compare
  // the same number.
  static inline const std::string PREV_LEVEL_FAILED_COUNT = "prev_level_failed_count";
  static inline const std::string CHALLENGE_GAMEPLAY = "challenge_gameplay";
  static inline const std::string CHALLENGE_CONTINUE_CHANCE = "challenge_continue_chance";
  static inline const std::string LAST_SELECTED_PACKAGE = "last_selected_package";
  static inline const std::string CHALLENGE_LEVEL_HIGH_SCORE = "challenge_level_high_score";
  // Used twice: as the popup condition LoginDayNum and as a line of the statistics panel.
  static inline const std::string LOGIN_DAY_NUM = "login_day_num";
  // Stored in mixed case, unlike its neighbours; the condition of the same display name reads
  // exactly this text.
  static inline const std::string CONT_LOGIN_DAY_NUM = "ContinuousLoginDayNum";
  static inline const std::string DAILY_REWARD_COUNT = "daily_reward_count";
  static inline const std::string LAST_LOGIN_DATE_STR = "last_login_date_str";
  static inline const std::string LAST_LOGIN_REWARD_CLAIMED_DATE_STR = "last_login_reward_claimed_date_str";
  // Cleared each new day through DailyTriggerNames, so the check it marks can be made again the
  // next day.
  static inline const std::string IS_CONT_LOGIN_CHECKED = "is_cont_login_checked";
  static inline const std::string DAILY_LOGIN_PROGRESS_REWARD = "daily_login_progress_reward";
  static inline const std::string DAILY_LOGIN_REWARD = "daily_login_reward";
  static inline const std::string WEEKLY_CUMULATIVE_LOGIN_NUM = "weekly_cumulative_login_num";
  static inline const std::string PROFICIENCY = "proficiency";
  static inline const std::string PLAYER_ITEMS = "playerItems.json";

  // ---- Name lists ----
  // Bases of the daily win counters (stored as base + "Win"), reset each new day.
  static inline const std::vector<std::string> DailyEntryNames = {
      "IapButtonOnClickDaily", "IapStoreOnClickDaily",  "GamePlayDaily",         "PassLevelDaily",
      "FinishDailyQuests",     "PassLevelPerfectDaily", "LevelUpCharacterDaily", "FinishEliteLevelDaily",
      "SendGiftDaily",         "FinishChallengeDaily"};
  // Flags cleared each new day.
  static inline const std::vector<std::string> DailyTriggerNames = {
      SKIP_RATED, IS_CONT_LOGIN_CHECKED, IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED,
      MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL};
  // Counters listed by the statistics panel, in display order.
  static inline const std::vector<std::string> gameStatisticsKeys = {
      COMPLETED_CHALLENGE_LEVEL_NUM, COMPLETED_LEVEL_NUM,  PASSED_LEVEL_NUM,       DESTROYED_BUBBLE_NUM,
      FALL_BUBBLE_NUM,               EFFECTIVE_SHOT_NUM,   BOUNCED_EFFECTIVE_SHOT_NUM, PENETRATED_SHOT_NUM,
      BIG_SHOT_NUM,                  MEGA_SHOT_NUM,        DESTROYED_BOOSTER_NUM,  DESTROYED_BLOCKER_NUM,
      DESTROYED_COVER_NUM,           LOGIN_DAY_NUM,        SKILL_RELEASE_NUM};
  // Display name -> stored name of the values that popup conditions compare, in insertion order.
  static inline const std::vector<std::pair<std::string, std::string>> conditionEntryDict = {
      {"NextLevelIdx", "next_level"},
      {"ContinuousLoginDayNum", "ContinuousLoginDayNum"},
      {"LoginDayNum", "login_day_num"},
      {"PassLevelDaily", "PassLevelDailyWin"},
      {"InAppPurchaseNum", "in_app_purchase"},
      {"BeginnerPackPurchase", "is_beginner_product_purchased"},
      {"DiamondBuyGacha", "buy_diamond_gacha"},
      {"DiamondBuyCoins", "diamonds_buy_coins"},
      {"DiamondBuyBoosters", "diamond_buy_booster"},
      {"DiamondBuyExtraBubbles", "diamond_buy_extra_bubbles"},
      {"DiamondBuyContinueChallenge", "diamond_buy_continue_challenge"},
      {"CoinBuyGacha", "buy_coin_gacha"},
      {"IapBuyPiggyBank", "iap_buy_piggy_bank"},
      {"ClickRateUsButton", "click_rateus_button"},
      {"ContinuousLevelFailedCount", "prev_level_failed_count"},
      {"IsDailyRewardClaimed", "IsDailyRewardClaimed"},
      {"IsDailyRouletteClaimed", "IsDailyRouletteClaimed"},
      {"LevelFailedCount", "prev_level_failed_count"},
      {"IsDuringEvent", "is_during_event"},
  };
  // Index i here belongs to index i of ConditionEntryNames. Store the key rather than the index if
  // a choice has to last, since a new entry in the middle of the list shifts the later ones.
  static const std::vector<std::string>& ConditionDisplayNames();
  static const std::vector<std::string>& ConditionEntryNames();
  // Asset names of the resource folder "Characters", read once per run.
  static const std::vector<std::string>& CharacterNames();

  // ---- Flags and counters ----
  static bool IsTriggered(const std::string& key);
  // The default sets the flag; pass 0 to clear it.
  static void SetTriggered(const std::string& key, int value = 1);
  // Runs the action once: the flag is tested, the action runs, then the flag is set.
  static void TriggerActionIfAbsence(const std::string& key, const std::function<void()>& action);
  // Adds 1 and returns the count after the addition, so the first call on a missing entry returns
  // 1.
  static int IncreaseEntry(const std::string& key);
  static int IncreaseEntry(const std::string& key, int amount);
  // Subtracts 1 and, unlike IncreaseEntry, returns nothing.
  static void DecreaseEntryName(const std::string& key);

  // ---- Win counters (stored under name + "Win") ----
  static SavedValue<int> WinInPackage(const std::string& name);
  // Gives the complete key for functions that take one, such as IncreaseEntry. Do not pass the
  // result back to the win functions: they take the base name and would append "Win" a second
  // time.
  static std::string WinNameInPackage(const std::string& name);
  static int GetWinInPackage(const std::string& name);
  static int IncreaseWinInPackage(const std::string& name);
  // Returns the new total, as IncreaseEntry does.
  static int IncreaseWinInPackage(const std::string& name, int amount);
  // Writes 0 and keeps the entry.
  static void ResetWinInPackage(const std::string& name);
  // Keeps a maximum; returns the stored maximum.
  static int UpdateWinInPackage(const std::string& name, int currentRecord);

  // ---- Date entries (stored under entryName + "_prev_date_time"; "" when never written) ----
  static SavedValue<std::string> PrevDateTime(const std::string& entryName);
  static bool HasPrevDateString(const std::string& entryName);
  static std::string GetPrevDateTimeString(const std::string& entryName);
  // The text is not checked here. TimeManager reads these entries as "yyyy-MM-dd HH:mm:ss" and
  // treats an unreadable one as missing.
  static void SetPrevDateTimeString(const std::string& entryName, const std::string& text);
  static void ClearPrevDateTimeString(const std::string& entryName);

  // ---- Player accessors ----
  // The ownership flags of a character and of a skin.
  static SavedValue<int> HasCharacterEntry(const std::string& characterName);
  static SavedValue<int> HasSkinEntry(const std::string& skinName);
  static bool HasCharacter(const std::string& characterName);
  // The default of 1 grants the character; 0 takes it away.
  static void SetHasCharacter(const std::string& characterName, int value = 1);
  // A character's level (1 before it levels up), its progress to the next, a skill's level (from 1).
  static SavedValue<int> CharacterLevel(const std::string& characterName);
  // Starts at 0 and is stored apart from the level, so a caller that raises the level has to
  // adjust the progress itself.
  static SavedValue<int> CharacterLevelProgress(const std::string& characterName);
  static SavedValue<int> SkillLevel(const std::string& characterName, int skillIdx);
  static int GetCharacterLevel(const std::string& characterName);
  // Writes the level alone and applies no range check.
  static void SetCharacterLevel(const std::string& characterName, int level);
  static int GetCharacterLevelProgress(const std::string& characterName);
  static void SetCharacterLevelProgress(const std::string& characterName, int progress);
  static int GetSkillLevelOfCharacter(const std::string& characterName, int skillIdx);
  // The index chooses the entry and the level is its value; both are ints, so swapped arguments
  // compile and write to another skill's entry.
  static void SetSkillLevelOfCharacter(const std::string& characterName, int skillIdx, int level);
  static bool HasSkin(const std::string& skinName);
  // Takes the same values as SetHasCharacter, in the separate "has_skin_" entries.
  static void SetHasSkin(const std::string& skinName, int value = 1);
  // In slot order and without the empty slots, so it holds between 0 and TITLE_SLOT_NUM names.
  static std::vector<std::string> GetCurrentTitleNames();
  // True while the first-pass reward entry of the last selected level is 0 or less.
  static bool IsFirstPass();
  static bool HasEliteMode();
  static bool HasDailyFreeContinueChances();

  // ---- Full nickname: "nick_avatar_title1_title2@4@P" ----
  struct NickName {
    // The text before the first '_', or everything before the first '@' when there is no '_'.
    std::string nickname;
    std::string avatarName;
    // In the order of the text, which GetFullNickName writes in slot order.
    std::vector<std::string> titleNames;
    // -1 means no personal title, so test for >= 0 and not for non-zero.
    int personalTitleIndex = -1;
    bool isSubscriber = false;
    // Compares all the fields; the same titles in another order are not equal.
    bool operator==(const NickName&) const = default;
  };
  // Put together from the saved values at each call, so it follows a changed avatar or title at
  // once. ParseNickName gives the same fields back as long as the names hold neither '_' nor '@',
  // the two separators.
  static std::string GetFullNickName();
  // Reads another player's full nickname. The text comes from the network: every field is
  // untrusted, and the personal title index is -1 unless a part is a plain non-negative int.
  static NickName ParseNickName(const std::string& fullNickName);

  // ---- Key builders ----
  static std::string GetLevelStarEntryName(int levelNum);
  // Returns a key, not the number of stars, like the other functions in this group that return
  // std::string.
  static std::string GetDifficultStarEntryName(int levelNum);
  static std::string GetLevelHighScoreEntryName(int levelNum);
  static std::string GetLevelOperationNumEntryName(int levelNum);
  static std::string GetLevelAttemptedEntryName(int levelNum);
  static std::string GetLevelFirstPassRewardClaimedEntryName(int levelNum);
  static std::string GetContinueLevelEntryName(int levelNum);
  static std::string SpinRouletteTriggerName(int levelIdx);
  // The title worn in slot titleIdx; "" for an empty slot.
  static SavedValue<std::string> TitleSlot(int titleIdx);
  // The key of TitleSlot for the same index, for callers that need the bare name.
  static std::string GetTitleEntryName(int titleIdx);
  static std::string GetPersonalTitleEntryName(int titleIdx);
  static std::string GetEventTokenName(const std::string& eventName);
  static std::string GetEventRewardCount(const std::string& eventName);
  // "is_small_subscription" gives "is_small_subscription_daily_diamond_claimed", the entry of the
  // constant above that DailyTriggerNames clears each new day.
  static std::string GetDailyRewardClaimedTriggerName(const std::string& entryName);
  static std::string GetRewardClaimedTriggerName(const std::string& entryName);
  static std::string GetExpirationDate(const std::string& entryName);
  // Joined without an underscore: "Forest" gives "ForestNextLevel", an entry apart from the plain
  // "next_level".
  static std::string GetNextLevelEntryName(const std::string& packageName);
  static std::string PackageUnlockName(const std::string& packageName);
  // Also the middle of the three names that follow, which only put "start_", "pass_" or "attempt_"
  // in front.
  static std::string PassedLevelName(const std::string& packageName, int levelIdx);
  static std::string LevelStartStoryName(const std::string& packageName, int levelIdx);
  static std::string PassLevelStoryName(const std::string& packageName, int levelIdx);
  static std::string AttemptedLevelName(const std::string& packageName, int levelIdx);
  static std::string GetHintName(const std::string& packageName, int levelIdx);
  // "Forest" gives "Forest_levelIdx". It cannot meet a PassedLevelName of the same package, where
  // a number follows "_level".
  static std::string GetPackageLevelIdxName(const std::string& packageName);

  // One entry for each package and level; 0 until BuyHint writes 1, and HasHint tests for above 0.
  static SavedValue<int> Hint(const std::string& packageName, int levelIdx);
  static SavedValue<int> LevelIdxInPackage(const std::string& packageName);
  static bool HasHint(const std::string& packageName, int levelIdx);
  static void BuyHint(const std::string& packageName, int levelIdx);
  // Answers 0 for a package whose index was never stored, the same as for a stored 0.
  static int GetLevelIdxInPackage(const std::string& packageName);
  static void SetLevelIdxInPackage(const std::string& packageName, int levelIdx);
};
