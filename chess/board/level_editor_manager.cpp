/*
 * Builds the editor's two boards, labels the squares and checks the typed solution. Start measures
 * the screen and calls CreateBoards, which clears the old boards, lays out the palette, registers
 * two coloured tile templates, fills the chess board with their keys, and then places the labels
 * and frames everything with the camera. That order matters: the tiles need their templates, and
 * the labels ask the finished board for positions. The PGN check stands apart and reads only PGN
 * and requiredMoves.
 */
#include "chess/board/level_editor_manager.h"

#include <algorithm>
#include <cmath>

#include "chess/board/color_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace Chess {
namespace {

// The tile template built and coloured, under the tile's own name.
pf::TemplateBuilder ColouredTile(std::string tileTemplate, std::string name, pf::Color color) {
  // The builder runs later, whenever the key is instantiated, so it holds its own copies of the
  // key, name and colour. A palette change therefore shows only after CreateBoards registers the
  // tiles again.
  return [tileTemplate = std::move(tileTemplate), name = std::move(name), color](pf::GameObject* parent) {
    pf::GameObject* tile = pf::Resources::Instantiate(tileTemplate, parent);
    if (!tile) return tile;
    tile->SetName(name);
    if (auto* sprite = tile->GetComponent<pf::SpriteRenderer>()) sprite->SetColor(color);
    return tile;
  };
}

}  // namespace

void LevelEditorManager::Start() {
  // Height over width, cast first to avoid integer division: 1080 by 1920 gives about 1.78. It
  // must be set before CreateBoards, because AdjustCamera multiplies by it.
  aspectRatio = static_cast<float>(pf::Screen::height()) / static_cast<float>(pf::Screen::width());
  CreateBoards();
}

void LevelEditorManager::CreateBoards() {
  if (!paletteBoard || !levelBoardManager) {
    pf::Log::Error("level editor: the palette or the chess board is not set");
    return;
  }
  ClearBoards();
  // At least one column, since the row count below divides by it.
  int columns = std::max(paletteColumnCount, 1);
  paletteBoard->CreateBoard(columns, pieceTemplates, {0, 0}, 1);
  // Rounds up, so a part-filled row counts: 13 pieces in 6 columns give (13 + 5) / 6 = 3 rows.
  int rows = (static_cast<int>(pieceTemplates.size()) + columns - 1) / columns;

  ColorManager* colors = ColorManager::Instance();
  ColorPalette palette = colors ? colors->colorPalette : ColorPalette{};
  if (!colors) pf::Log::Warning("level editor: no ColorManager; the board takes the default colours");
  pf::Resources::RegisterTemplate(kBlackTile, ColouredTile(tileTemplate, "blackTile", palette.DarkTileColor));
  pf::Resources::RegisterTemplate(kWhiteTile, ColouredTile(tileTemplate, "whiteTile", palette.brightTileColor));

  // Listed row by row from the top; a1 (bottom left, x + y even) is dark.
  std::vector<std::string> tiles(static_cast<size_t>(w * h));
  // With 8 by 8, i = 0 is x 0, y 7, an odd sum and so a light a8; i = 56 is x 0, y 0, the dark a1.
  for (int i = 0; i < w * h; ++i) {
    int x = i % w, y = h - 1 - i / w;
    tiles[static_cast<size_t>(i)] = (x + y) % 2 == 0 ? kBlackTile : kWhiteTile;
  }
  // The palette's centre is at 0, so the chess board's centre lies half a palette, the spacing and
  // half a board below it. With 2 rows, spacing 1 and h 8 that is -(1 + 1 + 4) = -6.
  float rowsF = static_cast<float>(rows), hF = static_cast<float>(h);
  levelBoardManager->CreateBoard(w, tiles, {0, -(spacing + rowsF / 2 + hF / 2)}, 2);
  RenderNotations();
  // With those numbers the boards reach from y = 1 down to -10: height 11, centre -4.5.
  AdjustCamera(static_cast<float>(std::max(columns, w)), spacing + rowsF + hF, {0, -(spacing + hF) / 2});
}

void LevelEditorManager::ClearBoards() {
  if (paletteBoard) ClearBoard(&paletteBoard->transform());
  if (levelBoardManager) ClearBoard(&levelBoardManager->transform());
}

// Destroys the children only; the board object stays and can be filled again.
void LevelEditorManager::ClearBoard(pf::Transform* boardT) {
  if (!boardT) return;
  for (pf::GameObject* child : boardT->gameObject()->Children()) pf::Destroy(child);
}

