/*
 * Checks the grid that maps board squares to objects and world points, then the level editor built
 * on top of it. The board tests register small named templates, create a board from them and read
 * it back through squares, indexes and positions. The editor tests set up a camera, colours and
 * templates, let one runner step start the editor, and measure the palette, board, labels and
 * camera framing that result. Removed objects are looked for after a further runner step. The last
 * two tests call the editor's move list check and edge search directly.
 */
#include <gtest/gtest.h>

#include "chess/board/board_art.h"
#include "chess/board/board_manager.h"
#include "chess/board/color_manager.h"
#include "chess/board/level_editor_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace {

using Chess::BoardManager;
using Chess::BoardSquare;
using Chess::LevelEditorManager;

// Templates "Test/T0".. that make an object of the same name.
std::vector<std::string> NamedTemplates(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    std::string name = "T" + std::to_string(i);
    // The name is captured by value, since the registered function runs long after this loop's
    // variable is gone.
    pf::Resources::RegisterTemplate("Test/" + name, [name](pf::GameObject* parent) { return pf::GameObject::Create(name, parent); });
    keys.push_back("Test/" + name);
  }
  return keys;
}

// Gives "-" both for an empty square and for one off the board; IndexOf tells the two apart.
std::string NameAt(const BoardManager& board, BoardSquare s, int layer = 0) {
  pf::GameObject* o = board.ObjectAt(s, layer);
  return o ? o->Name() : "-";
}

