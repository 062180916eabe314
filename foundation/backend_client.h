#pragma once
// The game's client to its back-end, owned by the game context: app/ makes it from the server
// setting when it builds the game and hands it over; the game's calls to the back-end take it from
// here, so each game (each engine) has its own client and signed-in session.
#include <memory>

#include "foundation/game_context.h"
#include "platform/cloud/cloud.h"

class BackendClient {
 public:
  // The running game's client. A context handed none (a folder's tests, without app/) makes its
  // own on first use, from the server setting over the data folder.
  static pf::cloud::Cloud& Get();
  // Hands the context its client (app/ when it builds the game; a test its double). The one it
  // had goes.
  static void Use(GameContext& context, std::shared_ptr<pf::cloud::Cloud> cloud);

 private:
  std::shared_ptr<pf::cloud::Cloud> cloud;
};
