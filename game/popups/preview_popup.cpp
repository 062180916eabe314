/*
 * Draws a level's board as a miniature of UI images inside a scroll view. Both forms of
 * PreviewPanel::Init start with Begin, which fills the sprite lookup and the geometry that the
 * later steps depend on. They then place the scroll content, size the frame of visible rows, and
 * add a picture per cell, the top bar and the leaves. One form reads level data and resolves
 * random colours, the other reads the live bubbles. PreviewPopup sets the title and passes its
 * tile pictures to the miniature and to the row of special tiles.
 */
#include "game/popups/preview_popup.h"

#include <algorithm>

#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/board/tile_info.h"
#include "game/popups/tile_popups.h"
#include "game/screen/game_screen.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace PellmoraKit {

namespace {

// Eight rows from the top of the first to the bottom of the last: 7 row pitches and a tile.
constexpr float kViewableRowsHeight = (PreviewPanel::kViewableRows - 1) * PreviewPanel::kRowRatio + 1;

}  // namespace

PreviewPanel::Geometry PreviewPanel::Measure(float width, float viewHeight) {
  Geometry g;
  // For a width and view height of 1000, the tile is 100, the row step 100 * 0.866 * 0.85 = 73.6
  // and the top space 100 + 35 + 220.8 = 355.8. Eight rows take 588.9, which leaves 55.3 as extra.
  // A view too short for them gets 0, never a negative extra.
  g.width = width;
  g.tile = width / 10;
  g.rowStep = g.tile * kRowRatio * kSqueeze;
  g.topSpace = g.tile + kTopMargin + 3 * g.rowStep;
  g.extra = std::max(0.f, viewHeight - g.topSpace - kViewableRows * g.rowStep);
  return g;
}

float PreviewPanel::PanelHeight(const Geometry& g, int rows) {
  // Rows overlap, so n rows span n - 1 pitches plus one whole tile. With the sizes above, 12 rows
  // take 100 * (11 * 0.866 + 1) * 0.85 = 894.7, and the panel is 355.8 + 55.3 + 894.7 = 1305.8
  // high.
  return g.topSpace + g.extra + g.tile * ((static_cast<float>(rows) - 1) * kRowRatio + 1) * kSqueeze;
}

int PreviewPanel::GetBottomRowIdx(const Level& level) {
  // Rows and the stored tiles may differ in number, so the smaller count bounds the scan. The
  // cells of a row are bounded likewise: with 10 columns, row 3 is read up to 9 cells.
  for (int i = std::min(level.Rows, static_cast<int>(level.Tiles.size())) - 1; i >= 0; --i) {
    const auto& row = level.Tiles[static_cast<size_t>(i)];
    const int cells = std::min(level.Columns - i % 2, static_cast<int>(row.size()));
    for (int j = 0; j < cells; ++j)
      if (row[static_cast<size_t>(j)].Get()) return i;
  }
  return -1;
}

std::string PreviewPanel::GetCoverTypeTokenName(CoverType coverType) {
  return coverType == CoverType::None ? "" : std::string(EnumName(coverType));
}

PreviewPanel::Geometry PreviewPanel::Begin(const TileSystem& tileSystem, int rows) {
  // Has to run before any drawing, since AddNamed reads lookup and AddTile reads geometry. A
  // missing panel or view counts as size 0.
  lookup = TileSprites(tileSystem);
  pf::RectTransform* panel = levelPreviewPanelRT.Get();
  pf::RectTransform* view = scrollViewRT.Get();
  const float width = panel ? panel->rect().width : 0;
  const float height = view ? view->rect().height : 0;
  pf::Log::Debug("width " + std::to_string(width) + ", size delta x " +
                 std::to_string(panel ? panel->sizeDelta().x : 0.f));
  geometry = Measure(width, height);
  if (panel) panel->SetSizeWithCurrentAnchors(pf::RectAxis::Vertical, PanelHeight(geometry, rows));
  return geometry;
}

