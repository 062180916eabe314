// The daily leaderboards: the rows a reply gives (leaders, the higher-ranked and own rows), the
// medals, prizes and reused row objects, the prize brackets, the countdown to the regional
// midnight on the game's clock, and the tabs that load each list once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/ui/reward_views.h"
#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/player_profile_popup.h"
#include "social/leaderboard/leaderboard.h"
#include "social/leaderboard/leaderboard_look.h"
#include "social/leaderboard/rank_reward_popup.h"
#include "support/cloud_test.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

using Class = OrvikStat::LeaderboardClass;
using pf::DateTime;
// The id that SetUp gives OrvikStat as the signed-in player. Reply uses the rank as the id of
// other leaders (up to 50 here) and 6000 for the higher-ranked player, so 7000 can only ever mean
// the own row.
constexpr int kOwnId = 7000;

// One player object of the reply. The score is 1000 - rank, so it falls as the rank number grows:
// rank 3 gives 997. The nickname keeps its "_Fox" tail, which the rows cut off when they show it.
std::string User(int rank, int userId) {
  return R"({"nickname":"Player)" + std::to_string(userId) + R"(_Fox","rank":)" + std::to_string(rank) +
         R"(,"score":)" + std::to_string(1000 - rank) + R"(,"user_id":)" + std::to_string(userId) + "}";
}

// A reply of the back-end: `leaders` leaders (the own player at ownRank when that is among them),
// then the own and the higher-ranked players when the reply carries them.
OrvikStat::LeaderBoardData Reply(int leaders, int ownRank, bool withCurrent, bool withHigher) {
  std::string body = R"({"status":"success","last_update_time":"2026-12-28T10:00:00Z","leaders":[)";
  // With 0 leaders the loop adds nothing and the array stays empty but valid. Putting the comma
  // before all ranks but the first avoids a trailing comma, which would break the JSON.
  for (int rank = 1; rank <= leaders; ++rank)
    body += (rank > 1 ? "," : "") + User(rank, rank == ownRank ? kOwnId : rank);
  body += "]";
  if (withCurrent) body += R"(,"current_user":)" + User(ownRank, kOwnId);
  // The higher-ranked player has rank ownRank - 1 but the id 6000, never the id of a leader. With
  // ownRank 51 and 50 leaders it repeats rank 50 under another id, so a list that drops the repeat
  // cannot recognise it by id.
  if (withHigher) body += R"(,"higher_ranked_user":)" + User(ownRank - 1, 6000);
  body += "}";
  auto data = OrvikStat::Read<OrvikStat::LeaderBoardData>(body);
  // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. The value_or below then gives the caller an empty reply to go on with.
  EXPECT_TRUE(data.has_value()) << body;
  return data.value_or(OrvikStat::LeaderBoardData{});
}

// gtest builds a new fixture for each test, so the runner and screen start fresh. What is static,
// such as the log, the prefs store and the trimmed uid, has to be reset by hand in SetUp and
// TearDown.
class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // Several tests search the captured log for a message, and a line left by an earlier test
    // would satisfy them wrongly.
    pf::Log::ClearCaptured();
    // A new store per test keeps the country that one test saves from choosing the reset hour of
    // the next.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    OrvikStat::ClearTrimmedUid();
    OrvikStat::SetTrimmedUid(std::to_string(kOwnId));
    StandardPopups::RegisterTemplates();
    LeaderboardLook::RegisterTemplates();
    PlayerProfilePopup::RegisterTemplate();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    // The screen sits on the canvas object itself. Panels are built under its game object, and the
    // tests ask it through GetCurrentPopup which popup a click has opened.
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
  }
  // The trimmed uid is static, so it would outlive the fixture and mark a row as the player's own
  // in a test that never set it.
  void TearDown() override { OrvikStat::ClearTrimmedUid(); }

  // A started game clock whose device reads the UTC instant.
  TimeManager* StartClockAt(const DateTime& utc, int millis = 0) {
    // The offset goes to zero first and the instant is converted with offset 0, so the device
    // clock reads exactly the UTC time passed in. The millis come on top: 13:57:56 with 500 is
    // 13:57:56.5.
    runner.clock().SetOffsetSeconds(0);
    runner.clock().SetNowUnixMillis(utc.ToUnixMillis(0) + millis);
    auto* clock = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    // The new component gets a frame to start before the caller builds or resumes a panel that
    // registers its countdown with it.
    runner.Step();
    return clock;
  }
  // Builds the panel without calling Init, so nothing is queried yet. Tests that only need rows
  // hand a reply straight to the list, while tests of the countdown and tabs call Init themselves.
  LeaderboardPanel* Panel() {
    return LeaderboardLook::BuildLeaderboardPanel(screen->gameObject(), {960, 1400});
  }
  static LeaderBoardRenderer* List(LeaderboardPanel* panel, int tab) {
    return panel->tabsystemController->tabs[static_cast<size_t>(tab)].tabViewObj->GetComponent<LeaderBoardRenderer>();
  }
  // The row objects in use, by the row they show.
  static std::vector<LeaderboardEntryRenderer*> Shown(LeaderBoardRenderer* list) {
    // The pool holds row objects only for the rows in view and hands them out in no promised
    // order, hence the sort by the index shown. Position 2 of the result is the third row only
    // while the list stands at its top.
    std::vector<LeaderboardEntryRenderer*> shown = list->mVerticalDynamicScroll.objectPool.GetAllWithState(true);
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->CurrentIndex() < b->CurrentIndex(); });
    return shown;
  }

  pf::HeadlessRunner runner;
  BaseScreen* screen = nullptr;
};

