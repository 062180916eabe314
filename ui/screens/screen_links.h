#pragma once
// What the screens ask of the folders above them: the internet gate, the loading screen's
// pictures, the story player the view stack follows and the characters a text's link names.
// Filled once by app/.
#include <string>
#include <vector>

#include "foundation/links.h"
#include "platform/render/sprite.h"

class BaseScreen;

struct ScreenLinks : LinkTable {
  ScreenLinks() : LinkTable("ScreenLinks") {}

  // Whether the internet is reachable, asked before network popups and requests; unfilled, it is.
  Link<bool()> isInternetReachable{*this, "isInternetReachable"};
  // The pictures of the released characters on the loading screen; none shows no picture.
  Link<std::vector<pf::SpritePtr>()> releasedCharacterPictures{*this, "releasedCharacterPictures"};
  // Whether a story or tutorial is playing, and ending it at once (a view closes during a story).
  Link<bool()> isInStory{*this, "isInStory"};
  Link<void()> endStory{*this, "endStory"};

  // Whether a character of that name exists, and opening its info popup on a screen (a text's
  // "character/<name>" link).
  Link<bool(const std::string& name)> isCharacterName{*this, "isCharacterName"};
  Link<void(BaseScreen& screen, const std::string& name)> openCharacterInfo{*this, "openCharacterInfo"};

  static ScreenLinks& Get() { return GameContext::Current().Links<ScreenLinks>(); }
};
