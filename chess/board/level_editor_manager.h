#pragma once
// The chess-puzzle level editor: a palette of piece templates above an 8 by 8 chess board with
// file letters and rank numbers, both framed by the main camera, and the check of a puzzle's
// move list ("e2e4 e7e5 g1f3": the player's moves with the opponent's replies between them).
#include <functional>
#include <string>
#include <vector>

#include "chess/board/board_manager.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Chess {

class LevelEditorManager : public pf::Component {
 public:
  // Scene settings.
  int paletteColumnCount = 6;
  float spacing = 1;
  pf::Ref<BoardManager> paletteBoard;
  pf::Ref<BoardManager> levelBoardManager;
  std::string tileTemplate;
  std::string notationTemplate;  // its object carries a NotationLabel
  std::vector<std::string> pieceTemplates;
  int w = 8, h = 8;
  int requiredMoves = 1;
  std::string PGN;
  float aspectRatio = 0;
  // Kept for the level's data; none of the operations reads them.
  std::string packageName;
  int levelIdx = 0;
  std::string resourceFilePathWithoutExtension;
  std::string pieceTemplate;
  int selectedTemplateIdx = 0;
  bool isBlack = false;

  // The keys of the two tile templates CreateBoards registers.
  static constexpr const char* kBlackTile = "Chess/blackTile";
  static constexpr const char* kWhiteTile = "Chess/whiteTile";

  // aspectRatio from the screen, then CreateBoards (at the first frame, once the scene has set
  // the settings).
  void Start() override;

  void CreateBoards();
  void ClearBoards();
  void ClearBoard(pf::Transform* boardT);
  // Labels a to h under the first rank and 1 to 8 beside the first file.
  void RenderNotations();
  // Frames a width by height area around offset with the main camera.
  void AdjustCamera(float width, float height, pf::Vec2 offset);
  void LoadLevel() {}

  // The first i (from 0 up when sign, from limit - 1 down otherwise) where func(i) is false;
  // -1 when there is none.
  static int GetEdgeCase(int limit, bool sign, const std::function<bool(int)>& func);
  bool IsValidPGN() const;
  static bool IsValidPositionNotation(char x, char y);

  // The labels RenderNotations placed last.
  const std::vector<pf::Ref<pf::GameObject>>& notations() const { return notations_; }

 private:
  std::vector<pf::Ref<pf::GameObject>> notations_;
};

// A text label in the world, drawn by its sprite at the object's place.
class NotationLabel : public pf::Component {
 public:
  void SetText(std::string text);
  const std::string& text() const { return text_; }
  pf::Color color{0.96f, 0.93f, 0.86f, 1};
  float height = 0.32f;  // world units

 private:
  std::string text_;
};

}  // namespace Chess
