#pragma once
// A level whose board is written as text rows, one cell name after another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/level_info.h"

inline PellmoraKit::LevelInfo BoardOfRows(const std::vector<std::string>& rows) {
  PellmoraKit::LevelInfo level;
  for (const std::string& text : rows) {
    std::string error;
    auto row = PellmoraKit::ParseLevelRow(text, error);
    EXPECT_TRUE(row) << text << ": " << error;
    if (row) level.Tiles.push_back(*row);
  }
  return level;
}
