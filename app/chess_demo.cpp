/*
 * Provides two development scenes: a chess puzzle editor that asks an engine for the best move,
 * and debug lines drawn over the game's board. The editor demo waits for its board, places the
 * puzzle, sends it to the engine and then polls once per frame, so the screen stays responsive
 * while the engine thinks. The overlay looks up the level and camera each frame and redraws the
 * board lines only after a change. Neither scene is registered in a release build.
 */
#include "app/chess_demo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>

#include "chess/board/board_art.h"
#include "chess/board/board_manager.h"
#include "chess/board/color_manager.h"
#include "chess/board/communicate_with_engine.h"
#include "chess/board/level_editor_manager.h"
#include "chess/debug/line_drawer.h"
#include "chess/debug/vector_lines.h"
#include "foundation/game_context.h"
#include "foundation/values.h"
#include "game/board/bubble.h"
#include "game/board/level.h"
#include "game/screen/game_screen.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"

namespace app {
namespace {

using Chess::BoardSquare;
using Chess::CommunicateWithEngine;

Chess::LevelEditorManager* Editor(const pf::Component& c) { return c.GetComponent<Chess::LevelEditorManager>(); }

void PlacePuzzle(Chess::BoardManager& board, const std::string& fen) {
  // FEN lists ranks from the eighth down and files from a to h, so reading starts at the top left
  // square, {0, 7}.
  int x = 0, y = 7;
  // Only the text before the first space describes pieces. For "4k3/8" the 4 moves x to 4, the
  // king lands on {4, 7}, the 3 moves x to 8, and the slash starts again at {0, 6}.
  for (char ch : fen.substr(0, fen.find(' '))) {
    if (ch == '/') {
      --y, x = 0;
    } else if (std::isdigit(static_cast<unsigned char>(ch))) {
      x += ch - '0';
    } else {
      board.SetObject({x, y}, Chess::BoardArt::PieceKey(ch), 1);
      ++x;
    }
  }
}

// "e4" becomes {4, 3}. The text must hold at least two characters, and the range is not checked
// here, so callers validate the square first.
BoardSquare SquareOf(const std::string& text) { return {text[0] - 'a', text[1] - '1'}; }

void BuildChessEditor(pf::Scene&) {
  auto* cameraObject = pf::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform().SetPosition({0, 0, -10});
  cameraObject->AddComponent<pf::Camera>()->SetBackgroundColor({0.16f, 0.17f, 0.21f, 1});
  pf::GameObject::Create("ColorManager")->AddComponent<Chess::ColorManager>();
  Chess::LineDrawer::RegisterTemplates();

  auto* root = pf::GameObject::Create("LevelEditor");
  auto* editor = root->AddComponent<Chess::LevelEditorManager>();
  editor->paletteBoard = pf::GameObject::Create("Palette", root)->AddComponent<Chess::BoardManager>();
  editor->levelBoardManager = pf::GameObject::Create("ChessBoard", root)->AddComponent<Chess::BoardManager>();
  editor->tileTemplate = Chess::BoardArt::kTile;
  editor->notationTemplate = Chess::BoardArt::kNotation;
  editor->pieceTemplates = Chess::BoardArt::RegisterTemplates();
  editor->paletteColumnCount = 6;
  editor->spacing = 1;
  editor->requiredMoves = 1;
  editor->PGN = ChessEditorDemo::kSolution;
  auto* demo = root->AddComponent<ChessEditorDemo>();
  pf::GameObject::Create("Drawer", root)->AddComponent<Chess::LineDrawer>();

  // The puzzle's state along the top of the screen.
  pf::Ref<ChessEditorDemo> shown = demo;
  // The pass holds Refs, so it draws nothing once the demo or the editor is gone.
  root->AddComponent<pf::DrawPassComponent>(pf::DrawPasses::kUi, "ChessEditor", [shown, editor = pf::Ref(editor)](pf::Renderer& r) {
    if (!shown || !editor) return;
    float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
    pf::TextStyle style;
    // Sizes follow the screen: at 1080 wide the text is 37.8 high. The text bands are placed by
    // height, measured from the bottom edge.
    style.size = w * 0.035f;
    style.align = pf::TextAlign::Center;
    style.color = {0.93f, 0.9f, 0.82f, 1};
    std::string puzzle = "Puzzle " + editor->PGN + " in " + std::to_string(editor->requiredMoves) + " move: " +
                         (editor->IsValidPGN() ? "valid move list" : "invalid move list");
    r.DrawText(puzzle, {0, h * 0.955f, w, h * 0.04f}, style);
    r.DrawText(shown->status, {0, h * 0.915f, w, h * 0.04f}, style);
  });
}

// Debug lines over the game's board: bars and markers along the lowest row and up the middle
// column, and a colour fan at the middle of the lowest row, drawn again whenever the board
// scrolls or its lowest row changes; screen lines framing the bubbles in view, every frame.
class DebugDrawOverlay : public pf::Component {
 public:
  // Looks everything up anew each frame, so it can run before a level is loaded and follows a
  // replaced one.
  void Update() override {
    auto* screen = pf::GameObject::FindObjectOfType<PellmoraKit::GameScreen>();
    Level* level = screen ? screen->GetLevel() : nullptr;
    pf::Camera* camera = pf::Camera::main();
    if (!level || !camera) return;
    Place(*level);
    FrameTheBubblesInView(*level, *camera);
  }

