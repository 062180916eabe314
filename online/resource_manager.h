#pragma once
// The game's registry manager: the popup templates (every template of the resource folder
// "Popups", sub-folders included, mapped by the template's name); the social facade the friend,
// gift and search screens call (the player's own id, the limits and the connectivity gate added,
// friend request results turned into alerts); the start of the cloud services and the shared
// level statistics and top lists.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/lru_cache.h"
#include "foundation/remote_task.h"
#include "foundation/singleton.h"
#include "online/firestore_manager.h"
#include "online/online_links.h"
#include "online/realtime_database_manager.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

// A popup template: its resource key and its builder. Empty when there is no such template.
struct PopupPrefab {
  std::string name;  // the template's name: the last part of its key
  std::string key;   // e.g. "Popups/AlertPopup"
  pf::TemplateBuilder builder;

  explicit operator bool() const { return static_cast<bool>(builder); }
  // Builds a copy under parent; null for an empty template.
  pf::GameObject* Instantiate(pf::GameObject* parent) const;
  // The template registered under a resource key; empty when none is.
  static PopupPrefab FromKey(const std::string& key);
};

// What the social facade asks of the scene's screen; the screens implement it (start/backend).
class SocialAlertHost {
 public:
  virtual ~SocialAlertHost() = default;
  // The alert of a localization token, close button shown.
  virtual void ShowAlertWithToken(const std::string& alertToken) = 0;
  // "Popups/AlertPopup" with this text (its button reads "OK").
  virtual void ShowAlertText(const std::string& text) = 0;
  virtual void OpenNetworkErrorAlert() = 0;
};

namespace PendingLevelStats {
struct StatChange;
}

// One main level's shared statistics in the realtime database.
struct MainLevelStatInfo {
  int user_attempt_num = 0, user_pass_num = 0, total_attempt_num = 0, total_pass_num = 0;
  int continue_level_user_num = 0, total_continue_level_num = 0, first_pass_level_num = 0;
  double avg_first_pass_bubble_num = 0;
  int one_shot_trial_user_num = 0, one_shot_pass_user_num = 0;

  // The running mean of the bubbles of first passes, with one more pass of `bubbles`.
  void UpdateFirstPassBubbleNum(int bubbles);
  bool operator==(const MainLevelStatInfo&) const = default;
};
void to_json(pf::Json& json, const MainLevelStatInfo& info);
// Absent fields read as 0; a field of the wrong type throws.
void from_json(const pf::Json& json, MainLevelStatInfo& info);

class ResourceManager : public Singleton<ResourceManager> {
 public:
  static constexpr const char* kPopupFolder = "Popups";
  static constexpr float kPopupPrefabDictDelay = 0.5f;
  static constexpr const char* kAnnouncementLabel = "announcements";

  // Popup registry.
  std::vector<PopupPrefab> popupPrefabs;
  bool isRemotePopupsLoaded = false;
  std::vector<pf::Ref<pf::GameObject>> remotePopupPrefabs;
  std::optional<std::map<std::string, PopupPrefab>> popupPrefabDict;

  // The first manager is kept across scene loads, so its registry serves every later scene; a
  // later duplicate destroys its own object.
  void Awake() override;
  void Start() override;

  // Loads every template of the folder "Popups" and maps each by its name; a later template of
  // the same name replaces an earlier one.
  void InitPopupPrefabDict();
  // The template named by the text after the last "/" of popupName; empty while the map is not
  // built, or (with an error line) when the name is unknown. A name the map lacks makes it read the
  // folder again first: the manager outlives scenes, and a later scene may add templates.
  PopupPrefab GetPopupPrefabByName(const std::string& popupName);
  bool IsPopupPrefabDictBuilt() const { return popupPrefabDict.has_value(); }
  // True once a ResourceManager of the loaded scenes has built its popup map.
  static bool IsPopupRegistryReady();

  // The announcement popups of the remote asset label "announcements", instantiated once in
  // catalog order and kept, inactive, under the manager's object. A call while they load gets the
  // same task. A failure releases what was made, leaves isRemotePopupsLoaded clear and ends the
  // task with the error, so a later call starts over.
  Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>> LoadRemoteTemplates();