// The replies go straight into OnLeaderBoardDataReceived, so neither a server nor Init is
// involved. Each case gets a panel of its own, and no rows of an earlier case can be left in it.
TEST_F(LeaderboardTest, RowsAreTheLeadersThenTheHigherRankedAndOwnRowsWhenThePlayerIsBelowThem) {
  struct Case {
    const char* name;
    int leaders, ownRank;
    bool withCurrent, withHigher;
    std::vector<int> lastRanks;  // the ranks of the rows after the leaders
    int ownRow;                  // -1: no row is the player's
  };
  // Rank 80 below 50 leaders gives rows 0 to 49 for the leaders, row 50 for rank 79 and row 51 for
  // the player. Among the leaders, rank 3 is row 2 and nothing is appended. When either extra
  // player is missing, neither is appended. Rank 0 means unranked and adds no row, even though the
  // reply carries both players.
  const Case cases[] = {
      {"rank 80 below 50 leaders", 50, 80, true, true, {79, 80}, 51},
      {"rank 51 right below them", 50, 51, true, true, {51}, 50},
      {"rank 3 among them", 50, 3, true, true, {}, 2},
      {"no current_user", 50, 80, false, true, {}, -1},
      {"no higher_ranked_user", 50, 80, true, false, {}, -1},
      {"no leaders and unranked", 0, 0, true, true, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaderboardPanel* panel = Panel();
    LeaderBoardRenderer* list = List(panel, 0);
    const OrvikStat::LeaderBoardData reply = Reply(c.leaders, c.ownRank, c.withCurrent, c.withHigher);
    list->OnLeaderBoardDataReceived(&reply);
    const auto& rows = list->leaderboardEntryDatas;
    // Fatal on purpose: the loops below index rows by the expected counts and would read past the
    // end of a shorter list.
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.leaders) + c.lastRanks.size());
    for (int i = 0; i < c.leaders; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].userInfo.rank, i + 1);
    for (size_t i = 0; i < c.lastRanks.size(); ++i) EXPECT_EQ(rows[static_cast<size_t>(c.leaders) + i].userInfo.rank, c.lastRanks[i]);
    EXPECT_EQ(list->currentUserEntryIdx, c.ownRow);
    // Checks all rows, not just the expected one, so a second marked row fails too. With ownRow -1
    // no index matches, and no row may be marked.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].isCurrentUser, static_cast<int>(i) == c.ownRow) << i;
    // The limit counts the leaders of the reply alone. In the first case it stays 50 although the
    // list has 52 rows.
    EXPECT_EQ(list->leaderLimit, c.leaders);
    // The rows in view are drawn from these; the own row glows, here the third with its bronze medal.
    for (LeaderboardEntryRenderer* row : Shown(list)) {
      EXPECT_EQ(row->glowObj->activeSelf(), row->CurrentIndex() == c.ownRow) << row->CurrentIndex();
      EXPECT_EQ(row->userId, std::to_string(rows[static_cast<size_t>(row->CurrentIndex())].userInfo.user_id));
    }
    if (c.ownRank == 3) {
      LeaderboardEntryRenderer* third = Shown(list).at(2);
      EXPECT_EQ(third->rankingSlotImage->sprite, LeaderboardLook::MedalSprite(3));
      EXPECT_EQ(third->rankingText->text, "3");
    }
    // Without an own row the player's button goes to the first row.
    list->ScrollToCurrentUserPosition();
    pf::Destroy(panel->gameObject());
    // Lets the destroyed panel go before the next case builds its own under the same screen.
    runner.Step();
  }
  // The log is cleared only in SetUp, so the warnings of the fourth and fifth cases are still
  // captured after the loop.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "the leaderboard reply has no current_user: no own row is shown"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "the leaderboard reply has no higher_ranked_user"));
}

