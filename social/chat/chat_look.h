#pragma once
// The chat's views on our UI art: the chat room (list, new-line marker, input line and send
// button) for a holder such as a popup's tab, its two row templates, and the map's chat box.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Orvik::Social {
class ChatRoomController;
class ChatboxController;
}  // namespace Orvik::Social

namespace ChatLook {

// The room filling a `size` rectangle centred in parent; it listens from its start.
Orvik::Social::ChatRoomController* BuildChatRoom(pf::GameObject* parent, pf::Vec2 size);
// Row templates: a player's line (name, time, text) and a system line.
pf::GameObject* BuildPlayerRow(pf::GameObject* parent);
pf::GameObject* BuildSystemRow(pf::GameObject* parent);
// The chat box, its lower-left corner at `corner` (canvas units from the parent's centre).
Orvik::Social::ChatboxController* BuildChatbox(pf::GameObject* parent, pf::Vec2 corner);

}  // namespace ChatLook
