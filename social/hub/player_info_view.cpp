/*
 * Runs the hub once its tabs exist. Init resolves each tab to a panel and keeps panels, badges and
 * counts in lists that share the tab index; the tab bar's callbacks then find the panel to resume
 * or hide by that index. In the map's view, reward panels report back through Claimed and Raised,
 * which update the tab's badge, the saved total and the map's badge. Init has to come first, as it
 * fills the lists and the screen reference the other methods use. The popup takes the same way
 * from tab to panel without counting, and PlayerInfoPanel passes its calls on to the parts of the
 * profile page.
 */
#include "social/hub/player_info_view.h"

#include <algorithm>
#include <string>

#include "characters/profile/profile_views.h"
#include "economy/daily/reward_panel.h"
#include "economy/shop/subscriptions.h"
#include "platform/core/log.h"
#include "progression/level_map/level_screen.h"
#include "progression/story/story_manager.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"
#include "ui/screens/top_canvas_handler.h"

namespace {

// The tab's panel: the reward panel on its view or under it, else the first panel there.
Panel* PanelOf(const TabSystemController::Tab& tab, IRewardPanel** reward) {
  pf::GameObject* view = tab.tabViewObj.Get();
  IRewardPanel* found = view ? view->GetComponentInChildren<IRewardPanel>(true) : nullptr;
  // The popup passes null here, since it does not count rewards.
  if (reward) *reward = found;
  // A cast across from the interface to the panel base. A reward panel that is not a Panel gives
  // null, and the search does not go on to another one.
  if (found) return dynamic_cast<Panel*>(found);
  return view ? view->GetComponentInChildren<Panel>(true) : nullptr;
}

void AddToSavedCount(int delta) {
  // Changes the stored total by a difference and stops at 0: with 0 saved, a delta of -1 leaves 0.
  const int saved = HubSaves::RewardCount().Get();
  HubSaves::RewardCount().Set(std::max(0, saved + delta));
}

}  // namespace

// ---- PlayerInfoView ----

void PlayerInfoView::Init() {
  screen = BaseScreen::Current();
  // The callbacks made below keep the number of their own run, so a claim or a late reply from
  // before a recount cannot alter the new counts.
  ++generation;
  panels.clear();
  badges.clear();
  badgeCounts.clear();
  TabSystemController* tabs = tabSystemController.Get();
  if (!tabs) {
    pf::Log::Error("the player info view has no tab bar");
    return;
  }
  int sum = 0;
  for (size_t i = 0; i < tabs->tabs.size(); ++i) {
    const TabSystemController::Tab& tab = tabs->tabs[i];
    const int idx = static_cast<int>(i);
    IRewardPanel* reward = nullptr;
    Panel* panel = PanelOf(tab, &reward);
    auto* badge = dynamic_cast<InfoTabButtonController*>(tab.tabButton.Get());
    // All three lists grow here, before any continue, so that one index fits them all even when a
    // tab lacks a panel or a badge.
    panels.emplace_back(panel);
    badges.emplace_back(badge);
    badgeCounts.push_back(0);
    if (!reward) {
      if (badge) badge->Init(0);
      if (panel) panel->Init();
      continue;
    }
    if (!badge) {
      pf::Log::Error("reward panel has no corresponding infoTab!");
      continue;
    }
    const pf::Ref<PlayerInfoView> self(this);
    const int run = generation;
    // The raiser is handed over before Init, which may start the request whose reply uses it. It
    // is meant for counts that come after Init: the value Init returns overwrites this tab's
    // count.
    if (auto* late = tab.tabViewObj->GetComponentInChildren<LateRewardPanel>(true)) {
      late->SetRewardRaiser([self, run, idx](int count) {
        if (self && self->generation == run) self->Raised(idx, count);
      });
    }
    const int count = std::max(0, reward->Init(
                                      [self, run, idx] {
                                        if (self && self->generation == run) self->Claimed(idx);
                                      },
                                      true));
    badgeCounts.back() = count;
    badge->Init(count);
    sum += count;
  }
  // Sets the total outright, replacing whatever was saved: tabs with 2, 0 and 3 store 5. Claimed
  // and Raised later adjust it by differences.
  HubSaves::RewardCount().Set(sum);
  // The map's badge read the count before its panels were set up.
  RefreshMapTabs();
  const pf::Ref<PlayerInfoView> self(this);
  // Comes after the loop because both callbacks look up the panels by index, and selecting tab 0
  // may need them.
  tabs->Init(
      [self](int i) {
        if (!self) return;
        if (Panel* p = i >= 0 && i < static_cast<int>(self->panels.size()) ? self->panels[static_cast<size_t>(i)].Get() : nullptr)
          p->OnResume();
        else
          pf::Log::Error("panel is null under idx " + std::to_string(i));
      },
      [self](int i) {
        if (!self || i < 0 || i >= static_cast<int>(self->panels.size())) return;
        if (Panel* p = self->panels[static_cast<size_t>(i)].Get()) p->OnHide();
      },
      0);
  IsInitialized = true;
}

void PlayerInfoView::OnResume() {
  HideTopCanvas(true);
  // The range check also covers a view shown before Init, when there are no panels yet.
  if (TabSystemController* tabs = tabSystemController.Get())
    if (tabs->currentTab >= 0 && tabs->currentTab < static_cast<int>(panels.size()))
      if (Panel* p = panels[static_cast<size_t>(tabs->currentTab)].Get()) p->OnResume();
  Panel::OnResume();
  // Asks the late panels of all tabs, not just the current one, so a tab opened later already
  // shows its last data.
  if (TabSystemController* tabs = tabSystemController.Get())
    for (const TabSystemController::Tab& tab : tabs->tabs)
      if (auto* late = tab.tabViewObj ? tab.tabViewObj->GetComponentInChildren<LateRewardPanel>(true) : nullptr)
        late->PreRenderData();
  if (auto* stories = PellmoraKit::StoryManager::Instance()) stories->CheckStartIntroductionStory(kIntroStory, {});
}

