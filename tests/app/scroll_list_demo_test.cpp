/*
 * Runs the scroll list demo scene headless past the end of its move, then checks that the target
 * row is centred and the pool stays at 15 entries: 14 rows give 2436 of the 2600 needed, 15 give
 * 2610.
 */
#include "app/scroll_list_demo.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

TEST(ScrollListDemoTest, ThousandRowsScrollToTheMiddleWithAFewEntries) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  runner.engine().RegisterScene(ScrollListDemoScreen::kSceneName, ScrollListDemoScreen::Build);
  ASSERT_TRUE(runner.engine().LoadSceneNow(ScrollListDemoScreen::kSceneName));
  // The extra half second puts the checks after the move's full duration.
  runner.StepSeconds(ScrollListDemoScreen::kMoveSeconds + 0.5);

  auto* screen = pf::GameObject::FindObjectOfType<ScrollListDemoScreen>();
  ASSERT_NE(screen, nullptr);
  DemoRow* centred = screen->list.CentralizedObject;
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->CurrentIndex(), ScrollListDemoScreen::kTarget);
  EXPECT_EQ(centred->label->text, "Row 500");
  // 1300 high: 15 rows of 174 are the first to cover twice the view.
  EXPECT_EQ(screen->list.objectPool.size(), 15u);
  EXPECT_EQ(screen->title->text, "1000 rows, 15 entries");
}

}  // namespace
