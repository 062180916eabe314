// The profile's templates on our own art: the own card, the title slots, the statistics rows and
// the two pickers ("Popups/SelectionPopup" of avatars, "Popups/TitleSelectionPopup" of titles), and
// the avatar frames of the personal titles.
#include <algorithm>
#include <cmath>
#include <map>

#include "characters/character_look.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"

namespace ProfileLook {
namespace {

using PopupLook::OnClick;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;
using pf::Color;
using pf::Vec2;

using CharacterLook::AddImage;
using CharacterLook::Label;

// A tinted frame: the ring, the slot behind the picture and a shine across it.
FrameRenderer* AddFrame(pf::GameObject* parent, Vec2 size) {
  pf::GameObject* o = Place(parent, "Frame", {0, 0}, size);
  auto* frame = o->AddComponent<FrameRenderer>();
  frame->frameImg = AddImage(o, "Ring", Art::Sprite("UI/Circle"), {0, 0}, size);
  // The alpha of the slot and of the shine set here outlasts the later tint: FrameRenderer::Init
  // gives these two the new colour but keeps their alpha, while the ring takes the colour whole.
  frame->slotMaskImg = AddImage(o, "SlotMask", Art::Sprite("UI/Circle"), {0, 0}, size * 0.84f, Color{1, 1, 1, 0.55f});
  frame->shineImg = AddImage(o, "Shine", Art::Sprite("UI/Circle"), {-size.x * 0.25f, size.y * 0.25f}, size * 0.3f,
                             Color{1, 1, 1, 0.5f});
  return frame;
}

pf::GameObject* BuildAvatarIcon(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("AvatarIcon", parent);
  // BuildAvatarPicker passes the same 200 by 200 as the cell size of its grid; change the two
  // together.
  root->GetComponent<pf::RectTransform>()->SetSizeDelta({200, 200});
  auto* icon = root->AddComponent<SelectableAvatarIcon>();
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, Color{1, 0.97f, 0.88f, 1});
  icon->selectionButton = root->AddComponent<pf::Button>();
  // Starts without a picture; SelectableAvatarIcon::Init sets it when the picker fills the cell.
  icon->avatarIconImage = AddImage(root, "Avatar", nullptr, {0, 0}, {170, 170});
  pf::GameObject* mark = Place(root, "Selected", {0, 0}, {200, 200});
  // The mark covers the whole cell, so it is taken out of pointer hits and leaves them to the cell
  // beneath it.
  PopupLook::AddSlicedArt(mark, PopupLook::kAcceptArt, Color{1, 1, 1, 0.45f})->raycastTarget = false;
  mark->SetActive(false);
  icon->selectionIndicatorObj = mark;
  return root;
}

pf::GameObject* BuildTitleIcon(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("TitleIcon", parent);
  // Must agree with the cell size that BuildTitlePicker passes to the grid.
  root->GetComponent<pf::RectTransform>()->SetSizeDelta({260, 300});
  auto* icon = root->AddComponent<SelectableTitleIcon>();
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, Color{1, 0.97f, 0.88f, 1});
  icon->selectionButton = root->AddComponent<pf::Button>();
  pf::GameObject* badge = Place(root, "Badge", {0, 40}, {180, 180});
  icon->frameRenderer = AddFrame(badge, {180, 180});
  icon->titleIconImage = AddImage(badge, "Picture", nullptr, {0, 0}, {120, 120});
  icon->titleText = Label(root, "Name", "", {0, -100}, {250, 70}, 28);
  // Shown by SelectableTitleIcon for a title that cannot be picked because a slot already holds
  // it, and for the one picked in the popup.
  pf::GameObject* mark = Place(root, "Held", {0, 0}, {260, 300});
  PopupLook::AddSlicedArt(mark, PopupLook::kDeclineArt, Color{1, 1, 1, 0.5f})->raycastTarget = false;
  mark->SetActive(false);
  icon->selectionIndicatorObj = mark;
  return root;
}