 private:
  void Place(Level& level) {
    int lowest = level.GetGround();
    if (lowest < 0) return;
    // Empty cells are skipped, so a line may have fewer points than the row has columns.
    std::vector<pf::Vec2> row, column;
    for (int c = 0; c < level.Width(lowest); ++c)
      if (Bubble* b = level.GetTile(lowest, c)) row.push_back({b->transform().position().x, b->transform().position().y});
    // Takes at most six rows, going up from the lowest: from row 10 it visits 10 to 5, from row 3
    // it stops at row 0.
    for (int r = lowest; r >= 0 && r > lowest - 6; --r)
      if (Bubble* b = level.GetTile(r, level.Width(r) / 2))
        column.push_back({b->transform().position().x, b->transform().position().y});
    if (row.empty()) return;
    // The lines are copies placed once: a moved board gets new ones.
    if (drawn_ && lowest == drawnRow_ && row.size() == drawnCount_ && std::fabs(row[0].y - drawnY_) < 1e-3f) return;
    // The fan is a child of this object, so one call removes the lines and the fan together.
    if (drawn_) pf::Destroy(drawn_.Get());
    drawn_ = pf::GameObject::Create("DebugLines", gameObject());
    // These are the values the next frame compares. Losing a bubble from the row changes the
    // count, and a scroll of 0.001 or more changes the height, so either leads to new lines.
    drawnRow_ = lowest, drawnCount_ = row.size(), drawnY_ = row[0].y;
    auto* drawer = drawn_->AddComponent<Chess::LineDrawer>();
    drawer->DrawLines({row, column});
    auto* fan = pf::GameObject::Create("Fan", drawn_.Get())->AddComponent<Chess::LineRenderer>();
    // The row is known not to be empty here. With eight or nine bubbles the index is 4.
    pf::Vec2 middle = row[row.size() / 2];
    fan->transform().SetPosition({middle.x, middle.y, 0});
    fan->radius = 1.5f;
  }

