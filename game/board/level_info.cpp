/*
 * Turns a level asset into a LevelInfo and refuses it unless its parts agree. LoadLevel fetches
 * the JSON; FromJson reads its fields through one JsonFields, handing rows to ParseLevelRow, goals
 * to ParseLevelGoal and rewards to ParseReward, and then runs Check over the finished level. A
 * helper's error is passed up with the field and index put in front, and the first one found is
 * the one reported. The remaining functions query the cells or write a row back as tokens.
 */
#include "game/board/level_info.h"

#include <algorithm>
#include <cctype>

#include "game/board/json_fields.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace PellmoraKit {

// Clearing first keeps a repeated call from listing colours twice, which CheckBoard refuses. The
// casts rely on the colour values running from 0 without gaps. Board, scores, goals and rewards
// are not touched.
void LevelInfo::Initialize() {
  AvailableColors.clear();
  for (int i = 0; i < EnumCount<ColorBubbleType>(); ++i) AvailableColors.push_back(static_cast<ColorBubbleType>(i));
  IsSuperAimAvailable = IsRainbowBombAvailable = IsHorizontalBombAvailable = IsCircleBombAvailable = true;
}

int LevelInfo::GetTotalBubbleNum() const {
  int n = 0;
  for (const auto& row : Tiles)
    for (const auto& cell : row.Tiles)
      if (cell) ++n;
  return n;
}

// The pointer is borrowed from the cell's own tile, so it must not be used after that tile is
// gone.
const TileInfo* LevelInfo::GetTileInfo(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return nullptr;
  const auto& cells = Tiles[static_cast<size_t>(row)].Tiles;
  if (column < 0 || column >= static_cast<int>(cells.size())) return nullptr;
  return cells[static_cast<size_t>(column)].get();
}

// Splits at runs of whitespace, so indentation and alignment carry no meaning and an empty cell
// needs a token of its own. "   Red   .    Blue" gives three cells, columns 0 to 2. Blank text
// gives a row without cells, which is no error here but fails the width rule in CheckBoard.
std::optional<LevelRow> ParseLevelRow(std::string_view text, std::string& error) {
  LevelRow row;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string token_error;
    auto tile = ParseTileToken(text.substr(start, i - start), token_error);
    // Only an unset result is an error; a set one may hold a null tile, which is an empty cell.
    if (!tile) {
      // The cells read so far give the column of the bad token, counted from 0: if the third token
      // fails, the error says column 2.
      error = "column " + std::to_string(row.Tiles.size()) + ": " + token_error;
      return std::nullopt;
    }
    row.Tiles.push_back(*tile);
  }
  return row;
}

std::string FormatLevelRow(const LevelRow& row) {
  std::string out;
  for (const auto& cell : row.Tiles) {
    if (!out.empty()) out += ' ';
    // Null cells are written too; leaving them out would move the later cells to other columns.
    out += TileToken(cell.get());
  }
  return out;
}

std::string LevelInfo::CheckBoard() const {
  // Two is the least that leaves an odd row, one cell narrower, with a cell in it.
  if (Columns < 2) return "Columns: must be at least 2";
  if (Rows < 1) return "Rows: must be at least 1";
  // Has to come before the loop, which indexes Tiles by every row up to Rows.
  if (static_cast<int>(Tiles.size()) != Rows)
    return "Tiles: " + std::to_string(Tiles.size()) + " rows, Rows says " + std::to_string(Rows);
  for (int r = 0; r < Rows; ++r) {
    const auto& cells = Tiles[static_cast<size_t>(r)].Tiles;
    // With Columns 10, rows 0, 2 and 4 need 10 cells, and rows 1, 3 and 5 need 9.
    if (static_cast<int>(cells.size()) != RowWidth(r))
      return "Tiles[" + std::to_string(r) + "]: " + std::to_string(cells.size()) + " cells, " +
             (r % 2 == 0 ? "an even" : "an odd") + " row needs " + std::to_string(RowWidth(r));
  }
  if (AvailableColors.empty()) return "AvailableColors: must name at least one colour";
  for (size_t i = 0; i < AvailableColors.size(); ++i)
    for (size_t j = i + 1; j < AvailableColors.size(); ++j)
      if (AvailableColors[i] == AvailableColors[j])
        return "AvailableColors: " + std::string(EnumName(AvailableColors[i])) + " is listed twice";
  return "";
}

