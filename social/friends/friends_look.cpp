/*
 * Builds the friend screens in code: each builder creates the objects, adds the controller
 * component, stores references to the parts in its fields and binds the buttons to its methods.
 * Small helpers for texts, buttons, rows, scroll lists and tabs carry the common look, and the
 * larger builders are put together from them. The row builders are also handed to the lists as
 * templates, to be called when data arrives. RegisterTemplates makes the two popups available by
 * key, and BuildSocialPanel assembles the friend view, the pending list and the tabs between them.
 * Positions are offsets from the parent's centre, so half a height marks its top edge.
 */
#include "social/friends/friends_look.h"

#include "economy/daily/daily_templates.h"
#include "economy/ui/reward_views.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/find_friends.h"
#include "social/friends/social_panel.h"
#include "ui/art/art.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/tabs.h"

namespace FriendsLook {
namespace {

using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;
using pf::Color;
using pf::Vec2;

// Rows and scroll areas both derive from this width: an area is kRowWidth + 40 = 940 wide, which
// leaves 20 on each side of a row.
constexpr float kRowWidth = 900;
constexpr Color kRowTint{1, 0.97f, 0.9f, 1};
constexpr Color kAreaTint{0.86f, 0.8f, 0.68f, 1};

pf::Text* Text(pf::GameObject* parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size, float font,
               Color color = Palette::Body, pf::TextAnchor anchor = pf::TextAnchor::MiddleCenter, bool bold = false) {
  pf::Text* t = PopupLook::AddText(parent, name, text, at, size, font, color, anchor, bold);
  // Labels stay out of hit tests, so a press on one goes to the button or panel behind it.
  t->raycastTarget = false;
  return t;
}

// Adds a button and binds action to target, which the action receives as a reference of its own
// type. labelOut hands back the label for callers that change it later. It stands before tint, so
// a caller that wants only a tint passes nullptr for it.
template <class C, class F>
pf::Button* Button(pf::GameObject* parent, const std::string& name, const std::string& label, Vec2 at, Vec2 size,
                   const char* art, C* target, F action, pf::Text** labelOut = nullptr, Color tint = Color::White()) {
  pf::Button* b = PopupLook::AddButton(parent, name, label, at, size, art, tint, labelOut);
  OnClick(b, target, action);
  return b;
}

// A row of the lists: the sliced panel, laid out by its list at its height.
pf::GameObject* Row(pf::GameObject* parent, const std::string& name, float height) {
  pf::GameObject* row = pf::CreateUIObject(name, parent);
  row->GetComponent<pf::RectTransform>()->SetSizeDelta({kRowWidth, height});
  // The preferred size is what the list's layout group and size fitter read; without it the row's
  // height would not count towards the content's height.
  auto* element = row->AddComponent<pf::LayoutElement>();
  element->preferredHeight = height;
  element->preferredWidth = kRowWidth;
  PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, kRowTint);
  return row;
}

// A vertical scroll list in an area of the parent; its content, where rows go.
pf::GameObject* ScrollList(pf::GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
  // The view stays put and clips through its Mask, while the content under it scrolls. Callers get
  // the content; RecommendationList goes back to the view through Parent().
  pf::GameObject* view = Place(parent, name, at, size);
  PopupLook::AddSlicedArt(view, PopupLook::kPanelArt, kAreaTint);
  view->AddComponent<pf::Mask>();
  auto* scroll = view->AddComponent<pf::ScrollRect>();
  scroll->horizontal = false;
  pf::GameObject* content = pf::CreateUIObject("Content", view);
  auto* rt = content->GetComponent<pf::RectTransform>();
  // Anchors and pivot sit at the top centre, so the content grows downwards: from 900 to 1200
  // high, its top edge stays and the bottom moves 300 down.
  rt->SetAnchors({0.5f, 1}, {0.5f, 1});
  rt->SetPivot({0.5f, 1});
  rt->SetSizeDelta({size.x, size.y});
  rt->SetAnchoredPosition({0, 0});
  auto* column = content->AddComponent<pf::VerticalLayoutGroup>();
  column->spacing = 14;
  column->padding.top = 16;
  column->padding.bottom = 16;
  column->childAlignment = pf::TextAnchor::UpperCenter;
  // Makes the content as high as its rows need. Three rows of 160 give 16 + 3 * 160 + 2 * 14 + 16
  // = 540; the scroll range follows from this height.
  content->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = rt;
  return content;
}

// A tab button of the art whose selected look is a bright cover over it.
TabButtonController* Tab(pf::GameObject* parent, const std::string& name, const std::string& label, Vec2 at, Vec2 size,
                         bool withBadge, InfoTabButtonController** infoOut = nullptr) {
  pf::GameObject* o = Place(parent, name, at, size);
  PopupLook::AddSlicedArt(o, PopupLook::kNeutralArt, Color{0.75f, 0.75f, 0.8f, 1});
  // Created before the label so that the label is drawn over the cover.
  pf::GameObject* selected = Place(o, "Selected", {0, 0}, size);
  PopupLook::AddSlicedArt(selected, PopupLook::kAcceptArt)->raycastTarget = false;
  Text(o, "Label", label, {0, 2}, size, size.y * 0.42f, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  // No action is bound here, because the callers differ: the sort bar passes the tab itself to its
  // system, the social panel passes an index.
  o->AddComponent<pf::Button>();
  TabButtonController* tab;
  if (withBadge) {
    auto* info = o->AddComponent<InfoTabButtonController>();
    // Near the upper right corner: a 300 by 100 tab puts the badge at x 130, y 36.
    info->rewardIndicator = DailyTemplates::AddBadge(o, {size.x / 2 - 20, size.y / 2 - 14});
    // The caller gets the badge tab under its own type here, since the return value is only the
    // base type.
    if (infoOut) *infoOut = info;
    tab = info;
  } else {
    tab = o->AddComponent<TabButtonController>();
  }
  tab->maskObj = selected;
  return tab;
}

// The renderer is added before the parts, because each button binds to it and it keeps references
// to the parts that change later. The gift mask, the claim button and the extended panel start
// hidden.
pf::GameObject* BuildFriendCardImpl(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "FriendInfo", 180);
  auto* card = row->AddComponent<FriendInfoRenderer>();
  BasicPlayerInfoRenderer* info = BasicPlayerInfoRenderer::Build(row, {-230, 16}, {400, 120});
  card->basicPlayerInfoRenderer = info;
  // The player card itself becomes a button, so pressing the avatar or the name opens the profile.
  auto* profile = info->gameObject()->AddComponent<pf::Button>();
  OnClick(profile, card, [](FriendInfoRenderer& c) { c.UserProfileButtonOnClicked(); });
  // Starts at x -150 - 300 / 2 = -300, which is 130 right of the card's left edge at -430 and
  // leaves room for the avatar, whose size follows the card's height of 120.
  card->lastOnlineTimeText =
      Text(row, "LastOnline", "", {-150, -50}, {300, 40}, 26, Color{0.3f, 0.55f, 0.25f, 1}, pf::TextAnchor::MiddleLeft);
  Button(row, "SendGift", Tr("SendGift"), {95, 0}, {170, 100}, PopupLook::kAcceptArt, card,
         [](FriendInfoRenderer& c) { c.SendGiftButtonOnClick(); });
  // Same place and size as the send button and created after it, so once active it covers the
  // button completely.
  pf::GameObject* mask = Place(row, "GiftSentMask", {95, 0}, {170, 100});
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt);
  Text(mask, "Label", Tr("GiftSent"), {0, 2}, {160, 90}, 34, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  mask->SetActive(false);
  card->giftSentMaskObj = mask;
  pf::Button* get = Button(row, "GetGift", Tr("ClaimGift"), {275, 0}, {170, 100}, PopupLook::kNeutralArt, card,
                           [](FriendInfoRenderer& c) { c.GetGiftButtonOnClick(); });
  // Only the button's object is switched, and the card keeps it in getGiftButtonObj so that it can
  // be shown later.
  get->gameObject()->SetActive(false);
  card->getGiftButtonObj = get->gameObject();
  Button(row, "MoreActions", "...", {392, 0}, {76, 90}, PopupLook::kNeutralArt, card,
         [](FriendInfoRenderer& c) { c.MoreActionButtonOnClicked(); });
  // Spans y -220 to -80 while the row ends at -90, so nearly all of it hangs below the row,
  // outside the height the list reserves for it.
  pf::GameObject* more = Place(row, "ExtendedPanel", {250, -150}, {360, 140});
  PopupLook::AddSlicedArt(more, PopupLook::kPanelArt);
  Button(more, "Profile", Tr("PlayerProfile"), {0, 30}, {320, 64}, PopupLook::kNeutralArt, card,
         [](FriendInfoRenderer& c) { c.UserProfileButtonOnClicked(); });
  Button(more, "Remove", Tr("RemoveFriend"), {0, -36}, {320, 64}, PopupLook::kDeclineArt, card,
         [](FriendInfoRenderer& c) { c.RemoveFriendButtonOnClick(); }, nullptr, Palette::Decline);
  more->SetActive(false);
  card->extendedPanelObj = more;
  return row;
}

// Has to return the object that carries the renderer, as the other row builders do, so that
// whoever calls the template can find the component on the result.
pf::GameObject* BuildRequestRowImpl(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "PendingFriendRequest", 170);
  auto* r = row->AddComponent<PendingFriendRequestRenderer>();
  BasicPlayerInfoRenderer* info = BasicPlayerInfoRenderer::Build(row, {-220, 16}, {420, 116});
  r->basicPlayerInfoRenderer = info;
  auto* profile = info->gameObject()->AddComponent<pf::Button>();
  OnClick(profile, r, [](PendingFriendRequestRenderer& x) { x.ShowPlayerProfile(); });
  // The same words for each request, so the text is set here and no reference to it is kept.
  Text(row, "Description", Tr("FriendRequestDescription"), {-170, -48}, {360, 40}, 26, Palette::Body,
       pf::TextAnchor::MiddleLeft);
  // Accept covers x 60 to 240 and Reject 250 to 440, inside the row's right edge at 450; a wider
  // button needs both positions moved.
  Button(row, "Accept", Tr("Accept"), {150, 0}, {180, 100}, PopupLook::kAcceptArt, r,
         [](PendingFriendRequestRenderer& x) { x.Accept(); });
  Button(row, "Reject", Tr("Reject"), {345, 0}, {190, 100}, PopupLook::kDeclineArt, r,
         [](PendingFriendRequestRenderer& x) { x.Reject(); }, nullptr, Palette::Decline);
  return row;
}

