/*
 * Covers three ways of switching tabs: a navigation group that ties tabs to a sliding strip of
 * panels, a tab system, and a controller that shows one view per tab. The tests build the object
 * trees by hand, then click and compare indices, callbacks and positions. The index changes at
 * once while the slide needs stepped time, so the order of steps and checks matters. Whether a
 * listener is added before or after the first step decides if it hears the initial selection.
 */
#include "ui/screens/tabs.h"

#include <gtest/gtest.h>

#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace {

using pf::PlayerPrefs;

// Counts what its group tells it.
class CountingPanel : public Panel {
 public:
  // The overrides only count and don't call the base class, so hides and resumes can be checked
  // without side effects.
  int inits = 0, hides = 0, resumes = 0;
  void Init() override { ++inits; }
  void OnHide() override { ++hides; }
  void OnResume() override { ++resumes; }
};

class TabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  pf::HeadlessRunner runner;
};

// The level map's bottom bar: five tabs over five panels.
struct MapNavigation {
  Orvik::UI::NavigationGroup* navigation;
  Orvik::UI::TabGroup* tabs;
  Orvik::UI::PanelGroup* panels;
  std::vector<CountingPanel*> pages;
  std::vector<MenuTabButton*> buttons;

  // Entry i gives the unlock level of tab i, which belongs to panel i, so both lists always have
  // the same length. The default panel is 2, so at least three entries are needed.
  explicit MapNavigation(std::vector<int> unlockLevels) {
    pf::GameObject* root = pf::CreateUIObject("Navigation");
    navigation = root->AddComponent<Orvik::UI::NavigationGroup>();
    tabs = pf::CreateUIObject("Tabs", root)->AddComponent<Orvik::UI::TabGroup>();
    panels = pf::CreateUIObject("Panels", root)->AddComponent<Orvik::UI::PanelGroup>();
    for (int unlock : unlockLevels) {
      pages.push_back(pf::CreateUIObject("Page", panels->gameObject())->AddComponent<CountingPanel>());
      panels->panels.emplace_back(pages.back());
      buttons.push_back(pf::CreateUIObject("Tab", tabs->gameObject())->AddComponent<MenuTabButton>());
      buttons.back()->unlockLevelIdx = unlock;
      tabs->tabs.emplace_back(buttons.back());
    }
    // The links must be in place before the caller's first step, which is when the opening panel
    // is chosen.
    navigation->tabGroup = tabs;
    navigation->panelGroup = panels;
    navigation->defaultPanelIdx = 2;
  }
  // Position of the whole strip. Panel i rests at -(i + 0.5) * 1080, so panel 0 is at -540 and
  // panel 2 at -2700.
  float X() const { return panels->GetComponent<pf::RectTransform>()->anchoredPosition().x; }
};

TEST_F(TabsTest, ASuggestionChoosesTheFirstPanelOnce) {
  const struct {
    const char* suggestion;
    int panel;
  } cases[] = {{"Gacha", 3}, {"Shop", 0}, {"Character", 1}, {"Profile", 2}, {"", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggestion);
    // Stored before the map's first step, since the suggestion is read while the navigation
    // starts.
    PlayerPrefs::SetString("suggestion", c.suggestion);
    MapNavigation map({0, 0, 0, 0, 0});
    runner.Step();
    EXPECT_EQ(map.panels->currentPanelIdx, c.panel);
    EXPECT_EQ(map.tabs->currentTabIdx, c.panel);
    EXPECT_FLOAT_EQ(map.X(), -(c.panel + 0.5f) * 1080);
    // Exactly one resume shows that the default panel is not opened first and then left for the
    // suggested one.
    EXPECT_EQ(map.pages[static_cast<size_t>(c.panel)]->resumes, 1);
    EXPECT_EQ(map.pages[0]->inits, 1);
    // The suggestion is used up by the first read. The "unset" fallback tells a key that was
    // blanked from one that was removed.
    EXPECT_EQ(PlayerPrefs::GetString("suggestion", "unset"), "");
    pf::Destroy(map.navigation->gameObject());
    runner.Step();
  }
}

