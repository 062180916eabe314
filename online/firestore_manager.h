#pragma once
// The game's access to the cloud document store for what is kept per player: the user document
// (friends, requests, gifts, invitation rewards, last online time), the per-level top lists and
// the mail format. Asynchronous operations return a RemoteTask that completes on the main thread
// once the store has answered; a store failure fails it with the store's error text.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/remote_task.h"
#include "foundation/singleton.h"
#include "platform/cloud/documents.h"
#include "platform/core/json.h"
#include "platform/core/routine.h"

namespace Orvik {

struct Timestamp {
  long long seconds = 0;
  int nanos = 0;
  static Timestamp Now();
  bool operator==(const Timestamp&) const = default;
  auto operator<=>(const Timestamp&) const = default;
};

struct FirestoreUserData {
  struct InvitationReward {
    std::string Uid;
    bool IsClaimed = false;
    InvitationReward() = default;
    explicit InvitationReward(std::string uid, bool isClaimed = false) : Uid(std::move(uid)), IsClaimed(isClaimed) {}
    std::string ToString() const;
    size_t Hash() const;
    bool operator==(const InvitationReward& other) const { return ToString() == other.ToString(); }
    pf::Json ToValue() const;
  };
  using Ids = std::vector<std::string>;

  // None for a store-assigned time the store has not assigned yet.
  std::optional<Timestamp> LastOnlineTime = Timestamp::Now();
  Ids FriendUids, PendingFriendUids, GiftSentUids;
  std::vector<InvitationReward> InvitationRewards;
  std::map<std::string, std::optional<Timestamp>> SendGiftTimeDict;

  FirestoreUserData() = default;
  explicit FirestoreUserData(Ids friendUids) : FriendUids(std::move(friendUids)) {}
  FirestoreUserData(Ids friendUids, Ids pendingFriendUids, Ids giftSentUids)
      : FriendUids(std::move(friendUids)), PendingFriendUids(std::move(pendingFriendUids)), GiftSentUids(std::move(giftSentUids)) {}
  FirestoreUserData(Ids friendUids, Ids pendingFriendUids, Ids giftSentUids, const Ids& sendGiftTimeKeys);

  std::string ToString() const;
  // Unclaimed invitation rewards + gifts + incoming requests.
  int GetPendingEventCount() const;
  // The whole document's fields.
  pf::Json ToFields() const;
  // Fields absent from the document keep the parameterless constructor's values.
  static FirestoreUserData FromFields(const pf::Json& fields);
};

using PlayerDocs = std::vector<std::pair<std::string, FirestoreUserData>>;

template <class T>
struct FirestorePagination {
  std::optional<pf::cloud::DocumentSnapshot> endQueryCursor;
  T queryResult;
};

// One entry of a level top list.
struct PassLevelData {
  std::string Uid, CharacterName;
  int CharacterLevel = 0, SkillLevel = 0, Score = 0, OperationNum = 0;
  bool operator==(const PassLevelData&) const = default;
};

struct PassLevelRanking {
  static constexpr int RANK_LIMIT = 3;
  enum class RankingType { Score = 0, Operation = 1 };
  std::vector<PassLevelData> ScoreDatas, OperationDatas;
  // Offers the candidate to one list (higher score, or fewer shots, first): its earlier entry of
  // the same Uid goes, and it takes its rank when it beats one of three held entries or fewer are
  // held. The rank it took, or -1 (the list then stays without its earlier entry).
  int CheckUpdateData(const PassLevelData& candidate, RankingType type);
  std::string ToString() const;
  pf::Json ToFields() const;
  static PassLevelRanking FromFields(const pf::Json& fields);
};

class FireStoreManager : public Singleton<FireStoreManager> {
 public:
  enum class AddFriendResult { Success = 0, AlreadyBeFriend = 1, ExceedFriendLimit = 2, ExceedPendingFriendLimit = 3, NoFriendsToAdd = 4 };
  // Ids per "in" query the store accepts.
  static constexpr size_t kIdsPerQuery = 10;
  // A player id is the decimal text of the statistics service's integer uid: digits only, at most
  // this many.
  static constexpr size_t kMaxPlayerIdLength = 10;
  static bool IsPlayerId(const std::string& text);

