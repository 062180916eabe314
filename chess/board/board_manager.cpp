/*
 * Builds a grid of template copies as children of the board object and converts between squares,
 * world positions and list indices. CreateBoard sets the size and offsets that the other methods
 * calculate with, so it comes first. Lookups by square pass through IndexOf, which turns away
 * squares without a slot.
 */
#include "chess/board/board_manager.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace Chess {

// Existing children are not removed here; ResetBoard clears them first. The list is taken by
// value, which lets ResetBoard pass the board's own templates.
void BoardManager::CreateBoard(int width, std::vector<std::string> templateList, pf::Vec2 shift, int layerNum) {
  templates = std::move(templateList);
  pf::Vec3 at = transform().position();
  transform().SetPosition({shift.x, shift.y, at.z});
  w = width > 0 ? width : 1;
  int count = static_cast<int>(templates.size());
  // Rounds up so a part-filled last row counts: 10 templates at width 4 give 13 / 4 = 3 rows.
  h = (count + w - 1) / w;
  // Squares are placed by their centres, so a width of 8 puts column 0 at -3.5 and column 7 at
  // 3.5.
  xs = -static_cast<float>(w) / 2 + 0.5f;
  ys = -static_cast<float>(h) / 2 + 0.5f;
  objs.assign(static_cast<size_t>(layerNum > 0 ? layerNum : 0), std::vector<pf::Ref<pf::GameObject>>(templates.size()));
  for (int i = 0; i < count; ++i) {
    if (templates[static_cast<size_t>(i)].empty()) continue;
    pf::GameObject* made = Place(templates[static_cast<size_t>(i)], {i % w, h - 1 - i / w});
    if (!objs.empty()) objs[0][static_cast<size_t>(i)] = made;
  }
}

void BoardManager::ClearBoard() {
  for (pf::GameObject* child : gameObject()->Children()) pf::Destroy(child);
}

void BoardManager::ResetBoard() {
  ClearBoard();
  pf::Vec3 at = transform().position();
  CreateBoard(w, templates, {at.x, at.y}, 1);
}

// The log line shows the key after its last slash; without a slash, rfind's npos plus 1 wraps to 0
// and the whole key is shown. If the template is unknown the old object is still removed and the
// slot ends up null.
pf::GameObject* BoardManager::SetObject(BoardSquare square, const std::string& templateKey, int layer) {
  if (!templateKey.empty()) pf::Log::Warning("Set Game Object : " + templateKey.substr(templateKey.rfind('/') + 1));
  int index = IndexOf(square);
  if (index < 0 || layer < 0 || layer >= static_cast<int>(objs.size())) return nullptr;
  pf::Ref<pf::GameObject>& slot = objs[static_cast<size_t>(layer)][static_cast<size_t>(index)];
  if (slot) pf::Destroy(slot.Get());
  slot = templateKey.empty() ? nullptr : Place(templateKey, square);
  return slot.Get();
}

// Undoes BoardToWorldPosition. The result may lie off the board, which IndexOf then answers with
// -1.
BoardSquare BoardManager::WorldToBoardPosition(pf::Vec3 world) const {
  pf::Vec3 c = transform().position();
  // nearbyint rounds halves to the even neighbour.
  return {static_cast<int>(std::nearbyint(world.x - c.x - xs)), static_cast<int>(std::nearbyint(world.y - c.y - ys))};
}

pf::Vec3 BoardManager::BoardToWorldPosition(int x, int y) const {
  pf::Vec3 c = transform().position();
  return {c.x + xs + static_cast<float>(x), c.y + ys + static_cast<float>(y), c.z};
}

int BoardManager::IndexOf(BoardSquare square) const {
  if (IsOutOfBoard(square)) return -1;
  // With width 4, 3 rows and 10 templates, square (1, 0) is 1 + 4 * 2 = 9, the last slot, while
  // (2, 0) gives 10 and so -1.
  int index = square.x + w * (h - 1 - square.y);
  return index < static_cast<int>(templates.size()) ? index : -1;
}

pf::GameObject* BoardManager::ObjectAt(BoardSquare square, int layer) const {
  int index = IndexOf(square);
  if (index < 0 || layer < 0 || layer >= static_cast<int>(objs.size())) return nullptr;
  return objs[static_cast<size_t>(layer)][static_cast<size_t>(index)].Get();
}

// Needs the board's position and offsets already set, since the copy's world position is worked
// out from them.
pf::GameObject* BoardManager::Place(const std::string& templateKey, BoardSquare square) {
  pf::GameObject* made = pf::Resources::Instantiate(templateKey, gameObject());
  if (!made) {
    pf::Log::Error("board: no template " + templateKey);
    return nullptr;
  }
  made->transform().SetPosition(BoardToWorldPosition(square));
  return made;
}

}  // namespace Chess