TEST_F(LeaderboardTest, MedalsGoToRanksOneToFiveAndAReusedRowSetsEveryField) {
  LeaderboardPanel* panel = Panel();
  // A single row is built from the list's own template and fed by hand, without the scroll. The
  // same object then takes all the cases in turn, as a pooled row does while the player scrolls.
  LeaderboardEntryRenderer* row = List(panel, 0)->leaderboardEntryTemplate(screen->gameObject())
                                      ->GetComponent<LeaderboardEntryRenderer>();
  // The table is declared outside the loop because the rows keep a pointer to it: the click after
  // the last case still reads its brackets. It ends at rank 10, so rank 11 has no prize.
  const LeaderboardRewardSystem table{{{1, 1, {{EntityType::Gem, -1, 50}}},
                                       {2, 3, {{EntityType::Coin, -1, 600}, {EntityType::Gem, -1, 5}}},
                                       {4, 10, {{EntityType::Coin, -1, 300}}}}};
  struct Case {
    int rank;
    pf::SpritePtr medal;  // null: the slot is clear
    std::string prize;    // "": no prize cell
  };
  // The order makes leftovers visible: rank 6 has no medal, rank 1 sets one, rank 11 must clear
  // both medal and prize, and rank 3 brings them back. Rank 2 has two rewards and shows only the
  // first, x600. Rank 5 wears the same medal as rank 3.
  const Case cases[] = {{6, nullptr, "x300"}, {1, LeaderboardLook::MedalSprite(1), "x50"},
                        {2, LeaderboardLook::MedalSprite(2), "x600"}, {5, LeaderboardLook::MedalSprite(3), "x300"},
                        {11, nullptr, ""}, {3, LeaderboardLook::MedalSprite(3), "x600"}};
  bool ownRow = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    LeaderboardEntryData data;
    data.leaderboardRewardSystem = &table;
    data.userInfo = {"Ann_Fox", c.rank, 40, 100 + c.rank};
    data.reward = table.RewardOf(c.rank);
    // Flips the flag before storing it, so the cases run own, other, own and so on. The glow
    // therefore has to be switched off again as well as on.
    data.isCurrentUser = ownRow = !ownRow;
    row->UpdateScrollObject(data, c.rank - 1);
    EXPECT_EQ(row->rankingText->text, std::to_string(c.rank));
    EXPECT_EQ(row->scoreText->text, "40");
    EXPECT_EQ(row->basicPlayerInfoRenderer->playerNickNameText->text, "Ann");
    EXPECT_EQ(row->userId, std::to_string(100 + c.rank));
    EXPECT_EQ(row->glowObj->activeSelf(), ownRow);
    // An empty slot is recognised by its alpha of 0. The sprite is compared only when there is a
    // medal, since a transparent slot may keep any sprite.
    EXPECT_FLOAT_EQ(row->rankingSlotImage->color.a, c.medal ? 1.f : 0.f);
    if (c.medal) {
      EXPECT_EQ(row->rankingSlotImage->sprite, c.medal);
    }
    EXPECT_EQ(row->rewardPanelRenderer->gameObject()->activeSelf(), !c.prize.empty());
    if (!c.prize.empty()) {
      EXPECT_EQ(row->rewardPanelRenderer->rewardText->text, c.prize);
    }
  }
  // The prize cell opens the prize popup of the row's class, with the table's brackets.
  row->LeaderboardRewardOnClicked();
  // The cast gives null both when no popup opened and when another kind did, so the assertion
  // covers both.
  auto* popup = dynamic_cast<RankRewardPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleText->text, "Levels cleared today");
  std::vector<std::string> ranges;
  // The holder may have children that are not prize entries, and those are skipped. The texts are
  // collected in child order, so the comparison below checks the order of the brackets too. A
  // bracket of one rank reads "No.1", a wider one "No.2 - 3".
  for (pf::GameObject* child : popup->prizeDescriptionsHolderT->Children())
    if (auto* entry = child->GetComponent<PrizeDescriptionEntry>()) {
      ranges.push_back(entry->rankingRangeText->text);
      EXPECT_FALSE(entry->rewardsRenderer->Cells().empty());
    }
  EXPECT_EQ(ranges, (std::vector<std::string>{"No.1", "No.2 - 3", "No.4 - 10"}));
}

