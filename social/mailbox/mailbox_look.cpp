// The look of the mailbox: rows, the mailbox panel, the detail, notice and old mailbox popups.
#include "economy/daily/daily_templates.h"
#include "economy/ui/economy_look.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/mailbox/mailbox_views.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"

namespace {

using PopupLook::AddText;
using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

// The size of a mail row. The width has to stay within the list's viewport, which is 40 narrower
// than the panel: 920 for the 960 panel of the notice popup.
constexpr float kRowWidth = 860, kRowHeight = 150;
const pf::Color kRowColor{1, 0.98f, 0.92f, 1};

// Gives an object a plain coloured image. It ignores pointer input unless hits is true, so a
// decorative image does not take input meant for what lies behind it.
pf::UIImage* Solid(pf::GameObject* o, pf::Color color, bool hits = false) {
  auto* image = o->AddComponent<pf::UIImage>();
  image->color = color;
  image->raycastTarget = hits;
  return image;
}

// A gift box: the mark of a mail whose rewards wait.
pf::SpritePtr GiftSprite() {
  // Drawn on the first call and kept for the rest of the run, so all mail rows share one sprite.
  static pf::SpritePtr gift;
  if (gift) return gift;
  art::Canvas c(96, 96, 48);
  const pf::Color red{0.9f, 0.25f, 0.28f, 1}, ribbon{1.0f, 0.84f, 0.3f, 1};
  // Later fills cover earlier ones. The box grown by 0.05 goes down first in a darker red, and the
  // box drawn over it leaves just that rim visible as an outline. The lid, the ribbon and the bow
  // follow on top, so moving a fill changes what is hidden.
  c.Fill(art::sdf::Grow(art::sdf::Box({0, -0.2f}, {0.7f, 0.55f}, 0.08f), 0.05f), art::Shade(red, 0.6f));
  c.Fill(art::sdf::Box({0, -0.2f}, {0.7f, 0.55f}, 0.08f), art::Lit(red, 0.3f));
  c.Fill(art::sdf::Box({0, 0.42f}, {0.8f, 0.14f}, 0.05f), art::Lit(red, 0.4f));
  c.Fill(art::sdf::Box({0, 0}, {0.12f, 0.8f}), ribbon);
  c.Fill(art::sdf::Union(art::sdf::Ellipse({-0.25f, 0.7f}, {0.26f, 0.14f}, 25), art::sdf::Ellipse({0.25f, 0.7f}, {0.26f, 0.14f}, -25)),
         ribbon);
  return gift = pf::Sprite::FromImage(c.ToImage(), 96, "Mail/Gift");
}

// A tick: the mark of a read mail.
pf::SpritePtr TickSprite() {
  static pf::SpritePtr tick;
  if (tick) return tick;
  art::Canvas c(64, 64, 32);
  c.Fill(art::sdf::Circle({0, 0}, 0.9f), pf::Color{0.3f, 0.7f, 0.35f, 1});
  // The tick is one line through three points, drawn in white after the green disc so that it
  // shows on it.
  c.Fill(art::sdf::Polyline({{-0.45f, 0.0f}, {-0.1f, -0.35f}, {0.5f, 0.35f}}, 0.12f), pf::Color::White());
  return tick = pf::Sprite::FromImage(c.ToImage(), 64, "Mail/Tick");
}

pf::GameObject* BuildMailRow(pf::GameObject* holder) {
  pf::GameObject* row = pf::CreateUIObject("MailEntry", holder);
  row->GetComponent<pf::RectTransform>()->SetSizeDelta({kRowWidth, kRowHeight});
  // The list's layout group and size fitter work from preferred sizes, so the row states its size
  // here as well as in its rect. Both have to change together.
  auto* element = row->AddComponent<pf::LayoutElement>();
  element->preferredWidth = kRowWidth;
  element->preferredHeight = kRowHeight;
  PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, kRowColor);
  auto* renderer = row->AddComponent<MailEntryRenderer>();
  // Positions are measured from the row's centre. The icon spans x from -405 to -295, and both
  // marks below are centred at x -300, so they sit on its right edge: the gift in the upper
  // corner, the tick in the lower one. They are added after the icon to be drawn over it.
  renderer->mailIconImage = EconomyLook::AddIcon(row, "Icon", MailboxLook::EnvelopeSprite(), {-350, 0}, {110, 110});
  renderer->mailTitleText = AddText(row, "Title", "", {-20, 28}, {520, 56}, 38, Palette::Title, pf::TextAnchor::MiddleLeft, true);
  renderer->mailShortDescriptionText =
      AddText(row, "ShortDescription", "", {-20, -30}, {520, 50}, 30, Palette::Body, pf::TextAnchor::MiddleLeft);
  renderer->mailDateText = AddText(row, "Date", "", {330, 40}, {150, 44}, 30, Palette::Body, pf::TextAnchor::MiddleCenter);
  renderer->rewardIndicatorObj = EconomyLook::AddIcon(row, "RewardMark", GiftSprite(), {-300, 38}, {62, 62})->gameObject();
  renderer->readIndicatorObj = EconomyLook::AddIcon(row, "ReadMark", TickSprite(), {-300, -40}, {46, 46})->gameObject();
  // The whole row is a button that opens the mail, and the delete button is a child of it with a
  // handler of its own. Both handlers go through the row's renderer, which knows the mail.
  auto* open = row->AddComponent<pf::Button>();
  OnClick(open, renderer, [](MailEntryRenderer& r) { r.ShowMailDetail(); });
  pf::Button* remove = PopupLook::AddButton(row, "DeleteButton", Tr("DeleteMail"), {330, -34}, {150, 64},
                                            PopupLook::kDeclineArt, Palette::Decline);
  OnClick(remove, renderer, [](MailEntryRenderer& r) { r.DeleteMail(); });
  return row;
}