pf::GameObject* BuildGiftRowImpl(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "PendingGift", 170);
  auto* r = row->AddComponent<PendingGiftRenderer>();
  r->basicPlayerInfoRenderer = BasicPlayerInfoRenderer::Build(row, {-220, 16}, {420, 116});
  // Left empty and handed to the renderer, unlike the request row, whose description is fixed
  // here.
  r->pendingGiftDescriptionText = Text(row, "Description", "", {-170, -48}, {360, 40}, 26, Palette::Body,
                                       pf::TextAnchor::MiddleLeft);
  pf::GameObject* coin = Place(row, "Coin", {130, 0}, {90, 90});
  auto* icon = coin->AddComponent<pf::UIImage>();
  icon->SetSprite(Art::Sprite("Economy/Coin"));
  // Keeps the coin's proportions within the 90 by 90 box.
  icon->preserveAspect = true;
  icon->raycastTarget = false;
  Button(row, "Accept", Tr("ClaimGift"), {310, 0}, {220, 100}, PopupLook::kAcceptArt, r,
         [](PendingGiftRenderer& x) { x.Accept(); });
  return row;
}

// FriendRecommendationPanel::RenderPlayerInfos calls this for each named player and looks for
// FriendRecommendRenderer on the returned row; a row without it is not initialised and not
// counted.
pf::GameObject* BuildRecommendRowImpl(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "FriendRecommend", 160);
  auto* r = row->AddComponent<FriendRecommendRenderer>();
  BasicPlayerInfoRenderer* info = BasicPlayerInfoRenderer::Build(row, {-220, 16}, {420, 110});
  r->basicPlayerInfoRenderer = info;
  auto* profile = info->gameObject()->AddComponent<pf::Button>();
  OnClick(profile, r, [](FriendRecommendRenderer& x) { x.ShowPlayerProfile(); });
  // Filled by FriendRecommendRenderer::Init with the id, which is also where the request goes.
  r->uidText = Text(row, "Uid", "", {-170, -46}, {360, 40}, 26, Palette::Body, pf::TextAnchor::MiddleLeft);
  Button(row, "Send", Tr("SendFriendRequest"), {320, 0}, {200, 100}, PopupLook::kAcceptArt, r,
         [](FriendRecommendRenderer& x) { x.SendFriendRequest(); });
  return row;
}