TEST_F(LeaderboardTest, PrizeBracketsAreReadInOrderAndABrokenTableIsRefusedWhole) {
  const auto table = LeaderboardRewardSystem::FromJson(pf::Json::parse(R"({"leaderboardRewards":[
      {"fromRank":1,"toRank":1,"rewards":[{"entityType":"Gem","amount":50},{"entityType":"Coin","amount":900}]},
      {"fromRank":2,"toRank":3,"rewards":[{"entityType":"Coin","amount":600}]},
      {"fromRank":4,"toRank":10,"rewards":[{"entityType":"Coin","amount":300}]}]})"),
                                                       "Prizes");
  ASSERT_TRUE(table);
  struct Case {
    int rank;
    std::optional<IapPack::IapReward> reward;
  };
  // Both ends of a bracket belong to it: 3, 4 and 10 are found, while 0 and 11 lie outside the
  // table and give nullopt. Rank 1 lists a gem and a coin reward, and RewardOf returns the first.
  // A reward without an id in the JSON reads as id -1.
  for (const Case& c : {Case{1, IapPack::IapReward{EntityType::Gem, -1, 50}}, Case{3, IapPack::IapReward{EntityType::Coin, -1, 600}},
                        Case{4, IapPack::IapReward{EntityType::Coin, -1, 300}},
                        Case{10, IapPack::IapReward{EntityType::Coin, -1, 300}}, Case{11, std::nullopt},
                        Case{0, std::nullopt}})
    EXPECT_EQ(table->RewardOf(c.rank), c.reward) << c.rank;
  // In turn: a range from rank 0, a range that runs backwards, two brackets sharing rank 3, no
  // rewards, a negative amount, a rank that is not a number, and a table without its key. In the
  // overlap the first bracket is in order by itself, yet no part of the table is kept.
  for (const char* bad : {R"({"leaderboardRewards":[{"fromRank":0,"toRank":1,"rewards":[{"amount":1}]}]})",
                          R"({"leaderboardRewards":[{"fromRank":3,"toRank":2,"rewards":[{"amount":1}]}]})",
                          R"({"leaderboardRewards":[{"fromRank":1,"toRank":3,"rewards":[{"amount":1}]},
                                                    {"fromRank":3,"toRank":5,"rewards":[{"amount":1}]}]})",
                          R"({"leaderboardRewards":[{"fromRank":1,"toRank":1,"rewards":[]}]})",
                          R"({"leaderboardRewards":[{"fromRank":1,"toRank":1,"rewards":[{"amount":-5}]}]})",
                          R"({"leaderboardRewards":[{"fromRank":"one","toRank":1,"rewards":[{"amount":1}]}]})",
                          R"({"brackets":[]})"}) {
    // Cleared for each input, so the error found below was logged for this one and not for the one
    // before. "Prizes" is the name passed to FromJson.
    pf::Log::ClearCaptured();
    EXPECT_FALSE(LeaderboardRewardSystem::FromJson(pf::Json::parse(bad), "Prizes")) << bad;
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Prizes")) << bad;
  }
}

