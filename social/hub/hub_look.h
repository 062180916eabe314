#pragma once
// The player-info hub's looks on our own art: the tab bar with a badge on every tab, the own
// profile and statistics pages, the map's panel and the popup built from one list of tabs, and
// the hub's introduction story.
#include <functional>
#include <string>
#include <vector>

#include "progression/story/story.h"

namespace pf {
class GameObject;
}
class Panel;
class PlayerInfoPanel;
class PlayerInfoView;

namespace HubLook {

// Each tab's page is 1080 x 1720 around its centre.
inline constexpr float kPageWidth = 1080, kPageHeight = 1720;

// One tab: its button's text token and the builder of its panel on the tab's page (what it
// answers is not used). The page is the tab's view; the first panel on it or under it is the
// tab's panel, a reward panel if there is one; a page without one is a tab without a panel.
struct Tab {
  std::string token;
  std::function<void(pf::GameObject* page)> build;
};

// The own profile: the card, the title slots and the subscription claims.
Panel* BuildProfilePanel(pf::GameObject* page);
// The lifetime statistics.
Panel* BuildStatisticsPanel(pf::GameObject* page);
// The friends and their requests and gifts; the pending count of the own document, when it
// arrives, joins the tab's badge, and each showing of the hub redraws the last document.
Panel* BuildSocialPanel(pf::GameObject* page);

// The hub as the level map's profile panel, on a root that fills the parent (1080 x 1920).
PlayerInfoView* BuildView(pf::GameObject* parent, const std::vector<Tab>& tabs);
// Registers "Popups/PlayerInfoPopup" with these tabs.
void RegisterPopupTemplate(std::vector<Tab> tabs);

// "PlayerInfoViewIntro": the fox shows the profile, the bear the tabs and their badges.
PellmoraKit::Story IntroStory();

}  // namespace HubLook
