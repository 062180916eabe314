#include <gtest/gtest.h>

#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

// Holds each request until the test answers it.
struct HeldTransport : IStatTransport {
  struct Held {
    std::string path;
    StatForm form;
    std::string cookie;
    std::function<void(bool, const std::string&)> done;
  };
  std::vector<Held> held;
  void Post(const std::string& path, const StatForm& form, const std::string& cookie,
            std::function<void(bool, const std::string&)> done) override {
    held.push_back({path, form, cookie, std::move(done)});
  }
};

class OrvikStatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    OrvikStat::ClearTrimmedUid();
    Values::IsReleaseVersion = true;
  }
  void TearDown() override {
    OrvikStat::ClearTrimmedUid();
    Values::IsReleaseVersion = true;
  }
  pf::HeadlessRunner runner;
};

TEST_F(OrvikStatTest, MakesItsOwnObjectOnceAndKeepsThePlayerId) {
  EXPECT_EQ(OrvikStat::TrimmedUid(), "");
  OrvikStat* stat = OrvikStat::Instance();
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(stat->gameObject()->Name(), "OrvikStat");
  EXPECT_TRUE(stat->gameObject()->IsKeptAcrossLoads());
  EXPECT_EQ(OrvikStat::Instance(), stat);
  int objects = 0;
  pf::GameObject::VisitAll([&](pf::GameObject*) { ++objects; });
  EXPECT_EQ(objects, 1);

  stat->uid = "123456:Zm9vYmFy";
  EXPECT_EQ(OrvikStat::TrimmedUid(), "123456");
  stat->uid = "999:other";  // a later log-in keeps the first player id
  EXPECT_EQ(OrvikStat::TrimmedUid(), "123456");
  OrvikStat::SetTrimmedUid("");
  EXPECT_EQ(OrvikStat::TrimmedUid(), "123456");
  EXPECT_EQ(stat->GetTrimmedUid(), "999");
}

TEST_F(OrvikStatTest, GameRecordsGoUnderTheirOwnGamePlay) {
  auto transport = std::make_shared<HeldTransport>();
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetTransport(transport);
  stat->uid = "42:secret";

  stat->SendGameEnd(0, 0, 3, 0, 0);  // before any game play: id 0
  ASSERT_EQ(transport->held.size(), 1u);
  EXPECT_EQ(transport->held[0].path, "/casual_games/add_game_record");
  EXPECT_EQ(transport->held[0].form, (StatForm{{"game_id", "0"},
                                               {"special_event_1", "0"},
                                               {"special_event_2", "0"},
                                               {"special_event_3", "3"},
                                               {"special_event_4", "0"},
                                               {"special_event_5", "0"}}));
  EXPECT_EQ(transport->held[0].cookie, "uid=42:secret");

  stat->SendGameStart();
  stat->SendGameEnd(1, 0, 7, 0, 0);  // waits for the game play's id
  ASSERT_EQ(transport->held.size(), 2u);
  transport->held[1].done(true, R"({"game_id": 77})");
  ASSERT_EQ(transport->held.size(), 3u);
  EXPECT_EQ(transport->held[2].form[0], (std::pair<std::string, std::string>{"game_id", "77"}));
  EXPECT_EQ(stat->game_id, 77);

  stat->SendGameStart();
  transport->held[3].done(false, "");
  stat->SendGameEnd(0, 0, 8, 0, 0);  // that play has no id: never filed under 77
  EXPECT_EQ(transport->held[4].form[0], (std::pair<std::string, std::string>{"game_id", "0"}));
}

TEST_F(OrvikStatTest, AGameIdThatDoesNotFitIsNoId) {
  auto transport = std::make_shared<HeldTransport>();
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetTransport(transport);
  for (const char* reply : {R"({"game_id": 4294967303})", R"({"game_id": 7.5})", R"({"game_id": 1e30})"}) {
    SCOPED_TRACE(reply);
    transport->held.clear();
    stat->SendGameStart();
    stat->SendGameEnd(0, 0, 1, 0, 0);
    ASSERT_EQ(transport->held.size(), 1u);
    transport->held[0].done(true, reply);
    ASSERT_EQ(transport->held.size(), 2u);
    EXPECT_EQ(transport->held[1].form[0], (std::pair<std::string, std::string>{"game_id", "0"}));  // not 7
  }
}

TEST_F(OrvikStatTest, EachRecordGoesUnderItsOwnStartWhenStartsOverlap) {
  auto transport = std::make_shared<HeldTransport>();
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetTransport(transport);
  // The game ids of the records posted so far, by their level value (special_event_3).
  auto filed = [&] {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& h : transport->held)
      if (h.path == "/casual_games/add_game_record") out.push_back({h.form[3].second, h.form[0].second});
    return out;
  };
  using Filed = std::vector<std::pair<std::string, std::string>>;

  stat->SendGameStart();  // held[0]
  stat->SendGameEnd(0, 0, 1, 0, 0);
  stat->SendGameStart();  // held[1], a replay before the first reply
  transport->held[0].done(true, R"({"game_id": 11})");
  EXPECT_EQ(filed(), (Filed{{"1", "11"}}));
  stat->SendGameEnd(0, 0, 2, 0, 0);  // the second game's record waits for its own id
  EXPECT_EQ(filed(), (Filed{{"1", "11"}}));
  transport->held[1].done(true, R"({"game_id": 12})");
  EXPECT_EQ(filed(), (Filed{{"1", "11"}, {"2", "12"}}));
  EXPECT_EQ(stat->game_id, 12);

  // Replies in the other order.
  size_t third = transport->held.size();
  stat->SendGameStart();
  stat->SendGameEnd(0, 0, 3, 0, 0);
  size_t fourth = transport->held.size();
  stat->SendGameStart();
  stat->SendGameEnd(0, 0, 4, 0, 0);
  transport->held[fourth].done(true, R"({"game_id": 14})");
  transport->held[third].done(true, R"({"game_id": 13})");
  EXPECT_EQ(filed(), (Filed{{"1", "11"}, {"2", "12"}, {"4", "14"}, {"3", "13"}}));
  EXPECT_EQ(stat->game_id, 14);  // the last play started
}

TEST_F(OrvikStatTest, DiamondSpendsAreReportedInReleaseBuildsOnly) {
  auto recorder = std::make_shared<LocalStatRecorder>();
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetTransport(recorder);
  Values::IsReleaseVersion = false;
  stat->SendDiamondPurchase(9, "diamond_buy_extra_bubbles", true);
  EXPECT_TRUE(recorder->Requests().empty());
  EXPECT_TRUE(pf::Log::Contains("Try send diamond purchase of diamond_buy_extra_bubbles with price 9"));
  Values::IsReleaseVersion = true;
  stat->SendDiamondPurchase(9, "diamond_buy_booster_super_aim", false);
  ASSERT_EQ(recorder->Requests().size(), 1u);
  EXPECT_EQ(recorder->Requests()[0].path, "/log/record_iap_diamond_log");
  EXPECT_EQ(recorder->Requests()[0].form, (StatForm{{"diamond_usage", "9"},
                                                    {"product_name", "diamond_buy_booster_super_aim"},
                                                    {"is_success", "false"}}));
  stat->SendGameStart();
  EXPECT_EQ(stat->game_id, 1);  // the local recorder hands out ids
}

}  // namespace
