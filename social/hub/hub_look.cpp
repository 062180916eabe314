/*
 * Builds the object trees of the player-info hub, both for the level map and as a popup template,
 * from a list of tabs. BuildTabs does the shared part: for each tab it makes a button and a page,
 * lets the tab's builder fill the page, and enters both in the TabSystemController in list order,
 * so a tab's index is its place in the list. The profile, statistics and social functions can
 * serve as such builders. The code here counts no rewards itself; the social page gets a small
 * component that passes calls between the hub and its panel.
 */
#include "social/hub/hub_look.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "characters/profile/profile_views.h"
#include "economy/daily/daily_templates.h"
#include "economy/shop/subscriptions.h"
#include "economy/ui/reward_views.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/friends/friends_look.h"
#include "social/friends/social_panel.h"
#include "social/hub/player_info_view.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/tabs.h"

namespace HubLook {
namespace {

using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

constexpr float kTabHeight = 110;

// The tabs' buttons in a row centred at `at`, and their pages under `pages`; each builder fills its
// page. Every button carries a badge, hidden at 0.
void BuildTabs(pf::GameObject* root, TabSystemController* controller, const std::vector<Tab>& tabs, pf::Vec2 at,
               pf::GameObject* pages) {
  // Shares the page width among the tabs with a gap of 12, up to 300 for each button. Four tabs
  // get 1080 / 4 - 12 = 258; three would get 348 and are held at 300. With no tabs the loop below
  // does not run, so the 0 goes unused.
  const size_t n = tabs.size();
  const float width = n == 0 ? 0 : std::min(300.f, kPageWidth / static_cast<float>(n) - 12);
  for (size_t i = 0; i < n; ++i) {
    // Counts from the middle of the row: four tabs of 258 use the factors -1.5, -0.5, 0.5 and 1.5
    // times 270, which puts their centres at -405, -135, 135 and 405 from at.x. In whole numbers
    // the halves would be lost.
    const float x = at.x + (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * (width + 12);
    pf::GameObject* button = Place(root, tabs[i].token + "Tab", {x, at.y}, {width, kTabHeight});
    PopupLook::AddSlicedArt(button, PopupLook::kAcceptArt);
    // Used for the button and for its pale cover, which has the same size, so the caption keeps
    // its spot when the cover comes or goes. It captures by reference and must not outlive this
    // turn of the loop.
    auto label = [&](pf::GameObject* parent, pf::Color color) {
      pf::Text* text = PopupLook::AddText(parent, "Label", Tr(tabs[i].token), {0, 6}, {width - 16, kTabHeight - 14}, 40,
                                          color, pf::TextAnchor::MiddleCenter, true);
      text->resizeTextForBestFit = true;
      text->resizeTextMaxSize = 40;
      text->resizeTextMinSize = 20;
    };
    label(button, pf::Color::White());
    // A tab not shown: the pale button with its name in the titles' brown.
    pf::GameObject* unselected = Place(button, "Unselected", {0, 0}, {width, kTabHeight});
    // The cover lies over the whole button, so its art must not catch pointer hits meant for the
    // button beneath.
    PopupLook::AddSlicedArt(unselected, PopupLook::kDeclineArt, pf::Color{1, 0.97f, 0.9f, 1})->raycastTarget = false;
    label(unselected, Palette::Title);
    auto* tabButton = button->AddComponent<InfoSwitchTabButtonController>();
    tabButton->maskObj = unselected;
    tabButton->rewardIndicator = DailyTemplates::AddBadge(button, {width / 2 - 24, 36});

    pf::GameObject* page = Place(pages, "Page" + std::to_string(i), {0, 0}, {kPageWidth, kPageHeight});
    // A tab may come without a builder. Calling an empty std::function would throw, so the page is
    // left empty instead.
    if (tabs[i].build) tabs[i].build(page);
    // Done for every tab, even one without a panel, so that positions in the controller's list
    // match the index the click below sends.
    controller->tabs.push_back({tabButton, page});
    auto* click = button->AddComponent<pf::Button>();
    // Captured by value, because the loop variable is gone by the time of a click.
    const int idx = static_cast<int>(i);
    PopupLook::OnClick(click, controller, [idx](TabSystemController& t) { t.TabButtonOnClick(idx); });
  }
}

// Hands the social panel's late pending count to the hub and the hub's showings to the panel.
class SocialTabCount : public pf::Component, public LateRewardPanel {
 public:
  pf::Ref<SocialPanel> social;
  void SetRewardRaiser(std::function<void(int)> raise) override {
    // Replaces the raiser set before, so after the hub counts again only the newest one is called.
    if (SocialPanel* s = social.Get()) s->onPendingCountReceived = std::move(raise);
  }
  void PreRenderData() override {
    if (SocialPanel* s = social.Get()) s->PreRenderData();
  }
};

}  // namespace

// The panel is inset by 20 on each side, which gives 1040 x 1680. The relay component goes on the
// page itself, because the page is the tab's view and the hub searches for a LateRewardPanel from
// there.
Panel* BuildSocialPanel(pf::GameObject* page) {
  SocialPanel* social = FriendsLook::BuildSocialPanel(page, {kPageWidth - 40, kPageHeight - 40});
  page->AddComponent<SocialTabCount>()->social = social;
  return social;
}

// The panel component gets references to the card, titles and claims built on the page, and its
// Init and OnResume drive them. The two subscription panels are looked up by type, so
// BuildRewardPanels has to run before the lookups.
Panel* BuildProfilePanel(pf::GameObject* page) {
  auto* panel = page->AddComponent<PlayerInfoPanel>();
  panel->avatarRenderer = ProfileLook::BuildCard(page, {0, 640});
  panel->titlesPanel = ProfileLook::BuildTitles(page, {0, 200});
  pf::GameObject* claims = Place(page, "SubscriptionRewards", {0, -300}, {900, 480});
  Subscriptions::BuildRewardPanels(claims);
  auto* small = claims->GetComponentInChildren<SmallSubscriptionRewardPanel>(true);
  auto* mid = claims->GetComponentInChildren<MidSubscriptionRewardPanel>(true);
  panel->smallSubscriptionRewardPanel = small;
  panel->midSubscriptionRewardPanel = mid;
  // Each card's name above its claims (shown with them, while it runs); the claims' texts fit
  // their buttons.
  const std::pair<SubscriptionRewardPanel*, const char*> cards[] = {{small, "DiamondMonthCard"}, {mid, "VIPMonthCard"}};
  for (const auto& [card, token] : cards) {
    if (!card) continue;
    // Half the card's height, to set the name 8 above the top edge: a card 200 high gets its name
    // at y = 108.
    const float top = card->GetComponent<pf::RectTransform>()->sizeDelta().y / 2;
    PopupLook::AddText(card->gameObject(), "Name", Tr(token), {0, top + 8}, {880, 56}, 40, pf::Color::White(),
                       pf::TextAnchor::MiddleCenter, true);
    for (SubscriptionRewardButton* button : card->gameObject()->GetComponentsInChildren<SubscriptionRewardButton>(true))
      if (pf::Text* text = button->claimRewardText.Get()) {
        // One line: a long text shrinks rather than wraps.
        text->GetComponent<pf::RectTransform>()->SetSizeDelta({390, 64});
        text->resizeTextForBestFit = true;
        // The upper limit is the size the text already has, so the fit can shrink it, down to 20,
        // but not enlarge it.
        text->resizeTextMaxSize = text->fontSize;
        text->resizeTextMinSize = 20;
      }
  }
  return panel;
}

Panel* BuildStatisticsPanel(pf::GameObject* page) { return ProfileLook::BuildStatistics(page, {0, 300}); }

PlayerInfoView* BuildView(pf::GameObject* parent, const std::vector<Tab>& tabs) {
  pf::GameObject* root = pf::CreateUIObject("PlayerInfoView", parent);
  root->GetComponent<pf::RectTransform>()->Stretch();
  auto* view = root->AddComponent<PlayerInfoView>();
  auto* controller = root->AddComponent<TabSystemController>();
  view->tabSystemController = controller;
  // On a root 1920 high the page reaches exactly to the bottom: 1720 around -100 spans -960 to
  // 760. The tab buttons, 110 high around 860, end at 805 and so stay clear of it.
  pf::GameObject* pages = Place(root, "Pages", {0, -100}, {kPageWidth, kPageHeight});
  BuildTabs(root, controller, tabs, {0, 860}, pages);
  return view;
}

void RegisterPopupTemplate(std::vector<Tab> tabs) {
  // The template can be built long after this call and more than once, so the lambda shares
  // ownership of the list. Copies of the lambda then use the same tabs.
  auto shared = std::make_shared<std::vector<Tab>>(std::move(tabs));
  pf::Resources::RegisterTemplate(PlayerInfoPopup::kTemplateKey, [shared](pf::GameObject* parent) {
    pf::GameObject* root = PopupLook::MakeRoot(parent, "PlayerInfoPopup", {1040, 1900});
    PopupLook::AddPanel(root);
    auto* popup = root->AddComponent<PlayerInfoPopup>();
    auto* controller = root->AddComponent<TabSystemController>();
    popup->tabSystemController = controller;
    PopupLook::AddText(root, "Title", Tr("PlayerInfoTitle"), {0, 880}, {800, 100}, 60, Palette::Title,
                       pf::TextAnchor::MiddleCenter, true);
    // The pages as on the map, a little smaller, on the map's sky so that their white captions read.
    pf::GameObject* sky = Place(root, "PagesBack", {0, -60}, {960, 1470});
    PopupLook::AddSlicedArt(sky, PopupLook::kPanelArt, pf::Color{0.42f, 0.66f, 0.9f, 1});
    pf::GameObject* pages = Place(root, "Pages", {0, -60}, {kPageWidth, kPageHeight});
    // At 0.84 a page of 1080 x 1720 measures about 907 x 1445 and fits the 960 x 1470 backing
    // around the same centre. Scaling the parent lets the tab builders keep their full-size
    // coordinates.
    pages->transform().SetLocalScale({0.84f, 0.84f, 1});
    // The tab builders run again for each popup made, so they must not rely on being called just
    // once.
    BuildTabs(root, controller, *shared, {0, 770}, pages);
    pf::Button* ok = PopupLook::AddButton(root, "OKButton", Tr("OK"), {0, -872}, {360, 110}, PopupLook::kAcceptArt);
    PopupLook::OnClick(ok, popup, [](PlayerInfoPopup& p) { p.OnButtonPressed(); });
    pf::Button* close = PopupLook::AddCloseButton(root);
    popup->closeButtonObj = close->gameObject();
    PopupLook::OnClick(close, popup, [](PlayerInfoPopup& p) { p.OnCloseButtonPressed(); });
    return root;
  });
}

// The story's key is the constant that PlayerInfoView::OnResume passes to the story manager; the
// two have to agree for the story to start. The first message keeps the default narrator and
// position, and the second sets its own.
PellmoraKit::Story IntroStory() {
  using PellmoraKit::Message;
  Message profile;
  profile.messageName = "StoryPlayerInfoProfile";
  Message tabs;
  tabs.narratorName = PellmoraKit::NarratorName::Bear;
  tabs.position = Message::NarratorPosition::Right;
  tabs.messageName = "StoryPlayerInfoTabs";
  return PellmoraKit::Story{PlayerInfoView::kIntroStory, {profile, tabs}};
}

}  // namespace HubLook
