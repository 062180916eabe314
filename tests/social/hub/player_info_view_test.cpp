// The player-info hub with reward panels of the test's own: the tabs' counts on their badges and
// in the saved count, claims and late counts, the top bar, ToTab, and the popup that never counts.
#include "social/hub/player_info_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "economy/daily/reward_panel.h"
#include "economy/ui/reward_views.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "characters/profile/profile_views.h"
#include "economy/shop/subscriptions.h"
#include "social/friends/social_panel.h"
#include "social/hub/hub_look.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"
#include "ui/screens/top_canvas_handler.h"

namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A tab that holds `count` claimable things; the test claims them through the hub's callback.
class Claimable : public Panel, public IRewardPanel {
 public:
  int count = 0;
  int countingInits = 0, plainInits = 0, resumes = 0, hides = 0;
  std::function<void()> claim;
  int Init(std::function<void()> getRewardCallback, bool isCountingReward) override {
    if (isCountingReward) ++countingInits;
    claim = std::move(getRewardCallback);
    return count;
  }
  void Init() override { ++plainInits; }
  void OnResume() override {
    ++resumes;
    Panel::OnResume();
  }
  void OnHide() override {
    ++hides;
    Panel::OnHide();
  }
};

// A tab that learns its count after its Init.
class LateClaimable : public Claimable, public LateRewardPanel {
 public:
  std::function<void(int)> raise;
  int replays = 0;
  void SetRewardRaiser(std::function<void(int)> r) override { raise = std::move(r); }
  void PreRenderData() override { ++replays; }
};

class TopBarScreen : public BaseScreen, public ITopCanvasHandler {
 public:
  void HideTopCanvas(bool hide) override { Events().push_back(hide ? "top hidden" : "top shown"); }
};

template <class P>
HubLook::Tab TabOf(P*& made, int count) {
  return {"Tab", [&made, count](pf::GameObject* page) {
            made = page->AddComponent<P>();
            made->count = count;
          }};
}

class PlayerInfoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Events().clear();
    pf::CreateUIObject("Screen")->AddComponent<TopBarScreen>();
  }
  // A plain tab, a tab without a panel, and the given reward tabs after them.
  PlayerInfoView* Build(std::vector<HubLook::Tab> rewardTabs) {
    std::vector<HubLook::Tab> tabs = {{"Plain", [this](pf::GameObject* page) { plainPanel = page->AddComponent<PlainPanel>(); }},
                                      {"Empty", {}}};
    for (auto& tab : rewardTabs) tabs.push_back(std::move(tab));
    view = HubLook::BuildView(pf::CreateUIObject("Holder"), tabs);
    return view;
  }
  RewardIndicator* Badge(int tab) const {
    auto* button = dynamic_cast<InfoTabButtonController*>(view->tabSystemController->tabs[static_cast<size_t>(tab)].tabButton.Get());
    return button ? dynamic_cast<RewardIndicator*>(button->rewardIndicator.Get()) : nullptr;
  }
  static int Saved() { return HubSaves::RewardCount().Get(); }

  class PlainPanel : public Panel {
   public:
    int inits = 0;
    void Init() override { ++inits; }
  };

  pf::HeadlessRunner runner;
  PlayerInfoView* view = nullptr;
  PlainPanel* plainPanel = nullptr;
};

// Tabs of 2 and 3 give 5 on the badges and in the saved count; each claim lowers its tab's badge
// and the saved count by one, a badge at 0 hides, and claims past the count leave it at 0.
TEST_F(PlayerInfoViewTest, TheRewardTabsCountOntoTheirBadgesAndClaimsLowerThem) {
  Claimable *two = nullptr, *three = nullptr;
  Build({TabOf(two, 2), TabOf(three, 3)});
  HubSaves::RewardCount().Set(9);  // what an earlier run left
  view->Init();
  ASSERT_TRUE(two && three);
  EXPECT_EQ(Saved(), 5);
  EXPECT_EQ(two->countingInits, 1);
  EXPECT_EQ(two->plainInits, 0);
  EXPECT_EQ(plainPanel->inits, 1);
  EXPECT_EQ(view->panels[1].Get(), nullptr);
  struct Shown {
    int count;
    bool visible;
  };
  auto expectBadges = [&](std::vector<Shown> shown) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("tab " + std::to_string(i));
      EXPECT_EQ(view->BadgeCount(i), shown[static_cast<size_t>(i)].count);
      EXPECT_EQ(Badge(i)->rewardIndicatorObj->activeSelf(), shown[static_cast<size_t>(i)].visible);
    }
  };
  expectBadges({{0, false}, {0, false}, {2, true}, {3, true}});
  EXPECT_EQ(Badge(3)->rewardCountText->text, "3");

  three->claim();
  EXPECT_EQ(Saved(), 4);
  EXPECT_EQ(Badge(3)->rewardCountText->text, "2");
  two->claim();
  two->claim();
  expectBadges({{0, false}, {0, false}, {0, false}, {2, true}});
  EXPECT_EQ(Saved(), 2);
  for (int i = 0; i < 4; ++i) three->claim();
  expectBadges({{0, false}, {0, false}, {0, false}, {0, false}});
  EXPECT_EQ(Saved(), 0);

  // Counting again starts over; a claim through the earlier count's callback changes nothing.
  std::function<void()> stale = two->claim;
  view->Init();
  EXPECT_EQ(Saved(), 5);
  stale();
  EXPECT_EQ(Saved(), 5);
  EXPECT_EQ(view->BadgeCount(2), 2);
}

