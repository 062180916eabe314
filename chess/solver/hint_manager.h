#pragma once
// The hint cursor: walks a player through the stored solution of a puzzle level, one instruction
// at a time.
#include <optional>
#include <string>

#include "chess/solver/solution.h"
#include "platform/core/object.h"

namespace pf {
class UIImage;
}

namespace Orvik::Puzzle {

class HintManager : public pf::Component {
 public:
  std::optional<Solution> solution;
  pf::Ref<pf::UIImage> hintButtonImage;
  // The instruction the player is to play next; -1 before the first hint.
  int instructionIdx = -1;

  bool IsInHint() const { return isInHint; }

  // Loads the level's solution and points at its first instruction.
  void StartHint(const std::string& packageName, int levelIdx);
  // "Solutions/" + the package's resource path + "/solution_" + the level; nothing when missing.
  std::optional<Solution> LoadSolution(const std::string& packageName, int levelIdx);
  // Back in the hint, at the instruction it was at.
  void RestartHint();
  void PlayInstruction() {}
  // Whether the move is the one to play now; false without a solution or past its end.
  bool IsSameAsInstructed(const MoveInstruction& moveInstruction) const;
  // On to the next instruction; past the last one the hint ends.
  void NextInstruction();
  // Back one instruction, never before the first.
  void PrevInstruction();
  void EndHint() { isInHint = false; }

 private:
  bool isInHint = false;
};

}  // namespace Orvik::Puzzle
