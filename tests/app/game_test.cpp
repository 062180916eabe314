// The composition root: the real game fills every link of every declared table, and a link left
// out is named in the line the program stops with.
#include <gtest/gtest.h>

#include "app/game.h"
#include "foundation/links.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

struct SpareLinks : LinkTable {
  SpareLinks() : LinkTable("SpareLinks") {}
  Link<void()> open{*this, "open"};
};

TEST(GameTest, TheBuiltGameLeavesNoLinkUnfilledAndNamesOneLeftOut) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  EXPECT_EQ(app::UnfilledLinksLine(app::BuildGame(runner.engine(), {})), "");
  // A table the game declares but nothing fills stops the start, by name.
  GameContext::Of(runner.engine()).Links<SpareLinks>();
  EXPECT_EQ(app::UnfilledLinksLine(GameContext::Of(runner.engine()).MissingLinks()),
            "the game can't start, a link is not connected: SpareLinks::open");
}

}  // namespace