void PlayerInfoView::OnHide() {
  HideTopCanvas(false);
  // Hides every panel rather than just the current one, whichever tab was open.
  for (auto& panel : panels)
    if (panel) panel->OnHide();
  Panel::OnHide();
}

void PlayerInfoView::ToTab(int tabIdx) {
  if (TabSystemController* tabs = tabSystemController.Get()) tabs->TabButtonOnClick(tabIdx);
}

int PlayerInfoView::BadgeCount(int tabIdx) const {
  if (tabIdx < 0 || tabIdx >= static_cast<int>(badgeCounts.size())) return 0;
  return badgeCounts[static_cast<size_t>(tabIdx)];
}

// One call stands for one claimed reward: a badge of 3 and a saved total of 5 become 2 and 4. The
// total is saved before the map is refreshed, because the map's badge reads it.
void PlayerInfoView::Claimed(int tabIdx) {
  if (tabIdx < 0 || tabIdx >= static_cast<int>(badgeCounts.size())) return;
  int& count = badgeCounts[static_cast<size_t>(tabIdx)];
  count = std::max(0, count - 1);
  ShowBadge(tabIdx);
  AddToSavedCount(-1);
  RefreshMapTabs();
}

void PlayerInfoView::Raised(int tabIdx, int count) {
  // A reply with nothing to claim is normal and passes silently, while a negative count is logged.
  // Otherwise the count is added: a badge of 1 raised by 2 shows 3, and the saved total grows by
  // 2.
  if (count <= 0) {
    if (count < 0) pf::Log::Error("a tab reported " + std::to_string(count) + " new rewards; ignored");
    return;
  }
  if (tabIdx < 0 || tabIdx >= static_cast<int>(badgeCounts.size())) return;
  badgeCounts[static_cast<size_t>(tabIdx)] += count;
  ShowBadge(tabIdx);
  AddToSavedCount(count);
  RefreshMapTabs();
}

void PlayerInfoView::ShowBadge(int tabIdx) {
  // Does not check the index; the callers have done so against badgeCounts, which is as long as
  // badges.
  if (InfoTabButtonController* badge = badges[static_cast<size_t>(tabIdx)].Get())
    badge->Init(badgeCounts[static_cast<size_t>(tabIdx)]);
}

void PlayerInfoView::RefreshMapTabs() {
  // Has an effect only when the screen noted by Init is the level map with a tab group; elsewhere
  // there is no badge to refresh.
  if (auto* map = dynamic_cast<PellmoraKit::LevelScreen*>(screen.Get()))
    if (Orvik::UI::TabGroup* tabs = map->tabGroup.Get()) tabs->UpdateTabsInfo();
}

void PlayerInfoView::HideTopCanvas(bool hide) {
  // A screen that does not implement ITopCanvasHandler fails the cast, and its top bar is left as
  // it is.
  if (auto* handler = dynamic_cast<ITopCanvasHandler*>(screen.Get())) handler->HideTopCanvas(hide);
}

// ---- PlayerInfoPopup ----

void PlayerInfoPopup::Init() {
  panels.clear();
  TabSystemController* tabs = tabSystemController.Get();
  if (!tabs) return;
  for (const TabSystemController::Tab& tab : tabs->tabs) {
    Panel* panel = PanelOf(tab, nullptr);
    panels.emplace_back(panel);
    // The Init without arguments, so no claim callback is handed over and nothing done in the
    // popup reaches the view's counts through one.
    if (panel) panel->Init();
  }
  const pf::Ref<PlayerInfoPopup> self(this);
  tabs->Init(
      [self](int i) {
        // A tab without a panel is skipped silently here, while the view logs it. No hide callback
        // is given, so the popup does nothing with the panel being left.
        if (!self || i < 0 || i >= static_cast<int>(self->panels.size())) return;
        if (Panel* p = self->panels[static_cast<size_t>(i)].Get()) p->OnResume();
      },
      {}, 0);
}

void PlayerInfoPopup::OnResume() {
  TabSystemController* tabs = tabSystemController.Get();
  if (!tabs || tabs->currentTab < 0 || tabs->currentTab >= static_cast<int>(panels.size())) return;
  if (Panel* p = panels[static_cast<size_t>(tabs->currentTab)].Get()) p->OnResume();
}

// ---- PlayerInfoPanel ----

void PlayerInfoPanel::Init() {
  if (AvatarRenderer* card = avatarRenderer.Get()) card->Init();
  if (TitlesPanel* titles = titlesPanel.Get()) titles->Init();
  IsInitialized = true;
}

void PlayerInfoPanel::OnResume() {
  // The subscription claims are set up here and not in Init, so they are read anew at each
  // showing. The card is also initialised again, while the titles have an OnResume of their own.
  RenderSubscriptionInfo();
  Panel::OnResume();
  if (AvatarRenderer* card = avatarRenderer.Get()) card->Init();
  if (TitlesPanel* titles = titlesPanel.Get()) titles->OnResume();
}

void PlayerInfoPanel::RenderSubscriptionInfo() {
  if (auto* small = smallSubscriptionRewardPanel.Get()) small->Init();
  if (auto* mid = midSubscriptionRewardPanel.Get()) mid->Init();
}