  void FrameTheBubblesInView(Level& level, pf::Camera& camera) {
    // The limits start inverted, with the minimum above the maximum. The first bubble in view sets
    // both; if there is none they stay inverted and the function returns below without touching
    // the frame.
    float minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (int r = 0; r < static_cast<int>(level.Tiles.size()); ++r)
      for (int c = 0; c < level.Width(r); ++c)
        if (Bubble* b = level.GetTile(r, c)) {
          pf::Vec3 v = camera.WorldToViewport(b->transform().position());
          if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
          minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
    if (minX > maxX) return;
    auto clamp = [](float v) { return std::clamp(v, 0.01f, 0.99f); };
    // Scaling by the aspect ratio makes both margins equally wide in pixels. At 1080 by 1920 the
    // ratio is 0.5625: 0.05 of the width is 54 pixels, and 0.028125 of the height is 54 as well.
    float padX = 0.05f, padY = padX * camera.aspect();
    // The corners run bottom left, bottom right, top right, top left. Repeating the first closes
    // the frame, which is why a finished line has five points.
    pf::Vec2 a{clamp(minX - padX), clamp(minY - padY)}, b{clamp(maxX + padX), clamp(minY - padY)};
    pf::Vec2 c{clamp(maxX + padX), clamp(maxY + padY)}, d{clamp(minX - padX), clamp(maxY + padY)};
    auto* lines = camera.GetComponent<Chess::VectorLines>();
    if (!lines) lines = camera.gameObject()->AddComponent<Chess::VectorLines>();
    lines->lineWidth = 6;
    lines->lineColor = {0.2f, 0.95f, 1.0f, 0.85f};
    // The lines' own start gives two lines of its own; from then on the frame moves point by point.
    if (!lines->HasStarted() || lines->linePoints.size() != 1 || lines->linePoints[0].size() != 5)
      lines->InitializeLines({{a, b, c, d, a}});
    else
      lines->UpdateLines({{a, b, c, d, a}});
  }

  pf::Ref<pf::GameObject> drawn_;
  int drawnRow_ = -1;
  size_t drawnCount_ = 0;
  float drawnY_ = 0;
};

}  // namespace

// Runs in three stages kept by two flags: waiting for the board, waiting for the engine, and done.
// A failed engine start goes straight to done, so it is tried once and the error stays on screen.
void ChessEditorDemo::Update() {
  Chess::LevelEditorManager* editor = Editor(*this);
  if (!editor || !editor->levelBoardManager) return;
  Chess::BoardManager& board = *editor->levelBoardManager;
  if (!started_) {
    if (board.objs.size() < 2) return;  // the editor builds its boards in its first frame
    started_ = true;
    PlacePuzzle(board, kPuzzle);
    if (!CommunicateWithEngine::Communicate()) {
      status = "No engine: " + CommunicateWithEngine::LastError();
      return;
    }
    // The position has to be sent before "go", which searches whatever position was set last.
    CommunicateWithEngine::SendLine(std::string("position fen ") + kPuzzle);
    CommunicateWithEngine::SendLine("go depth 12");
    waiting_ = true;
    status = "Engine: thinking";
    return;
  }
  if (!waiting_) return;
  // A zero timeout only checks for an answer, so the frame is never held up by the search.
  auto reply = CommunicateWithEngine::WaitForReply("bestmove", std::chrono::milliseconds(0));
  if (!reply) {
    // Without this check an engine that exited would leave the status at "thinking" for good. The
    // reply is looked for first, so an answer already received still counts.
    if (!CommunicateWithEngine::Process() || !CommunicateWithEngine::Process()->running()) {
      waiting_ = false;
      status = "Engine: stopped without a move";
    }
    return;
  }
  waiting_ = false;
  // "bestmove " takes 9 characters and the two squares 4 more, hence the minimum of 13. From
  // "bestmove e7e8q" this keeps "e7e8" and drops the promotion letter.
  engineMove = reply->size() >= 13 ? reply->substr(9, 4) : "";
  // The length is tested first, so the indexes that follow are within the text.
  if (engineMove.size() != 4 || !Chess::LevelEditorManager::IsValidPositionNotation(engineMove[0], engineMove[1]) ||
      !Chess::LevelEditorManager::IsValidPositionNotation(engineMove[2], engineMove[3])) {
    status = "Engine: no move (" + *reply + ")";
    engineMove.clear();
    return;
  }
  status = "Engine's move: " + engineMove + (engineMove == kSolution ? ", the puzzle's answer" : ", not the puzzle's answer");
  if (auto* drawer = gameObject()->GetComponentInChildren<Chess::LineDrawer>()) {
    // Board positions are in world space while the drawer takes points relative to itself, so its
    // own position is subtracted. From (3, 2) with the drawer at (1, 1), the point is (2, 1).
    pf::Vec3 from = board.BoardToWorldPosition(SquareOf(engineMove.substr(0, 2)));
    pf::Vec3 to = board.BoardToWorldPosition(SquareOf(engineMove.substr(2, 2)));
    pf::Vec3 origin = drawer->transform().position();
    drawer->DrawLine({from.x - origin.x, from.y - origin.y}, {to.x - origin.x, to.y - origin.y});
    drawer->HighLightPosition({to.x - origin.x, to.y - origin.y});
  }
}

// Ends the engine process together with the demo, so it does not keep running after the scene is
// left.
void ChessEditorDemo::OnDestroy() { CommunicateWithEngine::StopEngine(); }

void RegisterChessScenes(pf::Engine& engine, pf::SceneManager::Builder buildGameScreen) {
  if (GameContext::Of(engine).Own<BuildFlags>().releaseVersion) return;
  engine.RegisterScene(kChessEditorScene, BuildChessEditor);
  engine.RegisterScene(kDebugDrawScene, [buildGameScreen](pf::Scene& scene) {
    // The game screen's builder is optional; without it the overlay finds no level and draws
    // nothing.
    if (buildGameScreen) buildGameScreen(scene);
    Chess::LineDrawer::RegisterTemplates();
    pf::GameObject::Create("DebugDraw")->AddComponent<DebugDrawOverlay>();
  });
}

}  // namespace app