// Templates fill rows from the top while y counts from the bottom, so the index is (h - 1 - y) *
// columns + x. On three columns, square (0, 1) gives (3 - 1 - 1) * 3 + 0 = 3. Square (1, 0) gives
// 7, which is past the seven templates and so becomes -1.
TEST(BoardManager, SevenTemplatesOnThreeColumnsFillThreeRowsFromTheTop) {
  pf::HeadlessRunner runner;
  auto* board = pf::GameObject::Create("Board")->AddComponent<BoardManager>();
  board->CreateBoard(3, NamedTemplates(7), {2, -1}, 2);
  // Seven templates on three columns need a third, partly filled row. xs and ys are the offsets of
  // square (0, 0) from the centre: -(3 - 1) / 2 = -1 for both.
  EXPECT_EQ(board->h, 3);
  EXPECT_FLOAT_EQ(board->xs, -1);
  EXPECT_FLOAT_EQ(board->ys, -1);
  struct Case {
    BoardSquare square;
    int index;
    std::string object;
  } cases[] = {
      {{0, 2}, 0, "T0"}, {{2, 2}, 2, "T2"}, {{0, 1}, 3, "T3"}, {{0, 0}, 6, "T6"},
      {{1, 0}, -1, "-"},  // 7 and 8: past the end of the last, short row
      {{2, 0}, -1, "-"},  {{3, 0}, -1, "-"}, {{0, 3}, -1, "-"}, {{-1, 1}, -1, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(board->IndexOf(c.square), c.index) << c.square.x << "," << c.square.y;
    EXPECT_EQ(NameAt(*board, c.square), c.object) << c.square.x << "," << c.square.y;
    EXPECT_EQ(NameAt(*board, c.square, 1), "-");
  }
  // Squares sit one unit apart around the centre; the objects are there.
  pf::Vec3 a = board->BoardToWorldPosition(0, 0);
  // Centre plus offset plus square: 2 - 1 + 0 = 1 across and -1 - 1 + 0 = -2 up. The top row, two
  // squares higher, is therefore at 0.
  EXPECT_FLOAT_EQ(a.x, 1);
  EXPECT_FLOAT_EQ(a.y, -2);
  EXPECT_FLOAT_EQ(board->ObjectAt({0, 2}, 0)->transform().position().y, 0);
  EXPECT_EQ(board->ObjectAtWorld(board->BoardToWorldPosition(2, 1), 0)->Name(), "T5");
  EXPECT_EQ(board->IndexOfWorld({10, 10, 0}), -1);
}

TEST(BoardManager, WorldPointsRoundToTheNearestSquareAndHalvesToTheEvenOne) {
  pf::HeadlessRunner runner;
  auto* board = pf::GameObject::Create("Board")->AddComponent<BoardManager>();
  board->CreateBoard(4, NamedTemplates(16), {0, 0}, 1);  // square (0, 0) at (-1.5, -1.5)
  struct Case {
    float x, y;
    BoardSquare square;
  } cases[] = {{-1.5f, -1.5f, {0, 0}}, {-1.1f, 0.4f, {0, 2}}, {-1.0f, -1.0f, {0, 0}},  // 0.5 -> 0
               {0.0f, 0.0f, {2, 2}},                                                     // 1.5 -> 2
               {1.0f, 1.0f, {2, 2}},                                                     // 2.5 -> 2
               {-2.0f, 2.0f, {0, 4}}};                                                    // -0.5 -> 0, 3.5 -> 4
  for (const Case& c : cases) EXPECT_EQ(board->WorldToBoardPosition({c.x, c.y, 0}), c.square) << c.x << "," << c.y;
}

TEST(BoardManager, SettingASquareReplacesItsObjectAndOffTheBoardChangesNothing) {
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  // The fifth template stays off the starting board, so an object named T4 can only come from
  // SetObject.
  auto keys = NamedTemplates(5);
  auto* board = pf::GameObject::Create("Board")->AddComponent<BoardManager>();
  board->CreateBoard(2, {keys[0], keys[1], keys[2], keys[3]}, {0, 0}, 2);
  pf::GameObject* placed = board->SetObject({1, 1}, keys[4], 1);
  ASSERT_NE(placed, nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "Set Game Object : T4"));
  EXPECT_EQ(placed->Parent(), board->gameObject());
  // Two columns around a centre of 0 stand at -0.5 and 0.5.
  EXPECT_FLOAT_EQ(placed->transform().position().x, 0.5f);
  EXPECT_EQ(board->ObjectAt({1, 1}, 1), placed);
  EXPECT_EQ(NameAt(*board, {1, 1}), "T1");  // layer 0 untouched

  // The reference turns false once its object is destroyed. The plain pointer gives no such sign
  // and must not be followed after the step.
  pf::Ref<pf::GameObject> first = placed;
  pf::GameObject* second = board->SetObject({1, 1}, keys[0], 1);
  runner.Step();
  EXPECT_FALSE(first);  // the old one is gone
  EXPECT_EQ(board->ObjectAt({1, 1}, 1), second);
  // Nothing new is placed by this call, but the object that stood there is still removed.
  EXPECT_EQ(board->SetObject({1, 1}, "", 1), nullptr);
  runner.Step();
  EXPECT_EQ(board->ObjectAt({1, 1}, 1), nullptr);

  // Comparing the child count shows that a refused square leaves no stray object under the board.
  int children = board->gameObject()->ChildCount();
  EXPECT_EQ(board->SetObject({2, 0}, keys[4], 0), nullptr);
  EXPECT_EQ(board->SetObject({0, -1}, keys[4], 0), nullptr);
  EXPECT_EQ(board->gameObject()->ChildCount(), children);

  // The four starting objects are back and objs is down to one entry. Square (0, 0) has index (2 -
  // 1 - 0) * 2 + 0 = 2, hence T2.
  board->ResetBoard();
  runner.Step();
  EXPECT_EQ(board->gameObject()->ChildCount(), 4);
  EXPECT_EQ(board->objs.size(), 1u);
  EXPECT_EQ(NameAt(*board, {0, 0}), "T2");
}

