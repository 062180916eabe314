/*
 * Builds the chat's object trees in code and wires their parts to the controllers that run them.
 * BuildChatRoom lays out a list over a band with the input line and the send button, then hands
 * the room its widgets and the two row builders; the room calls a builder later, when a message
 * arrives. BuildChatbox makes a small panel whose lines all sit in one text. Both get their scroll
 * view from Column. The widgets start without message text: a row is filled by
 * MessageRenderer::Init, so a builder has to set the renderer's fields before it returns the row.
 */
#include "social/chat/chat_look.h"

#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "social/chat/chat_room_controller.h"
#include "social/chat/chatbox_controller.h"
#include "social/friends/basic_player_info_renderer.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/deep_link.h"

namespace ChatLook {

namespace {

using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

constexpr float kRowWidth = 940;
constexpr float kPlayerRowHeight = 170, kSystemRowHeight = 130;
constexpr pf::Color kRowTint{1, 1, 1, 0.92f}, kSystemTint{1, 0.93f, 0.75f, 0.95f};
constexpr pf::Color kTimeColor{0.55f, 0.5f, 0.45f, 1};

pf::RectTransform* Rect(pf::GameObject* o) { return o->GetComponent<pf::RectTransform>(); }

// The size is given twice, as the rect's own size and as preferred sizes for the layout group of
// the list, so the row measures the same whichever of the two is read. Keep them equal.
pf::GameObject* Row(pf::GameObject* parent, const char* name, float height, pf::Color tint) {
  pf::GameObject* row = pf::CreateUIObject(name, parent);
  Rect(row)->SetSizeDelta({kRowWidth, height});
  auto* element = row->AddComponent<pf::LayoutElement>();
  element->preferredHeight = height;
  element->preferredWidth = kRowWidth;
  // The art takes no pointer hits, which leaves them to the text above it and to the viewport
  // behind it.
  PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, tint)->raycastTarget = false;
  return row;
}

// Adds the message text and records it in the renderer, which fills it later. The label has a
// fixed box, so a long message shrinks from size 34 down to 20 instead of making its row taller.
pf::Text* MessageLabel(pf::GameObject* row, pf::Vec2 at, pf::Vec2 size, pf::TextAnchor anchor,
                       Orvik::Social::MessageRenderer* renderer) {
  pf::Text* text = PopupLook::AddText(row, "Message", "", at, size, 34, Palette::Body, anchor);
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = 20;
  text->resizeTextMaxSize = 34;
  renderer->messageText = text;
  // The link component sits on the text's own object; Init gives it a fallback action that opens
  // the sender's profile.
  renderer->deepLink = text->gameObject()->AddComponent<UGUIDeepLink>();
  return text;
}

// A scroll view filling `size` at `center`, its content a column of rows from the top.
pf::ScrollRect* Column(pf::GameObject* parent, const char* name, pf::Vec2 center, pf::Vec2 size, float spacing,
                       pf::RectTransform*& contentOut) {
  pf::GameObject* viewport = Place(parent, name, center, size);
  // A mask takes its shape from a graphic on the same object, so the viewport needs an image even
  // though it is not meant to be seen. The image also gives a drag something to hit between the
  // rows.
  viewport->AddComponent<pf::UIImage>()->color = pf::Color{1, 1, 1, 0.01f};
  viewport->AddComponent<pf::Mask>()->showMaskGraphic = false;
  auto* scroll = viewport->AddComponent<pf::ScrollRect>();
  pf::GameObject* content = pf::CreateUIObject("Content", viewport);
  auto* contentRT = Rect(content);
  // With anchors and pivot at the top centre, content that grows extends downwards and its top
  // edge stays put. OnHistoryMessagesReceived counts on this when it shifts the content by the
  // height it gained.
  contentRT->SetAnchors({0.5f, 1}, {0.5f, 1});
  contentRT->SetPivot({0.5f, 1});
  contentRT->SetSizeDelta({size.x, 0});
  contentRT->SetAnchoredPosition({0, 0});
  auto* layout = content->AddComponent<pf::VerticalLayoutGroup>();
  layout->spacing = spacing;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  // The height starts at 0 and follows the rows: two player rows of 170 with a spacing of 14 make
  // 170 + 14 + 170 = 354 units.
  content->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = contentRT;
  scroll->horizontal = false;
  // Clamped keeps the list from being pulled past its ends; the room reads position 1 as the top
  // and 0 as the bottom.
  scroll->movementType = pf::ScrollRect::MovementType::Clamped;
  contentOut = contentRT;
  return scroll;
}

}  // namespace

