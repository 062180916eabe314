/*
 * Builds in code the object trees of the leaderboard popup, with its tabs, lists and rows, and of
 * the prize popup, and wires their buttons to the components that answer them. The popup builder
 * makes the panel, the panel builder makes two lists, and each list keeps BuildEntryRow as the
 * template for its scroll view's rows. Changing texts are built empty and handed to the components
 * to fill. LeaderboardPopup then drives the panel: Start initialises and resumes it, Close hides
 * it. RegisterTemplates ties both popup keys to their builders.
 */
#include "social/leaderboard/leaderboard_look.h"

#include <string>

#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/leaderboard/leaderboard.h"
#include "social/leaderboard/rank_reward_popup.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/tabs.h"
#include "ui/widgets/dynamic_scroll_rect.h"

namespace {

using PopupLook::AddText;
using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

constexpr pf::Vec2 kPopupSize{1000, 1560};
constexpr float kRowWidth = 900, kRowHeight = 150;
constexpr float kPrizeCell = 110;
constexpr float kPrizeRowHeight = 190, kPrizeRowCell = 130;
const pf::Color kRowTint{0.98f, 0.94f, 0.86f, 1};
const pf::Color kGlowTint{1.0f, 0.84f, 0.3f, 1};

pf::SpritePtr DrawMedal(pf::Color metal, const std::string& name) {
  art::Canvas c(128, 128, 64);
  const pf::Color red{0.85f, 0.2f, 0.22f, 1}, blue{0.2f, 0.42f, 0.8f, 1};
  // Two ribbon tails above the disc.
  c.Fill(art::sdf::Polygon({{-0.55f, 0.98f}, {-0.22f, 0.98f}, {0.12f, 0.2f}, {-0.2f, 0.2f}}), red);
  c.Fill(art::sdf::Polygon({{0.55f, 0.98f}, {0.22f, 0.98f}, {-0.12f, 0.2f}, {0.2f, 0.2f}}), blue);
  // Later fills cover earlier ones. The grown disc is painted first and remains visible as a rim
  // 0.07 wide, and the disc itself, whose top is at -0.22 + 0.66 = 0.44, hides the lower ends of
  // the tails at 0.2.
  const auto disc = art::sdf::Circle({0, -0.22f}, 0.66f);
  c.Fill(art::sdf::Grow(disc, 0.07f), art::Shade(metal, 0.55f));
  c.Fill(disc, art::Lit(metal, 0.4f));
  c.Fill(art::sdf::Outline(art::sdf::Circle({0, -0.22f}, 0.5f), 0.035f), art::Shade(metal, 0.75f));
  return pf::Sprite::FromImage(c.ToImage(), 128, name);
}

pf::RectTransform* Rect(pf::GameObject* object) { return object->GetComponent<pf::RectTransform>(); }

pf::Text* PlainText(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size, float fontSize,
                    pf::TextAnchor anchor, bool bold) {
  pf::Text* text = AddText(parent, name, "", center, size, fontSize, Palette::Title, anchor, bold);
  text->richText = false;
  return text;
}

// The player card filling its holder; the name from the network is shown as plain text.
BasicPlayerInfoRenderer* Card(pf::GameObject* holder, pf::Vec2 size) {
  BasicPlayerInfoRenderer* card = BasicPlayerInfoRenderer::Build(holder, {0, 0}, size);
  if (pf::Text* name = card->playerNickNameText.Get()) {
    name->richText = false;
    name->bold = false;
  }
  return card;
}

// The recycling list's view: a masked frame with its viewport and content.
dynamicscroll::DynamicScrollRect* AddListView(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* frame = Place(parent, "List", center, size);
  // The mask keeps rows that scroll past the edge from showing over the countdown and the buttons
  // around the list.
  frame->AddComponent<pf::Mask>();
  frame->AddComponent<pf::UIImage>()->color = pf::Color{0.36f, 0.25f, 0.15f, 0.12f};
  pf::GameObject* viewport = pf::CreateUIObject("Viewport", frame);
  Rect(viewport)->Stretch();
  pf::CreateUIObject("Content", viewport);
  auto* scroll = frame->AddComponent<dynamicscroll::DynamicScrollRect>();
  scroll->horizontal = false;
  return scroll;
}

LeaderBoardRenderer* BuildList(pf::GameObject* parent, const std::string& name, OrvikStat::LeaderboardClass cls,
                               pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, name, center, size);
  auto* list = root->AddComponent<LeaderBoardRenderer>();
  list->leaderboardClass = cls;
  // The pointer is copied into the row data and passed to the prize popup, so it has to point to a
  // table that outlives them.
  list->leaderboardRewardSystem = &LeaderboardRewardSystem::Shipped();
  list->leaderboardEntryTemplate = LeaderboardLook::BuildEntryRow;
  AddText(root, "ResetLabel", Tr("LeaderboardResetsIn"), {-150, size.y / 2 - 40}, {460, 60}, 36, Palette::Body,
          pf::TextAnchor::MiddleRight);
  list->remainTimeToResetText = PlainText(root, "RemainTime", {210, size.y / 2 - 40}, {220, 60}, 40,
                                          pf::TextAnchor::MiddleLeft, true);
  // The list is centered, so 240 leaves 120 above it for the countdown and 120 below for the
  // buttons. In a view 1270 high the list takes 1030 and ends at -515; the buttons, centered at
  // -580 and 100 high, begin at -530.
  const float listHeight = size.y - 240;
  list->verticalScroll = AddListView(root, {0, 0}, {kRowWidth + 20, listHeight});
  pf::Button* prizes = PopupLook::AddButton(root, "PrizesButton", Tr("LeaderboardPrizes"), {-220, -size.y / 2 + 55},
                                            {380, 100}, PopupLook::kAcceptArt);
  OnClick(prizes, list, [](LeaderBoardRenderer& l) { l.ShowRankRewardPopup(); });
  pf::Button* mine = PopupLook::AddButton(root, "MyRankButton", Tr("LeaderboardMyRank"), {220, -size.y / 2 + 55},
                                          {380, 100}, PopupLook::kNeutralArt);
  OnClick(mine, list, [](LeaderBoardRenderer& l) { l.ScrollToCurrentUserPosition(); });
  return list;
}

