/*
 * Turns room paths into database nodes below a root made of country and build, then sends lines,
 * reads older pages and listens on those nodes. Init has to run first: without a root, each of
 * these calls ends in its error callback. A listener is a shared Pending record that starts at
 * once if the player id is known, or else sits in waiting until Update finds the id. The remover
 * handed back to the caller works in either stage.
 */
#include "social/chat/firebase_chat_manager.h"

#include <algorithm>

#include "foundation/backend_client.h"
#include "foundation/foundation_saves.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "online/realtime_database_manager.h"
#include "platform/core/log.h"

namespace Orvik::Social {

// One listener's state, from the request to its removal. The waiting list and the remover share
// ownership, while the database callbacks hold it weakly. The node is fixed when the listener is
// added, so a later Init with another root does not move it.
struct FirebaseChatManager::Pending {
  std::string node;
  int limit = 0;
  MessageFn callback;
  ErrorFn fallback;
  bool removed = false;
  pf::cloud::ListenerRegistration registration;
};

namespace {

// Countries other than 1 and 2 share one root, so their players meet in the same room.
std::string CountryName(int country) {
  switch (country) {
    case 1: return "jp";
    case 2: return "us";
    default: return "other";
  }
}

}  // namespace

void FirebaseChatManager::Awake() { KeepAcrossLoadsOrDestroy("FirebaseChatManager"); }

// Ends the kept listener and those still waiting. A listener already started through
// AddMessageListener is ended by its own remover.
void FirebaseChatManager::OnDestroy() {
  StopListenForMessages();
  for (auto& p : waiting) p->removed = true;
  waiting.clear();
}

void FirebaseChatManager::Init() { Init(CountryName(RegionSaves::Country().Get()), Values::IsReleaseVersion); }

void FirebaseChatManager::Init(const std::string& countryName, bool isReleaseVersion) {
  reference = countryName + "_" + (isReleaseVersion ? "chat" : "temp_chat");
}

pf::cloud::Cloud& FirebaseChatManager::Cloud() const {
  // The database manager's connection is looked up on each call, with the backend client's used
  // while that manager does not exist.
  FirebaseRealTimeDatabaseManager* db = FirebaseRealTimeDatabaseManager::Instance();
  return db ? db->cloud() : BackendClient::Get();
}

std::optional<std::string> FirebaseChatManager::GetChatRoomReference(const std::string& chatRoomPath) const {
  if (!reference) {
    pf::Log::Error("chat: the chat root is not set (FirebaseChatManager::Init has not run)");
    return std::nullopt;
  }
  FirebaseRealTimeDatabaseManager::Path segments;
  size_t start = 0;
  // Splits at each slash: "chats/a,b" gives "chats" from 0 to 5, then "a,b" from 6 to the end.
  // Because the test is <=, an empty path or a trailing slash yields an empty segment, left for
  // GetDatabaseNode to judge.
  while (start <= chatRoomPath.size()) {
    size_t slash = chatRoomPath.find('/', start);
    if (slash == std::string::npos) slash = chatRoomPath.size();
    segments.push_back(chatRoomPath.substr(start, slash - start));
    start = slash + 1;
  }
  return FirebaseRealTimeDatabaseManager::GetDatabaseNode(*reference, segments);
}

std::optional<std::string> FirebaseChatManager::GetChatRoomReference(const std::string& uid1,
                                                                     const std::string& uid2) const {
  // Ordering the ids gives both players the same room whoever asks: ("b", "a") and ("a", "b") both
  // lead to "chats/a,b". The order is that of text, so "10" comes before "9".
  const std::string& low = std::min(uid1, uid2);
  const std::string& high = std::max(uid1, uid2);
  return GetChatRoomReference("chats/" + low + "," + high);
}

void FirebaseChatManager::SendMessage(const std::string& chatRoomPath, const Message& message,
                                      std::function<void()> successCallback, ErrorFn failureCallback) {
  auto room = GetChatRoomReference(chatRoomPath);
  if (!room) {
    if (failureCallback) failureCallback("no chat room " + chatRoomPath);
    return;
  }
  pf::OrderedJson json = message.ToJson();
  pf::Log::Info("json : " + json.dump());
  // The ordered record is written out and parsed again to get the Json type passed here. The
  // callback captures only the two handlers, so it does not depend on this manager still existing
  // when the write ends.
  pf::cloud::RealtimeDb(Cloud()).Push(
      *room + "/messages", pf::Json::parse(json.dump()),
      [successCallback, failureCallback](const std::string&, const std::string& error) {
        if (!error.empty()) {
          pf::Log::Warning("chat: a line was not sent: " + error);
          if (failureCallback) failureCallback(error);
        } else if (successCallback) {
          successCallback();
        }
      });
}

void FirebaseChatManager::LoadChatHistory(const std::string& chatRoomPath, const std::optional<std::string>& lastId,
                                          HistoryFn callback, ErrorFn fallback, int limit) {
  const std::string idText = lastId ? *lastId : "null";
  pf::Log::Info("Loading chat history with : " + idText);
  auto room = GetChatRoomReference(chatRoomPath);
  if (!room || !lastId || lastId->empty()) {
    // Without a line to page back from there is no window to read.
    pf::Log::Error("error when loading chat history with lastIdStr : " + idText);
    if (fallback) fallback(room ? "no line to page back from" : "no chat room " + chatRoomPath);
    return;
  }
  // One extra entry makes up for lastId's own line: a limit of 10 reads up to 11 entries and hands
  // on at most 10.
  pf::cloud::ChildWindow window{limit + 1, *lastId};
  pf::cloud::ReadChildren(Cloud(), *room + "/messages", window,
                          [callback, fallback](const std::vector<pf::cloud::Child>* children, const std::string& error) {
                            if (!children) {
                              pf::Log::Error("chat: a history read failed: " + error);
                              if (fallback) fallback(error);
                              return;
                            }
                            // Taken from the raw entries, so paging can move past an oldest line
                            // that fails to parse. When nothing older exists, this is lastId
                            // itself and the list of messages is empty.
                            std::string topId = children->empty() ? "" : children->front().first;
                            std::vector<Message> messages;
                            // The last entry is lastId's own line, which the room shows already.
                            for (size_t i = 0; i + 1 < children->size(); ++i) {
                              auto m = Message::Deserialize((*children)[i].second);
                              if (m)
                                messages.push_back(std::move(*m));
                              else
                                pf::Log::Warning("chat: the stored line " + (*children)[i].first + " is not a record");
                            }
                            if (callback) callback(topId, messages);
                          });
}

void FirebaseChatManager::StartListener(const std::shared_ptr<Pending>& pending) {
  // A shared pointer here could form a cycle, with the record holding the registration and the
  // registration its callbacks. Once a listener has started, its remover is what keeps the record
  // alive, so a caller has to hold on to the remover: if it is dropped, later lines find no record
  // and are ignored.
  std::weak_ptr<Pending> weak = pending;
  pending->registration = pf::cloud::ListenChildren(
      Cloud(), pending->node + "/messages", pending->limit,
      [weak](const std::string& key, const pf::Json& value) {
        auto p = weak.lock();
        if (!p || p->removed) return;
        auto m = Message::Deserialize(value);
        if (!m) {
          pf::Log::Warning("chat: the line " + key + " is not a record");
          return;
        }
        if (p->callback) p->callback(key, *m);
      },
      [weak](const std::string& error) {
        auto p = weak.lock();
        if (p && !p->removed && p->fallback) p->fallback(error);
      });
}

std::function<void()> FirebaseChatManager::AddMessageListener(const std::string& chatRoomPath, MessageFn callback,
                                                              ErrorFn fallback, int limit) {
  auto pending = std::make_shared<Pending>();
  pending->limit = limit;
  pending->callback = std::move(callback);
  pending->fallback = std::move(fallback);
  auto room = GetChatRoomReference(chatRoomPath);
  if (!room) {
    if (pending->fallback) pending->fallback("no chat room " + chatRoomPath);
    // An empty remover lets the caller run the result without a check. The fallback has already
    // been called by then, before this function returns.
    return [] {};
  }
  pending->node = *room;
  if (OrvikStat::TrimmedUid().empty())
    waiting.push_back(pending);
  else
    StartListener(pending);
  pf::Ref<FirebaseChatManager> self(this);
  return [pending, self] {
    // The flag goes first, so a line that arrives during or after the removal is ignored. It also
    // stops Update from starting a record it has already taken out of the waiting list.
    pending->removed = true;
    pending->registration.Remove();
    if (FirebaseChatManager* m = self.Get())
      m->waiting.erase(std::remove(m->waiting.begin(), m->waiting.end(), pending), m->waiting.end());
  };
}

void FirebaseChatManager::Update() {
  if (waiting.empty() || OrvikStat::TrimmedUid().empty()) return;
  // The list is emptied before the loop because starting a listener may run callbacks that add or
  // remove others, which would upset a loop over waiting itself.
  auto ready = std::move(waiting);
  waiting.clear();
  for (auto& p : ready)
    if (!p->removed) StartListener(p);
}

void FirebaseChatManager::ListenForMessages(const std::string& chatRoomPath, MessageFn callback, ErrorFn fallback,
                                            int limit) {
  // The old listener goes first, so that no line reaches two handlers.
  StopListenForMessages();
  removeKept = AddMessageListener(chatRoomPath, std::move(callback), std::move(fallback), limit);
}

void FirebaseChatManager::StopListenForMessages() {
  if (auto remove = std::move(removeKept)) {
    removeKept = nullptr;
    remove();
  }
}

}  // namespace Orvik::Social