pf::GameObject* BuildTitleSlot(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("TitleSlot", parent);
  root->GetComponent<pf::RectTransform>()->SetSizeDelta({300, 380});
  auto* slot = root->AddComponent<TitleRenderer>();
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, Color{0.93f, 0.9f, 0.82f, 1});
  auto* button = root->AddComponent<pf::Button>();
  // The click is wired for every slot built here; a slot that is only for display turns it away in
  // SetTitleButtonOnClick, so one template serves both uses.
  OnClick(button, slot, [](TitleRenderer& r) { r.SetTitleButtonOnClick(); });
  // Hangs on the root and not on the frame, so it is still there when TitleRenderer::Init hides
  // the frame of an empty slot.
  Label(root, "Empty", "+", {0, 30}, {200, 200}, 110, Color{0.6f, 0.55f, 0.45f, 1});
  // Picture, rank and name are placed on the badge first and moved under the frame by the loop at
  // the end. The loop finds them by object name, so renaming a part here means renaming it there
  // too.
  pf::GameObject* badge = Place(root, "Badge", {0, 60}, {300, 380});
  slot->frameRenderer = AddFrame(badge, {200, 200});
  slot->titleImage = AddImage(badge, "Picture", nullptr, {0, 0}, {130, 130});
  slot->rankTitleText = Label(badge, "Rank", "", {0, -132}, {290, 46}, 26, Palette::Body, false);
  slot->titleText = Label(badge, "Name", "", {0, -180}, {296, 56}, 24);
  // The frame object carries everything of a set slot; it is hidden for an empty one.
  for (const char* part : {"Picture", "Rank", "Name"})
    badge->transform().Find(part)->SetParent(&slot->frameRenderer->transform(), true);
  return root;
}

pf::GameObject* BuildStatRow(pf::GameObject* parent) {
  pf::GameObject* row = pf::CreateUIObject("StatRow", parent);
  row->GetComponent<pf::RectTransform>()->SetSizeDelta({920, 49});
  // The height is given again as preferred height for the column's layout group. At 49 a row, the
  // list of 750 in BuildStatistics has room for 15 rows (735) when no spacing is added.
  row->AddComponent<pf::LayoutElement>()->preferredHeight = 49;
  auto* renderer = row->AddComponent<StatInfoRenderer>();
  // Counted from the middle of the row, the title spans x -450 to 190 and the value 210 to 450.
  // That leaves a gap of 20, so widening one means narrowing the other.
  renderer->entryTitleText = PopupLook::AddText(row, "Title", "", {-130, 0}, {640, 52}, 32, Palette::Body,
                                                pf::TextAnchor::MiddleLeft);
  renderer->entryContentText = PopupLook::AddText(row, "Value", "", {330, 0}, {240, 52}, 34, Palette::Title,
                                                  pf::TextAnchor::MiddleRight, true);
  return row;
}