  std::string passLevelStatCollectionRef;
  std::string userCollectionRef;
  bool isInitialized = false;

  void Awake() override;
  // The client the manager talks through (the process-wide one unless set).
  void SetCloud(std::shared_ptr<pf::cloud::Cloud> cloud) { cloud_ = std::move(cloud); }
  pf::cloud::DocumentStore db();

  // "other", "jp", "us", or the stored number's digits for a value outside the enumeration.
  static std::string CountryName(int country);
  void Init();
  void Init(const std::string& countryName, bool isReleaseVersion);
  std::string UserPath(const std::string& uid) const { return userCollectionRef + "/" + uid; }

  // ---- user document ----
  void GetUserProfile(const std::string& userId, std::function<void(const FirestoreUserData&)> getFirestoreUserDataCallback,
                      std::function<void()> failedCallback);
  RemoteTask<std::optional<FirestoreUserData>> GetUserProfileAsync(const std::string& userId);
  void SetUserProfile(const std::string& uid, const FirestoreUserData& userData, std::function<void()> callback);
  RemoteTask<> SetUserProfileAsync(const std::string& userId, const FirestoreUserData& userData);
  // Creates the document when it is missing; a document made meanwhile keeps its content (the lists
  // of firestoreUserData are merged into it) and only its last online time is renewed.
  RemoteTask<> CreateUserProfileAsync(const std::string& userId, const std::optional<FirestoreUserData>& firestoreUserData);
  [[nodiscard]] pf::cloud::ListenerRegistration AddUserDataListener(
      const std::string& uid, std::function<void(const FirestoreUserData&)> onFirestoreUserDataChanged);
  RemoteTask<> UpdateUserOnlineStatusAsync(const std::string& uid);
  pf::Routine UpdateUserOnlineStatusCoroutine(std::string uid, float period);

  // ---- friends ----
  RemoteTask<AddFriendResult> SendAddFriendRequestAsync(const std::string& uid, const std::string& friendUid,
                                                        int friendLimit, int pendingFriendLimit);
  RemoteTask<> BatchSendFriendRequestAsync(const std::string& uid, const std::vector<std::string>& friendUids);
  using BatchRequestResults = std::vector<std::pair<std::string, AddFriendResult>>;
  // Requests to each id under the limits of a single request (not the own id, not a friend yet,
  // neither list of the target full), those that pass in one batch; the result of every id, in
  // order, once the batch has committed. An id that is no player id fails the whole call.
  RemoteTask<BatchRequestResults> BatchSendCheckedFriendRequestAsync(const std::string& uid,
                                                                     const std::vector<std::string>& friendUids,
                                                                     int friendLimit, int pendingFriendLimit);
  RemoteTask<AddFriendResult> AcceptFriendRequestAsync(const std::string& uid, const std::string& friendUid,
                                                       int friendLimit, bool returnResultWithoutWaiting);
  // Accepts the requests of userData (the caller's copy; the own-document listener brings the new
  // lists); a request that arrived meanwhile stays pending.
  RemoteTask<AddFriendResult> AcceptAllFriendRequestAsync(const FirestoreUserData& userData, const std::string& uid, int friendLimit);
  RemoteTask<> DeclineFriendRequestAsync(const std::string& uid, const std::string& friendUid);
  // Removes exactly the requests of userData (a request that arrived meanwhile stays).
  RemoteTask<> DeclineAllFriendRequestAsync(const std::string& uid, const FirestoreUserData& userData);
  RemoteTask<> RemoveFriendAsync(const std::string& uid, const std::string& friendUid);
  void DirectMutualAddFriends(const std::string& uid, const std::string& friendUid);
  void DirectAddFriend(const std::string& uid, const std::string& friendUid);
  RemoteTask<PlayerDocs> GetFriendsUserDataAsync(const FirestoreUserData& userData);

