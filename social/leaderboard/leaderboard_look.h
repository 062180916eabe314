#pragma once
// The look of the daily leaderboards on our UI art: the medals (drawn here), the rows, the lists
// with their countdown, the tab panel, the prize popup and the popup that hosts the panel
// ("Popups/LeaderboardPopup").
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"

class LeaderboardPanel;
class ShortPlayerInfoRenderer;

// The popup the level map opens: the leaderboard panel, resumed while the popup is open.
class LeaderboardPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/LeaderboardPopup";
  pf::Ref<LeaderboardPanel> leaderboardPanel;

  void Start() override;
  // Hides the panel (its countdown stops), then closes like every popup.
  void Close() override;
};

namespace LeaderboardLook {

// The medal of places 1 (gold), 2 (silver) and 3 (bronze); null otherwise.
pf::SpritePtr MedalSprite(int place);
// A row of a list, anchored to the list's top left.
pf::GameObject* BuildEntryRow(pf::GameObject* parent);
// The panel of both lists in tabs, filling size.
LeaderboardPanel* BuildLeaderboardPanel(pf::GameObject* parent, pf::Vec2 size);
// A compact row of one player.
ShortPlayerInfoRenderer* BuildShortPlayerInfo(pf::GameObject* parent);
// "Popups/RankRewardPopup" and "Popups/LeaderboardPopup".
void RegisterTemplates();

}  // namespace LeaderboardLook
