#pragma once
// "ChatDemo": the world chat room and the map's chat box filled with sample lines (a player's,
// one with tags typed in it, a gacha announcement), for a look at their rows. Nothing is sent.
#include "platform/core/scene.h"

namespace app {

inline constexpr const char* kChatDemoScene = "ChatDemo";
void BuildChatDemo(pf::Scene& scene);

}  // namespace app