pf::GameObject* BuildMailDetailPopup(pf::GameObject* parent) {
  // The blocks are stacked by hand around the centre, with y growing upwards: the description
  // covers 40 to 340, the rewards -180 to 20, the claimed mark -280 to -200 and the claim button
  // -445 to -315. Enlarging one means moving its neighbours, within the panel's 500 either way.
  pf::GameObject* root = PopupLook::MakeRoot(parent, "MailDetailPopup", {940, 1000});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<MailDetailPopup>();
  popup->titleText = AddText(root, "Title", "", {0, 410}, {760, 110}, 56, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::Text* description = AddText(root, "Description", "", {0, 190}, {800, 300}, 38, Palette::Body, pf::TextAnchor::UpperLeft);
  popup->descriptionText = description;
  pf::GameObject* rewards = Place(root, "Rewards", {0, -80}, {820, 200});
  popup->rewardsRenderer = rewards->AddComponent<RewardsRenderer>();
  // The reward cells have a side of 150, which fits the 200 height of the holder placed above.
  popup->rewardsRenderer->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, 150); };
  pf::GameObject* stamp = Place(root, "ClaimedMark", {0, -240}, {240, 80});
  PopupLook::AddSlicedArt(stamp, PopupLook::kDeclineArt, pf::Color{0.85f, 0.95f, 0.85f, 1});
  AddText(stamp, "Label", Tr("Claimed"), {0, 2}, {230, 80}, 36, pf::Color{0.2f, 0.55f, 0.25f, 1}, pf::TextAnchor::MiddleCenter, true);
  popup->claimIndicatorObj = stamp;
  pf::Text* label = nullptr;
  // AddButton hands back the button's text through its last argument. The popup needs it, next to
  // the button itself, to change the caption later.
  pf::Button* claim = PopupLook::AddButton(root, "ClaimButton", Tr("Claim"), {0, -380}, {380, 130}, PopupLook::kAcceptArt,
                                           pf::Color::White(), &label);
  popup->claimText = label;
  OnClick(claim, popup, [](MailDetailPopup& p) { p.ClaimButtonOnClick(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](MailDetailPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildNoticePopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "NoticePopup", {1020, 1640});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<NoticePopup>();
  AddText(root, "Title", Tr("NoticeTitle"), {0, 740}, {800, 100}, 64, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  auto* tabs = root->AddComponent<TabSystemController>();
  popup->tabSystemController = tabs;
  // The mailbox tab; the world chat adds its own beside it.
  pf::GameObject* button = Place(root, "MailboxTab", {-250, 620}, {300, 110});
  PopupLook::AddSlicedArt(button, PopupLook::kAcceptArt);
  AddText(button, "Label", Tr("MailboxTab"), {0, 6}, {290, 100}, 40, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  // The tab carries both of its looks at once. The selected look is the button's own art and
  // label; this child of the same size lies over it with the unselected look. Showing or hiding
  // the child through maskObj switches between them, so both labels need the same text.
  pf::GameObject* unselected = Place(button, "Unselected", {0, 0}, {300, 110});
  // The cover ignores raycasts, so its image does not stand between a press and the button beneath
  // it.
  PopupLook::AddSlicedArt(unselected, PopupLook::kDeclineArt, pf::Color{1, 0.97f, 0.9f, 1})->raycastTarget = false;
  AddText(unselected, "Label", Tr("MailboxTab"), {0, 6}, {290, 100}, 40, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  auto* tabButton = button->AddComponent<InfoSwitchTabButtonController>();
  tabButton->maskObj = unselected;
  // Added after the cover, so the badge stays visible on an unselected tab too.
  tabButton->rewardIndicator = DailyTemplates::AddBadge(button, {130, 40});
  popup->infoTabButtonController = tabButton;
  // The size is given twice, for the view and for the panel centred in it. They have to match for
  // the panel to fill the view.
  MailboxPanel* panel = MailboxLook::BuildMailboxPanel(Place(root, "MailboxView", {0, -80}, {960, 1300}), {960, 1300});
  tabs->tabs.push_back({tabButton, panel->gameObject()});
  auto* click = button->AddComponent<pf::Button>();
  // The 0 is this tab's index in tabs->tabs, which holds because the entry above is the first one
  // pushed. A tab pushed before it would make this button open the wrong page.
  OnClick(click, tabs, [](TabSystemController& t) { t.TabButtonOnClick(0); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](NoticePopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildMailboxPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "MailboxPopup", {900, 1100});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<MailboxPopup>();
  AddText(root, "Title", Tr("MailboxTitle"), {0, 460}, {760, 100}, 60, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  popup->mailsHolderT = Place(root, "Mails", {0, 0}, {800, 700});
  AddText(root, "Empty", Tr("EmptyMailbox"), {0, 0}, {760, 100}, 40, Palette::Body, pf::TextAnchor::MiddleCenter);
  // Rows of this popup show an icon and a title and take no clicks of their own; the popup is
  // answered through the OK and close buttons, which call separate handlers.
  popup->mailTemplate = [](pf::GameObject* holder) {
    pf::GameObject* row = pf::CreateUIObject("Mail", holder);
    auto* renderer = row->AddComponent<MailRenderer>();
    renderer->iconImage = EconomyLook::AddIcon(row, "Icon", MailboxLook::EnvelopeSprite(), {-320, 0}, {100, 100});
    renderer->titleText = AddText(row, "Title", "", {40, 0}, {600, 80}, 38, Palette::Title, pf::TextAnchor::MiddleLeft);
    return row;
  };
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {0, -440}, {360, 120}, PopupLook::kAcceptArt);
  OnClick(ok, popup, [](MailboxPopup& p) { p.OnButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](MailboxPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

}  // namespace

namespace MailboxLook {

pf::SpritePtr EnvelopeSprite() {
  static pf::SpritePtr envelope;
  if (envelope) return envelope;
  art::Canvas c(128, 128, 64);
  const pf::Color paper{0.98f, 0.95f, 0.86f, 1}, edge{0.62f, 0.45f, 0.28f, 1}, seal{0.86f, 0.22f, 0.24f, 1};
  const auto body = art::sdf::Box({0, -0.05f}, {0.85f, 0.58f}, 0.1f);
  // The body shape is filled twice: grown by 0.07 in the edge colour for the outline, then at its
  // own size in the paper colour. The fold lines and the heart seal come last, since each fill
  // covers what lies under it.
  c.Fill(art::sdf::Grow(body, 0.07f), edge);
  c.Fill(body, art::Lit(paper, 0.2f));
  c.Fill(art::sdf::Polyline({{-0.8f, 0.45f}, {0, -0.15f}, {0.8f, 0.45f}}, 0.06f), edge);
  c.Fill(art::sdf::Polyline({{-0.8f, -0.58f}, {-0.25f, -0.05f}}, 0.04f), art::Shade(edge, 1.3f));
  c.Fill(art::sdf::Polyline({{0.8f, -0.58f}, {0.25f, -0.05f}}, 0.04f), art::Shade(edge, 1.3f));
  c.Fill(art::sdf::Heart({0, -0.12f}, 0.2f), art::Lit(seal, 0.35f));
  return envelope = pf::Sprite::FromImage(c.ToImage(), 128, "Mail/Envelope");
}

// Builds the panel around its own centre for any size large enough for its fixed margins. At 960
// by 1300 the heading and the mail count sit at y 600, each 20 from its side, and the two buttons
// at y -575.
MailboxPanel* BuildMailboxPanel(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, "MailboxPanel", {0, 0}, size);
  auto* panel = root->AddComponent<MailboxPanel>();
  AddText(root, "Heading", Tr("MailboxTitle"), {-size.x / 2 + 200, size.y / 2 - 50}, {360, 70}, 44, Palette::Title,
          pf::TextAnchor::MiddleLeft, true);
  panel->mailNumberText =
      AddText(root, "MailNumber", "0 / 0", {size.x / 2 - 150, size.y / 2 - 50}, {260, 70}, 38, Palette::Body, pf::TextAnchor::MiddleRight);
  // The 280 leaves room for the heading above and the buttons below. At a height of 1300 the
  // viewport is 1020 high and, centred at y 10, reaches from -500 to 520; the buttons end at -515
  // and the heading at 565.
  const float listHeight = size.y - 280;
  pf::GameObject* viewport = Place(root, "Viewport", {0, 10}, {size.x - 40, listHeight});
  // The image gives the mask its shape and, with hits on, catches drags that start between rows.
  // The mask setting below keeps the image itself from being shown.
  Solid(viewport, pf::Color{1, 1, 1, 0.01f}, true);
  viewport->AddComponent<pf::Mask>()->showMaskGraphic = false;
  auto* scroll = viewport->AddComponent<pf::ScrollRect>();
  pf::GameObject* content = pf::CreateUIObject("Content", viewport);
  auto* contentRT = content->GetComponent<pf::RectTransform>();
  // Anchors and pivot at the top centre hold the first mail in place while the content grows
  // downwards.
  contentRT->SetAnchors({0.5f, 1}, {0.5f, 1});
  contentRT->SetPivot({0.5f, 1});
  contentRT->SetSizeDelta({size.x - 40, listHeight});
  auto* layout = content->AddComponent<pf::VerticalLayoutGroup>();
  layout->spacing = 16;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  // The content's height follows its rows. Six rows need 6 * 150 + 5 * 16 = 980 and fit a viewport
  // of 1020; seven need 1146 and have to be scrolled.
  content->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = contentRT;
  scroll->horizontal = false;
  panel->mailsHolderT = content;
  panel->mailEntryTemplate = BuildMailRow;
  // A child of the panel and not of the content, so the layout group does not count it as a row
  // and it does not scroll.
  panel->emptyTextObj = AddText(root, "Empty", Tr("EmptyMailbox"), {0, 10}, {700, 100}, 40, Palette::Body,
                                pf::TextAnchor::MiddleCenter)->gameObject();
  pf::Button* all = PopupLook::AddButton(root, "ClaimAllButton", Tr("ClaimAllMails"), {200, -size.y / 2 + 75}, {380, 120},
                                         PopupLook::kAcceptArt);
  OnClick(all, panel, [](MailboxPanel& p) { p.ClaimAllRewards(); });
  pf::Button* clean = PopupLook::AddButton(root, "RemoveReadButton", Tr("RemoveReadMails"), {-200, -size.y / 2 + 75},
                                           {380, 120}, PopupLook::kNeutralArt);
  OnClick(clean, panel, [](MailboxPanel& p) { p.RemoveReadAndClaimedMails(); });
  return panel;
}

// Has to run before one of these popups is asked for by its key.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate(MailDetailPopup::kKey, BuildMailDetailPopup);
  pf::Resources::RegisterTemplate(NoticePopup::kKey, BuildNoticePopup);
  pf::Resources::RegisterTemplate(MailboxPopup::kKey, BuildMailboxPopup);
  ObtainMailPopup::RegisterTemplate();
}

}  // namespace MailboxLook