TEST_F(LeaderboardTest, TheCountdownShowsTheTimeToTheRegionalMidnightAndStartsOverPastIt) {
  struct Text {
    long long millis;
    const char* text;
  };
  // 3723000 ms is 3600 + 120 + 3 seconds. Parts of a second are cut, not rounded, so 59999 shows
  // 59. A negative span shows zero, and hours do not wrap at 24: 90000000 ms is 25 hours.
  for (const Text& t : {Text{3723000, "01:02:03"}, Text{0, "00:00:00"}, Text{-1500, "00:00:00"},
                        Text{90000000, "25:00:00"}, Text{59999, "00:00:59"}})
    EXPECT_EQ(LeaderboardRemainTimeText(TimeManager::TimeSpan{t.millis}), t.text) << t.millis;

  // JP: midnight at 15:00 UTC. 1 h 2 min 3.5 s before it.
  RegionSaves::Country().Set(1);
  // The half second keeps the readings away from a change of the second: 3.5 s shows 03 and one
  // second later 2.5 s shows 02, even if a frame falls a little early or late.
  TimeManager* clock = StartClockAt({2026, 12, 28, 13, 57, 56}, 500);
  LeaderboardPanel* panel = Panel();
  panel->Init();
  LeaderBoardRenderer* list = List(panel, 0);
  ASSERT_TRUE(list->timeCountingTask);
  EXPECT_EQ(list->remainTimeToResetText->text, "01:02:03");
  runner.StepSeconds(1);
  EXPECT_EQ(list->remainTimeToResetText->text, "01:02:02");
  // Hidden: the countdown is gone and the text stays.
  panel->OnHide();
  EXPECT_FALSE(list->timeCountingTask);
  EXPECT_TRUE(clock->timeCountingTasks.empty());
  // A countdown still running would read 01:02:00 after these two seconds.
  runner.StepSeconds(2);
  EXPECT_EQ(list->remainTimeToResetText->text, "01:02:02");
  // The first clock is removed, with a frame to let it go, before StartClockAt creates the next,
  // so the panel never has two to choose from.
  pf::Destroy(clock->gameObject());
  runner.Step();

  // US: midnight at 04:00 UTC; 1.5 s before it the count passes zero and starts from a day.
  RegionSaves::Country().Set(2);
  clock = StartClockAt({2026, 12, 29, 3, 59, 58}, 500);
  panel->OnResume();
  EXPECT_EQ(list->remainTimeToResetText->text, "00:00:01");
  runner.StepSeconds(2);
  // Two seconds after 1.5 s remained, the clock stands half a second past midnight, about 23:59:59
  // before the next one. The last digit is left out, as it depends on the frame in which the count
  // started over.
  EXPECT_EQ(list->remainTimeToResetText->text.substr(0, 7), "23:59:5");
  EXPECT_TRUE(pf::Log::Contains("time count reset"));
  // The prize popup counts down too, until it closes.
  list->ShowRankRewardPopup();
  auto* popup = dynamic_cast<RankRewardPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->timeText->text.substr(0, 7), "23:59:5");
  // One task belongs to the list and one to the popup. Closing the popup must take away only its
  // own.
  EXPECT_EQ(clock->timeCountingTasks.size(), 2u);
  popup->Close();
  EXPECT_EQ(clock->timeCountingTasks.size(), 1u);
}

TEST_F(LeaderboardTest, TheTabsLoadEachListOnceAndOnlyTheShownListCountsDown) {
  pf::PlayerPrefs::SetInt("__Country__", 1);
  StartClockAt({2026, 12, 28, 10, 0, 0});
  auto service = std::make_shared<RecordingTransport>();
  service->SetScript([](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    // Only the leaderboard query gets the scripted answer; for other requests nullopt leaves the
    // reply to the transport.
    if (r.path.find("get_leaderboard") == std::string::npos) return std::nullopt;
    // Both players of the extra fields are already among the two leaders, so the list has exactly
    // 2 rows. The waits below rely on that size.
    return Answer(200, R"({"status":"success","leaders":[)" + User(1, 5) + "," + User(2, kOwnId) + "]," +
                           R"("current_user":)" + User(2, kOwnId) + R"(,"higher_ranked_user":)" + User(1, 5) + "}");
  });
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(service));
  stat->country = OrvikStat::Country::JP;
  stat->uid = "uid=" + std::to_string(kOwnId) + ":t";

  LeaderboardPanel* panel = Panel();
  panel->Init();
  LeaderBoardRenderer* levels = List(panel, 0);
  LeaderBoardRenderer* challenge = List(panel, 1);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return levels->leaderboardEntryDatas.size() == 2; }));
  EXPECT_TRUE(levels->IsInitialized);
  // Init loads the shown tab alone. The second list stays untouched until its tab is clicked.
  EXPECT_FALSE(challenge->IsInitialized);
  EXPECT_EQ(levels->currentUserEntryIdx, 1);
  EXPECT_TRUE(levels->timeCountingTask);

  panel->tabsystemController->TabButtonOnClick(1);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return challenge->leaderboardEntryDatas.size() == 2; }));
  EXPECT_FALSE(levels->timeCountingTask);
  EXPECT_TRUE(challenge->timeCountingTask);
  // Back and forth, hidden and shown again: no new query, the rows stay.
  panel->tabsystemController->TabButtonOnClick(0);
  panel->OnHide();
  EXPECT_FALSE(levels->timeCountingTask);
  panel->OnResume();
  EXPECT_TRUE(levels->timeCountingTask);
  // Gives a surplus query time to reach the recording transport before the requests are counted.
  StepFor(runner, 0.2);
  std::vector<std::string> classes;
  for (const auto& request : service->To("/casual_games/get_leaderboard"))
    classes.push_back(pf::cloud::ParseForm(request.body)[1].second);
  EXPECT_EQ(classes, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(levels->leaderboardEntryDatas.size(), 2u);
}

