#pragma once
// The world chat room: a live list of the room's last lines, paging back into older lines when
// the list is scrolled to its top, an input line with its limits, and a marker for new lines
// that came while the player read older ones. One MessageRenderer per row.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "social/chat/chat_message.h"

namespace pf {
class InputField;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace pf
class UGUIDeepLink;
class BasicPlayerInfoRenderer;

namespace Orvik::Social {

class MessageRenderer : public pf::Component {
 public:
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;  // the sender's card (absent in the system row)
  pf::Ref<pf::Text> lastOnlineTimeText;
  pf::Ref<pf::Text> messageText;  // rich text; its UGUIDeepLink opens character links
  pf::Ref<UGUIDeepLink> deepLink;
  Message message;

  void Init(const Message& m);
  // The sender's profile (for a system line: the player it announces).
  void UserProfileButtonOnClicked();
  const std::string& MessageString() const;

  // "Online", "$prop minutes ago", hours or days, from the minutes since the line was sent.
  static std::string LastOnlineText(int64_t minutes);
  // Milliseconds since 1970 UTC now (the renderer's clock; tests set it).
  static std::function<int64_t()>& Now();
};

class ChatRoomController : public pf::Component {
 public:
  using RowTemplate = std::function<pf::GameObject*(pf::GameObject* parent)>;
  static constexpr int kLiveLines = 10;
  static constexpr int kPageLines = 10;

  pf::Ref<pf::RectTransform> messagesHolderT;  // the rows, top to bottom
  RowTemplate playerMessageTemplate, systemMessageTemplate;
  pf::Ref<pf::ScrollRect> scrollRect;  // vertical position 1: top, 0: bottom
  pf::Ref<pf::GameObject> newMessageIndicatorObj;
  pf::Ref<pf::InputField> inputField;
  int totalMessageLimit = 200;
  int messageCharacterLimit = 200;  // UTF-16 units, as the input counts them
  bool isHistoryDataRequested = false;
  std::string topMessageId;
  bool noMoreMessages = false;
  float timeSinceLastSentMessage = 0;
  float sendMessageCooldown = 3.0f;
  // Seconds after a failed history read before the top of the list asks again.
  float historyRetryDelay = 2.0f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void SendMessage();
  void OnMessageContentChanged(const std::string& content);
  void GoToNewMessage();
  void OnScrollDragged();
  void RequestHistoryMessages();

  void OnNewMessageReceived(const std::string& messageId, const Message& message);
  void OnHistoryMessagesReceived(const std::string& newTopMessageId, const std::vector<Message>& messages);
  void OnHistoryFailed(const std::string& error);
  int RowCount() const;

  // The first `limit` UTF-16 units of text, never splitting a character.
  static std::string CutToUnits(const std::string& text, int limit);
  static int Utf16Units(const std::string& text);

 private:
  MessageRenderer* AddRow(const Message& message, bool onTop);
  void ScrollToBottom(float seconds);
  float historyWait = 0;
};

}  // namespace Orvik::Social