// A recommendation list in an area: rows, the no-result text and the row template.
FriendRecommendationPanel* RecommendationList(pf::GameObject* parent, Vec2 at, Vec2 size) {
  pf::GameObject* content = ScrollList(parent, "Recommendations", at, size);
  // The panel and the no-result text belong to the view, not to the content: RemoveRows destroys
  // every child of the content, and the text would go with the rows.
  pf::GameObject* view = content->Parent();
  auto* panel = view->AddComponent<FriendRecommendationPanel>();
  panel->playerInfoRenderersHolderT = content;
  panel->playerInfoRendererPrefab = BuildRecommendRowImpl;
  pf::Text* none = Text(view, "NoSearchResult", Tr("NoSearchResult"), {0, 0}, {size.x - 60, 100}, 36);
  // Hidden until an answer without rows arrives; RenderPlayerInfos decides that through
  // noSearchResultTextObj.
  none->gameObject()->SetActive(false);
  panel->noSearchResultTextObj = none->gameObject();
  return panel;
}

pf::InputField* IdInput(pf::GameObject* parent, Vec2 at, Vec2 size, const std::string& hint) {
  pf::GameObject* o = Place(parent, "IdInput", at, size);
  PopupLook::AddSlicedArt(o, PopupLook::kPanelArt, Color::White());
  auto* input = o->AddComponent<pf::InputField>();
  // Text and hint fill the same area, 20 in from each side, and scale with the field: a height of
  // 100 gives font sizes 45 and 40.
  input->textComponent = Text(o, "Text", "", {0, 0}, {size.x - 40, size.y - 10}, size.y * 0.45f, Palette::Title,
                              pf::TextAnchor::MiddleLeft);
  input->placeholder = Text(o, "Hint", hint, {0, 0}, {size.x - 40, size.y - 10}, size.y * 0.4f,
                            Color{0.6f, 0.55f, 0.5f, 1}, pf::TextAnchor::MiddleLeft);
  // Keeps typed text within the length IsPlayerId accepts. Other characters than digits are not
  // kept out here; OnEndEdit and the popup's confirm check for them.
  input->characterLimit = static_cast<int>(Orvik::FireStoreManager::kMaxPlayerIdLength);
  return input;
}

