#pragma once
// Keeps the lowest occupied row of the board at a fixed height on screen as shots add and
// remove rows, until the top row comes down to 70 % of the screen height; from then on the
// board is pinned there.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class Level;
namespace PellmoraKit {
class InputLockLink;
}

class GameScroll : public pf::Component {
 public:
  PellmoraKit::InputLockLink* gameScreen = nullptr;  // not owned
  int prevLevelGround = 0;
  bool isScrollDisabled = false;
  pf::RoutineHandle updateScrollCoroutine;
  Level* level = nullptr;  // not owned
  float tileHeight = 0;
  // The game screen's cell positions, moved here with the board.
  std::vector<std::vector<pf::Vec2>>* tilePositions = nullptr;
  pf::Ref<pf::GameObject> topLine;
  // The leaves of the top row; an entry may be empty.
  std::vector<pf::Ref<pf::GameObject>>* leaves = nullptr;

  static constexpr float kDelay = 0.2f;
  static constexpr float kMoveTime = 0.1f;
  static constexpr float kPinShare = 0.7f;

  void SetGameInfo(Level* lvl, float tileH, std::vector<std::vector<pf::Vec2>>* positions, pf::GameObject* line,
                   std::vector<pf::Ref<pf::GameObject>>* levelLeaves, int visibleBubbleRowsNum);
  // Locks input and updates the scroll a frame and 0.2 s later; a newer call replaces a
  // pending one.
  void PerformScroll();
  void UpdateScroll();
  void Reset() { isScrollDisabled = false; }
  // Whether an update is pending or its moves still run.
  bool IsScrolling() const;

  void Update() override;

 private:
  struct Motion {
    pf::Ref<pf::GameObject> object;
    float fromY, toY;
    double start;
    bool unlocks;  // the ceiling line's move ends with the input unlocked
  };
  pf::Routine DelayedUpdate();
  void ScrollLevel(int rows);
  void FixBubblePositions(float temptativePosY);
  void ShiftPositions(float dy);
  void MoveY(pf::GameObject* object, float toY, bool unlocks);
  void EndUpdate();
  static float PinLine();

  std::vector<Motion> moves;
  bool unlockPending = false;
  double unlockAt = 0;
};