pf::GameObject* BuildPlayerRow(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "PlayerMessage", kPlayerRowHeight, kRowTint);
  auto* renderer = row->AddComponent<Orvik::Social::MessageRenderer>();
  renderer->basicPlayerInfoRenderer = BasicPlayerInfoRenderer::Build(row, {-170, 46}, {560, 64}, false);
  renderer->lastOnlineTimeText =
      PopupLook::AddText(row, "Time", "", {300, 52}, {300, 44}, 26, kTimeColor, pf::TextAnchor::MiddleRight);
  MessageLabel(row, {0, -26}, {890, 100}, pf::TextAnchor::UpperLeft, renderer);
  return row;
}

// Leaves basicPlayerInfoRenderer unset, since a system line has no player card; Init skips a part
// that is missing.
pf::GameObject* BuildSystemRow(pf::GameObject* parent) {
  pf::GameObject* row = Row(parent, "SystemMessage", kSystemRowHeight, kSystemTint);
  auto* renderer = row->AddComponent<Orvik::Social::MessageRenderer>();
  renderer->lastOnlineTimeText =
      PopupLook::AddText(row, "Time", "", {300, 40}, {300, 40}, 24, kTimeColor, pf::TextAnchor::MiddleRight);
  MessageLabel(row, {0, -14}, {890, 90}, pf::TextAnchor::MiddleCenter, renderer);
  return row;
}

Orvik::Social::ChatRoomController* BuildChatRoom(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, "ChatRoom", {0, 0}, size);
  auto* room = root->AddComponent<Orvik::Social::ChatRoomController>();
  // Height kept free at the bottom for the input line. The list is moved up by half of it and
  // loses 20 more units: in a room 1000 high it is 830 high and runs from -340 to 490 around the
  // centre, while the band runs from -500 to -350.
  constexpr float kInputBand = 150;
  pf::RectTransform* content = nullptr;
  pf::ScrollRect* scroll =
      Column(root, "Messages", {0, kInputBand / 2}, {size.x - 20, size.y - kInputBand - 20}, 14, content);
  room->scrollRect = scroll;
  room->messagesHolderT = content;
  room->playerMessageTemplate = BuildPlayerRow;
  room->systemMessageTemplate = BuildSystemRow;
  // The callback holds a Ref and tests it, because the scroll view may still call when the room
  // component is gone.
  scroll->onValueChanged.Add([ref = pf::Ref<Orvik::Social::ChatRoomController>(room)](pf::Vec2) {
    if (ref) ref->OnScrollDragged();
  });

  // Sits over the lower end of the list, its bottom edge 15 units above the input band: the centre
  // is 60 above the band and half its height is 45. The room hides it in Start.
  pf::Button* marker = PopupLook::AddButton(root, "NewMessageButton", Tr("ChatNewMessages"),
                                            {0, -size.y / 2 + kInputBand + 60}, {420, 90}, PopupLook::kAcceptArt);
  PopupLook::OnClick(marker, room, [](Orvik::Social::ChatRoomController& r) { r.GoToNewMessage(); });
  room->newMessageIndicatorObj = marker->gameObject();

  const float inputY = -size.y / 2 + kInputBand / 2;
  // Input line and send button stay 20 units apart at any width. In a room 1000 wide the input
  // runs from -480 to 220 and the button from 240 to 480.
  pf::GameObject* inputObject = Place(root, "MessageInput", {-130, inputY}, {size.x - 300, 110});
  PopupLook::AddSlicedArt(inputObject, PopupLook::kPanelArt, pf::Color::White());
  auto* input = inputObject->AddComponent<pf::InputField>();
  pf::Text* typed = PopupLook::AddText(inputObject, "Text", "", {0, 0}, {size.x - 340, 90}, 36, Palette::Body,
                                       pf::TextAnchor::MiddleLeft);
  // Tags that a player types stay visible as typed instead of styling the input line.
  typed->richText = false;
  input->textComponent = typed;
  pf::Text* hint = PopupLook::AddText(inputObject, "Placeholder", Tr("ChatInputPlaceholder"), {0, 0},
                                      {size.x - 340, 90}, 34, kTimeColor, pf::TextAnchor::MiddleLeft);
  input->placeholder = hint;
  input->characterLimit = 0;  // the room cuts at its own limit, by UTF-16 units
  input->onValueChanged.Add([ref = pf::Ref<Orvik::Social::ChatRoomController>(room)](const std::string& text) {
    if (ref) ref->OnMessageContentChanged(text);
  });
  room->inputField = input;
  pf::Button* send = PopupLook::AddButton(root, "SendButton", Tr("ChatSend"), {size.x / 2 - 140, inputY},
                                          {240, 110}, PopupLook::kNeutralArt);
  PopupLook::OnClick(send, room, [](Orvik::Social::ChatRoomController& r) { r.SendMessage(); });
  return room;
}