// topSpace is a parameter, not read from geometry, so that AddTopLeaves can place a row higher
// than the board.
void PreviewPanel::AddTile(float topSpace, int row, int column, const pf::SpritePtr& sprite, const std::string& name) {
  pf::RectTransform* panel = levelPreviewPanelRT.Get();
  if (!panel) return;
  const float t = geometry.tile;
  pf::GameObject* object = pf::CreateUIObject(name, panel->gameObject());
  auto* rt = object->GetComponent<pf::RectTransform>();
  rt->SetAnchors({0, 1}, {0, 1});
  rt->SetSizeDelta({t, t});
  object->transform().SetLocalScale({1, 1, 1});
  const float odd = row % 2 ? 0.5f : 0.f;
  // Measured from the panel's top left corner, with y negative downwards; odd rows shift right by
  // half a cell. With a tile of 100 and a top space of 355.8, row 1, column 2 lands at x = 3 * 91
  // = 273 and y = -(1.366 * 85 + 355.8) = -471.9.
  rt->SetAnchoredPosition({(static_cast<float>(column) + 0.5f + odd) * t * kColumnPitch,
                           -((static_cast<float>(row) * kRowRatio + 0.5f) * t * kSqueeze + topSpace)});
  auto* image = object->AddComponent<pf::UIImage>();
  image->SetSprite(sprite);
  image->raycastTarget = false;
  drawn.emplace_back(object);
}

bool PreviewPanel::AddNamed(float topSpace, int row, int column, const std::string& name,
                            const std::string& missingError) {
  auto it = lookup.find(name);
  // An entry with a null sprite counts as missing too. The callers ignore the result, so an
  // unknown name leaves a gap and the rest of the board is still drawn.
  if (it == lookup.end() || !it->second) {
    pf::Log::Error(missingError);
    return false;
  }
  AddTile(topSpace, row, column, it->second, name);
  return true;
}

void PreviewPanel::AddTopBar() {
  pf::RectTransform* panel = levelPreviewPanelRT.Get();
  if (!panel) return;
  const float w = geometry.width;
  const float barHeight = w * 2 / 85;
  pf::Log::Debug("topbar sprite name : " + (topBarSprite ? topBarSprite->name() : std::string("none")));
  pf::GameObject* bar = pf::CreateUIObject("TopBar", panel->gameObject());
  auto* rt = bar->GetComponent<pf::RectTransform>();
  rt->SetAnchors({0.5f, 1}, {0.5f, 1});
  rt->SetSizeDelta({w, barHeight});
  bar->transform().SetLocalScale({1, 1, 1});
  // One bar height above the start of the first row: at width 1000 the bar is 23.5 high and sits
  // at -332.3.
  rt->SetAnchoredPosition({0, -(geometry.topSpace - barHeight)});
  auto* image = bar->AddComponent<pf::UIImage>();
  image->SetSprite(topBarSprite);
  image->raycastTarget = false;
  drawn.emplace_back(bar);
}

void PreviewPanel::AddTopLeaves(const std::vector<bool>& leaves) {
  auto it = lookup.find(TileSystem::kLeaf);
  if (it == lookup.end() || !it->second) return;
  // Row 0 with the top space cut by one tile puts each leaf exactly a tile above its column's
  // first cell. The index in leaves is the column.
  for (size_t j = 0; j < leaves.size(); ++j)
    if (leaves[j]) AddTile(geometry.topSpace - geometry.tile, 0, static_cast<int>(j), it->second, "Leaf");
}

void PreviewPanel::SetViewableArea() {
  pf::RectTransform* area = viewableAreaRT.Get();
  if (!area) return;
  // For a tile of 100 this is 7.062 * 100 * 0.85 = 600.3, a little more than eight row steps
  // (588.9), because the last row counts as a whole tile.
  area->SetSizeWithCurrentAnchors(pf::RectAxis::Vertical, geometry.tile * kViewableRowsHeight * kSqueeze);
  area->transform().SetLocalScale({1, 1, 1});
  area->SetAnchoredPosition({0, -geometry.topSpace});
}