SearchFriendPanel* BuildSearchView(pf::GameObject* parent, Vec2 at, Vec2 size) {
  pf::GameObject* root = Place(parent, "SearchFriendPanel", at, size);
  auto* search = root->AddComponent<SearchFriendPanel>();
  // Everything hangs from the top edge: the own card covers top - 190 to top - 10, the input top -
  // 310 to top - 210, and the list begins at top - 330. Making one part higher means moving those
  // below it.
  const float top = size.y / 2;
  pf::GameObject* own = Place(root, "OwnCard", {0, top - 100}, {kRowWidth, 180});
  PopupLook::AddSlicedArt(own, PopupLook::kPanelArt, kRowTint);
  search->basicPlayerInfoRenderer = BasicPlayerInfoRenderer::Build(own, {-170, 14}, {520, 130});
  search->basicPlayerInfoRenderer->gameObject()->AddComponent<SelfRenderInfoComponent>();
  Text(own, "UidCaption", Tr("MyId"), {250, 30}, {300, 50}, 30, Palette::Body);
  search->uidText = Text(own, "Uid", "", {250, -24}, {300, 60}, 40, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::InputField* input = IdInput(root, {-110, top - 260}, {680, 100}, Tr("SearchIdHint"));
  // The handlers are stored in the input field, so they hold a Ref and do nothing once the search
  // panel is gone.
  input->onValueChanged.Add([ref = pf::Ref<SearchFriendPanel>(search)](const std::string& text) {
    if (ref) ref->OnIdTyped(text);
  });
  input->onEndEdit.Add([ref = pf::Ref<SearchFriendPanel>(search)](const std::string& text) {
    if (ref) ref->OnEndEdit(text);
  });
  search->inputField = input;
  // The list takes what is left between the input and the bottom button. For a height of 1400, top
  // is 700, the list runs from 370 down to -560, and so it is 930 high and centred at -95.
  const float listTop = top - 330, listBottom = -top + 140;
  FriendRecommendationPanel* list =
      RecommendationList(root, {0, (listTop + listBottom) / 2}, {kRowWidth + 40, listTop - listBottom});
  search->friendRecommendationPanel = list;
  // Bound to the list rather than to the search panel, because paging and the batch request belong
  // to FriendRecommendationPanel. The search panel gets only the object, to hide it while an id is
  // typed.
  pf::Button* refresh = Button(root, "Refresh", Tr("Refresh"), {340, top - 260}, {200, 100}, PopupLook::kNeutralArt, list,
                               [](FriendRecommendationPanel& p) { p.RefreshButtonOnClick(); });
  search->refreshButtonObj = refresh->gameObject();
  Button(root, "SendAll", Tr("SendRequestToAll"), {0, -top + 65}, {460, 110}, PopupLook::kAcceptArt, list,
         [](FriendRecommendationPanel& p) { p.SendAllButtonOnClick(); });
  return search;
}

FriendPanel* BuildFriendView(pf::GameObject* parent, Vec2 size) {
  pf::GameObject* root = Place(parent, "FriendPanel", {0, 0}, size);
  auto* panel = root->AddComponent<FriendPanel>();
  const float top = size.y / 2;
  pf::GameObject* listObj = Place(root, "FriendList", {0, 0}, size);
  auto* list = listObj->AddComponent<FriendListRenderer>();
  list->friendNumberIndicatorText =
      Text(listObj, "FriendNumber", "", {-250, top - 45}, {420, 70}, 36, Palette::Label, pf::TextAnchor::MiddleLeft, true);
  pf::GameObject* sortBar = Place(listObj, "Sort", {260, top - 45}, {380, 80});
  auto* tabs = sortBar->AddComponent<Orvik::UI::TabSystem>();
  // Each entry serves as object name and translation key. The loop runs to kSortOptionCount, so
  // this array needs at least that many entries, in the order of the sort options.
  const char* labels[] = {"SortByOnline", "SortById"};
  for (int i = 0; i < FriendListRenderer::kSortOptionCount; ++i) {
    // Tabs are placed 190 apart: index 0 at x -95, index 1 at 95.
    TabButtonController* tab = Tab(sortBar, labels[i], Tr(labels[i]), {-95.f + 190 * i, 0}, {180, 72}, false);
    tabs->tabs.emplace_back(tab);
    // The tab is identified by its pointer, so the one captured here has to be the one put into
    // tabs.
    OnClick(tab->GetComponent<pf::Button>(), tabs, [tab](Orvik::UI::TabSystem& t) { t.TabButtonOnClick(tab); });
  }
  list->tabSytem = tabs;
  const float listTop = top - 95, listBottom = -top + 150;
  // Leaves 95 at the top for the friend count and the sort bar, and 150 at the bottom for the row
  // of buttons.
  pf::GameObject* cards = ScrollList(listObj, "FriendInfos", {0, (listTop + listBottom) / 2}, {kRowWidth + 40, listTop - listBottom});
  list->friendInfosHolderT = cards;
  list->friendInfoPrefab = BuildFriendCardImpl;
  panel->friendListRenderer = list;
  // The list and the panel share one content object, so both see the same cards as its children.
  panel->friendInfosHolderT = cards;
  panel->friendListObj = listObj;
  // Bottom row: the two gift batches, then the two invitations, each label on one line.
  struct BottomButton {
    const char* name;
    const char* label;
    float x;
    const char* art;
    void (FriendPanel::*action)();
  };
  // Centres are 230 apart and buttons 215 wide, which leaves gaps of 15 and spans x -452.5 to
  // 452.5. A fifth button would need new widths and positions.
  const BottomButton bottom[] = {
      {"SendAll", "SendAllGifts", -345, PopupLook::kAcceptArt, &FriendPanel::SendAllButtonOnClick},
      {"ClaimAll", "ClaimAllGifts", -115, PopupLook::kNeutralArt, &FriendPanel::ClaimAllButtonOnClick},
      {"InviteFriend", "InviteFriendButton", 115, PopupLook::kAcceptArt, &FriendPanel::InviteFriend},
      {"DirectShareLink", "ShareWithSheet", 345, PopupLook::kNeutralArt, &FriendPanel::DirectShareLink},
  };
  for (const BottomButton& b : bottom) {
    pf::Text* label = nullptr;
    // Copied because the click handler outlives bottom, the local array that b refers into.
    auto action = b.action;
    Button(listObj, b.name, Tr(b.label), {b.x, -top + 70}, {215, 110}, b.art, panel,
           [action](FriendPanel& p) { (p.*action)(); }, &label);
    if (label) {
      // Without wrapping the label stays on one line, and best fit then shrinks it to the button's
      // width.
      label->horizontalOverflow = pf::HorizontalWrapMode::Overflow;
      label->resizeTextForBestFit = true;
      // The given size is the upper bound, so a short label keeps it and a long one shrinks, down
      // to 22 at the least.
      label->resizeTextMaxSize = label->fontSize;
      label->resizeTextMinSize = 22;
    }
  }
  // The search view takes the list's place below the two top buttons.
  SearchFriendPanel* search = BuildSearchView(root, {0, -60}, {size.x, size.y - 120});
  // The friend list is what shows first; both views exist from the start and are switched by
  // activity.
  search->gameObject()->SetActive(false);
  panel->searchFriendPanel = search;
  return panel;
}

pf::GameObject* BuildAddFriendPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "AddFriendPopup", {1000, 1400});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<AddFriendPopup>();
  Text(root, "Title", Tr("AddFriend"), {0, 610}, {760, 100}, 58, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  // No handler is bound to this field: the text is read when the send button is pressed.
  popup->inputField = IdInput(root, {-130, 480}, {600, 110}, Tr("EnterFriendId"));
  Button(root, "Confirm", Tr("Send"), {330, 480}, {230, 110}, PopupLook::kAcceptArt, popup,
         [](AddFriendPopup& p) { p.OnAddFriendConfirmButtonPressed(); });
  // Empty until ShowInvalidIdAlert writes to it.
  popup->warningText = Text(root, "Warning", "", {0, 390}, {800, 50}, 30, Color{0.85f, 0.25f, 0.2f, 1});
  Text(root, "RecommendCaption", Tr("RecommendedPlayers"), {0, 320}, {800, 60}, 40, Palette::Title,
       pf::TextAnchor::MiddleCenter, true);
  // Covers y -620 to 280, between the caption, which ends at 290, and the panel's lower edge at
  // -700.
  popup->friendRecommendationPanel = RecommendationList(root, {0, -170}, {940, 900});
  pf::Button* close = PopupLook::AddCloseButton(root);
  // The popup gets the button's object in closeButtonObj, while the press itself is bound
  // separately below; both are needed.
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](AddFriendPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildRemoveFriendPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "RemoveFriendPopup", {900, 640});
  PopupLook::AddPanel(root);
  // A plain ConfirmationPopup: this template supplies the look and the title, and what accepting
  // does is up to the component.
  auto* popup = root->AddComponent<ConfirmationPopup>();
  popup->primaryText = Text(root, "Title", Tr("RemoveFriend"), {0, 210}, {760, 100}, 56, Palette::Title,
                            pf::TextAnchor::MiddleCenter, true);
  // Left empty here and handed over as secondaryText, while the title already has its words.
  popup->secondaryText = Text(root, "Description", "", {0, 40}, {780, 200}, 40);
  Button(root, "Accept", Tr("RemoveFriend"), {-190, -210}, {330, 120}, PopupLook::kDeclineArt, popup,
         [](ConfirmationPopup& p) { p.OnAcceptButtonPressed(); }, nullptr, Palette::Decline);
  Button(root, "Cancel", Tr("Cancel"), {190, -210}, {330, 120}, PopupLook::kNeutralArt, popup,
         [](ConfirmationPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](ConfirmationPopup& p) { p.Close(); });
  return root;
}

}  // namespace