std::string LevelInfo::Check() const {
  // The board's error wins, so the rules below are reached only with a sound board.
  if (std::string board = CheckBoard(); !board.empty()) return board;
  if (VisibleRowNumber < 1 || VisibleRowNumber > kMaxVisibleRowNumber)
    return "VisibleRowNumber: must be from 1 to " + std::to_string(kMaxVisibleRowNumber);
  if (NumBubbles < 1) return "NumBubbles: must be at least 1";
  // The three scores may be equal but never fall: 100, 100, 300 passes, 100, 90, 300 is refused at
  // Star2Score.
  if (Star1Score <= 0) return "Star1Score: must be above 0";
  if (Star2Score < Star1Score) return "Star2Score: must be at least Star1Score";
  if (Star3Score < Star2Score) return "Star3Score: must be at least Star2Score";
  return "";
}

namespace {

// The kind decides which fields are asked for, and so which are known: "itemId" on a Coin is
// refused by NoOtherFields. A missing or unknown kind leaves the reward null with an error
// recorded, so null never comes back without a message.
RewardPtr ParseReward(const pf::Json& json, std::string& error) {
  JsonFields f(json);
  std::string kind;
  f.String("Reward", kind, true);
  RewardPtr reward;
  if (f.ok()) {
    if (kind == "Coin") {
      reward = std::make_shared<CoinReward>();
    } else if (kind == "Heart") {
      reward = std::make_shared<HeartReward>();
    } else if (kind == "Item") {
      auto item = std::make_shared<ItemReward>();
      f.Int("itemId", item->itemId, true, 0);
      reward = item;
    } else {
      f.Fail("Reward", "unknown kind \"" + kind + "\"");
    }
  }
  if (reward) {
    f.Int("amount", reward->amount, true, 0);
    f.Bool("isRandomAmount", reward->isRandomAmount);
    f.Int("randomAmountMin", reward->randomAmountMin, false, 0);
    // The minimum just read is the lower bound here, so these two reads must stay in this order.
    // With a minimum of 5, a maximum of 3 is refused as below 5.
    f.Int("randomAmountMax", reward->randomAmountMax, false, reward->randomAmountMin);
  }
  if (!f.NoOtherFields()) {
    error = f.error();
    return nullptr;
  }
  return reward;
}

}  // namespace

