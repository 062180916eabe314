#pragma once
// The friend screens on our own art: the social tab (friend list, search view, pending list),
// the friend card, the request, gift and recommendation rows, and the popups
// "Popups/AddFriendPopup" and "Popups/RemoveFriendPopup".
#include "platform/core/math.h"
#include "platform/core/object.h"

class SocialPanel;

namespace FriendsLook {

void RegisterTemplates();
// The social tab filling a parent of the given size (not yet started: the host calls Init and
// OnResume).
SocialPanel* BuildSocialPanel(pf::GameObject* parent, pf::Vec2 size);

pf::GameObject* BuildFriendCard(pf::GameObject* parent);
pf::GameObject* BuildRequestRow(pf::GameObject* parent);
pf::GameObject* BuildGiftRow(pf::GameObject* parent);
pf::GameObject* BuildRecommendRow(pf::GameObject* parent);

}  // namespace FriendsLook