// A tab that learns its count later adds it to its badge and the saved count; a negative report
// is refused; each showing asks it to redraw its last data.
TEST_F(PlayerInfoViewTest, ALateTabAddsWhatItLearnsAndRedrawsOnEachShowing) {
  Claimable* two = nullptr;
  LateClaimable* late = nullptr;
  Build({TabOf(two, 2), TabOf(late, 0)});
  view->Init();
  ASSERT_TRUE(late && late->raise);
  EXPECT_EQ(Saved(), 2);
  late->raise(4);
  EXPECT_EQ(view->BadgeCount(3), 4);
  EXPECT_TRUE(Badge(3)->rewardIndicatorObj->activeSelf());
  EXPECT_EQ(Saved(), 6);
  late->raise(-3);
  EXPECT_EQ(Saved(), 6);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "a tab reported -3 new rewards; ignored"));
  late->claim();
  EXPECT_EQ(view->BadgeCount(3), 3);
  EXPECT_EQ(Saved(), 5);
  view->OnResume();
  view->OnResume();
  EXPECT_EQ(late->replays, 2);
}

// A reward panel whose tab button has no badge is left alone and not counted.
TEST_F(PlayerInfoViewTest, ARewardTabWithoutABadgeIsNotInitialisedNorCounted) {
  Claimable *two = nullptr, *three = nullptr;
  Build({TabOf(two, 2), TabOf(three, 3)});
  TabSystemController::Tab& tab = view->tabSystemController->tabs[3];
  tab.tabButton = pf::CreateUIObject("PlainButton", view->gameObject())->AddComponent<TabButtonController>();
  view->Init();
  EXPECT_EQ(three->countingInits + three->plainInits, 0);
  EXPECT_EQ(Saved(), 2);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "reward panel has no corresponding infoTab!"));
}

// Showing hides the screen's top bar and resumes the current tab; hiding shows the bar again and
// hides every tab's panel. A tab without a panel logs when it is chosen.
TEST_F(PlayerInfoViewTest, ShowingAndHidingTheViewMoveTheTopBarAndTheTabs) {
  Claimable* two = nullptr;
  Build({TabOf(two, 2)});
  view->Init();
  view->ToTab(2);
  const int resumes = two->resumes;
  view->OnResume();
  EXPECT_EQ(two->resumes, resumes + 1);
  EXPECT_TRUE(view->gameObject()->activeSelf());
  view->OnHide();
  EXPECT_EQ(Events(), (std::vector<std::string>{"top hidden", "top shown"}));
  EXPECT_GE(two->hides, 1);
  EXPECT_FALSE(two->gameObject()->activeSelf());
  EXPECT_FALSE(view->gameObject()->activeSelf());
  view->ToTab(1);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "panel is null under idx 1"));
}

