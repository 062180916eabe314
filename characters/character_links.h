#pragma once
// What the characters ask of the parts above them (the shop, the screens that hold the gacha, the
// story and the chat); filled by app/.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "economy/reward.h"
#include "foundation/links.h"
#include "platform/render/sprite.h"

namespace pf {
class GameObject;
}

class BaseScreen;

struct CharacterLinks : LinkTable {
  CharacterLinks() : LinkTable("CharacterLinks") {}

  // The avatar pictures, one per character and named after it.
  Link<std::vector<pf::SpritePtr>()> avatarPictures{*this, "avatarPictures"};
  // Opens the fill-with-diamonds alert for the gaps over the screen, running fill once the
  // diamonds are paid.
  Link<void(BaseScreen*, const std::vector<EntityGap>&, const std::string&, std::function<void()>)> openDiamondFill{
      *this, "openDiamondFill"};
  // Opens the gacha tab from a roster screen.
  Link<void(BaseScreen*)> toGachaTab{*this, "toGachaTab"};
  // Whether a story is running (the gacha then gives the tutorial's animal).
  Link<bool()> isInStory{*this, "isInStory"};
  // Shows the story's next line.
  Link<void()> nextMessage{*this, "nextMessage"};
  // Sends a system message to a chat channel: the message's name and its parameters.
  Link<void(const std::string&, const std::string&, const std::vector<std::pair<std::string, std::string>>&)>
      sendChatMessage{*this, "sendChatMessage"};

  // Shows the share panel in the gacha reveal's holder for the character just drawn.
  Link<void(pf::GameObject*, const std::string&)> showSharePanel{*this, "showSharePanel"};

  static CharacterLinks& Get() { return GameContext::Current().Links<CharacterLinks>(); }
};
