#include "app/player_info_tabs.h"

namespace app {

// One line a tab: its button's text and the builder of its page.
std::vector<HubLook::Tab> PlayerInfoTabs() {
  return {
      {"MenuProfile", HubLook::BuildProfilePanel},
      {"Statistics", HubLook::BuildStatisticsPanel},
      {"FriendsButton", HubLook::BuildSocialPanel},
  };
}

}  // namespace app
