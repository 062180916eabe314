#pragma once
// The small chat box on the level map: the room's last four lines, opened and closed by its
// expand button; the open state is kept across launches and the box listens only while open.
#include <deque>
#include <functional>
#include <string>

#include "foundation/saved_value.h"
#include "platform/core/object.h"
#include "social/chat/chat_message.h"

namespace pf {
class RectTransform;
class ScrollRect;
class Text;
}  // namespace pf

namespace Orvik::Social {

struct ChatSaves {
  static const SavedValue<bool>& ChatboxOpen() {
    static const SavedValue<bool> v{"is_chatbox_open", false};
    return v;
  }
};

class ChatboxController : public pf::Component {
 public:
  static constexpr int kLines = 4;
  static constexpr int kListenLines = 3;

  pf::Ref<pf::ScrollRect> scrollRect;
  pf::Ref<pf::Text> chatRoomText;
  pf::Ref<pf::RectTransform> expandButtonIconT;
  pf::Ref<pf::GameObject> chatboxObj;
  std::deque<std::string> chatHistory;
  std::function<void()> removeListenerAction;

  void Start() override;
  void OnDestroy() override;

  void ToggleChatbox();
  void InitChatbox(bool isChatboxOpen);
  void OnMessageReceived(const std::string& messageId, const Message& message);
  bool IsOpen() const { return open; }

 private:
  void RemoveListener();
  bool open = false;
};

}  // namespace Orvik::Social