Orvik::Social::ChatboxController* BuildChatbox(pf::GameObject* parent, pf::Vec2 corner) {
  constexpr pf::Vec2 kBox{620, 230};
  constexpr float kButton = 90;
  // Place takes a centre, so half the box is added to the corner: a corner at (0, 0) puts the
  // centre at (310, 115).
  pf::GameObject* root = Place(parent, "Chatbox", {corner.x + kBox.x / 2, corner.y + kBox.y / 2}, kBox);
  auto* box = root->AddComponent<Orvik::Social::ChatboxController>();
  // The panel takes what the button leaves free on the left. Around the centre the button runs
  // from -310 to -220 and the panel from -208 to 310, a gap of 12.
  pf::GameObject* panel = Place(root, "Box", {kButton / 2 + 6, 0}, {kBox.x - kButton - 12, kBox.y});
  PopupLook::AddSlicedArt(panel, PopupLook::kPanelArt, pf::Color{0.15f, 0.2f, 0.35f, 0.78f})->raycastTarget = false;
  pf::RectTransform* content = nullptr;
  pf::ScrollRect* scroll = Column(panel, "Lines", {0, 0}, {kBox.x - kButton - 40, kBox.y - 24}, 0, content);
  // The text is as tall as its lines: the list scrolls to its bottom, the newest line.
  auto* lines = content->GetComponent<pf::VerticalLayoutGroup>();
  // Unlike the room's rows, this label must not keep the height it is created with (206): the
  // group sizes it from its text, and the content's fitter follows.
  lines->childControlHeight = true;
  lines->childControlWidth = true;
  pf::Text* text = PopupLook::AddText(content->gameObject(), "Text", "", {0, 0}, {kBox.x - kButton - 40, kBox.y - 24},
                                      24, pf::Color::White(), pf::TextAnchor::LowerLeft);
  text->raycastTarget = false;
  box->scrollRect = scroll;
  box->chatRoomText = text;
  // The panel is handed over, not the root, so the expand button, its sibling, is not part of what
  // the controller treats as the box.
  box->chatboxObj = panel;

  pf::GameObject* expand = Place(root, "ExpandButton", {-kBox.x / 2 + kButton / 2, -kBox.y / 2 + kButton / 2},
                                 {kButton, kButton});
  PopupLook::AddSlicedArt(expand, PopupLook::kNeutralArt);
  auto* button = expand->AddComponent<pf::Button>();
  pf::Text* arrow = PopupLook::AddText(expand, "Icon", ">", {0, 4}, {kButton, kButton}, 54, Palette::Label,
                                       pf::TextAnchor::MiddleCenter, true);
  arrow->raycastTarget = false;
  box->expandButtonIconT = arrow->GetComponent<pf::RectTransform>();
  PopupLook::OnClick(button, box, [](Orvik::Social::ChatboxController& b) { b.ToggleChatbox(); });
  return box;
}

}  // namespace ChatLook