TEST_F(TabsTest, TabsSlideThePanelsAndLockedTabsDoNothing) {
  // Level 10 lies below the fifth tab's 20 and above the others' 0, so just that tab is locked.
  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 10);
  MapNavigation map({0, 0, 0, 0, 20});
  runner.Step();
  std::vector<int> events;
  // Added after the first step, so the initial selection is not among the recorded events.
  map.tabs->onTabIndexChanged.Add([&](int i) { events.push_back(i); });

  map.tabs->TabButtonOnClick(map.buttons[4]);  // opens at level 20
  EXPECT_EQ(map.tabs->currentTabIdx, 2);
  EXPECT_TRUE(events.empty());
  map.tabs->SetCurrentTabIndex(7);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "tabIdx : 7 is out of range"));

  map.tabs->TabButtonOnClick(map.buttons[0]);
  // The single entry also shows that neither the locked tab nor index 7 raised an event.
  EXPECT_EQ(events, std::vector<int>{0});
  EXPECT_EQ(map.panels->currentPanelIdx, 0);  // at once, before the slide ends
  EXPECT_EQ(map.pages[2]->hides, 1);
  EXPECT_EQ(map.pages[0]->resumes, 1);
  Panel* after = nullptr;
  // Registered while the slide is running; the callback must wait for its end and then receive the
  // panel arrived at.
  map.panels->ActionAfterSwitchingPanel([&](Panel* p) { after = p; });
  runner.Step();
  // The strip travels from -2700 to -540, so after one frame it must still be below -540.
  EXPECT_LT(map.X(), -0.5f * 1080);  // still on the way
  EXPECT_EQ(after, nullptr);
  runner.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(map.X(), -0.5f * 1080);
  EXPECT_EQ(after, map.pages[0]);
  EXPECT_FLOAT_EQ(map.buttons[0]->transform().localScale().x, MenuTabButton::kSelectedScale);
  EXPECT_FLOAT_EQ(map.buttons[2]->transform().localScale().x, 1);

  // Switching to the current panel slides it back to its rest without hiding it.
  map.panels->GetComponent<pf::RectTransform>()->SetAnchoredPosition({-900, 0});
  map.panels->SwitchToPanel(0);
  runner.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(map.X(), -0.5f * 1080);
  EXPECT_EQ(map.pages[0]->hides, 0);
}

// Three tab buttons, the last of them lockable, each with a mask as its child. The views are
// siblings of the buttons, so hiding a tab would not hide its view.
struct TabBar {
  std::vector<TabButtonController*> buttons;
  std::vector<pf::GameObject*> masks, views;
  LockTabButtonController* locked = nullptr;

  explicit TabBar(pf::GameObject* root) {
    for (int i = 0; i < 3; ++i) {
      pf::GameObject* o = pf::GameObject::Create("Tab", root);
      // The assignment inside the expression keeps the derived pointer in locked, while b needs
      // just the base type.
      TabButtonController* b = i == 2 ? (locked = o->AddComponent<LockTabButtonController>())
                                      : o->AddComponent<TabButtonController>();
      masks.push_back(pf::GameObject::Create("Mask", o));
      b->maskObj = masks.back();
      buttons.push_back(b);
      views.push_back(pf::GameObject::Create("View", root));
    }
    // Must follow the loop, because locked is null until the third button exists.
    locked->lockObj = pf::GameObject::Create("Lock", locked->gameObject());
    locked->Init(true);
  }
};

TEST_F(TabsTest, ALockedTabRefusesInATabSystemButBecomesCurrentInAController) {
  pf::GameObject* systemRoot = pf::GameObject::Create("System");
  TabBar bar(systemRoot);
  auto* system = systemRoot->AddComponent<Orvik::UI::TabSystem>();
  for (auto* b : bar.buttons) system->tabs.emplace_back(b);
  std::vector<int> events;
  system->onTabIndexChanged.Add([&](int i) { events.push_back(i); });
  runner.Step();
  // This listener was added before the first step, so it does hear the initial selection of tab 0.
  EXPECT_EQ(events, std::vector<int>{0});
  system->TabButtonOnClick(bar.buttons[1]);
  system->TabButtonOnClick(bar.locked);
  // The refused click leaves index, mask and events as they were after tab 1.
  EXPECT_EQ(system->GetCurrentTabIndex(), 1);
  EXPECT_TRUE(bar.masks[1]->activeSelf());  // still selected
  EXPECT_EQ(events, (std::vector<int>{0, 1}));

  pf::GameObject* controllerRoot = pf::GameObject::Create("Controller");
  TabBar other(controllerRoot);
  auto* controller = controllerRoot->AddComponent<TabSystemController>();
  for (int i = 0; i < 3; ++i) controller->tabs.push_back({other.buttons[static_cast<size_t>(i)], other.views[static_cast<size_t>(i)]});
  std::vector<std::pair<char, int>> calls;
  // The first callback reports a tab becoming current, the second the one being hidden; the last
  // argument is the starting tab.
  controller->Init([&](int i) { calls.push_back({'c', i}); }, [&](int i) { calls.push_back({'h', i}); }, 0);
  EXPECT_TRUE(other.views[0]->activeSelf());
  EXPECT_FALSE(other.views[1]->activeSelf());
  controller->TabButtonOnClick(2);
  EXPECT_EQ(controller->currentTab, 2);
  EXPECT_TRUE(other.views[2]->activeSelf());
  EXPECT_FALSE(other.views[0]->activeSelf());
  controller->TabButtonOnClick(2);  // the current one: nothing
  // This lock covers the whole controller, unlike the lock on a single button, which did not stop
  // tab 2 above.
  controller->isLocked = true;
  controller->TabButtonOnClick(1);
  // Init gives c0, and the click on 2 gives h0 before c2. The repeated click and the click under
  // the lock add nothing.
  EXPECT_EQ(calls, (std::vector<std::pair<char, int>>{{'c', 0}, {'h', 0}, {'c', 2}}));
  // Lifted first, so the lock cannot be what stops the out of range call.
  controller->isLocked = false;
  controller->TabButtonOnClick(5);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "tabIdx 5 out of range, return"));
  // A later Init without a click callback is ignored.
  controller->Init({}, {}, 1);
  EXPECT_EQ(controller->currentTab, 2);
}

}  // namespace