std::optional<LevelInfo> LevelInfo::FromJson(const pf::Json& json, std::string& error) {
  LevelInfo info;
  JsonFields f(json);
  f.Int("Number", info.Number, true, 0);
  // Not required, so the default of 7 stays when the field is absent. The range is tested later by
  // Check, which also covers levels not read from JSON.
  f.Int("VisibleRowNumber", info.VisibleRowNumber);
  f.Int("Rows", info.Rows, true);
  f.Int("Columns", info.Columns, true);
  f.Int("NumBubbles", info.NumBubbles, true);
  f.Int("Star1Score", info.Star1Score, true);
  f.Int("Star2Score", info.Star2Score, true);
  f.Int("Star3Score", info.Star3Score, true);
  f.String("BackgroundSprite", info.BackgroundSprite);

  // Array gives null after any earlier error, so this block and the list blocks below are skipped
  // once something has failed.
  if (const pf::Json* rows = f.Array("Tiles", true)) {
    for (size_t r = 0; r < rows->size() && f.ok(); ++r) {
      const auto& text = (*rows)[r];
      std::string field = "Tiles[" + std::to_string(r) + "]";
      if (!text.is_string()) {
        f.Fail(field, "not a row of cell tokens");
        break;
      }
      std::string row_error;
      auto row = ParseLevelRow(text.get<std::string>(), row_error);
      if (!row) {
        // Adds the row to the message from ParseLevelRow, giving for example "Tiles[3]: column 2:
        // " followed by the token's error.
        f.Fail(field, row_error);
        break;
      }
      info.Tiles.push_back(std::move(*row));
    }
  }
  if (const pf::Json* colors = f.Array("AvailableColors", true)) {
    for (size_t i = 0; i < colors->size() && f.ok(); ++i) {
      const auto& c = (*colors)[i];
      // A value that is not a string becomes an empty result, so one test below covers both a
      // wrong kind and an unknown name.
      auto parsed = c.is_string() ? EnumFromName<ColorBubbleType>(c.get<std::string>()) : std::nullopt;
      if (!parsed) {
        f.Fail("AvailableColors[" + std::to_string(i) + "]", "not a colour name");
        break;
      }
      info.AvailableColors.push_back(*parsed);
    }
  }
  // Goals and rewards may be absent, which leaves their lists empty; an entry that is present but
  // wrong refuses the whole level.
  if (const pf::Json* goals = f.Array("Goals")) {
    for (size_t i = 0; i < goals->size() && f.ok(); ++i) {
      std::string goal_error;
      auto goal = ParseLevelGoal((*goals)[i], goal_error);
      if (!goal) {
        f.Fail("Goals[" + std::to_string(i) + "]", goal_error);
        break;
      }
      info.Goals.push_back(std::move(goal));
    }
  }
  if (const pf::Json* rewards = f.Array("Rewards")) {
    for (size_t i = 0; i < rewards->size() && f.ok(); ++i) {
      std::string reward_error;
      auto reward = ParseReward((*rewards)[i], reward_error);
      if (!reward) {
        f.Fail("Rewards[" + std::to_string(i) + "]", reward_error);
        break;
      }
      info.Rewards.push_back(std::move(reward));
    }
  }
  f.Bool("IsSuperAimAvailable", info.IsSuperAimAvailable);
  f.Bool("IsRainbowBombAvailable", info.IsRainbowBombAvailable);
  f.Bool("IsHorizontalBombAvailable", info.IsHorizontalBombAvailable);
  f.Bool("IsCircleBombAvailable", info.IsCircleBombAvailable);
  if (const pf::Json* sequence = f.Array("randomBubbleSequence")) {
    for (size_t i = 0; i < sequence->size() && f.ok(); ++i) {
      const auto& v = (*sequence)[i];
      auto index = pf::JsonToInt<int>(v);
      // The index is held against the whole colour enumeration, not against AvailableColors. The
      // message spells out 9, so it needs changing along with the number of colours.
      if (!index || *index < 0 || *index >= EnumCount<ColorBubbleType>()) {
        f.Fail("randomBubbleSequence[" + std::to_string(i) + "]", "not a colour index from 0 to 9");
        break;
      }
      info.randomBubbleSequence.push_back(*index);
    }
  }
  // Must follow the last reader, or a field read afterwards would be reported as unknown. The
  // result can be ignored because ok() is tested next, and an earlier error is kept.
  f.NoOtherFields();
  if (!f.ok()) {
    error = f.error();
    return std::nullopt;
  }
  // Rules that span several fields run only now, when every field has been read, so a comparison
  // such as Rows against Tiles never sees a half-filled level.
  if (std::string rule = info.Check(); !rule.empty()) {
    error = rule;
    return std::nullopt;
  }
  return info;
}

std::shared_ptr<LevelInfo> FileUtils::LoadLevel(const std::string& levelName) {
  const std::string key = "Levels/" + levelName;
  // Missing and unparsable files are logged by the resource loader itself.
  auto json = pf::Resources::LoadJson(key);
  if (!json) return nullptr;
  std::string error;
  auto info = LevelInfo::FromJson(*json, error);
  if (!info) {
    pf::Log::Error("level " + key + ".json refused: " + error);
    return nullptr;
  }
  // The level is moved out of the optional into a new shared object, so each successful call
  // returns a separate LevelInfo.
  return std::make_shared<LevelInfo>(std::move(*info));
}

// The path is passed on as given; unlike LoadLevel, this puts no "Levels/" in front.
bool FileUtils::FileExists(const std::string& path) { return pf::Resources::Exists(path); }

}  // namespace PellmoraKit
