/*
 * Turns board text into a LevelInfo and back. Reading parses each non-blank line into a row, then
 * fills in sizes, supply, star scores and colours, and checks the board last, when the level is
 * complete. A failed row or check returns nullopt.
 */
#include "game/board/board_text.h"

#include <algorithm>


namespace PellmoraKit {

std::optional<LevelInfo> LevelInfoFromText(std::string_view text, std::string* error,
                                           std::vector<ColorBubbleType> colors) {
  auto fail = [&](const std::string& why) -> std::optional<LevelInfo> {
    if (error) *error = why;
    return std::nullopt;
  };
  LevelInfo info;
  size_t start = 0;
  int line_number = 0;
  // For "a\n" start goes 0, 2, 3: the empty tail at 2 is visited, and 3 ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Counted before blank lines are skipped, so errors give the line of the text, not the row.
    ++line_number;
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string row_error;
    auto row = ParseLevelRow(line, row_error);
    if (!row) return fail("line " + std::to_string(line_number) + ": " + row_error);
    info.Tiles.push_back(std::move(*row));
  }
  info.Rows = static_cast<int>(info.Tiles.size());
  info.Columns = info.Tiles.empty() ? 0 : static_cast<int>(info.Tiles.front().Tiles.size());
  info.NumBubbles = 30;
  info.Star1Score = 100;
  info.Star2Score = 200;
  info.Star3Score = 300;
  // Red, Blue, Red gives Red, Blue; colours passed in skip this scan.
  if (colors.empty()) {
    for (const auto& row : info.Tiles)
      for (const auto& cell : row.Tiles)
        if (auto* bubble = dynamic_cast<const BubbleTileInfo*>(cell.get()))
          if (std::find(colors.begin(), colors.end(), bubble->Type) == colors.end()) colors.push_back(bubble->Type);
  }
  if (colors.empty()) {
    info.Initialize();
  } else {
    info.AvailableColors = std::move(colors);
  }
  if (std::string rule = info.CheckBoard(); !rule.empty()) return fail(rule);
  return info;
}

std::string LevelInfoToText(const LevelInfo& info) {
  std::string out;
  for (size_t r = 0; r < info.Tiles.size(); ++r) {
    if (r) out += '\n';
    out += FormatLevelRow(info.Tiles[r]);
  }
  return out;
}

}  // namespace PellmoraKit