  // ---- gifts, invitation rewards, player queries ----
  RemoteTask<> SendGiftAsync(const std::string& uid, const std::string& friendUid);
  // Gifts every friend whose document exists; the result lists those actually gifted.
  RemoteTask<std::vector<std::string>> SendGiftBatchAsync(const std::string& uid, const std::vector<std::string>& friendUids);
  RemoteTask<> RemoveGiftAsync(const std::string& uid, const std::string& friendUid);
  // Claims exactly the gifts of userData (a gift that arrived meanwhile stays).
  RemoteTask<> RemoveAllGiftsAsync(const std::string& uid, const FirestoreUserData& userData);
  // Asks the back-end to file the signed-in player (invitedUid) as invited by uid: it checks the
  // inviter and writes the entry and the invitation mail; fails with the reason it did not.
  RemoteTask<> AddInvitationRewardAsync(const std::string& uid, const std::string& invitedUid);
  RemoteTask<> GetInvitationRewardAsync(const std::string& uid, const std::string& invitedUid);
  // The prefix must read as the beginning of a player id (IsPlayerId); anything else fails at once.
  RemoteTask<PlayerDocs> QueryPlayersByUidPrefix(const FirestoreUserData& currentUserData, const std::string& uid,
                                                 const std::string& queriedUidPrefix, int limit);
  RemoteTask<FirestorePagination<PlayerDocs>> QueryRandomPlayers(const FirestoreUserData& currentUserData, const std::string& uid,
                                                                 int limit, bool isFirstQuery,
                                                                 const std::optional<pf::cloud::DocumentSnapshot>& paginationCursor);

  // ---- level top lists ----
  static std::string LevelDocumentId(int levelIdx) { return "level_" + std::to_string(levelIdx); }
  // failedCallback: no such document; readFailed (when given): the read itself failed.
  void GetPassLevelRanking(int levelIdx, std::function<void(const PassLevelRanking&)> getPassLevelRankingCallback,
                           std::function<void()> failedCallback, std::function<void()> readFailed = {});
  void SetPassLevelRanking(int levelIdx, const PassLevelRanking& passLevelRanking, std::function<void()> callback);
  // The same, telling whether the store took the write.
  void WritePassLevelRanking(int levelIdx, const PassLevelRanking& passLevelRanking,
                             std::function<void(bool written)> done);

  // A batch with conditions (WriteBatch::UpdateWhen): the result is whether it was written (false:
  // a condition did not hold, nothing written); a failed exchange fails the task.
  RemoteTask<bool> CommitWhenAsync(const pf::cloud::WriteBatch& batch);

  // Generic forms: reads a document into T (T::FromFields), writes T (ToFields) as the whole document.
  template <class T>
  void GetFirestoreData(const std::string& documentPath, std::function<void(const T&)> getDataCallback,
                        std::function<void()> failedCallback, std::function<void()> readFailed = {}) {
    ReadDocument(documentPath, [getDataCallback](const pf::Json& fields) {
      if (getDataCallback) getDataCallback(T::FromFields(fields));
    }, std::move(failedCallback), std::move(readFailed));
  }
  template <class T>
  void SetFirestoreData(const std::string& documentPath, const T& data, std::function<void()> callback) {
    WriteDocument(documentPath, data.ToFields(), std::move(callback));
  }

 private:
  // found, or missing for an absent document; readFailed (when given) when the read itself failed.
  void ReadDocument(const std::string& path, std::function<void(const pf::Json&)> found, std::function<void()> missing,
                    std::function<void()> readFailed = {});
  void WriteDocument(const std::string& path, const pf::Json& fields, std::function<void()> callback);
  RemoteTask<> CommitTask(const pf::cloud::WriteBatch& batch);
  RemoteTask<> UpdateTask(const std::string& path, const pf::Json& fields);
  // Existing documents of the ids, queried in sets of at most 10, all sets in flight together.
  RemoteTask<PlayerDocs> ReadPlayers(const std::vector<std::string>& ids);

  std::shared_ptr<pf::cloud::Cloud> cloud_;
};

}  // namespace Orvik
