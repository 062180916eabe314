/*
 * Checks where layout groups put their children and which sizes they give them. Tests build a
 * parent with a group, add children with rough or no placement, step a frame so the layout runs,
 * and compare the resulting rectangles. Later tests combine groups with a size fitter and with
 * wrapped text, and the last one pins down when a layout may overwrite a position set from
 * outside.
 */
#include "ui_test_util.h"

namespace {

using uitest::UiTest;

// Lower-left corners of the children in parent coordinates (the parents sit at the origin).
std::vector<pf::Vec2> Corners(const std::vector<pf::GameObject*>& children) {
  std::vector<pf::Vec2> out;
  for (auto* c : children) {
    pf::Rect r = c->GetComponent<pf::RectTransform>()->worldRect();
    out.push_back({r.x, r.y});
  }
  return out;
}

TEST_F(UiTest, HorizontalGroupPlacesChildrenByAlignmentPaddingAndSpacing) {
  auto* canvas = MakeCanvas();
  auto* row = Box(canvas, "row", {0, 0}, {500, 100});
  auto* group = row->AddComponent<pf::HorizontalLayoutGroup>();
  group->padding = {10, 10, 5, 5};
  group->spacing = 20;
  std::vector<pf::GameObject*> kids{Box(row, "a", {300, 300}, {100, 50}), Box(row, "b", {0, 0}, {50, 50}),
                                    Box(row, "c", {0, 0}, {80, 30})};
  // Each of these two is 1000 wide, so counting either one would push the centred row far off.
  Box(row, "hidden", {0, 0}, {1000, 10})->SetActive(false);
  auto* ignored = Box(row, "ignored", {7, 7}, {1000, 10});
  ignored->AddComponent<pf::LayoutElement>()->ignoreLayout = true;

  runner.Step();
  // From the left: 10, then 10 + 100 + 20 = 130, then 130 + 50 + 20 = 200. Children hang from the
  // top padding, so y is 100 - 5 - 50 = 45, and 65 for the one 30 high.
  EXPECT_EQ(Corners(kids), (std::vector<pf::Vec2>{{10, 45}, {130, 45}, {200, 65}}));
  EXPECT_EQ(RT(ignored)->worldRect().x, 7);

  group->childAlignment = pf::TextAnchor::MiddleCenter;
  runner.Step();
  // The row needs 100 + 50 + 80 + 2 * 20 = 270 of the 480 inside the padding. Half of the 210 left
  // plus 10 gives 115.
  EXPECT_EQ(Corners(kids), (std::vector<pf::Vec2>{{115, 25}, {235, 25}, {305, 35}}));
  // Sizes were not controlled.
  EXPECT_EQ(RT(kids[0])->size(), (pf::Vec2{100, 50}));
}

TEST_F(UiTest, VerticalGroupControlsSizesAndSharesSpaceByFlexibility) {
  auto* canvas = MakeCanvas();
  auto* column = Box(canvas, "column", {0, 0}, {300, 400});
  auto* group = column->AddComponent<pf::VerticalLayoutGroup>();
  group->spacing = 10;
  group->childControlWidth = group->childControlHeight = true;
  group->childForceExpandWidth = true;
  float preferred[] = {40, 60, 20};
  std::vector<pf::GameObject*> kids;
  for (int i = 0; i < 3; ++i) {
    auto* k = Box(column, "k" + std::to_string(i), {0, 0}, {10, 10});
    auto* le = k->AddComponent<pf::LayoutElement>();
    le->preferredHeight = preferred[i];
    // The column needs 40 + 60 + 20 plus 20 of spacing, 140 of 400. Only this child is flexible,
    // so it gets all the rest: 20 + 260 = 280.
    if (i == 2) le->flexibleHeight = 1;
    kids.push_back(k);
  }
  runner.Step();
  // Top to bottom: 40, then 60, then the flexible one takes the 260 left over.
  EXPECT_EQ(RT(kids[0])->worldRect(), (pf::Rect{0, 360, 300, 40}));
  EXPECT_EQ(RT(kids[1])->worldRect(), (pf::Rect{0, 290, 300, 60}));
  EXPECT_EQ(RT(kids[2])->worldRect(), (pf::Rect{0, 0, 300, 280}));
}

TEST_F(UiTest, GridFillsRowsAndSizeFitterTakesItsPreferredSize) {
  auto* canvas = MakeCanvas();
  auto* grid_object = Box(canvas, "grid", {0, 0}, {400, 300});
  auto* grid = grid_object->AddComponent<pf::GridLayoutGroup>();
  grid->cellSize = {100, 100};
  grid->spacing = {10, 10};
  grid->constraint = pf::GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 3;
  std::vector<pf::GameObject*> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(Box(grid_object, "cell" + std::to_string(i), {0, 0}, {5, 5}));
  runner.Step();
  // Rows fill from the top: the first is at 300 - 100 = 200, the second 110 lower at 90 with the
  // two remaining cells.
  EXPECT_EQ(Corners(kids), (std::vector<pf::Vec2>{{0, 200}, {110, 200}, {220, 200}, {0, 90}, {110, 90}}));
  EXPECT_EQ(RT(kids[4])->size(), (pf::Vec2{100, 100}));

  auto* fitter = grid_object->AddComponent<pf::ContentSizeFitter>();
  fitter->horizontalFit = fitter->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  runner.Step();
  // Three columns and two rows with gaps: 3 * 100 + 2 * 10 = 320 and 2 * 100 + 10 = 210.
  EXPECT_EQ(RT(grid_object)->size(), (pf::Vec2{320, 210}));
}

TEST_F(UiTest, WrappedTextHeightsDriveAFittedColumn) {
  auto* canvas = MakeCanvas();
  auto* column = Box(canvas, "column", {0, 0}, {100, 10});
  auto* group = column->AddComponent<pf::VerticalLayoutGroup>();
  group->spacing = 5;
  group->childControlWidth = group->childControlHeight = group->childForceExpandWidth = true;
  // Only the height is fitted. The width stays 100, which is what makes the text wrap.
  column->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  auto add_text = [&](const std::string& s) {
    auto* t = pf::CreateUIObject("text", column)->AddComponent<pf::Text>();
    t->fontSize = 20;  // 10 units a character without a renderer's metrics
    t->text = s;
    return t;
  };
  // "hello world" would need 110 units, so the line breaks after "hello", and "world foo" fits in
  // 90. At 20 a line that gives the 40 in the sum below.
  auto* two_lines = add_text("hello world foo");
  add_text("hi");
  runner.Step();
  EXPECT_EQ(two_lines->GetLayout().lineCount, 2);
  EXPECT_EQ(RT(column)->size().y, 40 + 5 + 20);
}

TEST_F(UiTest, UnchangedLayoutKeepsATweenedChildButAChangedOneReplacesIt) {
  auto* canvas = MakeCanvas();
  auto* row = Box(canvas, "row", {0, 0}, {500, 100});
  row->AddComponent<pf::HorizontalLayoutGroup>()->spacing = 10;
  auto* a = Box(row, "a", {0, 0}, {100, 100});
  auto* b = Box(row, "b", {0, 0}, {100, 100});
  runner.Step();
  ASSERT_EQ(RT(b)->worldRect().x, 110);

  pf::Vec3 p = b->transform().localPosition();
  b->transform().SetLocalPosition({p.x, p.y + 30, p.z});  // a bounce tween
  // The group's inputs are the same as before, so these frames must leave the moved child alone.
  runner.Step(2);
  EXPECT_EQ(RT(b)->worldRect().y, 30);

  RT(a)->SetSizeDelta({150, 100});  // the layout's input changed: it lays out again
  runner.Step();
  // 150 + 10 = 160. The new pass also writes y, which wipes out the offset of 30.
  EXPECT_EQ(RT(b)->worldRect().x, 160);
  EXPECT_EQ(RT(b)->worldRect().y, 0);

  // A forced rebuild writes even when nothing changed.
  b->transform().SetLocalPosition({p.x, p.y + 30, p.z});
  // No step follows: the rebuild places the children before it returns.
  pf::LayoutRebuilder::ForceRebuild(RT(row));
  EXPECT_EQ(RT(b)->worldRect().y, 0);
}

}  // namespace