TEST_F(LeaderboardTest, ThePlayersPositionNeverDividesByNoLeadersOrNoContent) {
  struct Case {
    int ranking, leaders;
    float view, content, expected;
  };
  // The position is 1 at the top and 0 at the bottom. Rank 10 of 50 gives 1 - 10/50, plus half the
  // view as a share of the content, 500/7000, about 0.871. Rank 80 would fall below 0 and rank 1
  // would exceed 1, so both are clamped. Without leaders, rank 0 gives the top and rank 3 the
  // bottom; content of height 0 gives the top.
  for (const Case& c : {Case{80, 50, 1000, 7000, 0}, Case{10, 50, 1000, 7000, 1 - 0.2f + 0.5f * 1000 / 7000},
                        Case{1, 50, 1000, 7000, 1}, Case{0, 0, 1000, 0, 1}, Case{3, 0, 1000, 7000, 0},
                        Case{0, 0, 1000, 7000, 1}, Case{5, 10, 1000, 0, 1}}) {
    const float at = LeaderBoardRenderer::PlayerPosition(c.ranking, c.leaders, c.view, c.content);
    EXPECT_FLOAT_EQ(at, c.expected) << c.ranking << " of " << c.leaders;
  }
  // An empty board: the buttons move nothing and break nothing.
  LeaderboardPanel* panel = Panel();
  LeaderBoardRenderer* list = List(panel, 0);
  const OrvikStat::LeaderBoardData empty = Reply(0, 0, false, false);
  list->OnLeaderBoardDataReceived(&empty);
  list->SetCurrentPlayerPosition(true);
  list->ScrollToBottom();
  list->ScrollToCurrentUserPosition();
  // Lets any scrolling that the three calls started play out, so a failure in a later frame shows
  // as well.
  runner.StepSeconds(1);
  EXPECT_TRUE(list->leaderboardEntryDatas.empty());
}

TEST_F(LeaderboardTest, TheCompactRowShowsTheOwnRowBrightAndOpensTheProfile) {
  ShortPlayerInfoRenderer* info = LeaderboardLook::BuildShortPlayerInfo(screen->gameObject());
  // The fields are nickname, rank, score and id. The name is cut at its first underscore, so
  // "Bo_Cat_Winner" shows "Bo".
  info->Init({"Bo_Cat_Winner", 4, 77, 42}, true);
  pf::Text* name = info->basicPlayerInfoRenderer->playerNickNameText.Get();
  EXPECT_EQ(info->backgroundImg->sprite, info->brightBg);
  EXPECT_EQ(name->text, "Bo");
  EXPECT_EQ(info->scoreText->text, "77");
  EXPECT_EQ(info->rankingText->text, "4");
  EXPECT_EQ(info->userId, 42);
  info->Init({"<b>Cy</b>", 9, 1, 43}, false);
  EXPECT_EQ(info->backgroundImg->sprite, info->normalBg);
  EXPECT_EQ(name->text, "<b>Cy</b>");
  // With rich text off, the tags in a nickname are drawn as plain characters and cannot style the
  // row.
  EXPECT_FALSE(name->richText);
  // A player without a nickname is shown by id.
  info->Init({"", 10, 0, 44}, false);
  EXPECT_EQ(name->text, "44");
  // The renderer is filled again, so the click must open the latest player, 43, and not one of the
  // earlier ones.
  info->Init({"Cy_Owl", 9, 1, 43}, false);
  info->UserProfileButtonOnClicked();
  auto* profile = dynamic_cast<PlayerProfilePopup*>(screen->GetCurrentPopup());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->uid, "43");
  EXPECT_FALSE(profile->openSource.has_value());
  EXPECT_EQ(profile->basicPlayerInfoRenderer->playerNickNameText->text, "Cy");
}

}  // namespace
