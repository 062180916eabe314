#pragma once
// The composition root: builds the game's context on an engine. It makes the services, fills
// every folder's link table and registers the scenes; the program refuses to start while a link
// is left unfilled.
#include <string>
#include <vector>

#include "foundation/game_context.h"

namespace pf {
class Engine;
}

namespace app {

struct GameOptions {
  bool headless = true;  // no store overlay or ad windows
};

// Every link table of the game, declared on the context so the start-up check sees each one.
void DeclareLinkTables(GameContext& context);

// Builds the whole game on the engine: its context, services, links and scenes. Returns the links
// left unfilled ("Table::link"); empty when the game may start.
std::vector<std::string> BuildGame(pf::Engine& engine, const GameOptions& options);

// The one line the program stops with when links are unfilled; empty when none is.
std::string UnfilledLinksLine(const std::vector<std::string>& missing);

}  // namespace app