pf::GameObject* BuildPrizeRow(pf::GameObject* parent) {
  pf::GameObject* row = Place(parent, "PrizeRow", {0, 0}, {820, kPrizeRowHeight - 16});
  PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, kRowTint);
  auto* entry = row->AddComponent<PrizeDescriptionEntry>();
  entry->rankingRangeText = AddText(row, "Ranks", "", {-250, 0}, {280, 80}, 44, Palette::Title,
                                    pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* cells = Place(row, "Rewards", {150, 0}, {480, kPrizeRowHeight - 30});
  auto* rewards = cells->AddComponent<RewardsRenderer>();
  // The cells are built with the same side that the entry is told in rewardCellSide below, so the
  // two have to change together.
  rewards->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, kPrizeRowCell); };
  entry->rewardsRenderer = rewards;
  entry->rewardCellSide = kPrizeRowCell;
  return row;
}

pf::GameObject* BuildRankRewardPopup(pf::GameObject* parent) {
  const pf::Vec2 size{920, 1180};
  pf::GameObject* root = PopupLook::MakeRoot(parent, "RankRewardPopup", size);
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<RankRewardPopup>();
  popup->titleText = AddText(root, "Title", "", {0, size.y / 2 - 80}, {760, 100}, 58, Palette::Title,
                             pf::TextAnchor::MiddleCenter, true);
  AddText(root, "ResetLabel", Tr("LeaderboardResetsIn"), {-130, size.y / 2 - 170}, {420, 60}, 36, Palette::Body,
          pf::TextAnchor::MiddleRight);
  popup->timeText = PlainText(root, "RemainTime", {210, size.y / 2 - 170}, {220, 60}, 40, pf::TextAnchor::MiddleLeft,
                              true);
  popup->prizeDescriptionsHolderT = Place(root, "Prizes", {0, -60}, {840, size.y - 380});
  popup->prizeDescriptionTemplate = BuildPrizeRow;
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {0, -size.y / 2 + 80}, {340, 110},
                                        PopupLook::kAcceptArt);
  OnClick(ok, popup, [](RankRewardPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](RankRewardPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildLeaderboardPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LeaderboardPopup", kPopupSize);
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<LeaderboardPopup>();
  AddText(root, "Title", Tr("LeaderboardTitle"), {0, kPopupSize.y / 2 - 80}, {760, 100}, 60, Palette::Title,
          pf::TextAnchor::MiddleCenter, true);
  // The body is 960 by 1420 and sits 50 below the center of a popup 1560 high: 20 remain free at
  // the sides and the bottom, and 120 at the top for the title.
  pf::GameObject* body = Place(root, "Body", {0, -50}, {kPopupSize.x - 40, kPopupSize.y - 140});
  popup->leaderboardPanel = LeaderboardLook::BuildLeaderboardPanel(body, {kPopupSize.x - 40, kPopupSize.y - 140});
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](LeaderboardPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void LeaderboardPopup::Start() {
  Popup::Start();
  if (LeaderboardPanel* panel = leaderboardPanel.Get()) {
    // Init comes first because it fills the panels that OnResume looks the current tab up in. If
    // the tab bar has already resumed the first list by then, the second resume finds its
    // countdown running and adds no other.
    panel->Init();
    panel->OnResume();
  }
}

void LeaderboardPopup::Close() {
  if (IsClosing()) return;
  // Hiding comes before the base Close, so that the open list's countdown listener is removed
  // before the popup starts to go away.
  if (LeaderboardPanel* panel = leaderboardPanel.Get(); panel && panel->IsInitialized) panel->OnHide();
  Popup::Close();
}

namespace LeaderboardLook {

pf::SpritePtr MedalSprite(int place) {
  // The three sprites are drawn together on the first call, whatever the place, and shared from
  // then on. Places 4 and 5 give null here; their bronze medal is chosen by the row, which holds
  // the sprite of place 3.
  static const pf::SpritePtr gold = DrawMedal({1.0f, 0.8f, 0.22f, 1}, "Leaderboard/GoldMedal");
  static const pf::SpritePtr silver = DrawMedal({0.8f, 0.84f, 0.9f, 1}, "Leaderboard/SilverMedal");
  static const pf::SpritePtr bronze = DrawMedal({0.82f, 0.5f, 0.26f, 1}, "Leaderboard/BronzeMedal");
  switch (place) {
    case 1: return gold;
    case 2: return silver;
    case 3: return bronze;
    default: return nullptr;
  }
}

pf::GameObject* BuildEntryRow(pf::GameObject* parent) {
  pf::GameObject* row = pf::CreateUIObject("LeaderboardRow", parent);
  pf::RectTransform* rt = Rect(row);
  // Anchors and pivot in the top left corner let the row be placed by its offset from the top of
  // the content, with y going negative downwards.
  rt->SetAnchors({0, 1}, {0, 1});
  rt->SetPivot({0, 1});
  rt->SetSizeDelta({kRowWidth, kRowHeight});
  auto* entry = row->AddComponent<LeaderboardEntryRenderer>();
  // A center at 10 + 450 = 460 makes the background span 10 to 910 across, the middle of a list
  // view 920 wide.
  pf::GameObject* look = Place(row, "Background", {10 + kRowWidth / 2, -kRowHeight / 2}, {kRowWidth, kRowHeight});
  Rect(look)->SetAnchors({0, 1}, {0, 1});
  PopupLook::AddSlicedArt(look, PopupLook::kPanelArt, kRowTint);
  pf::GameObject* glow = Place(look, "Glow", {0, 0}, {kRowWidth, kRowHeight});
  // The glow covers the whole background, so it is kept out of hit tests and takes no presses. It
  // is created before the slot and the texts so that they are drawn over it.
  PopupLook::AddSlicedArt(glow, PopupLook::kPanelArt, kGlowTint)->raycastTarget = false;
  entry->glowObj = glow;
  entry->goldMedalSprite = MedalSprite(1);
  entry->silverMedalSprite = MedalSprite(2);
  entry->bronzeMedalSprite = MedalSprite(3);
  auto* slot = Place(look, "RankSlot", {-kRowWidth / 2 + 75, 0}, {110, 110})->AddComponent<pf::UIImage>();
  slot->preserveAspect = true;
  slot->raycastTarget = false;
  entry->rankingSlotImage = slot;
  // Being a child of the slot, the number needs the slot to stay active. The -16 is just a
  // starting place: the row's Init moves it to -14 on a medal and to 0 elsewhere.
  entry->rankingText = PlainText(slot->gameObject(), "Rank", {0, -16}, {110, 60}, 40, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* name = Place(look, "Player", {-90, 0}, {440, kRowHeight - 20});
  entry->basicPlayerInfoRenderer = Card(name, {440, kRowHeight - 30});
  auto* profile = name->AddComponent<pf::Button>();
  profile->transition = pf::Selectable::Transition::None;
  // The invisible image gives the button a surface to press over the whole name area, gaps between
  // the card's parts included.
  name->AddComponent<pf::UIImage>()->color = pf::Color{1, 1, 1, 0};
  OnClick(profile, entry, [](LeaderboardEntryRenderer& e) { e.UserProfileButtonOnClicked(); });
  entry->scoreText = PlainText(look, "Score", {210, 0}, {170, 70}, 42, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* prize = RewardCells::BuildRewardCell(look, kPrizeCell);
  Rect(prize)->SetAnchoredPosition({kRowWidth / 2 - 75, 0});
  if (auto* press = prize->GetComponent<pf::Button>()) {
    // The cell may come with an action of its own; clearing it leaves opening the prize popup as
    // the one result of a press.
    press->onClick.Clear();
    OnClick(press, entry, [](LeaderboardEntryRenderer& e) { e.LeaderboardRewardOnClicked(); });
  }
  entry->rewardPanelRenderer = prize->GetComponent<RewardPanelRenderer>();
  if (pf::Text* amount = entry->rewardPanelRenderer->rewardText.Get()) amount->fontSize = 24;
  return row;
}

LeaderboardPanel* BuildLeaderboardPanel(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, "LeaderboardPanel", {0, 0}, size);
  auto* panel = root->AddComponent<LeaderboardPanel>();
  auto* tabs = root->AddComponent<TabSystemController>();
  panel->tabsystemController = tabs;
  // In a panel 1420 high the lists are 1270 high and centered at -75, so they reach up to 560; the
  // tab buttons above them begin at 595.
  const pf::Vec2 listSize{size.x, size.y - 150};
  struct TabLook {
    const char* token;
    const char* name;
    OrvikStat::LeaderboardClass cls;
  };
  const TabLook looks[] = {{"LeaderboardLevelsTab", "CompleteLevelNumList", OrvikStat::LeaderboardClass::CompleteLevelNum},
                           {"LeaderboardChallengeTab", "ChallengeModeRecordList",
                            OrvikStat::LeaderboardClass::ChallengeModeRecord}};
  // The index i ties a tab together: it is the position in tabs->tabs, the number passed to
  // TabButtonOnClick and the index LeaderboardPanel uses for its panels. The bound 2 has to match
  // the length of looks.
  for (int i = 0; i < 2; ++i) {
    pf::GameObject* view = BuildList(root, looks[i].name, looks[i].cls, {0, -75}, listSize)->gameObject();
    pf::GameObject* button = Place(root, std::string(looks[i].token) + "Button", {-225.f + 450 * i, size.y / 2 - 60},
                                   {430, 110});
    PopupLook::AddSlicedArt(button, PopupLook::kAcceptArt);
    AddText(button, "Label", Tr(looks[i].token), {0, 6}, {410, 100}, 40, pf::Color::White(),
            pf::TextAnchor::MiddleCenter, true);
    // This second face covers the first and repeats its label in another color, so showing or
    // hiding it changes the button's look but not its word.
    pf::GameObject* unselected = Place(button, "Unselected", {0, 0}, {430, 110});
    PopupLook::AddSlicedArt(unselected, PopupLook::kDeclineArt, pf::Color{1, 0.97f, 0.9f, 1})->raycastTarget = false;
    AddText(unselected, "Label", Tr(looks[i].token), {0, 6}, {410, 100}, 40, Palette::Title,
            pf::TextAnchor::MiddleCenter, true);
    auto* tabButton = button->AddComponent<InfoSwitchTabButtonController>();
    tabButton->maskObj = unselected;
    // The view must be the object that carries the list component, because LeaderboardPanel::Init
    // looks for a Panel on it.
    tabs->tabs.push_back({tabButton, view});
    auto* click = button->AddComponent<pf::Button>();
    OnClick(click, tabs, [i](TabSystemController& t) { t.TabButtonOnClick(i); });
  }
  return panel;
}

ShortPlayerInfoRenderer* BuildShortPlayerInfo(pf::GameObject* parent) {
  pf::GameObject* root = Place(parent, "ShortPlayerInfo", {0, 0}, {kRowWidth, 110});
  auto* info = root->AddComponent<ShortPlayerInfoRenderer>();
  auto* background = root->AddComponent<pf::UIImage>();
  info->backgroundImg = background;
  // Both backgrounds are fetched now, so that Init can switch between them by whether the row is
  // the player's own.
  info->brightBg = Art::Sprite("UI/Button");
  info->normalBg = Art::Sprite("UI/Panel");
  info->rankingText = PlainText(root, "Rank", {-kRowWidth / 2 + 70, 0}, {110, 70}, 40, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* name = Place(root, "Player", {-80, 0}, {460, 90});
  info->basicPlayerInfoRenderer = Card(name, {460, 90});
  name->AddComponent<pf::UIImage>()->color = pf::Color{1, 1, 1, 0};
  OnClick(name->AddComponent<pf::Button>(), info, [](ShortPlayerInfoRenderer& s) { s.UserProfileButtonOnClicked(); });
  info->scoreText = PlainText(root, "Score", {kRowWidth / 2 - 120, 0}, {200, 70}, 42, pf::TextAnchor::MiddleCenter, true);
  return info;
}

void RegisterTemplates() {
  // ShowRankRewardPopup opens the popup by this same constant, so the builder has to be registered
  // under it.
  pf::Resources::RegisterTemplate(RankRewardPopup::kKey, BuildRankRewardPopup);
  pf::Resources::RegisterTemplate(LeaderboardPopup::kKey, BuildLeaderboardPopup);
}

}  // namespace LeaderboardLook
