#pragma once
// The world chat's client of the realtime database: the chat root of the player's country and
// build, sending lines, pages of older lines and live listeners on a room's last lines. Kept
// across scenes; listeners start once the player id is known. Callbacks run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "platform/cloud/child_window.h"
#include "social/chat/chat_message.h"

namespace Orvik::Social {

class FirebaseChatManager : public Singleton<FirebaseChatManager> {
 public:
  static constexpr const char* WORLD_CHAT_PATH = "world_chat";

  using MessageFn = std::function<void(const std::string& messageId, const Message& message)>;
  using ErrorFn = std::function<void(const std::string& error)>;
  using HistoryFn = std::function<void(const std::string& topId, const std::vector<Message>& messages)>;

  // The chat root ("jp_chat", "other_temp_chat"); none before Init.
  std::optional<std::string> reference;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // The root from the saved country and the release flag.
  void Init();
  void Init(const std::string& countryName, bool isReleaseVersion);

  // The room's node below the root; none before Init or for a malformed path.
  std::optional<std::string> GetChatRoomReference(const std::string& chatRoomPath) const;
  // The private room of two players: "chats/<lower id>,<higher id>".
  std::optional<std::string> GetChatRoomReference(const std::string& uid1, const std::string& uid2) const;

  // Pushes the line under the room's "messages"; failureCallback gets the error of a refused or
  // failed write.
  void SendMessage(const std::string& chatRoomPath, const Message& message, std::function<void()> successCallback = {},
                   ErrorFn failureCallback = {});
  // The `limit` lines before lastId (lastId read too, then left out): callback(the oldest key
  // read, those lines oldest first); fallback(error) when the read fails or there is no lastId.
  void LoadChatHistory(const std::string& chatRoomPath, const std::optional<std::string>& lastId, HistoryFn callback,
                       ErrorFn fallback, int limit);
  // Each of the room's last `limit` lines, then each new one; returns the remover. Starts once the
  // player id is known. fallback gets listener errors.
  std::function<void()> AddMessageListener(const std::string& chatRoomPath, MessageFn callback, ErrorFn fallback,
                                           int limit);
  // The same, kept here: a second call removes the kept listener before the new one starts.
  void ListenForMessages(const std::string& chatRoomPath, MessageFn callback, ErrorFn fallback, int limit);
  void StopListenForMessages();
  bool IsListening() const { return static_cast<bool>(removeKept); }

 private:
  struct Pending;
  pf::cloud::Cloud& Cloud() const;
  void StartListener(const std::shared_ptr<Pending>& pending);

  std::vector<std::shared_ptr<Pending>> waiting;  // listeners waiting for the player id
  std::function<void()> removeKept;
};

}  // namespace Orvik::Social
