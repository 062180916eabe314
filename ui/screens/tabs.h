#pragma once
// Tabs, sliding panel groups and navigation: a TabGroup of MenuTabButtons joined to a PanelGroup
// of full-width panels by a NavigationGroup (the level map's bottom bar), tab bars of
// TabButtonControllers inside popups (TabSystem, TabSystemController), a swipeable row of pages
// with page dots (SlideWindowPanel), and small multi-state buttons.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "platform/ui/event_system.h"
#include "ui/screens/panel.h"

namespace pf {
class RectTransform;
class UIImage;
}  // namespace pf

// The count badge of a tab; the economy's reward indicator implements it.
class IRewardIndicator : public pf::Component {
 public:
  virtual void Init(int rewardCount) = 0;
  virtual void DecreaseCount() = 0;
};

namespace Orvik::UI {

// A row of full-width panels; the group's own rectangle slides sideways to show one.
class PanelGroup : public pf::Component {
 public:
  std::vector<pf::Ref<Panel>> panels;
  pf::Ref<pf::RectTransform> contentTransform;
  int currentPanelIdx = 0;
  float screenWidthRef = 1080;
  pf::RoutineHandle movingCoroutine;
  float fragTransitionTime = 0.15f;

  void Init(int defaultFragmentIdx, bool triggerOnResume);
  // Hides the old panel and resumes the new one when the index changes; always slides to idx.
  void SwitchToPanel(int idx);
  pf::Vec3 GetFragmentAnchoredPosition(int idx) const;
  Panel* GetCurrentPanel() const;
  void Hide();
  void Resume();
  // Calls back with the current panel once no slide runs.
  void ActionAfterSwitchingPanel(std::function<void(Panel*)> callback);
  bool IsSliding() const { return movingCoroutine && movingCoroutine->IsRunning(); }

 private:
  pf::Routine Slide(int idx);
  pf::Routine AfterSlide(std::function<void(Panel*)> callback);
  Panel* PanelAt(int idx) const;
};

}  // namespace Orvik::UI

// A tab of the level map's bottom bar: open once the saved next level reaches unlockLevelIdx.
class MenuTabButton : public pf::Component {
 public:
  static constexpr float kSelectedScale = 1.5f;

  pf::Ref<pf::UIImage> tabButtonImage;
  int unlockLevelIdx = 0;
  float scalePeriod = 0.15f;

  virtual bool IsSelectable();
  virtual void OnSelected();
  virtual void OnDeselected();
  // Tab buttons take no listeners: throws std::logic_error.
  virtual void AddSelectedListener(std::function<void()> action);
  virtual void Init();
};

// A tab with a count badge read from a saved integer.
class InfoMenuTabButton : public MenuTabButton {
 public:
  std::string rewardCountEntryName;
  pf::Ref<IRewardIndicator> rewardIndicator;
  void Init() override;
};

namespace Orvik::UI {

class TabGroup : public pf::Component {
 public:
  using OnTabIndexChangedEvent = pf::Event<int>;

  std::vector<pf::Ref<MenuTabButton>> tabs;
  int currentTabIdx = 0;
  OnTabIndexChangedEvent onTabIndexChanged;

  void Init(int defaultTabIdx);
  void SetCurrentTabIndex(int tabIdx);
  void TabButtonOnClick(MenuTabButton* tab);
  void UpdateTabsInfo();
};

// Joins a tab group to a panel group; opens on the saved suggestion once.
class NavigationGroup : public pf::Component {
 public:
  pf::Ref<TabGroup> tabGroup;
  pf::Ref<PanelGroup> panelGroup;
  int defaultPanelIdx = 2;

  void Start() override;
  void Init();
  void CheckSuggestion();
};

}  // namespace Orvik::UI

// A tab of a tab bar: GetSelected shows the selected or unselected look and answers whether the
// selection is accepted.
class TabButtonController : public pf::Component {
 public:
  pf::Ref<pf::GameObject> maskObj;
  virtual bool GetSelected(bool selected);
};

class LockTabButtonController : public TabButtonController {
 public:
  pf::Ref<pf::GameObject> lockObj;
  bool isLocked = false;
  bool GetSelected(bool selected) override;
  void Init(bool locked);
};

class InfoTabButtonController : public TabButtonController {
 public:
  pf::Ref<IRewardIndicator> rewardIndicator;
  virtual void Init(int rewardCount);
  void DecreaseCount();
};

// The mask marks the unselected tabs; the selected one is drawn on top of its siblings.
class InfoSwitchTabButtonController : public InfoTabButtonController {
 public:
  bool GetSelected(bool selected) override;
};

class ToggleSpriteTab : public TabButtonController {
 public:
  pf::Ref<pf::UIImage> buttonImage;
  pf::SpritePtr selectedSprite, unselectedSprite;
  bool GetSelected(bool selected) override;
};

namespace Orvik::UI {

class TabSystem : public pf::Component {
 public:
  using OnTabIndexChangedEvent = pf::Event<int>;

  std::vector<pf::Ref<TabButtonController>> tabs;
  pf::Ref<TabButtonController> currentTab;
  OnTabIndexChangedEvent onTabIndexChanged;

  void Start() override;
  void TabButtonOnClick(TabButtonController* tab);
  void SetCurrentTabIndex(int tabIdx);
  int GetCurrentTabIndex() const;
  bool SelectCurrentTab(bool selected);

 private:
  int IndexOf(const TabButtonController* tab) const;
};

}  // namespace Orvik::UI

// A tab bar that also shows one view object per tab.
class TabSystemController : public pf::Component {
 public:
  struct Tab {
    pf::Ref<TabButtonController> tabButton;
    pf::Ref<pf::GameObject> tabViewObj;
  };

  std::vector<Tab> tabs;
  int currentTab = -1;  // index into tabs; -1 when none
  std::function<void(int)> tabOnClickAction;
  std::function<void(int)> tabOnHideAction;
  bool isLocked = false;
  bool isInitialized = false;

  void Start() override;
  void Init(std::function<void(int)> onClick, std::function<void(int)> onHide, int defaultPanelIdx);
  void TabButtonOnClick(int tabIdx);
  void SelectCurrentTab(bool selected);
};
