#pragma once
// The player-info hub: a tab bar with one panel per tab (the own profile first, then what app/
// places). As the level map's profile panel (PlayerInfoView) it counts what its reward panels hold
// on their tab badges and keeps the sum as the map's profile badge; as the popup (PlayerInfoPopup)
// it only shows the panels and never touches the count.
#include <functional>
#include <vector>

#include "foundation/saved_value.h"
#include "foundation/values.h"
#include "platform/core/object.h"
#include "progression/level_map/tabbed_panel.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"
#include "ui/screens/self_initable.h"

class AvatarRenderer;
class BaseScreen;
class InfoTabButtonController;
class MidSubscriptionRewardPanel;
class SmallSubscriptionRewardPanel;
class TabSystemController;
class TitlesPanel;

struct HubSaves {
  // What can be claimed in the hub's tabs, shown on the map's profile tab. Only the hub writes it,
  // and never below 0.
  static SavedValue<int> RewardCount() { return {Values::PLAYER_INFO_REWARD_COUNT, 0}; }
};

// On a reward tab's view (the reward panel itself or beside it): the tab learns of more claimable
// things after its Init (a reply that comes later); the hub hands it the way to add them, and asks
// it to redraw its last data each time the hub shows.
class LateRewardPanel {
 public:
  virtual ~LateRewardPanel() = default;
  virtual void SetRewardRaiser(std::function<void(int count)> raise) = 0;
  virtual void PreRenderData() {}
};

class PlayerInfoView : public Panel, public PellmoraKit::TabbedPanel {
 public:
  static constexpr const char* kIntroStory = "PlayerInfoViewIntro";

  pf::Ref<TabSystemController> tabSystemController;
  // The tabs' panels by tab index; null for a tab without one.
  std::vector<pf::Ref<Panel>> panels;

  // Counts the reward panels onto their badges and stores the sum; selects tab 0.
  void Init() override;
  // Hides the screen's top bar, resumes the current tab, shows the view, lets the late panels
  // redraw and tells the introduction story once.
  void OnResume() override;
  void OnHide() override;
  void ToTab(int tabIdx) override;
  // The count on a tab's badge; 0 out of range.
  int BadgeCount(int tabIdx) const;

 private:
  void Claimed(int tabIdx);
  void Raised(int tabIdx, int count);
  void ShowBadge(int tabIdx);
  void RefreshMapTabs();
  void HideTopCanvas(bool hide);

  pf::Ref<BaseScreen> screen;
  std::vector<pf::Ref<InfoTabButtonController>> badges;
  std::vector<int> badgeCounts;
  // Bumped by every Init: a callback of an earlier count changes nothing.
  int generation = 0;
};

class PlayerInfoPopup : public Popup, public ISelfInitable {
 public:
  static constexpr const char* kTemplateKey = "Popups/PlayerInfoPopup";

  pf::Ref<TabSystemController> tabSystemController;
  std::vector<pf::Ref<Panel>> panels;

  // Runs every panel's plain Init (no counting, no badges) and selects tab 0.
  void Init() override;
  void OnResume() override;
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
};

// The own-profile tab: the card, the title slots and the subscription claims.
class PlayerInfoPanel : public Panel {
 public:
  pf::Ref<SmallSubscriptionRewardPanel> smallSubscriptionRewardPanel;
  pf::Ref<MidSubscriptionRewardPanel> midSubscriptionRewardPanel;
  pf::Ref<AvatarRenderer> avatarRenderer;
  pf::Ref<TitlesPanel> titlesPanel;

  void Init() override;
  void OnResume() override;
  void RenderSubscriptionInfo();
};
