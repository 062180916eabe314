/*
 * Registers code-drawn templates for the chess editor under resource keys and turns a piece letter
 * into its key. Nothing is built at registration: the stored functions make the objects when a
 * template is instantiated, so RegisterTemplates must run before a board asks for these keys.
 * Piece keys are put together in two places, which have to agree.
 */
#include "chess/board/board_art.h"

#include <cmath>

#include "chess/board/level_editor_manager.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"

namespace Chess::BoardArt {
namespace {

// The four tables share one index, so kind 4 is "Knight", 'n' and both knight figures. Reorder
// them together.
constexpr const char* kNames[] = {"King", "Queen", "Rook", "Bishop", "Knight", "Pawn"};
constexpr const char* kLetters = "kqrbnp";
// The font's solid figures (the black set) and their outlines (the white set).
constexpr const char* kSolid[] = {"\u265A", "\u265B", "\u265C", "\u265D", "\u265E", "\u265F"};
constexpr const char* kOutline[] = {"\u2654", "\u2655", "\u2656", "\u2657", "\u2658", "\u2659"};

// Both colours use the same two figures: the solid one laid down in the fill colour, then the
// outline over it in the edge colour. Swapping the draws would let the fill cover the edge.
pf::GameObject* Piece(pf::GameObject* parent, const std::string& name, int kind, bool white) {
  pf::GameObject* piece = pf::GameObject::Create(name, parent);
  auto* sprite = piece->AddComponent<pf::SpriteRenderer>();
  pf::Color fill = white ? pf::Color{0.98f, 0.96f, 0.90f, 1} : pf::Color{0.14f, 0.12f, 0.11f, 1};
  pf::Color edge = white ? pf::Color{0.16f, 0.12f, 0.10f, 1} : pf::Color{0.05f, 0.04f, 0.04f, 1};
  std::string solid = kSolid[kind], outline = kOutline[kind];
  sprite->SetSprite(pf::Sprite::FromPainter(
      [solid, outline, fill, edge](pf::Renderer& r, const pf::SpriteDraw& d) {
        // A size can be negative, as for a mirrored sprite, and the text box needs positive sides.
        float w = std::fabs(d.size.x), h = std::fabs(d.size.y);
        pf::Rect box{d.center.x - w / 2, d.center.y - h / 2, w, h};
        pf::TextStyle style;
        style.size = h * 0.92f;
        style.align = pf::TextAlign::Center;
        style.valign = pf::TextVAlign::Middle;
        style.wrap = false;
        // The alpha comes from the sprite's draw colour, so fading the sprite fades both figures.
        style.color = fill.WithAlpha(d.color.a);
        r.DrawText(solid, box, style);
        style.color = edge.WithAlpha(d.color.a);
        r.DrawText(outline, box, style);
      },
      {0.9f, 0.9f}, name));
  sprite->SetSortingOrder(5);
  return piece;
}

}  // namespace

std::vector<std::string> RegisterTemplates() {
  pf::Resources::RegisterTemplate(kTile, [](pf::GameObject* parent) {
    pf::GameObject* tile = pf::GameObject::Create("Tile", parent);
    tile->AddComponent<pf::SpriteRenderer>()->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Square, "tile"));
    return tile;
  });
  pf::Resources::RegisterTemplate(kNotation, [](pf::GameObject* parent) {
    pf::GameObject* label = pf::GameObject::Create("Notation", parent);
    label->AddComponent<NotationLabel>();
    return label;
  });
  std::vector<std::string> keys;
  for (bool white : {true, false})
    for (int kind = 0; kind < 6; ++kind) {
      std::string name = std::string(white ? "White" : "Black") + kNames[kind];
      std::string key = "Chess/Pieces/" + name;
      // Name, kind and colour are captured by value because the function outlives this loop.
      pf::Resources::RegisterTemplate(key, [name, kind, white](pf::GameObject* parent) { return Piece(parent, name, kind, white); });
      keys.push_back(key);
    }
  return keys;
}

// 'N' is white and lowers to 'n', which is kind 4 and gives "Chess/Pieces/WhiteKnight". A letter
// that is no piece gives an empty key, which the board treats as an empty square.
std::string PieceKey(char letter) {
  bool white = letter >= 'A' && letter <= 'Z';
  char lower = white ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (int kind = 0; kind < 6; ++kind)
    if (kLetters[kind] == lower) return std::string("Chess/Pieces/") + (white ? "White" : "Black") + kNames[kind];
  return {};
}

}  // namespace Chess::BoardArt
