#pragma once
// The level data: board size, bubble supply, star scores, the rows of cells, colours, goals and
// rewards of one level, and the loader of level assets ("Levels/" + name).
//
// A level file is JSON. Each row of "Tiles" is one string of cell tokens separated by spaces
// (see tile_info.h), row 0 first; even rows hold Columns cells and odd rows Columns - 1:
//
//   "Tiles": [
//     "Red   Red   Blue  Blue  Green Green",
//     "   Red   .    Blue  Green+Ice  Sticky"
//   ]
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/reward.h"
#include "game/board/enums.h"
#include "game/board/level_goal.h"
#include "game/board/tile_info.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class LevelRow {
 public:
  // An empty entry is an empty cell.
  std::vector<TilePtr> Tiles;
};

class LevelInfo {
 public:
  // The most rows a level may show at once; far more than a screen holds.
  static constexpr int kMaxVisibleRowNumber = 32;

  int Number = 0;
  int VisibleRowNumber = 7;
  int Rows = 0;
  int Columns = 0;
  int NumBubbles = 0;
  int Star1Score = 0;
  int Star2Score = 0;
  int Star3Score = 0;
  std::string BackgroundSprite;
  std::vector<LevelRow> Tiles;
  std::vector<ColorBubbleType> AvailableColors;
  std::vector<GoalPtr> Goals;
  std::vector<RewardPtr> Rewards;
  bool IsSuperAimAvailable = false;
  bool IsRainbowBombAvailable = false;
  bool IsHorizontalBombAvailable = false;
  bool IsCircleBombAvailable = false;
  std::vector<int> randomBubbleSequence;

  // All ten colours, in enumeration order, and every purchasable booster allowed.
  void Initialize();
  // Non-empty cells over all rows.
  int GetTotalBubbleNum() const;

  // Cells of row r: Columns on even rows, Columns - 1 on odd ones.
  int RowWidth(int row) const { return row % 2 == 0 ? Columns : Columns - 1; }
  // The cell's tile, null for an empty cell or one outside the board.
  const TileInfo* GetTileInfo(int row, int column) const;

  // The level from its file form. The level is checked as a whole: nothing half-read comes
  // back. On failure the error names the field and says what is wrong.
  static std::optional<LevelInfo> FromJson(const pf::Json& json, std::string& error);
  // The rules every board obeys (row count and widths, covers, colours); "" when it does.
  std::string CheckBoard() const;
  // The board rules plus those of a playable level (bubble supply, star scores); "" when met.
  std::string Check() const;
};

// One row of cell tokens. On failure the error names the column and the token.
std::optional<LevelRow> ParseLevelRow(std::string_view text, std::string& error);
// The tokens of a row joined by single spaces.
std::string FormatLevelRow(const LevelRow& row);

class FileUtils {
 public:
  // The level asset "Levels/" + levelName; null (with one log line naming the file and the field)
  // when it is missing, unreadable or breaks a rule of the level data.
  static std::shared_ptr<LevelInfo> LoadLevel(const std::string& levelName);
  // Whether an asset exists at that resource path.
  static bool FileExists(const std::string& path);
};

}  // namespace PellmoraKit
