/*
 * Runs the chat room and fills its rows. Start subscribes to live lines, which are appended at the
 * bottom; Update asks for an older page when the list stands at its top, and that page is inserted
 * above. topMessageId links the two: the first live line sets it and each page that brings
 * messages moves it back. isHistoryDataRequested, historyWait and noMoreMessages keep Update from
 * asking again every frame. Callbacks given to the chat manager reach the room through a Ref,
 * since an answer can come after the room is gone.
 */
#include "social/chat/chat_room_controller.h"

#include <chrono>

#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "platform/tween/tween.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "social/chat/firebase_chat_manager.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/player_profile_popup.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/deep_link.h"
#include "ui/screens/popup.h"

namespace Orvik::Social {

namespace {

void LogEvent(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

// A token without a translation falls back to its own name.
std::string WithProp(const std::string& token, int64_t value) {
  return Translations::Replace(Translations::Translate(token, token), {{"$prop", std::to_string(value)}});
}

}  // namespace

// ---- MessageRenderer ----

std::function<int64_t()>& MessageRenderer::Now() {
  // One clock shared by all renderers and returned by reference, so assigning to it changes the
  // time for each of them.
  static std::function<int64_t()> now = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
  return now;
}

// The parts are whole units, rounded down: 59 gives 59 minutes, 119 gives 1 hour, 1439 gives 23
// hours and 1440 gives 1 day. A negative age, when this device's clock is behind the back-end's,
// reads as online.
std::string MessageRenderer::LastOnlineText(int64_t minutes) {
  if (minutes < 2) return Translations::Translate("Online", "Online");
  if (minutes < 60) return WithProp("OnlineMinutesAgo", minutes);
  if (minutes < 1440) return WithProp("OnlineHoursAgo", minutes / 60);
  return WithProp("OnlineDaysAgo", minutes / 1440);
}

// Keeps the message for the profile button and fills whichever parts the row has. A line without a
// timestamp hides its time label.
void MessageRenderer::Init(const Message& m) {
  message = m;
  if (pf::Text* time = lastOnlineTimeText.Get()) {
    time->gameObject()->SetActive(m.timestamp.has_value());
    // Milliseconds to whole minutes: an age of 90,000 gives 1, which is shown as online. The text
    // is set here and does not advance by itself.
    if (m.timestamp) time->text = LastOnlineText((Now()() - *m.timestamp) / 60000);
  }
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(m.sender);
  if (pf::Text* text = messageText.Get()) {
    // GetMessageText returns markup with the foreign text already escaped, so the label has to
    // interpret tags.
    text->richText = true;
    text->text = m.GetMessageText();
  }
  if (UGUIDeepLink* link = deepLink.Get()) {
    pf::Ref<MessageRenderer> self(this);
    link->SetFallbackAction([self] {
      if (MessageRenderer* r = self.Get()) r->UserProfileButtonOnClicked();
    });
  }
}

const std::string& MessageRenderer::MessageString() const {
  // A reference is returned, so the empty result needs storage that outlives the call.
  static const std::string empty;
  pf::Text* text = messageText.Get();
  return text ? text->text : empty;
}

void MessageRenderer::UserProfileButtonOnClicked() {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  // Copied out of the row because the popup's callback captures them by value and so does not
  // depend on the row still existing.
  std::string uid = message.uid, nickname = message.sender;
  // A system line has no uid of its own; the player it speaks of is named in its parameters.
  // Without a uid there, nothing opens and nothing is logged.
  if (message.IsSystemMessage()) {
    uid = message.GetParam("uid").value_or("");
    nickname = message.GetParam("fullNickName").value_or("");
  }
  if (uid.empty()) return;
  screen->OpenPopup<PlayerProfilePopup>(PlayerProfilePopup::kKey, [uid, nickname](PlayerProfilePopup* popup) {
    popup->Init(uid, nickname, std::string("chat_message"));
  });
  LogEvent("chat_message_check_player_profile");
}

// ---- ChatRoomController ----

int ChatRoomController::Utf16Units(const std::string& text) {
  // Decode moves i forward, hence the loop without an increment. Code points from 0x10000 take a
  // surrogate pair in UTF-16: the letter a and one emoji from that range count 3. An invalid
  // sequence counts 1.
  int units = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = pf::utf8::Decode(text, i);
    units += cp != pf::utf8::kInvalid && cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::string ChatRoomController::CutToUnits(const std::string& text, int limit) {
  int units = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t at = i;
    char32_t cp = pf::utf8::Decode(text, i);
    int w = cp != pf::utf8::kInvalid && cp >= 0x10000 ? 2 : 1;
    // Cuts before the code point that would pass the limit, so none is split: with a limit of 2,
    // the letter a followed by a two-unit emoji leaves just the a.
    if (units + w > limit) return text.substr(0, at);
    units += w;
  }
  return text;
}

void ChatRoomController::Start() {
  if (pf::GameObject* marker = newMessageIndicatorObj.Get()) marker->SetActive(false);
  // The cooldown also runs from the opening of the room, so a message sent right away is refused.
  timeSinceLastSentMessage = 0;
  FirebaseChatManager* chat = FirebaseChatManager::Instance();
  if (!chat) {
    pf::Log::Error("chat: no chat manager runs; the room stays empty");
    return;
  }
  pf::Ref<ChatRoomController> self(this);
  chat->ListenForMessages(
      FirebaseChatManager::WORLD_CHAT_PATH,
      [self](const std::string& id, const Message& m) {
        if (ChatRoomController* room = self.Get()) room->OnNewMessageReceived(id, m);
      },
      [](const std::string& error) { pf::Log::Error("chat: the room's listener failed: " + error); }, kLiveLines);
}

void ChatRoomController::OnDestroy() {
  if (FirebaseChatManager* chat = FirebaseChatManager::Instance()) chat->StopListenForMessages();
}

void ChatRoomController::Update() {
  float dt = pf::Time::deltaTime();
  timeSinceLastSentMessage += dt;
  if (historyWait > 0) historyWait -= dt;
  pf::ScrollRect* scroll = scrollRect.Get();
  // Position 1 is the top. This holds on every frame the list rests there, so
  // RequestHistoryMessages does the filtering.
  if (scroll && scroll->verticalNormalizedPosition() >= 1) RequestHistoryMessages();
}

int ChatRoomController::RowCount() const {
  pf::RectTransform* holder = messagesHolderT.Get();
  return holder ? holder->transform().childCount() : 0;
}

MessageRenderer* ChatRoomController::AddRow(const Message& message, bool onTop) {
  pf::RectTransform* holder = messagesHolderT.Get();
  const RowTemplate& make = message.IsSystemMessage() ? systemMessageTemplate : playerMessageTemplate;
  if (!holder || !make) return nullptr;
  pf::GameObject* row = make(holder->gameObject());
  if (!row) return nullptr;
  // The builder adds the row as the last child; a history line is then moved above all others.
  if (onTop) row->transform().SetAsFirstSibling();
  MessageRenderer* renderer = row->GetComponent<MessageRenderer>();
  if (renderer) renderer->Init(message);
  return renderer;
}

void ChatRoomController::ScrollToBottom(float seconds) {
  pf::ScrollRect* scroll = scrollRect.Get();
  if (!scroll) return;
  // The layout must include the newest row first, or the tween would aim at the end of the old
  // content.
  if (pf::RectTransform* holder = messagesHolderT.Get()) pf::LayoutRebuilder::ForceRebuild(holder);
  pf::Ref<pf::ScrollRect> ref(scroll);
  pf::Tweens::To(
      gameObject(), [ref] { return ref ? ref->verticalNormalizedPosition() : 0.f; },
      [ref](float v) {
        if (ref) ref->SetVerticalNormalizedPosition(v);
      },
      0.f, seconds);
}

void ChatRoomController::OnNewMessageReceived(const std::string& messageId, const Message& message) {
  pf::ScrollRect* scroll = scrollRect.Get();
  // Read before the row is added, because the new height changes what the same place in the list
  // measures.
  float position = scroll ? scroll->verticalNormalizedPosition() : 0;
  // The first line to arrive becomes the point to page back from; later live lines leave it alone.
  if (topMessageId.empty()) topMessageId = messageId;
  AddRow(message, false);
  // Near the bottom the list follows new lines; further up the reader is left in place and the
  // marker shows. The position is a fraction of the scrollable length: with 2000 units to scroll,
  // less than 200 from the end counts as near.
  if (position < 0.1f) {
    if (scroll) {
      if (pf::RectTransform* holder = messagesHolderT.Get()) pf::LayoutRebuilder::ForceRebuild(holder);
      scroll->SetVerticalNormalizedPosition(0);
    }
    ScrollToBottom(0.3f);
  } else {
    pf::Log::Info("has new message!");
    if (pf::GameObject* marker = newMessageIndicatorObj.Get()) marker->SetActive(true);
  }
}

void ChatRoomController::GoToNewMessage() {
  ScrollToBottom(0.3f);
  if (pf::GameObject* marker = newMessageIndicatorObj.Get()) marker->SetActive(false);
  LogEvent("go_to_new_message_button_on_click");
}

void ChatRoomController::OnScrollDragged() {
  pf::ScrollRect* scroll = scrollRect.Get();
  // A small tolerance, since a drag may stop just short of 0: with 2000 units to scroll, the last
  // 20 count as the bottom.
  if (scroll && scroll->verticalNormalizedPosition() <= 0.01f)
    if (pf::GameObject* marker = newMessageIndicatorObj.Get()) marker->SetActive(false);
}

void ChatRoomController::RequestHistoryMessages() {
  // The row limit is tested before asking, so a page may carry the count past it, and live lines
  // are added regardless of it.
  if (noMoreMessages || RowCount() >= totalMessageLimit || isHistoryDataRequested || historyWait > 0) return;
  // Before the first line arrives there is nothing to page back from.
  if (topMessageId.empty()) return;
  FirebaseChatManager* chat = FirebaseChatManager::Instance();
  if (!chat) return;
  pf::Log::Info("requesting history messages");
  // Set before the call: should the answer come during it, the callback clears the flag, and
  // setting it afterwards would block all later pages.
  isHistoryDataRequested = true;
  pf::Ref<ChatRoomController> self(this);
  chat->LoadChatHistory(
      FirebaseChatManager::WORLD_CHAT_PATH, topMessageId,
      [self](const std::string& top, const std::vector<Message>& messages) {
        if (ChatRoomController* room = self.Get()) room->OnHistoryMessagesReceived(top, messages);
      },
      [self](const std::string& error) {
        if (ChatRoomController* room = self.Get()) room->OnHistoryFailed(error);
      },
      kPageLines);
  LogEvent("request_more_chat_messages");
}

void ChatRoomController::OnHistoryFailed(const std::string& error) {
  pf::Log::Error("chat: a history page failed: " + error);
  // The next visit to the top asks again, after a pause.
  isHistoryDataRequested = false;
  // Update counts this down. Without the pause, a list resting at the top would ask again on the
  // next frame.
  historyWait = historyRetryDelay;
}

void ChatRoomController::OnHistoryMessagesReceived(const std::string& newTopMessageId,
                                                   const std::vector<Message>& messages) {
  pf::Log::Info("history message received");
  // An empty page means that the start of the chat is reached. The request flag stays set, but
  // noMoreMessages alone already stops further requests.
  if (messages.empty()) {
    noMoreMessages = true;
    return;
  }
  pf::RectTransform* holder = messagesHolderT.Get();
  // Measured before the rows go in, to learn how much height they add.
  float before = holder ? holder->size().y : 0;
  topMessageId = newTopMessageId;
  // Oldest on top: insert the newest first.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) AddRow(*it, true);
  if (holder) {
    pf::LayoutRebuilder::ForceRebuild(holder);
    float after = holder->size().y;
    pf::Log::Info("currH : " + std::to_string(after));
    // The rows seen before stay where they were.
    pf::Vec2 at = holder->anchoredPosition();
    // The content hangs from its top, so new rows push the old ones down by their height; raising
    // it by as much cancels that. From 1000 to 1600 units, y grows by 600. It also moves the list
    // off its top, so the next page waits until the player scrolls up again.
    holder->SetAnchoredPosition({at.x, at.y + (after - before)});
  }
  isHistoryDataRequested = false;
}

void ChatRoomController::OnMessageContentChanged(const std::string& content) {
  if (Utf16Units(content) <= messageCharacterLimit) return;
  // Without the notification, because the changed text would otherwise call this handler again.
  if (pf::InputField* input = inputField.Get()) input->SetTextWithoutNotify(CutToUnits(content, messageCharacterLimit));
  BaseScreen* screen = BaseScreen::Current();
  // The text is cut in any case; the alert is skipped while another alert is open, so continued
  // typing does not stack them.
  if (!screen || dynamic_cast<IAlertPopup*>(screen->GetCurrentPopup())) return;
  screen->ShowAlertString(WithProp("MessageTooLongAlert", messageCharacterLimit));
}

void ChatRoomController::SendMessage() {
  pf::InputField* input = inputField.Get();
  if (!input || input->text().empty()) return;
  BaseScreen* screen = BaseScreen::Current();
  if (timeSinceLastSentMessage < sendMessageCooldown) {
    if (screen) screen->ShowAlertWithToken("SendMessageTooFrequentAlert");
    return;
  }
  FirebaseChatManager* chat = FirebaseChatManager::Instance();
  if (!chat) return;
  // Restarted by the attempt, not by its success, so a failed message also uses up the cooldown.
  timeSinceLastSentMessage = 0;
  // Cut again here, so the limit holds even for text that did not pass through the change handler.
  // No row is added: rows come from the listener and from history pages.
  Message message(OrvikStat::TrimmedUid(), Values::GetFullNickName(), CutToUnits(input->text(), messageCharacterLimit));
  pf::Ref<ChatRoomController> self(this);
  chat->SendMessage(FirebaseChatManager::WORLD_CHAT_PATH, message, {}, [self](const std::string&) {
    // Only while the room is open: the player learns that the line did not go out.
    if (!self) return;
    if (BaseScreen* s = BaseScreen::Current()) s->ShowAlertWithToken("SendMessageFailedAlert");
  });
  // Cleared before the outcome is known; a failure shows an alert but does not bring the text
  // back.
  input->SetText("");
  LogEvent("send_chat_message");
}

}  // namespace Orvik::Social
