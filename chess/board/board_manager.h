#pragma once
// A grid of objects laid out in layers around the board object's position: square (x, y) counts
// from the left and from the bottom, one world unit each, and its object sits at index
// x + w * (h - 1 - y) of a layer, so index 0 is the top-left square. Templates are keys of
// pf::Resources templates; an empty key leaves its square empty.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Chess {

struct BoardSquare {
  int x = 0, y = 0;
  bool operator==(const BoardSquare&) const = default;
};

class BoardManager : public pf::Component {
 public:
  int w = 0, h = 0;
  std::string placeholderTemplate;  // kept for the scene; the operations do not use it
  float xs = 0, ys = 0;             // square (0, 0) relative to the centre
  std::vector<std::string> templates;  // of the last build, row by row from the top
  std::vector<std::vector<pf::Ref<pf::GameObject>>> objs;  // per layer, as long as templates

  // Moves the centre to shift (depth kept) and lays the templates out w to a row from the top
  // row down, on layer 0 of layerNum empty layers.
  void CreateBoard(int width, std::vector<std::string> templateList, pf::Vec2 shift, int layerNum);
  // Removes every child of the board.
  void ClearBoard();
  // Clears and builds again from the kept templates at the current centre, with one layer.
  void ResetBoard();

  bool IsOutOfBoard(BoardSquare square) const { return IsOutOfBoard(square.x, square.y); }
  bool IsOutOfBoard(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h; }

  // Puts a copy of the template on the square and layer in place of what was there and returns
  // it; an empty key only clears the square. Null off the board (nothing changes then).
  pf::GameObject* SetObject(BoardSquare square, const std::string& templateKey, int layer);

  // The nearest square (halves go to the even one).
  BoardSquare WorldToBoardPosition(pf::Vec3 world) const;
  pf::Vec3 BoardToWorldPosition(BoardSquare square) const { return BoardToWorldPosition(square.x, square.y); }
  pf::Vec3 BoardToWorldPosition(int x, int y) const;

  // -1 off the board and past the end of the layers (a last row that is not full).
  int IndexOf(BoardSquare square) const;
  int IndexOfWorld(pf::Vec3 world) const { return IndexOf(WorldToBoardPosition(world)); }
  // The square's object on the layer, or null.
  pf::GameObject* ObjectAt(BoardSquare square, int layer) const;
  pf::GameObject* ObjectAtWorld(pf::Vec3 world, int layer) const { return ObjectAt(WorldToBoardPosition(world), layer); }

 private:
  pf::GameObject* Place(const std::string& templateKey, BoardSquare square);
};

}  // namespace Chess