void PreviewPanel::Init(const TileSystem& tileSystem, const LevelInfo& level) {
  const Geometry g = Begin(tileSystem, static_cast<int>(level.Tiles.size()));
  // Shifts the content by the three row steps that Measure put into the top space; x is kept.
  if (pf::RectTransform* panel = levelPreviewPanelRT.Get())
    panel->SetAnchoredPosition({panel->anchoredPosition().x, 3 * g.rowStep});
  SetViewableArea();
  for (size_t i = 0; i < level.Tiles.size(); ++i) {
    const auto& cells = level.Tiles[i].Tiles;
    const int row = static_cast<int>(i);
    for (size_t j = 0; j < cells.size(); ++j) {
      const TileInfo* tile = cells[j].get();
      if (!tile) continue;
      const int column = static_cast<int>(j);
      std::string name = tile->GetTileName();
      CoverType cover = CoverType::None;
      if (auto* random = dynamic_cast<const RandomBubbleTileInfo*>(tile)) {
        cover = random->CoverType;
        // A random bubble's type is an index into the level's colours: index 1 draws
        // AvailableColors[1]. Out of range, the error is logged and the tile's own name is looked
        // up instead.
        const auto index = static_cast<size_t>(ToInt(random->Type));
        if (index < level.AvailableColors.size())
          name = std::string(EnumName(level.AvailableColors[index]));
        else
          pf::Log::Error("type " + std::string(EnumName(random->Type)) +
                         " has idx out of range of available colors in levelInfo!");
      } else if (auto* bubble = dynamic_cast<const BubbleTileInfo*>(tile)) {
        cover = bubble->CoverType;
      }
      AddNamed(g.topSpace, row, column, name, "cannot recognize tile name " + name);
      // Added after the tile, so the cover comes later in the drawing order of the same cell.
      if (cover != CoverType::None) {
        const std::string coverName = GetCoverTypeTokenName(cover);
        AddNamed(g.topSpace, row, column, coverName, "Unknown cover name " + coverName);
      }
    }
  }
  AddTopBar();
  // Level data holds no leaf objects, so they are derived: with a leaf goal, one above each filled
  // cell of the first row.
  bool leafGoal = false;
  for (const GoalPtr& goal : level.Goals) leafGoal = leafGoal || dynamic_cast<const CollectLeavesGoal*>(goal.get());
  if (leafGoal && !level.Tiles.empty()) {
    const auto& top = level.Tiles.front().Tiles;
    std::vector<bool> leaves(top.size());
    for (size_t j = 0; j < top.size(); ++j) leaves[j] = top[j] != nullptr;
    AddTopLeaves(leaves);
  }
}

void PreviewPanel::Init(const TileSystem& tileSystem, const GameScreen& gameScreen) {
  const Level* level = gameScreen.GetLevel();
  if (!level) {
    pf::Log::Error("the preview has no board to draw");
    return;
  }
  std::vector<bool> leaves;
  // A lost or inactive leaf still pushes false; skipping it would move the later leaves to wrong
  // columns.
  for (const auto& leaf : gameScreen.Leaves()) leaves.push_back(leaf.Get() && leaf->activeSelf());
  Init(tileSystem, *level, leaves);
}

void PreviewPanel::Init(const TileSystem& tileSystem, const Level& level, const std::vector<bool>& leaves) {
  const Geometry g = Begin(tileSystem, level.Rows);
  const int bottom = GetBottomRowIdx(level);
  if (pf::RectTransform* panel = levelPreviewPanelRT.Get())
    panel->SetAnchoredPosition({panel->anchoredPosition().x, 3 * g.rowStep + g.rowStep * static_cast<float>(bottom - 10)});
  SetViewableArea();
  const int rows = std::min(level.Rows, static_cast<int>(level.Tiles.size()));
  for (int i = 0; i < rows; ++i) {
    const auto& cells = level.Tiles[static_cast<size_t>(i)];
    const int width = std::min(level.Columns - i % 2, static_cast<int>(cells.size()));
    for (int j = 0; j < width; ++j) {
      Bubble* bubble = cells[static_cast<size_t>(j)].Get();
      if (!bubble) continue;
      const std::string name = bubble->GetBubbleName();
      AddNamed(g.topSpace, i, j, name, "cannot recognize tile name " + name);
      if (auto* color = dynamic_cast<ColorBubble*>(bubble); color && color->CoverType != CoverType::None) {
        const std::string coverName = GetCoverTypeTokenName(color->CoverType);
        AddNamed(g.topSpace, i, j, coverName, "Unknown cover name " + coverName);
      }
    }
  }
  AddTopBar();
  AddTopLeaves(leaves);
}

std::vector<pf::GameObject*> PreviewPanel::Pictures() const {
  std::vector<pf::GameObject*> out;
  for (const auto& object : drawn)
    if (pf::GameObject* o = object.Get()) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The popup

void PreviewPopup::Init(const std::string& levelName, const LevelInfo& levelInfo) {
  if (pf::Text* title = previewTitleText.Get()) title->text = levelName;
  // Both panels take the tile system by reference, so it is tested before either call. The title
  // is already set by then.
  if (!tileSystem) {
    pf::Log::Error("the preview popup has no tile pictures");
    return;
  }
  if (PreviewPanel* panel = previewPanel.Get()) panel->Init(*tileSystem, levelInfo);
  if (TileDisplayPanel* row = tileDisplayPanel.Get()) row->Init(*tileSystem, levelInfo);
}

}  // namespace PellmoraKit