// Builds a small editor scene and starts it. The editor, its boards and the camera live in the
// runner's scene; the fixture keeps just a pointer to the editor.
class EditorTest : public testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    auto* camera = pf::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    // The depth of -10 is checked again after framing, which may move the camera up or down but
    // not along z.
    camera->transform().SetPosition({0, 0, -10});
    camera->AddComponent<pf::Camera>();
    // Created before the step that starts the editor, since the tiles are coloured from this
    // palette as the boards are built.
    pf::GameObject::Create("Colors")->AddComponent<Chess::ColorManager>();
    auto pieces = Chess::BoardArt::RegisterTemplates();
    // The scene's settings; the editor builds its boards when it starts.
    auto* root = pf::GameObject::Create("Editor");
    editor = root->AddComponent<LevelEditorManager>();
    editor->paletteBoard = pf::GameObject::Create("Palette", root)->AddComponent<BoardManager>();
    editor->levelBoardManager = pf::GameObject::Create("Board", root)->AddComponent<BoardManager>();
    editor->tileTemplate = Chess::BoardArt::kTile;
    editor->notationTemplate = Chess::BoardArt::kNotation;
    editor->pieceTemplates = pieces;
    editor->spacing = 1;
    // Runs the editor's start, so the fields above have to be set by now.
    runner.Step();
  }
  pf::HeadlessRunner runner;
  LevelEditorManager* editor = nullptr;
};

TEST_F(EditorTest, BuildsThePaletteAndACheckeredBoardWithNotationsInFrame) {
  ASSERT_FLOAT_EQ(editor->aspectRatio, 1920.f / 1080.f);
  BoardManager& board = *editor->levelBoardManager;
  // The twelve pieces fill the palette from the top left: index 0 is at (0, 1) and index 11 at (5,
  // 0).
  EXPECT_EQ(editor->paletteBoard->h, 2);  // twelve pieces, six to a row
  EXPECT_EQ(NameAt(*editor->paletteBoard, {0, 1}), "WhiteKing");
  EXPECT_EQ(NameAt(*editor->paletteBoard, {5, 0}), "BlackPawn");
  // The board's centre is below the palette: spacing, half the palette and half the board.
  EXPECT_FLOAT_EQ(board.transform().position().y, -(1 + 1 + 4));
  pf::Color dark = Chess::ColorManager::Instance()->colorPalette.DarkTileColor;
  struct Case {
    const char* square;
    bool dark;
  } cases[] = {{"a1", true}, {"b1", false}, {"a2", false}, {"h8", true}, {"e4", false}, {"d4", true}};
  for (const Case& c : cases) {
    // Letters and digits both become 0-based, so "e4" is (4, 3). A square is dark when the sum is
    // even: d4 gives 3 + 3 = 6, e4 gives 4 + 3 = 7.
    BoardSquare s{c.square[0] - 'a', c.square[1] - '1'};
    pf::GameObject* tile = board.ObjectAt(s, 0);
    ASSERT_NE(tile, nullptr) << c.square;
    EXPECT_EQ(tile->Name(), c.dark ? "blackTile" : "whiteTile") << c.square;
    pf::Color got = tile->GetComponent<pf::SpriteRenderer>()->color();
    // Compared with the flag, so a light tile fails if it carries the dark colour.
    EXPECT_EQ(got.r == dark.r && got.g == dark.g, c.dark) << c.square;
  }
  // Must stop the test on failure, because labels 7 and 15 are read below. Files come first, as 0
  // to 7, then ranks, as 8 to 15.
  ASSERT_EQ(editor->notations().size(), 16u);
  std::string texts;
  for (auto& label : editor->notations()) texts += label->GetComponent<Chess::NotationLabel>()->text();
  EXPECT_EQ(texts, "abcdefgh12345678");
  pf::Vec3 h1 = editor->notations()[7]->transform().position(), r8 = editor->notations()[15]->transform().position();
  pf::Vec3 h1Square = board.BoardToWorldPosition(7, 0), a8Square = board.BoardToWorldPosition(0, 7);
  // A square reaches 0.5 from its centre, so these offsets put the labels near its edges: files at
  // the bottom left, ranks near the top.
  EXPECT_FLOAT_EQ(h1.x, h1Square.x - 0.4f);
  EXPECT_FLOAT_EQ(h1.y, h1Square.y - 0.35f);
  EXPECT_FLOAT_EQ(r8.y, a8Square.y + 0.4f);
  // Width 8 at this aspect needs more than the height of 1 + 2 + 8.
  pf::Camera* camera = pf::Camera::main();
  // The ratio is height over width here. Half the width, 4, times 1.778 gives about 7.11, more
  // than the 5.5 that is half the height of 11, and the larger one is used.
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 4 * 1920.f / 1080.f);
  // The palette's top edge is at 1 and the board's bottom edge at -6 - 4 = -10; the middle is
  // -4.5.
  EXPECT_FLOAT_EQ(camera->transform().position().y, -4.5f);
  EXPECT_FLOAT_EQ(camera->transform().position().z, -10);

  editor->CreateBoards();  // a rebuild replaces boards and labels
  // Lets the replaced tiles and labels go before they are counted; without it the old ones could
  // still be there.
  runner.Step();
  EXPECT_EQ(board.gameObject()->ChildCount(), 64);
  EXPECT_EQ(editor->gameObject()->GetComponentsInChildren<Chess::NotationLabel>().size(), 16u);
}

