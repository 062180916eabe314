// The rules as a plain object, without engine or scene: the timed events a shot gives, and what
// each booster's explosion takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/board/board_text.h"
#include "game/board/pieces.h"
#include "game/rules/rules_model.h"
#include "platform/core/log.h"

namespace {

using namespace PellmoraKit;

// A model playing a board text alone; its events are kept.
struct ModelBoard {
  explicit ModelBoard(std::string_view text) {
    pf::Log::SetQuiet(true);
    std::string error;
    auto parsed = LevelInfoFromText(text, &error);
    EXPECT_TRUE(parsed) << error;
    info = std::make_shared<LevelInfo>(parsed ? std::move(*parsed) : LevelInfo{});
    model.recordEvents = true;
    model.defaultBubbleScore = 10;
    model.SetLevel(BoardOfLevel(*info, info->AvailableColors), info);
    model.StartGame();
  }
  const Piece& At(int row, int column) const {
    static const Piece none;
    const Piece* p = model.board().At(row, column);
    return p ? *p : none;
  }
  std::string Cells(const std::vector<PieceId>& pieces) const {
    std::string out;
    for (PieceId id : pieces) {
      const Piece* p = model.board().Find(id);
      out += (out.empty() ? "" : " ") + (p ? std::to_string(p->row) + "," + std::to_string(p->column) : "?");
    }
    return out;
  }
  std::vector<std::string> Described() const {
    std::vector<std::string> out;
    for (const auto& e : model.events) out.push_back(Describe(e));
    return out;
  }

  std::shared_ptr<LevelInfo> info;
  RulesModel model;
};

TEST(RulesModelTest, LandedShotGivesItsTimedEventsRunToTheEndAtOnce) {
  ModelBoard board(R"(Red Red Blue Blue Green
                        . . Green Green)");
  // A red comes to rest at (1, 0) below the two reds it touched.
  board.model.Land({Piece::Color(ColorBubbleType::Red), 1, 0, board.At(0, 0).id, false});
  board.model.timeline().RunAll();
  // The slide (0.05 s), the pops ring by ring 0.03 s apart, each bubble gone 0.03 s after its
  // pop, the islands a frame after the list, then the round's bookkeeping and the outcome of a
  // level without goals.
  const std::vector<std::string> expected = {
      "0.000 Placed Red 1,0",
      "0.050 Settled Red 1,0",
      "0.050 Popped Red 1,0",
      "0.080 GoalProgress Red 1,0",
      "0.080 Destroying Red 1,0",
      "0.080 Scored Red 1,0 +10 = 10",
      "0.080 Destroyed Red 1,0",
      "0.080 Popped Red 0,0",
      "0.110 GoalProgress Red 0,0",
      "0.110 Destroying Red 0,0",
      "0.110 Scored Red 0,0 +10 = 20",
      "0.110 Destroyed Red 0,0",
      "0.110 Popped Red 0,1",
      "0.140 GoalProgress Red 0,1",
      "0.140 Destroying Red 0,1",
      "0.140 Scored Red 0,1 +10 = 30",
      "0.140 Destroyed Red 0,1",
      "0.140 Scroll",
      "0.157 ShotEnded 1 effective destroyed 3 fell 0 covers 0 blockers 0 boosters 0",
      "0.157 Combo 1",
      "0.157 Scored +0 = 30",
      "0.157 BonusBanner 30",
      "0.157 ShotCleared",
      "0.157 GameOver won goals met",
      "0.157 RoundEnded",
  };
  EXPECT_EQ(board.Described(), expected);
  EXPECT_EQ(BoardToText(board.model.board()), ". . Blue Blue Green\n. . Green Green");
  EXPECT_TRUE(board.model.GameWon());
  EXPECT_EQ(board.model.CheckGoalCount(), 1);
  EXPECT_EQ(board.model.PendingWork(), 0);
}

TEST(RulesModelTest, WhatEachBoosterExplosionTakes) {
  ModelBoard board(R"(Red Bomb Blue HorizontalBoosterBomb Green
                        Red ColorBomb BubbleTreasure AddBubbleBooster
                      Red Red Blue EnergyFillBubble Green)");
  // Only bubbles on screen count for the colour bomb; (2, 1) is not.
  struct Screen : RulesHost {
    bool OnScreen(const Piece& p) const override { return !(p.row == 2 && p.column == 1); }
  } screen;
  board.model.host = &screen;
  const RulesModel& m = board.model;
  const Piece red = Piece::Color(ColorBubbleType::Red);
  const Piece stone = Piece::Blocker(BlockerBubbleType::Stone);
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(0, 1), red)), "0,0 0,2 1,0 1,1 0,1");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(0, 3), red)), "0,0 0,1 0,2 0,3 0,4");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(1, 1), red)), "0,0 1,0 2,0 1,1");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(1, 1), stone)), "1,1");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(1, 2), red)), "");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(1, 3), red)), "1,3");
  EXPECT_EQ(board.Cells(m.BoosterReach(board.At(2, 3), red)), "2,3");
  // Whether the shot that touched it goes too.
  EXPECT_TRUE(RulesModel::BoosterTakesShot(BoosterBubbleType::Bomb));
  EXPECT_TRUE(RulesModel::BoosterTakesShot(BoosterBubbleType::EnergyFillBubble));
  EXPECT_FALSE(RulesModel::BoosterTakesShot(BoosterBubbleType::BubbleTreasure));
  EXPECT_FALSE(RulesModel::BoosterTakesShot(BoosterBubbleType::AddBubbleBooster));

  // Bought boosters, landed at (3, 0) below the reds.
  BoardModel& grid = board.model.board();
  grid.AddBottomRow();
  auto land = [&](PurchasableBoosterBubbleType type) { return *grid.Find(grid.Put(3, 0, Piece::Bought(type))); };
  EXPECT_EQ(board.Cells(m.BoughtReach(land(PurchasableBoosterBubbleType::CircleBomb), board.At(2, 0).id)),
            "3,0 2,0 2,1 1,0 1,1 2,2 3,0");  // itself first and again last
  EXPECT_EQ(board.Cells(m.BoughtReach(land(PurchasableBoosterBubbleType::RainbowBubble), board.At(2, 0).id)),
            "2,0 1,0 0,0 2,1 2,1 1,0 0,0 2,0 3,0");
  EXPECT_EQ(board.Cells(m.BoughtReach(land(PurchasableBoosterBubbleType::HorizontalBomb), board.At(1, 1).id)),
            "1,0 1,1 1,2 1,3");
}

}  // namespace
