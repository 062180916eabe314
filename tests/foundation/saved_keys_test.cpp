/*
 * Compares the names and defaults behind saved entries with literal text written out here. The
 * checks move outward in layers: registered constants, functions that build a name from a level or
 * package, SavedValue accessors that tie a key to a type and a default, and lists that group
 * names. Several entries are reached through more than one layer, so one changed string can fail
 * in several tests. The expected side is spelled out by hand and not taken from the code under
 * test, since otherwise both sides would change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/foundation_saves.h"
#include "foundation/level_saves.h"
#include "foundation/sound.h"
#include "foundation/values.h"

// The stored names are the on-device format of every player's progress. These tables are the
// golden copy: a change in them loses saved progress, so a failure here means a rename to undo.

namespace {

using Names = std::vector<std::string>;

// The stored text can't be worked out from the constant's name: IS_BEGINNER_PACK_PURCHASED is
// stored as is_beginner_product_purchased and CONT_LOGIN_DAY_NUM as ContinuousLoginDayNum.
// Renaming a constant in code is harmless as long as its text stays the same. A newly registered
// name is checked only once a row for it is added here.
TEST(SavedKeysTest, EveryRegisteredNameIsStoredUnderItsGoldenText) {
  // Holding both columns as std::string makes the comparison below one of content, whatever string
  // type a constant is declared with.
  const std::vector<std::pair<std::string, std::string>> names = {
      {Values::CURRENT_CHARACTER, "current_character"},
      {Values::HAS_RATED, "has_rated"},
      {Values::SKIP_RATED, "skip_rated"},
      {Values::APP_INSTANCE_ID, "app_instance_id"},
      {Values::CUMULATIVE_REV, "cumulative_revenue"},
      {Values::EVENT_LEVEL_GAMEPLAY, "event_level_gameplay"},
      {Values::HAS_GO_QUESTIONNAIRE, "has_go_questionnaire"},
      {Values::HAS_PROMPT_QUESTIONNAIRE, "has_prompt_questionnaire"},
      {Values::HAS_ATTEMPT_REWARDED_AD, "has_attempt_rewarded_ad"},
      {Values::REWARDED_AD_NOT_LOADED_DATE_STR, "rewarded_ad_not_loaded_date_str"},
      {Values::PLAYER_INFO_REWARD_COUNT, "player_info_reward_count"},
      {Values::IS_ELITE_MODE, "is_elite_mode"},
      {Values::WORLD_IDX, "world_idx"},
      {Values::JUST_CHANGE_WORLD, "just_change_world"},
      {Values::LAST_SELECTED_LEVEL, "last_selected_level"},
      {Values::NEXT_LEVEL, "next_level"},
      {Values::PREVIOUS_SCENE, "previous_scene"},
      {Values::IS_POTENTIAL_IAP_USER, "is_potential_iap_user"},
      {Values::AVATAR_NAME, "avatar_name"},
      {Values::NICK_NAME, "nick_name"},
      {Values::CURRENT_TITLE_NAME, "current_title_name"},
      {Values::PERSONAL_TITLE_NAME, "personal_title_name"},
      {Values::COMPLETED_EVENT_MISSION_NUM, "completed_event_mission_num"},
      {Values::IS_DURING_EVENT, "is_during_event"},
      {Values::COMPLETED_CHALLENGE_LEVEL_NUM, "completed_challenge_level_num"},
      {Values::COMPLETED_LEVEL_NUM, "completed_level_num"},
      {Values::PASSED_LEVEL_NUM, "passed_level_num"},
      {Values::DESTROYED_BUBBLE_NUM, "destroyed_bubble_num"},
      {Values::FALL_BUBBLE_NUM, "fall_bubble_num"},
      {Values::EFFECTIVE_SHOT_NUM, "effective_shot_num"},
      {Values::BOUNCED_EFFECTIVE_SHOT_NUM, "bounced_effective_shot_num"},
      {Values::PENETRATED_SHOT_NUM, "penetrated_shot_num"},
      {Values::BIG_SHOT_NUM, "big_shot_num"},
      {Values::MEGA_SHOT_NUM, "mega_shot_num"},
      {Values::SKILL_RELEASE_NUM, "skill_release_num"},
      {Values::DESTROYED_COVER_NUM, "destroyed_cover_num"},
      {Values::DESTROYED_BOOSTER_NUM, "destroyed_booster_num"},
      {Values::DESTROYED_BLOCKER_NUM, "destroyed_blocker_num"},
      {Values::REGISTRATION_DATE_STR, "registration_date_str"},
      {Values::RETENTION_LOGGED_DATE_STR, "retention_logged_date_str"},
      {Values::IN_APP_PURCHASE, "in_app_purchase"},
      {Values::IS_SMALL_SUBSCRIPTION, "is_small_subscription"},
      {Values::IS_MID_SUBSCRIPTION, "is_mid_subscription"},
      {Values::IS_SMALL_SUBSCRIPTION_REWARD_CLAIMED, "is_small_subscription_reward_claimed"},
      {Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED, "is_small_subscription_daily_diamond_claimed"},
      {Values::IS_MID_SUBSCRIPTION_REWARD_CLAIMED, "is_mid_subscription_reward_claimed"},
      {Values::MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL, "mid_subscription_free_continue_level"},
      {Values::NO_AD, "no_ad"},
      {Values::IS_BEGINNER_PACK_PURCHASED, "is_beginner_product_purchased"},
      {Values::PIGGY_BANK_LEVEL_PROGRESS, "piggy_bank_level_progress"},
      {Values::PIGGY_BANK_PREVIOUS_LEVEL_PROGRESS, "piggy_bank_previous_level_progress"},
      {Values::PIGGY_BANK_START_DATE_STR, "piggy_bank_start_date_str"},
      {Values::BOOSTER_PACK_PURCHASE_NUM, "booster_pack_purhcase_num"},
      {Values::IS_AREA_PACK_AVAILABLE, "is_area_pack_available"},
      {Values::AREA_PACK_PURCHASE_NUM, "area_pack_purchase_num"},
      {Values::AREA_PACK_START_DATE_STR, "area_pack_start_date_str"},
      {Values::AREA_PACK_LEVEL, "area_pack_level"},
      {Values::PREV_FAILED_LEVEL_IDX, "prev_failed_level_Idx"},
      {Values::PREV_FAILED_PACKAGE, "prev_failed_package"},
      {Values::PREV_LEVEL_FAILED_COUNT, "prev_level_failed_count"},
      {Values::CHALLENGE_GAMEPLAY, "challenge_gameplay"},
      {Values::CHALLENGE_CONTINUE_CHANCE, "challenge_continue_chance"},
      {Values::LAST_SELECTED_PACKAGE, "last_selected_package"},
      {Values::CHALLENGE_LEVEL_HIGH_SCORE, "challenge_level_high_score"},
      {Values::LOGIN_DAY_NUM, "login_day_num"},
      {Values::CONT_LOGIN_DAY_NUM, "ContinuousLoginDayNum"},
      {Values::DAILY_REWARD_COUNT, "daily_reward_count"},
      {Values::LAST_LOGIN_DATE_STR, "last_login_date_str"},
      {Values::LAST_LOGIN_REWARD_CLAIMED_DATE_STR, "last_login_reward_claimed_date_str"},
      {Values::IS_CONT_LOGIN_CHECKED, "is_cont_login_checked"},
      {Values::DAILY_LOGIN_PROGRESS_REWARD, "daily_login_progress_reward"},
      {Values::DAILY_LOGIN_REWARD, "daily_login_reward"},
      {Values::WEEKLY_CUMULATIVE_LOGIN_NUM, "weekly_cumulative_login_num"},
      {Values::PROFICIENCY, "proficiency"},
      {Values::PLAYER_ITEMS, "playerItems.json"},
      {PellmoraKit::SoundSystem::SOUND_ENABLED, "sound_enabled"},
      {PellmoraKit::SoundSystem::MUSIC_ENABLED, "music_enabled"},
  };
  // EXPECT rather than ASSERT lets the loop carry on, so one run reports each name that differs.
  for (const auto& [actual, golden] : names) EXPECT_EQ(actual, golden);
}

// Pins where the argument lands and which separator is used, as this differs between builders:
// GetLevelStarEntryName(12) appends to give level_stars_12, GetHintName("Chess", 9) puts its
// arguments inside Chess_level9_hint, and GetNextLevelEntryName("Challenge") joins without an
// underscore. Similar results can be separate entries: the daily claim name built for
// small_subscription lacks the is_ prefix that the registered constant for the daily diamond
// carries.
TEST(SavedKeysTest, KeyBuildersFormTheirGoldenNames) {
  // The three story and attempt names for ("Event", 4) are the PassedLevelName text, Event_level4,
  // with start_, pass_ or attempt_ in front. A change to that shared part has to be judged against
  // all four rows. Index 0 is written out like any other number, as title_name_0 shows.
  const std::vector<std::pair<std::string, std::string>> built = {
      {Values::GetLevelStarEntryName(12), "level_stars_12"},
      {Values::GetDifficultStarEntryName(12), "difficult_level_stars_12"},
      {Values::GetLevelHighScoreEntryName(7), "highscore_level_7"},
      {Values::GetLevelOperationNumEntryName(7), "operation_num_level_7"},
      {Values::GetLevelAttemptedEntryName(3), "level_attempted_3"},
      {Values::GetLevelFirstPassRewardClaimedEntryName(3), "level_first_pass_3"},
      {Values::GetContinueLevelEntryName(40), "diamond_continue_level_40"},
      {Values::SpinRouletteTriggerName(5), "has_spinned_roulette_level_5"},
      {Values::GetTitleEntryName(0), "title_name_0"},
      {Values::GetPersonalTitleEntryName(2), "personal_title_2"},
      {Values::GetEventTokenName("Halloween"), "Halloween_token_num"},
      {Values::GetEventRewardCount("Halloween"), "Halloween_reward_count"},
      {Values::GetDailyRewardClaimedTriggerName("small_subscription"), "small_subscription_daily_diamond_claimed"},
      {Values::GetRewardClaimedTriggerName("mid_subscription"), "mid_subscription_reward_claimed"},
      {Values::GetExpirationDate("StarterPack"), "StarterPack_expiration_date"},
      {Values::GetNextLevelEntryName("Challenge"), "ChallengeNextLevel"},
      {Values::WinNameInPackage("Challenge"), "ChallengeWin"},
      {Values::PackageUnlockName("Event"), "Event_unlock"},
      {Values::PassedLevelName("Event", 4), "Event_level4"},
      {Values::LevelStartStoryName("Event", 4), "start_Event_level4"},
      {Values::PassLevelStoryName("Event", 4), "pass_Event_level4"},
      {Values::AttemptedLevelName("Event", 4), "attempt_Event_level4"},
      {Values::GetHintName("Chess", 9), "Chess_level9_hint"},
      {Values::GetPackageLevelIdxName("Chess"), "Chess_levelIdx"},
  };
  for (const auto& [actual, golden] : built) EXPECT_EQ(actual, golden);
}

// Key, then the default a missing entry reads as.
template <class T>
void ExpectSaved(const SavedValue<T>& value, const std::string& key, const T& fallback) {
  // T is deduced from both the saved value and the fallback, so the two types must agree exactly.
  // That is why callers pass std::string() and not a bare literal, and why an entry whose value
  // type changes stops compiling here instead of passing by conversion.
  EXPECT_EQ(value.key(), key);
  // The key is added to the message because a differing default would otherwise show only two
  // values, such as 0 and 1, from a line that all callers share.
  EXPECT_EQ(value.fallback(), fallback) << key;
}

// Checks the default along with the key, because a changed default alters what a player without
// that entry sees even though the stored data is untouched.
TEST(SavedKeysTest, FoundationOwnersKeepTheirGoldenKeysAndDefaults) {
  ExpectSaved(RegionSaves::Country(), "__Country__", 0);
  // Same entry as Country(), with the caller's argument as the default. The two accessors must
  // keep one key, or a value stored under one would be missed by the other.
  ExpectSaved(RegionSaves::CountryOr(1), "__Country__", 1);
  // Both clock entries hold text although they carry millisecond times, and the std::string
  // argument pins that type.
  ExpectSaved(ClockSaves::LatestUnixMs(), "game_clock_latest_unix_ms", std::string());
  ExpectSaved(ClockSaves::LatestWallMs(), "game_clock_latest_wall_ms", std::string());
  ExpectSaved(SoundSaves::SoundEnabled(), "sound_enabled", 0);
  ExpectSaved(SoundSaves::MusicEnabled(), "music_enabled", 0);
  // These are entries apart from sound_enabled and music_enabled above, with the opposite default:
  // a missing isSoundOn reads as 1, a missing sound_enabled as 0. Merging the pairs would change
  // what a missing entry means.
  ExpectSaved(SoundSaves::IsSoundOn(), "isSoundOn", 1);
  ExpectSaved(SoundSaves::IsMusicOn(), "isMusicOn", 1);
  ExpectSaved(LanguageSaves::CurrentLanguage(), "current_language", std::string());
  ExpectSaved(HostBridgeSaves::IsRookie(), "ISROOKIE", 0);
  ExpectSaved(HostBridgeSaves::NumLife(), "NUMLIFE", 0);
  // Taking the address of a call result compiles only if the accessor returns a reference. The
  // objects referred to must also outlive this initialiser, because the loop below reads through
  // the pointers.
  const std::vector<std::pair<const SavedValue<int>*, std::string>> recover = {
      {&HostBridgeSaves::RecoverYear(), "RECOVERYEAR"},     {&HostBridgeSaves::RecoverMonth(), "RECOVERMONTH"},
      {&HostBridgeSaves::RecoverDay(), "RECOVERDAY"},       {&HostBridgeSaves::RecoverHour(), "RECOVERHOUR"},
      {&HostBridgeSaves::RecoverMinute(), "RECOVERMINUTE"}, {&HostBridgeSaves::RecoverSecond(), "RECOVERSECOND"}};
  for (const auto& [value, key] : recover) ExpectSaved(*value, key, 0);

  // The keys here match what the Values builders give for the same level numbers, for example
  // level_stars_12 for 12, so both routes lead to one entry.
  ExpectSaved(LevelSaves::Stars(12), "level_stars_12", 0);
  ExpectSaved(LevelSaves::DifficultStars(12), "difficult_level_stars_12", 0);
  ExpectSaved(LevelSaves::HighScore(7), "highscore_level_7", 0);
  // A missing operation count reads as 100000, while the other LevelSaves entries checked here
  // fall back to 0.
  ExpectSaved(LevelSaves::OperationNum(7), "operation_num_level_7", 100000);
  ExpectSaved(LevelSaves::Attempted(3), "level_attempted_3", 0);
  ExpectSaved(LevelSaves::FirstPassRewardClaimed(3), "level_first_pass_3", 0);
  ExpectSaved(LevelSaves::DiamondContinue(40), "diamond_continue_level_40", 0);
  // Levels start at 1 and progress at 0. The name is joined without a separator, so "Fox" with
  // skill 2 becomes FoxSkillIdx2.
  ExpectSaved(Values::CharacterLevel("Fox"), "FoxLevel", 1);
  ExpectSaved(Values::CharacterLevelProgress("Fox"), "FoxLevelProgress", 0);
  ExpectSaved(Values::SkillLevel("Fox", 2), "FoxSkillIdx2", 1);
  ExpectSaved(Values::PrevDateTime("piggy"), "piggy_prev_date_time", std::string());
  ExpectSaved(Values::TitleSlot(1), "title_name_1", std::string());
  ExpectSaved(Values::WinInPackage("Challenge"), "ChallengeWin", 0);
  ExpectSaved(Values::Hint("Chess", 9), "Chess_level9_hint", 0);
  ExpectSaved(Values::LevelIdxInPackage("Chess"), "Chess_levelIdx", 0);
}

// Vector equality compares length and then each position, so an added, dropped or swapped name
// fails even when the set of names looks right.
TEST(SavedKeysTest, NameListsKeepTheirGoldenOrder) {
  EXPECT_EQ(Values::DailyEntryNames,
            (Names{"IapButtonOnClickDaily", "IapStoreOnClickDaily", "GamePlayDaily", "PassLevelDaily",
                   "FinishDailyQuests", "PassLevelPerfectDaily", "LevelUpCharacterDaily", "FinishEliteLevelDaily",
                   "SendGiftDaily", "FinishChallengeDaily"}));
  // These repeat the text of four registered constants, so a change to one of those texts shows up
  // here as well as in the first test.
  EXPECT_EQ(Values::DailyTriggerNames, (Names{"skip_rated", "is_cont_login_checked",
                                              "is_small_subscription_daily_diamond_claimed",
                                              "mid_subscription_free_continue_level"}));
  // The order is this list's own and not that of the constants table: booster and blocker come
  // before cover here, and login_day_num stands before skill_release_num.
  EXPECT_EQ(Values::gameStatisticsKeys,
            (Names{"completed_challenge_level_num", "completed_level_num", "passed_level_num",
                   "destroyed_bubble_num", "fall_bubble_num", "effective_shot_num", "bounced_effective_shot_num",
                   "penetrated_shot_num", "big_shot_num", "mega_shot_num", "destroyed_booster_num",
                   "destroyed_blocker_num", "destroyed_cover_num", "login_day_num", "skill_release_num"}));
  // Maps a condition name to the entry it reads. The names may differ widely, and two conditions
  // may share an entry: ContinuousLevelFailedCount and LevelFailedCount both lead to
  // prev_level_failed_count. PassLevelDaily leads to PassLevelDailyWin, the same "Win" ending that
  // WinNameInPackage adds.
  const std::vector<std::pair<std::string, std::string>> conditions = {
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
  // Compared as an ordered list of pairs, not as a lookup table, so moving a row counts as a
  // change.
  EXPECT_EQ(Values::conditionEntryDict, conditions);
}

}  // namespace
