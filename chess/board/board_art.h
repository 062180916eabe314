#pragma once
// The chess editor's templates: a square tile, a notation label and the twelve pieces, drawn by
// code (the pieces are the font's chess figures).
#include <string>
#include <vector>

namespace Chess::BoardArt {

inline constexpr const char* kTile = "Chess/Tile";
inline constexpr const char* kNotation = "Chess/Notation";

// Registers the templates (again, harmlessly) and gives the piece keys: white king, queen, rook,
// bishop, knight, pawn, then the black ones in the same order.
std::vector<std::string> RegisterTemplates();
// The key of a piece from its letter as in a position's notation ("K" white king, "n" black knight).
std::string PieceKey(char letter);

}  // namespace Chess::BoardArt