// ToTab switches as the tab's button would; the current tab, one out of range and a locked bar
// change nothing.
TEST_F(PlayerInfoViewTest, ToTabSwitchesLikeTheButtonExceptCurrentOutOfRangeOrLocked) {
  Claimable *two = nullptr, *three = nullptr;
  Build({TabOf(two, 2), TabOf(three, 3)});
  view->Init();
  view->ToTab(2);
  ASSERT_EQ(view->tabSystemController->currentTab, 2);
  struct Case {
    const char* name;
    int tab;
    bool locked;
    int current;
  };
  const Case cases[] = {{"current", 2, false, 2}, {"past the end", 4, false, 2}, {"negative", -1, false, 2},
                        {"locked", 3, true, 2},    {"another", 3, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int twoResumes = two->resumes, threeResumes = three->resumes, twoHides = two->hides;
    view->tabSystemController->isLocked = c.locked;
    view->ToTab(c.tab);
    view->tabSystemController->isLocked = false;
    EXPECT_EQ(view->tabSystemController->currentTab, c.current);
    const bool switched = c.current != 2;
    EXPECT_EQ(three->resumes, threeResumes + (switched ? 1 : 0));
    EXPECT_EQ(two->hides, twoHides + (switched ? 1 : 0));
    EXPECT_EQ(two->resumes, twoResumes);
    EXPECT_EQ(three->gameObject()->activeSelf(), switched);
  }
}

// The popup runs its panels' plain Init, shows tab 0, and leaves the saved count and the badges.
TEST_F(PlayerInfoViewTest, ThePopupShowsTheTabsWithoutCounting) {
  Claimable* two = nullptr;
  HubLook::RegisterPopupTemplate({{"Plain", {}}, TabOf(two, 2)});
  HubSaves::RewardCount().Set(7);
  pf::GameObject* root = pf::Resources::Instantiate(PlayerInfoPopup::kTemplateKey);
  ASSERT_NE(root, nullptr);
  auto* popup = root->GetComponent<PlayerInfoPopup>();
  popup->Init();
  ASSERT_TRUE(two);
  EXPECT_EQ(two->plainInits, 1);
  EXPECT_EQ(two->countingInits, 0);
  EXPECT_EQ(popup->tabSystemController->currentTab, 0);
  popup->tabSystemController->TabButtonOnClick(1);
  EXPECT_EQ(two->resumes, 1);
  popup->OnResume();
  EXPECT_EQ(two->resumes, 2);
  EXPECT_EQ(HubSaves::RewardCount().Get(), 7);
  auto* button = dynamic_cast<InfoTabButtonController*>(popup->tabSystemController->tabs[1].tabButton.Get());
  auto* badge = dynamic_cast<RewardIndicator*>(button->rewardIndicator.Get());
  EXPECT_FALSE(badge->rewardIndicatorObj->activeSelf());
}

}  // namespace

namespace {

// The own-profile tab redraws from the save each time it shows: the nickname, the subscriber
// mark and the claims of the subscriptions that run.
TEST_F(PlayerInfoViewTest, TheProfileTabRedrawsTheCardAndTheRunningSubscriptionsAsItShows) {
  pf::GameObject* page = pf::CreateUIObject("Page");
  auto* profile = dynamic_cast<PlayerInfoPanel*>(HubLook::BuildProfilePanel(page));
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(profile->smallSubscriptionRewardPanel && profile->midSubscriptionRewardPanel && profile->avatarRenderer);
  profile->Init();
  struct Case {
    bool small, mid;
    const char* nickname;
  };
  for (const Case& c : {Case{true, false, "Pella"}, Case{false, true, "Mora"}, Case{false, false, "Pellmora"}}) {
    SCOPED_TRACE(c.nickname);
    pf::PlayerPrefs::SetInt(Values::IS_SMALL_SUBSCRIPTION, c.small ? 1 : 0);
    pf::PlayerPrefs::SetInt(Values::IS_MID_SUBSCRIPTION, c.mid ? 1 : 0);
    pf::PlayerPrefs::SetString(Values::NICK_NAME, c.nickname);
    profile->OnResume();
    EXPECT_EQ(profile->smallSubscriptionRewardPanel->gameObject()->activeSelf(), c.small);
    EXPECT_EQ(profile->midSubscriptionRewardPanel->gameObject()->activeSelf(), c.mid);
    EXPECT_EQ(profile->avatarRenderer->VIPindicatorObj->activeSelf(), c.mid);
    EXPECT_EQ(profile->avatarRenderer->playerNickNameText->text, c.nickname);
  }
}

}  // namespace

namespace {

// The social tab's pending count arrives with the own document, after the count: it joins the
// tab's badge and the saved count, and each finished row lowers both.
TEST_F(PlayerInfoViewTest, TheSocialTabsLatePendingCountJoinsItsBadge) {
  Claimable* two = nullptr;
  SocialPanel* social = nullptr;
  Build({TabOf(two, 2), {"Friends", [&social](pf::GameObject* page) {
                           social = dynamic_cast<SocialPanel*>(HubLook::BuildSocialPanel(page));
                         }}});
  view->Init();
  ASSERT_NE(social, nullptr);
  EXPECT_EQ(view->panels[3].Get(), social);
  EXPECT_EQ(Saved(), 2);
  ASSERT_TRUE(social->onPendingCountReceived);
  social->onPendingCountReceived(3);
  EXPECT_EQ(view->BadgeCount(3), 3);
  EXPECT_EQ(Badge(3)->rewardCountText->text, "3");
  EXPECT_EQ(Saved(), 5);
  ASSERT_TRUE(social->finishPendingItemCallback);
  social->finishPendingItemCallback();
  EXPECT_EQ(view->BadgeCount(3), 2);
  EXPECT_EQ(Saved(), 4);
}

}  // namespace