// The frame shared by both pickers; they differ in template name, caption, cell builder and cell
// size. The cell builder becomes the popup's selectablePrefab. TitleRenderer also hands a template
// to the popup's Init, while AvatarRenderer does not.
pf::GameObject* BuildPicker(pf::GameObject* parent, const char* name, const std::string& title, pf::TemplateBuilder cell,
                            Vec2 cellSize) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, name, {980, 1100});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<SelectionPopup>();
  Label(root, "Title", title, {0, 470}, {800, 100}, 56);
  pf::GameObject* grid = Place(root, "Cells", {0, -40}, {900, 880});
  auto* layout = grid->AddComponent<pf::GridLayoutGroup>();
  // The 900 across leave room for four avatar cells (4 x 200 + 3 x 20 = 860) or three title cells
  // (3 x 260 + 2 x 20 = 820).
  layout->cellSize = cellSize;
  layout->spacing = {20, 20};
  popup->selectablesHolderT = grid;
  popup->selectablePrefab = std::move(cell);
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](SelectionPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildAvatarPicker(pf::GameObject* parent) {
  // The caption is translated while the popup is being built, so a change of language shows in the
  // next one built.
  return BuildPicker(parent, "SelectionPopup", Tr("ChooseAvatar"), BuildAvatarIcon, {200, 200});
}

pf::GameObject* BuildTitlePicker(pf::GameObject* parent) {
  return BuildPicker(parent, "TitleSelectionPopup", Tr("ChooseTitle"), BuildTitleIcon, {260, 300});
}

// Builds the card and wires its clicks, but leaves name, avatar, frame and VIP mark unfilled;
// AvatarRenderer::Init fills them from the saved profile.
AvatarRenderer* MakeCard(pf::GameObject* parent, Vec2 at) {
  pf::GameObject* card = Place(parent, "AvatarCard", at, {980, 380});
  PopupLook::AddSlicedArt(card, PopupLook::kPanelArt);
  auto* renderer = card->AddComponent<AvatarRenderer>();
  pf::GameObject* avatar = Place(card, "Avatar", {-290, 0}, {300, 300});
  AddImage(avatar, "Back", Art::Sprite("UI/Circle"), {0, 0}, {280, 280}, Color{0.8f, 0.93f, 1, 1});
  renderer->avatarImage = AddImage(avatar, "Picture", nullptr, {0, 0}, {240, 240});
  renderer->avatarFrameImage = AddImage(avatar, "Frame", nullptr, {0, 0}, {320, 320});
  auto* avatarButton = avatar->AddComponent<pf::Button>();
  // Fully transparent: it gives the button a surface of its own over the whole 300 by 300 square
  // and shows nothing.
  avatar->AddComponent<pf::UIImage>()->color = Color{1, 1, 1, 0};
  OnClick(avatarButton, renderer, [](AvatarRenderer& r) { r.AvatarPanelOnClicked(); });
  pf::GameObject* vip = Place(card, "VIP", {-160, 130}, {120, 60});
  PopupLook::AddSlicedArt(vip, PopupLook::kAcceptArt, Color{1, 0.8f, 0.2f, 1})->raycastTarget = false;
  Label(vip, "Text", "VIP", {0, 2}, {110, 50}, 30, Palette::Label);
  renderer->VIPindicatorObj = vip;
  Label(card, "NickNameCaption", Tr("NickName"), {130, 100}, {560, 60}, 34, Palette::Body, false);
  renderer->playerNickNameText = Label(card, "NickName", "", {130, 20}, {560, 90}, 56);
  // Lies on the same spot as the nickname label. One of the two is shown at a time:
  // StartEditNickName hides the label and shows the input, and OnEndEdit swaps them back.
  pf::GameObject* inputObject = Place(card, "NickNameInput", {130, 20}, {560, 100});
  PopupLook::AddSlicedArt(inputObject, PopupLook::kPanelArt, Color{1, 1, 1, 1});
  auto* input = inputObject->AddComponent<pf::InputField>();
  input->textComponent = Label(inputObject, "Text", "", {0, 0}, {520, 90}, 50);
  // The length is kept by Profile::ValidNickName, which OnValidateName applies on each change and
  // which counts decoded characters, not bytes.
  input->characterLimit = 0;
  // The listeners hold a reference that is tested on each call, not a bare pointer, because the
  // input may still report when the renderer is gone.
  input->onValueChanged.Add([ref = pf::Ref<AvatarRenderer>(renderer)](const std::string& text) {
    if (ref) ref->OnValidateName(text);
  });
  input->onEndEdit.Add([ref = pf::Ref<AvatarRenderer>(renderer)](const std::string& text) {
    if (ref) ref->OnEndEdit(text);
  });
  renderer->nickNameInputField = input;
  pf::Button* edit = PopupLook::AddButton(card, "EditNickName", Tr("EditNickName"), {130, -110}, {320, 100},
                                          PopupLook::kNeutralArt);
  OnClick(edit, renderer, [](AvatarRenderer& r) { r.StartEditNickName(); });
  return renderer;
}

// The frames painted from the running game's catalogue.
struct PaintedFrames {
  // Keyed by the position in personalTitles. Nothing here clears it, so an index keeps the frame
  // painted at its first request.
  std::map<int, pf::SpritePtr> painted;
};

}  // namespace

// Paints a frame at the first request for its index and returns the same sprite from the map
// afterwards. An index below zero or past the catalogue gives null and is not stored.
pf::SpritePtr PersonalTitleSprite(int index) {
  std::map<int, pf::SpritePtr>& painted = GameContext::Current().Own<PaintedFrames>().painted;
  if (auto it = painted.find(index); it != painted.end()) return it->second;
  const auto& personal = ProfileRegistry::titleSystem().personalTitles;
  if (index < 0 || index >= static_cast<int>(personal.size())) return nullptr;
  const TitleSystem::PersonalTitle& title = personal[static_cast<size_t>(index)];
  // The rank serves as the level here, counted from zero, as the callers that pass level - 1 do.
  const Color color = ProfileRegistry::GetTitleColor(static_cast<int>(title.titleRank));
  namespace sdf = art::sdf;
  art::Canvas c(256, 256, 128);
  // The wider, darker ring goes down first and the narrower one in the full colour over it, so a
  // dark rim remains. The other way round the dark ring would cover the bright one.
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.86f), 0.1f), art::Shade(color, 0.7f));
  c.Fill(sdf::Outline(sdf::Circle({0, 0}, 0.86f), 0.06f), color);
  // More ornaments the higher the rank: leaves, berries, then a crown.
  const int rank = static_cast<int>(title.titleRank);
  for (int i = 0; i < 2 + 2 * rank; ++i) {
    // Spreads the leaves from 225 to 315 degrees with one at each end: the divisor is the number
    // of leaves less one. Rank 0 has two leaves, at the ends; rank 1 has four, at 225, 255, 285
    // and 315.
    const float a = 3.1415926f * (1.25f + 0.5f * static_cast<float>(i) / std::max(1, 1 + 2 * rank));
    // 57.3 turns radians into degrees, and the added 90 lays the long side of the leaf along the
    // ring: at 270 degrees the turn is 360, a level leaf.
    c.Fill(sdf::Ellipse({0.86f * std::cos(a), 0.86f * std::sin(a)}, {0.16f, 0.08f}, a * 57.3f + 90),
           Color{0.3f, 0.7f, 0.3f, 1});
  }
  if (rank >= 3) c.Fill(sdf::Star({0, 0.86f}, 0.22f, 0.1f, 5), Color{1, 0.85f, 0.2f, 1});
  return painted[index] = pf::Sprite::FromImage(c.ToImage(), 100, title.personalTitleSprite);
}

