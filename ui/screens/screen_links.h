#pragma once
// What the screens ask of the folders above them: the internet gate, the loading screen's
// pictures and the story player the view stack follows. Filled once by app/.
#include <vector>

#include "foundation/links.h"
#include "platform/render/sprite.h"

struct ScreenLinks : LinkTable {
  ScreenLinks() : LinkTable("ScreenLinks") {}

  // Whether the internet is reachable, asked before network popups and requests; unfilled, it is.
  Link<bool()> isInternetReachable{*this, "isInternetReachable"};
  // The pictures of the released characters on the loading screen; none shows no picture.
  Link<std::vector<pf::SpritePtr>()> releasedCharacterPictures{*this, "releasedCharacterPictures"};
  // Whether a story or tutorial is playing, and ending it at once (a view closes during a story).
  Link<bool()> isInStory{*this, "isInStory"};
  Link<void()> endStory{*this, "endStory"};

  static ScreenLinks& Get() { return GameContext::Current().Links<ScreenLinks>(); }
};
