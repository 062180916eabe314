#pragma once
// Developer-build scenes of the chess-puzzle tools, registered only without the release flag:
// "ChessEditor", the editor's palette and board with a puzzle laid out, the engine started and
// its best move drawn over the board; "DebugDrawDemo", the game screen with debug lines over
// its bubble board.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace app {

inline constexpr const char* kChessEditorScene = "ChessEditor";
inline constexpr const char* kDebugDrawScene = "DebugDrawDemo";

// Registers both scenes when the engine's game runs without the release flag; the debug scene
// builds the game screen with buildGameScreen first.
void RegisterChessScenes(pf::Engine& engine, pf::SceneManager::Builder buildGameScreen);

// The editor scene's puzzle: its pieces on the board, the engine asked for its move.
class ChessEditorDemo : public pf::Component {
 public:
  // White mates in one along the back rank.
  static constexpr const char* kPuzzle = "6k1/5ppp/8/8/8/8/8/K2R4 w - - 0 1";
  static constexpr const char* kSolution = "d1d8";

  void Update() override;
  void OnDestroy() override;

  // What the engine said: "" while waiting, its move, or why it could not answer.
  std::string engineMove;
  std::string status;

 private:
  bool started_ = false;
  bool waiting_ = false;
};

}  // namespace app