  // ---- Cloud services ----
  static constexpr float kFirebaseResourcesDelay = 0.7f;
  static constexpr float kNoUidRetrySeconds = 10;
  static constexpr int kPassLevelCacheSize = 50;
  // The scene's managers (found in the loaded scenes when unset).
  pf::Ref<Orvik::FireStoreManager> fireStoreManager;
  pf::Ref<FirebaseRealTimeDatabaseManager> firebaseRealTimeDatabaseManager;
  float updateOnlineStatusPeriod = 60;
  Orvik::LRUCache<std::string, Orvik::PassLevelRanking> passLevelDataCache{kPassLevelCacheSize};
  // The player id the facade acts for (OrvikStat::TrimmedUid).
  static std::string Uid();

  // The realtime database, the document store, the higher services, then the online status.
  void InitFirebaseResources();
  // Waits for the player id (checking every 10 s), makes sure the own user document exists
  // (never replacing one), then keeps its last-online time fresh for the rest of the run.
  pf::Routine OnlineStatusRoutine();
  void UpdateOnlineStatus();

  // ---- Social facade ----
  std::optional<Orvik::FirestoreUserData> currentUserData;
  bool hasRecommendedBefore = false;
  std::optional<pf::cloud::DocumentSnapshot> recommendatinoQueryCursor;

  // Online with a player id; otherwise the network alert or "NoUidError", and false.
  bool HasWifiConnection();
  std::optional<pf::cloud::ListenerRegistration> AddUserDataListener(
      std::function<void(const Orvik::FirestoreUserData&)> onUserDataReceived);
  // The own user document, created when absent (never replacing one made meanwhile).
  void GetCurrentUserInfo(std::function<void(const Orvik::FirestoreUserData&)> getUserDataCallback,
                          std::function<void()> failedCallback = {});
  void GetUserProfile(const std::string& uid, std::function<void(const Orvik::FirestoreUserData&)> onUserProfileReceived,
                      std::function<void()> failedCallback);
  void SetUserProfile(const std::string& uid, const Orvik::FirestoreUserData& userData, std::function<void()> callback);
  void GetFriendsUserData(const Orvik::FirestoreUserData& userData,
                          std::function<void(const Orvik::PlayerDocs&)> onFriendsDataReceived);
  // The player's request, with the alert of its result.
  void SendAddFriendRequest(const std::string& friendUid);
  // A request between two players, without gate or alert (the invitation's mutual requests).
  void SendAddFriendRequest(const std::string& senderUid, const std::string& targetUid);
  // Requests to every id under the limits of a single request, in one batch; once it committed, one
  // alert tells how many went out (the network alert when the batch failed) and done gets the
  // result of every id (null when the batch failed or the gate stopped it).
  void BatchSendAddFriendRequest(const std::vector<std::string>& friendUids,
                                 std::function<void(const Orvik::FireStoreManager::BatchRequestResults*)> done = {});
  void AcceptFriendRequest(const std::string& friendUid, const std::string& friendName);
  bool DeclineFriendRequest(const std::string& friendUid);
  bool RemoveFriend(const std::string& friendUid);
  void DirectMutualAddFriends(const std::string& friendUid);
  // Counts the gift in "SendGiftDaily" once the store has taken it.
  void SendGift(const std::string& friendUid);
  // The same for several friends in one batch; counts those the store took.
  void SendGiftBatch(const std::vector<std::string>& friendUids);
  void RemoveGift(const std::string& friendUid);
  void RemoveAllGifts();
  // Takes gifts out of the own document for their payment: reads the document as the store holds
  // it, removes the gifts of `senders` found there (all of them when none are named) and, once the
  // store has acknowledged that removal, gives done the senders whose gift is to be paid: those
  // found that are friends, each once. A sender whose claim is still out is left to it, so two
  // claims of one gift never both pay. done gets nothing paid when the gate stops the claim, the
  // store fails or no such gift is there.
  void ClaimGifts(const std::optional<std::vector<std::string>>& senders,
                  std::function<void(const std::vector<std::string>& paidSenders)> done);
  bool IsClaimingGift(const std::string& senderUid) const { return claimingGifts.contains(senderUid); }
  // Asks the back-end to file the signed-in player (invitedUid) as brought in by referrerUid: it
  // checks the inviter and writes the inviter's entry and mail. done gets the back-end's result
  // ("filed", "own_id", "no_inviter", "already_rewarded", "limit_reached", "already_invited"), or
  // "" when the request failed.
  void AddInvitationReward(const std::string& referrerUid, const std::string& invitedUid,
                           std::function<void(const std::string& result)> done = {});
  void GetPlayerDataWithPrefix(const Orvik::FirestoreUserData& currentUserData, const std::string& queriedPrefix, int limit,
                               std::function<void(const Orvik::PlayerDocs&)> onPlayerDataReceived);
  // nextPage false starts a new listing (the most recently online players); true gives the page
  // after the listing's last one, and nothing once a page came back empty.
  void GetRecommendationPlayerData(const Orvik::FirestoreUserData& currentUserData, int limit,
                                   std::function<void(const Orvik::PlayerDocs&)> onPlayerDataReceived, bool nextPage);