// These four give the builders names outside this unit; the lists above use the Impl functions
// directly as their templates.
pf::GameObject* BuildFriendCard(pf::GameObject* parent) { return BuildFriendCardImpl(parent); }
pf::GameObject* BuildRequestRow(pf::GameObject* parent) { return BuildRequestRowImpl(parent); }
pf::GameObject* BuildGiftRow(pf::GameObject* parent) { return BuildGiftRowImpl(parent); }
pf::GameObject* BuildRecommendRow(pf::GameObject* parent) { return BuildRecommendRowImpl(parent); }

// Has to run before either popup is opened by its key. The second key is a literal, so the code
// that opens that popup must spell it the same way.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate(AddFriendPopup::kKey, BuildAddFriendPopup);
  pf::Resources::RegisterTemplate("Popups/RemoveFriendPopup", BuildRemoveFriendPopup);
}

SocialPanel* BuildSocialPanel(pf::GameObject* parent, Vec2 size) {
  pf::GameObject* root = Place(parent, "SocialPanel", {0, 0}, size);
  auto* social = root->AddComponent<SocialPanel>();
  const float top = size.y / 2;
  // The views are 130 shorter than the panel and centred 65 lower, so they leave a strip of 130 at
  // the top for the tabs and still reach the bottom edge.
  const Vec2 viewSize{size.x, size.y - 130};
  pf::GameObject* views = Place(root, "Views", {0, -65}, viewSize);
  FriendPanel* friends = BuildFriendView(views, viewSize);
  social->friendPanel = friends;
  pf::GameObject* pendingObj = Place(views, "SocialPendingListPanel", {0, 0}, viewSize);
  auto* pending = pendingObj->AddComponent<SocialPendingListPanel>();
  Text(pendingObj, "Caption", Tr("PendingListCaption"), {-120, viewSize.y / 2 - 45}, {660, 70}, 36, Palette::Label,
       pf::TextAnchor::MiddleLeft, true);
  pending->rewardIndicator = DailyTemplates::AddBadge(pendingObj, {280, viewSize.y / 2 - 45});
  // Runs from 110 below the view's top, under the caption, to 10 above its bottom.
  pending->socialPendingItemsHolderT =
      ScrollList(pendingObj, "PendingItems", {0, -50}, {kRowWidth + 40, viewSize.y - 120});
  // Requests and gifts go into the same holder, each with its own row template.
  pending->pendingFriendRequestPrefab = BuildRequestRowImpl;
  pending->pendingGiftPrefab = BuildGiftRowImpl;
  social->socialPendingListPanel = pending;

  // Two sub-tabs: the friends (with the search and add buttons beside) and the pending list.
  auto* controller = root->AddComponent<TabSystemController>();
  // Set by Tab below through infoOut, which happens only because that call asks for a badge.
  InfoTabButtonController* pendingTab = nullptr;
  TabButtonController* friendsTab = Tab(root, "FriendsTab", Tr("FriendsButton"), {-340, top - 55}, {300, 100}, false);
  TabButtonController* requestTab =
      Tab(root, "PendingTab", Tr("PendingTab"), {-20, top - 55}, {300, 100}, true, &pendingTab);
  // The position in this list is the index the handlers pass: 0 for the friends, 1 for the pending
  // list. The loop below counts to 2, so another tab has to be added in both places.
  controller->tabs = {{friendsTab, friends->gameObject()}, {requestTab, pendingObj}};
  for (int i = 0; i < 2; ++i)
    OnClick(controller->tabs[i].tabButton->GetComponent<pf::Button>(), controller,
            [i](TabSystemController& c) { c.TabButtonOnClick(i); });
  social->infoTab = pendingTab;
  pf::Text* searchLabel = nullptr;
  // A child of the friend view, so it disappears together with it, yet placed 65 above that view's
  // top edge. In the panel's own coordinates that is top - 65, in the strip beside the tabs at top
  // - 55.
  Button(friends->gameObject(), "Search", Tr("SearchButton"), {250, viewSize.y / 2 + 65}, {200, 90},
         PopupLook::kNeutralArt, friends, [](FriendPanel& p) { p.SearchButtonOnClick(); }, &searchLabel);
  // Kept because the panel can change the button's words later, for instance when the search view
  // is open.
  friends->searchButtonText = searchLabel;
  Button(friends->gameObject(), "AddFriend", "+", {410, viewSize.y / 2 + 65}, {100, 90}, PopupLook::kAcceptArt, friends,
         [](FriendPanel& p) { p.AddFriendButtonOnClick(); });
  pf::Button* debug = Button(root, "DebugSwitchUser", "ID", {size.x / 2 - 40, -top + 40}, {70, 70},
                             PopupLook::kNeutralArt, social, [](SocialPanel& s) { s.SwitchUserIconOnClicked(); });
  social->debugButton = debug->gameObject();
  return social;
}

}  // namespace FriendsLook