// A list for n moves holds n moves and the n - 1 replies between them, so 2 needs three entries
// and 1 needs one. Entries are parted by exactly one space, with none at the end, and use lower
// case files a to h and ranks 1 to 8. The form alone is checked: "a1h8" passes without asking
// whether a piece could move so.
TEST(LevelEditor, MoveListsMustHoldTheMovesAndRepliesAsSquarePairs) {
  pf::HeadlessRunner runner;
  auto* editor = pf::GameObject::Create("Editor")->AddComponent<LevelEditorManager>();
  struct Case {
    const char* pgn;
    int moves;
    bool valid;
  } cases[] = {
      {"e2e4 e7e5 g1f3", 2, true},  {"e2e4 e7e5 g1f3", 1, false}, {"e2e4 e7e5 g1f3", 3, false},
      {"e2e4 e7e9 g1f3", 2, false}, {"e2e4 i7e5 g1f3", 2, false}, {"e2e4  e7e5", 2, false},
      {"e2e4", 1, true},            {"a1h8", 1, true},            {"e2e4 ", 1, false},
      {"", 1, false},               {"E2e4", 1, false},           {"e2e4x", 1, false},
      {"e0e4", 1, false},
  };
  for (const Case& c : cases) {
    editor->PGN = c.pgn;
    editor->requiredMoves = c.moves;
    EXPECT_EQ(editor->IsValidPGN(), c.valid) << '"' << c.pgn << "\" for " << c.moves;
  }
}

// With sign true the search runs from 0 up, otherwise from limit - 1 down, and returns the first
// index where the function is false, or -1 if there is none. From 7 down, above(4) holds for 7, 6
// and 5 and fails at 4. A limit of 0 gives -1 even though below(0) would fail at once, as there is
// no index to try.
TEST(LevelEditor, EdgeCaseIsTheFirstFailureFromEitherEnd) {
  auto below = [](int n) { return [n](int i) { return i < n; }; };  // true up to n - 1
  auto above = [](int n) { return [n](int i) { return i > n; }; };
  struct Case {
    int limit;
    bool sign;
    std::function<bool(int)> func;
    int expected;
  } cases[] = {{8, true, below(3), 3}, {8, true, below(8), -1}, {8, false, above(4), 4},
               {8, false, above(-1), -1}, {0, true, below(0), -1}, {8, false, below(8), -1},
               {8, false, below(3), 7}};
  for (const Case& c : cases)
    EXPECT_EQ(LevelEditorManager::GetEdgeCase(c.limit, c.sign, c.func), c.expected) << c.limit << " " << c.sign;
}

}  // namespace
