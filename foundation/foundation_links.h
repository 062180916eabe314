#pragma once
// What foundation asks of the folders above it: the back-end's clock, the host app's activity and
// the story player. Filled once by app/.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/links.h"

class IHostActivity;

struct FoundationLinks : LinkTable {
  FoundationLinks() : LinkTable("FoundationLinks") {}

  // The back-end's clock: asks for its now and answers with Unix milliseconds, or nothing when it
  // could not be reached. Unfilled, the game clock reads the device clock.
  using ServerTimeAnswer = std::function<void(std::optional<int64_t> unixMillis)>;
  Link<void(ServerTimeAnswer)> serverTimeRequest{*this, "serverTimeRequest"};
  // The running host activity the host bridge calls; null when no host app embeds the game.
  Link<std::shared_ptr<IHostActivity>()> findHostActivity{*this, "findHostActivity"};
  // Advances the running story or tutorial to its next message.
  Link<void()> nextStoryMessage{*this, "nextStoryMessage"};

  static FoundationLinks& Get() { return GameContext::Current().Links<FoundationLinks>(); }
};