void LevelEditorManager::RenderNotations() {
  if (!levelBoardManager) return;
  // A rebuilt board gets its labels once.
  for (auto& old : notations_)
    if (old) pf::Destroy(old.Get());
  // Drops the old references, so notations() holds only labels of the latest run.
  notations_.clear();
  // The labels are children of this object, not of the board, so ClearBoards does not remove them;
  // the loop above does.
  auto place = [&](int x, int y, pf::Vec3 nudge, std::string text) {
    pf::GameObject* label = pf::Resources::Instantiate(notationTemplate, gameObject());
    if (!label) return;
    label->transform().SetPosition(levelBoardManager->BoardToWorldPosition(x, y) + nudge);
    if (auto* l = label->GetComponent<NotationLabel>()) l->SetText(std::move(text));
    notations_.push_back(label);
  };
  // File letters sit towards the lower left of the squares of rank 1, rank numbers towards the
  // upper left of those of file a; 'a' + 2 gives "c".
  for (int i = 0; i < 8; ++i) place(i, 0, {-0.4f, -0.35f, 0}, std::string(1, static_cast<char>('a' + i)));
  for (int j = 0; j < 8; ++j) place(0, j, {-0.4f, 0.4f, 0}, std::to_string(j + 1));
}

void LevelEditorManager::AdjustCamera(float width, float height, pf::Vec2 offset) {
  pf::Camera* camera = pf::Camera::main();
  if (!camera) {
    pf::Log::Warning("level editor: no main camera to frame the boards");
    return;
  }
  // The orthographic size is half the visible height. A width of 8 at aspect 1.78 needs 4 * 1.78 =
  // 7.1 and a height of 11 needs 5.5, so the larger, 7.1, shows both in full.
  camera->SetOrthographicSize(std::max(width / 2 * aspectRatio, height / 2));
  // Keeps the camera's depth and moves it only in x and y.
  pf::Vec3 at = camera->transform().localPosition();
  camera->transform().SetLocalPosition({offset.x, offset.y, at.z});
}

// If func holds for 0 to 2 only and limit is 8, sign true gives 3 and sign false gives 7. A limit
// of 0 or less gives -1 without calling func.
int LevelEditorManager::GetEdgeCase(int limit, bool sign, const std::function<bool(int)>& func) {
  if (sign) {
    for (int i = 0; i < limit; ++i)
      if (!func(i)) return i;
  } else {
    for (int i = limit - 1; i >= 0; --i)
      if (!func(i)) return i;
  }
  return -1;
}

bool LevelEditorManager::IsValidPGN() const {
  // Split at each single space, as typed: two spaces in a row leave an empty move.
  std::vector<std::string> moves;
  size_t start = 0;
  for (size_t at; (at = PGN.find(' ', start)) != std::string::npos; start = at + 1) moves.push_back(PGN.substr(start, at - start));
  moves.push_back(PGN.substr(start));
  // The player moves first and last, so n player moves have n - 1 replies between them: 2 required
  // moves make 3 entries. An empty PGN is one empty entry, which the length test below refuses.
  if (static_cast<int>(moves.size()) != 2 * requiredMoves - 1) return false;
  // Tests only the form of each move, a from square and a to square, not whether the move is legal
  // on a board.
  return std::all_of(moves.begin(), moves.end(), [](const std::string& p) {
    return p.size() == 4 && IsValidPositionNotation(p[0], p[1]) && IsValidPositionNotation(p[2], p[3]);
  });
}

bool LevelEditorManager::IsValidPositionNotation(char x, char y) { return x >= 'a' && x <= 'h' && y >= '1' && y <= '8'; }

// The painter keeps copies of the text and colour, so a later change of color or height shows only
// after another SetText. The sprite's width grows with the character count, and empty text still
// gets the width of one.
void NotationLabel::SetText(std::string text) {
  text_ = std::move(text);
  auto* sprite = GetComponent<pf::SpriteRenderer>();
  if (!sprite) sprite = gameObject()->AddComponent<pf::SpriteRenderer>();
  pf::Color c = color;
  std::string shown = text_;
  sprite->SetSprite(pf::Sprite::FromPainter(
      [shown, c](pf::Renderer& r, const pf::SpriteDraw& d) {
        pf::TextStyle style;
        // The drawn size may be negative, so its absolute value is used for the text size and box.
        style.size = std::fabs(d.size.y);
        // Multiplying by the sprite's own alpha lets the label fade with its renderer; the shadow
        // follows through style.color.a.
        style.color = c.WithAlpha(c.a * d.color.a);
        style.align = pf::TextAlign::Center;
        style.valign = pf::TextVAlign::Middle;
        style.bold = true;
        style.wrap = false;
        float w = std::fabs(d.size.x), h = std::fabs(d.size.y);
        // A dark shadow keeps the label readable on light and dark squares alike.
        pf::TextStyle shadow = style;
        shadow.color = pf::Color{0.08f, 0.06f, 0.05f, 0.85f * style.color.a};
        // The shadow shifts by 6 percent of the height but at least 1: a height of 50 gives 3.
        float off = std::max(1.f, h * 0.06f);
        r.DrawText(shown, {d.center.x - w / 2 + off, d.center.y - h / 2 - off, w, h}, shadow);
        r.DrawText(shown, {d.center.x - w / 2, d.center.y - h / 2, w, h}, style);
      },
      {height * 0.8f * static_cast<float>(std::max<size_t>(text_.size(), 1)), height}, "notation " + text_));
  sprite->SetSortingOrder(10);
}

}  // namespace Chess