// Has to run before a picker is opened, since the profile views ask for both popups by these exact
// keys.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/SelectionPopup", BuildAvatarPicker);
  pf::Resources::RegisterTemplate("Popups/TitleSelectionPopup", BuildTitlePicker);
  pf::Resources::RegisterTemplate("Profile/TitleSlot", BuildTitleSlot);
  pf::Resources::RegisterTemplate("Profile/TitleIcon", BuildTitleIcon);
  pf::Resources::RegisterTemplate("Profile/AvatarIcon", BuildAvatarIcon);
  pf::Resources::RegisterTemplate("Profile/StatRow", BuildStatRow);
}

AvatarRenderer* BuildCard(pf::GameObject* parent, pf::Vec2 at) { return MakeCard(parent, at); }

TitlesPanel* BuildTitles(pf::GameObject* parent, pf::Vec2 at) {
  Label(parent, "TitlesCaption", Tr("Titles"), {at.x, at.y + 190}, {900, 80}, 50, Color::White());
  pf::GameObject* slots = Place(parent, "Titles", {at.x, at.y - 40}, {980, 380});
  // Three slots of 300 with two gaps of 40 fill the width of 980 exactly.
  auto* row = slots->AddComponent<pf::HorizontalLayoutGroup>();
  row->spacing = 40;
  row->childAlignment = pf::TextAnchor::MiddleCenter;
  auto* titles = slots->AddComponent<TitlesPanel>();
  // The panel sits on the object that has the layout group and names it as its own holder, so the
  // slots it builds are lined up by that group.
  titles->titlesHolderT = slots;
  titles->titleRendererPrefab = BuildTitleSlot;
  titles->titleIconPrefab = BuildTitleIcon;
  return titles;
}

StatisticsPanel* BuildStatistics(pf::GameObject* parent, pf::Vec2 at) {
  Label(parent, "StatisticsCaption", Tr("Statistics"), {at.x, at.y + 405}, {900, 80}, 50, Color::White());
  pf::GameObject* page = Place(parent, "Statistics", {at.x, at.y - 40}, {980, 780});
  PopupLook::AddSlicedArt(page, PopupLook::kPanelArt);
  pf::GameObject* list = Place(page, "Rows", {0, 0}, {920, 750});
  auto* column = list->AddComponent<pf::VerticalLayoutGroup>();
  column->childAlignment = pf::TextAnchor::UpperCenter;
  auto* statistics = page->AddComponent<StatisticsPanel>();
  // The rows go into the inner list and not onto the page, so the column layout does not touch the
  // page's own parts.
  statistics->statInfoHolderT = list;
  statistics->statInfoPrefab = BuildStatRow;
  return statistics;
}

// Only builds the parts; Init of the card, the titles and the statistics is left to the caller.
// Counted from the middle, the card spans y 420 to 800, the titles with their caption -50 to 410,
// and the statistics with theirs -935 to -60, so a taller part needs the others moved.
pf::GameObject* BuildProfile(pf::GameObject* parent) {
  pf::GameObject* root = pf::CreateUIObject("Profile", parent);
  root->GetComponent<pf::RectTransform>()->Stretch();
  BuildCard(root, {0, 610});
  BuildTitles(root, {0, 180});
  BuildStatistics(root, {0, -505});
  return root;
}

}  // namespace ProfileLook