  // ---- Level statistics and top lists ----
  // A change the back-end does not take (no player id, no network, a server that is down) is kept
  // in the saved values (online/pending_level_stats.h) and sent again after the next write that
  // succeeds, and every kPendingRetrySeconds once the player id exists, until it is taken.
  static constexpr float kPendingRetrySeconds = 30;
  static FirebaseRealTimeDatabaseManager::Path LevelStatPath(int levelIdx);
  void AttemptMainLevel(int levelIdx, bool passed, int usedBubbleNum);
  void ContinueMainLevel(int levelIdx);
  void SetPassLevelData(int levelIdx, const Orvik::PassLevelData& passLevelData);
  // onFailed (when given): the store could not be read, or there is none.
  void GetPassLevelRankingData(int levelIdx, std::function<void(const Orvik::PassLevelRanking&)> onReceived,
                               std::function<void()> onFailed = {});
  void RefreshPassLevelRanking(int levelIdx, std::function<void(const Orvik::PassLevelRanking&)> onReceived,
                               std::function<void()> onFailed = {});
  // done (when given) learns whether the store took it.
  void SavePassLevelRankingData(int levelIdx, const Orvik::PassLevelRanking& passLevelRanking,
                                std::function<void(bool written)> done = {});
  // Sends what is kept for later, unless a round of it is still out.
  void SendPendingLevelStats();
  // Once the player id exists: the kept changes, now and then every kPendingRetrySeconds.
  pf::Routine PendingLevelStatsRoutine();

  // The scene's managers, looked up once set or found.
  Orvik::FireStoreManager* Store();
  FirebaseRealTimeDatabaseManager* Realtime();

 private:
  // The scene's screen for the facade's alerts (OnlineLinks::alertHost); none away from a screen.
  static SocialAlertHost* Alerts() { return OnlineLinks::Get().alertHost(); }
  // Runs fn with the task's result once it succeeded, while this manager lives.
  template <class T>
  void OnSuccess(const Orvik::RemoteTask<T>& task, std::function<void(ResourceManager&, const T&)> fn);

  // Adds the change to the node ("level_stat/level_7"), or keeps it for later.
  void WriteLevelStat(const std::string& node, const PendingLevelStats::StatChange& change);
  // The offer to the level's lists; done(true) once it has been decided (taken or not good enough),
  // done(false) when the store failed.
  void OfferPassLevelData(int levelIdx, const Orvik::PassLevelData& data, bool higherScore, bool fewerShots,
                          std::function<void(bool decided)> done);
  void RunPassLevelOffer(int levelIdx, const Orvik::PassLevelData& data, bool higherScore, bool fewerShots,
                         std::function<void(bool decided)> done);
  void NextPassLevelOffer(int levelIdx);
  void PendingSent();

  std::optional<Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>>> remotePopupsLoading;
  int recommendationListing = 0;
  // Senders whose gift is being claimed.
  std::set<std::string> claimingGifts;
  // Claims are numbered as they start; a sender's entry is the last number given out when the
  // removal of its gift was acknowledged, so a claim whose read began before that never takes it.
  int claimSerial = 0;
  std::map<std::string, int> giftRemovedAt;
  // Kept changes of the current round still out.
  int pendingInFlight = 0;
  // Offers to a level's lists wait for the one that is out: each reads the lists and writes them
  // whole, so two at once would lose one.
  std::map<int, std::deque<std::function<void()>>> waitingPassLevelOffers;
  std::set<int> busyPassLevelOffers;
};

template <class T>
void ResourceManager::OnSuccess(const Orvik::RemoteTask<T>& task, std::function<void(ResourceManager&, const T&)> fn) {
  pf::Ref<ResourceManager> self(this);
  task.Then([self, fn](const Orvik::RemoteTask<T>& done) {
    if (!done.Succeeded()) {
      pf::Log::Warning("a social store operation failed: " + done.Error());
      return;
    }
    if (ResourceManager* manager = self.Get()) fn(*manager, done.Result());
  });
}
