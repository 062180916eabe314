/*
 * Shows the latest world chat lines in a box that listens only while it is open. Start and
 * ToggleChatbox both go through InitChatbox, which drops the old listener and text before it
 * subscribes again. Lines then arrive in OnMessageReceived, which trims the history, redraws the
 * text and scrolls down. removeListenerAction is the box's handle on its subscription, so it has
 * to run before it is replaced.
 */
#include "social/chat/chatbox_controller.h"

#include <cmath>

#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "social/chat/firebase_chat_manager.h"

namespace Orvik::Social {

void ChatboxController::Start() {
  chatHistory.clear();
  InitChatbox(ChatSaves::ChatboxOpen().Get());
}

void ChatboxController::OnDestroy() { RemoveListener(); }

void ChatboxController::RemoveListener() {
  // The member is emptied before the remover runs, so a second call, such as OnDestroy on a closed
  // box, finds nothing to do.
  if (auto remove = std::move(removeListenerAction)) {
    removeListenerAction = nullptr;
    remove();
  }
}

void ChatboxController::InitChatbox(bool isChatboxOpen) {
  open = isChatboxOpen;
  // The arrow points the way the box goes: a text arrow is turned by its glyph.
  if (pf::RectTransform* iconRT = expandButtonIconT.Get()) {
    if (auto* arrow = iconRT->GetComponent<pf::Text>()) {
      arrow->text = isChatboxOpen ? "<" : ">";
    } else {
      pf::Transform* icon = &iconRT->transform();
      // Taking the absolute value first makes the result depend on the state alone: x = -1 gives
      // -1 when open and 1 when closed, however often this runs.
      pf::Vec3 s = icon->localScale();
      icon->SetLocalScale({isChatboxOpen ? -std::abs(s.x) : std::abs(s.x), s.y, s.z});
    }
  }
  if (pf::GameObject* box = chatboxObj.Get()) box->SetActive(isChatboxOpen);
  RemoveListener();
  // A new listener delivers the room's latest lines again, so lines kept from before would show
  // twice.
  chatHistory.clear();
  if (pf::Text* text = chatRoomText.Get()) text->text.clear();
  if (!isChatboxOpen) return;
  FirebaseChatManager* chat = FirebaseChatManager::Instance();
  if (!chat) return;
  pf::Ref<ChatboxController> self(this);
  removeListenerAction = chat->AddMessageListener(
      FirebaseChatManager::WORLD_CHAT_PATH,
      [self](const std::string& id, const Message& m) {
        if (ChatboxController* box = self.Get()) box->OnMessageReceived(id, m);
      },
      {}, kListenLines);
}

void ChatboxController::OnMessageReceived(const std::string&, const Message& message) {
  chatHistory.push_back(message.ToShortForm());
  while (static_cast<int>(chatHistory.size()) > kLines) chatHistory.pop_front();
  std::string joined;
  for (const std::string& line : chatHistory) joined += (joined.empty() ? "" : "\n") + line;
  if (pf::Text* text = chatRoomText.Get()) {
    text->richText = true;  // each line is escaped where it comes from the network
    text->text = joined;
  }
  if (pf::ScrollRect* scroll = scrollRect.Get()) {
    pf::Ref<pf::ScrollRect> ref(scroll);
    // Both lambdas check the Ref because the scroll view may go away during the half second.
    pf::Tweens::To(
        gameObject(), [ref] { return ref ? ref->verticalNormalizedPosition() : 0.f; },
        [ref](float v) {
          if (ref) ref->SetVerticalNormalizedPosition(v);
        },
        0.f, 0.5f);
  }
}

void ChatboxController::ToggleChatbox() {
  bool next = !ChatSaves::ChatboxOpen().Get();
  ChatSaves::ChatboxOpen().Set(next);
  InitChatbox(next);
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(next ? "open_chatbox" : "close_chatbox", true);
}

}  // namespace Orvik::Social
