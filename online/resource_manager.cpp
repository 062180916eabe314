/*
 * Runs the popup templates, the social actions of the signed-in player and the level statistics
 * from one object that survives scene changes. Start schedules the popup dictionary and the online
 * services; the latter start two routines, one for the online status and one that resends kept
 * statistics. A social call goes to the document store, and its answer comes back later, by when
 * the manager may be gone. Level results are saved locally first and sent after that; what cannot
 * be sent goes to PendingLevelStats and is offered again. Top list offers run one at a time per
 * level.
 */
#include "online/resource_manager.h"

#include <memory>

#include "foundation/addressable_utils.h"
#include "foundation/level_saves.h"
#include "foundation/localization.h"
#include "foundation/network_manager.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "online/pending_level_stats.h"
#include "platform/core/log.h"

pf::GameObject* PopupPrefab::Instantiate(pf::GameObject* parent) const {
  return builder ? builder(parent) : nullptr;
}

PopupPrefab PopupPrefab::FromKey(const std::string& key) {
  pf::TemplateBuilder builder = pf::Resources::GetTemplate(key);
  if (!builder) return {};
  size_t slash = key.rfind('/');
  return PopupPrefab{slash == std::string::npos ? key : key.substr(slash + 1), key, std::move(builder)};
}

void ResourceManager::Awake() {
  // Keeps one manager alive: a newcomer destroys its own object when another one lives. One
  // already marked for destruction does not count, so its successor can take over. Only the
  // survivor is carried across scene loads.
  for (auto* other : pf::GameObject::FindObjectsOfType<ResourceManager>(true)) {
    if (other != this && !other->IsDestroyPending() && !other->gameObject()->IsDestroyPending()) {
      pf::Destroy(gameObject());
      return;
    }
  }
  pf::DontDestroyOnLoad(gameObject());
}

void ResourceManager::Start() {
  Invoke([this] { InitPopupPrefabDict(); }, kPopupPrefabDictDelay);
  Invoke([this] { InitFirebaseResources(); }, kFirebaseResourcesDelay);
}

void ResourceManager::InitPopupPrefabDict() {
  popupPrefabs.clear();
  for (const std::string& key : pf::Resources::ListTemplateKeys(kPopupFolder))
    if (PopupPrefab prefab = PopupPrefab::FromKey(key)) popupPrefabs.push_back(std::move(prefab));
  std::map<std::string, PopupPrefab> dict;
  // Two templates with the same last part of the key share one name here, and the later one in the
  // list wins; popupPrefabs keeps both.
  for (const PopupPrefab& prefab : popupPrefabs) dict[prefab.name] = prefab;
  popupPrefabDict = std::move(dict);
  pf::Log::Info("popup templates registered: " + std::to_string(popupPrefabDict->size()));
}

PopupPrefab ResourceManager::GetPopupPrefabByName(const std::string& popupName) {
  if (!popupPrefabDict) return {};
  size_t slash = popupName.rfind('/');
  std::string name = slash == std::string::npos ? popupName : popupName.substr(slash + 1);
  auto it = popupPrefabDict->find(name);
  if (it == popupPrefabDict->end()) {
    // A miss rebuilds the dictionary once, for templates registered since the last build. The
    // rebuild replaces the map and with it the iterator, hence the second find.
    InitPopupPrefabDict();
    it = popupPrefabDict->find(name);
  }
  if (it == popupPrefabDict->end()) {
    pf::Log::Error("The prefab name " + popupName + " could not be found!");
    return {};
  }
  return it->second;
}

bool ResourceManager::IsPopupRegistryReady() {
  ResourceManager* manager = Instance();
  return manager && manager->IsPopupPrefabDictBuilt();
}

Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>> ResourceManager::LoadRemoteTemplates() {
  using Task = Orvik::RemoteTask<std::vector<pf::Ref<pf::GameObject>>>;
  // Three cases: popups already loaded give a finished task, a load under way gives the task of
  // that load, and only otherwise a new load starts. So callers that ask at the same time do not
  // make the popups twice.
  if (isRemotePopupsLoaded) {
    Task done;
    done.Complete(remotePopupPrefabs);
    return done;
  }
  if (remotePopupsLoading) return *remotePopupsLoading;

  Task task;
  remotePopupsLoading = task;
  remotePopupPrefabs.clear();
  pf::Ref<ResourceManager> self(this);
  // Undoes a half-made load: releases the instances made so far and clears the list and the
  // pending task before failing the task, so a listener that asks again at once starts a new load.
  // Without a manager only the task is failed.
  auto fail = [self, task](const std::string& error) {
    pf::Log::Error("announcement popups could not be loaded: " + error);
    if (ResourceManager* manager = self.Get()) {
      for (auto& made : manager->remotePopupPrefabs)
        if (made) Orvik::AddressableUtils::ReleaseInstance(made.Get());
      manager->remotePopupPrefabs.clear();
      manager->remotePopupsLoading.reset();
    }
    task.Fail(error);
  };
  auto locations = std::make_shared<std::vector<Orvik::ResourceLocation>>();
  Orvik::AddressableUtils::GetAllLocationsFromLabel(kAnnouncementLabel, *locations, this)
      .Then([self, task, fail, locations](const Orvik::RemoteTask<>& found) {
        ResourceManager* manager = self.Get();
        if (!found.Succeeded() || !manager) return fail(found.Failed() ? found.Error() : "the manager is gone");
        Orvik::AddressableUtils::InstantiateObjectsByLoadedAddress<pf::GameObject>(
            *locations, manager->remotePopupPrefabs, manager)
            .Then([self, task, fail](const Orvik::RemoteTask<>& made) {
              ResourceManager* m = self.Get();
              if (!made.Succeeded() || !m) return fail(made.Failed() ? made.Error() : "the manager is gone");
              // Kept as templates: under the manager and inactive, so they neither show nor start.
              for (auto& popup : m->remotePopupPrefabs) {
                if (!popup) continue;
                popup->SetActive(false);
                popup->SetParent(m->gameObject(), false);
              }
              m->isRemotePopupsLoaded = true;
              m->remotePopupsLoading.reset();
              task.Complete(m->remotePopupPrefabs);
            });
      });
  return task;
}

// ---- MainLevelStatInfo ----

void MainLevelStatInfo::UpdateFirstPassBubbleNum(int bubbles) {
  // Running mean without the list of old values. With 3 first passes averaging 10 bubbles and a
  // new one of 14, k is 4 and the mean becomes 14 * 0.25 + 10 * 0.75 = 11. On the first pass k is
  // 1, so the old mean has weight 0. k is a double to keep 1 / k from integer division.
  double k = first_pass_level_num + 1;
  avg_first_pass_bubble_num = bubbles * (1 / k) + avg_first_pass_bubble_num * (1 - 1 / k);
  first_pass_level_num = static_cast<int>(k);
}

void to_json(pf::Json& json, const MainLevelStatInfo& i) {
  json = {{"user_attempt_num", i.user_attempt_num},
          {"user_pass_num", i.user_pass_num},
          {"total_attempt_num", i.total_attempt_num},
          {"total_pass_num", i.total_pass_num},
          {"continue_level_user_num", i.continue_level_user_num},
          {"total_continue_level_num", i.total_continue_level_num},
          {"first_pass_level_num", i.first_pass_level_num},
          {"avg_first_pass_bubble_num", i.avg_first_pass_bubble_num},
          {"one_shot_trial_user_num", i.one_shot_trial_user_num},
          {"one_shot_pass_user_num", i.one_shot_pass_user_num}};
}

// A missing key leaves its field at the default, so a node with fewer fields still reads. Anything
// but an object, null included, throws, and so does a field of the wrong type, possibly after
// earlier fields were set.
void from_json(const pf::Json& json, MainLevelStatInfo& i) {
  if (!json.is_object()) throw pf::Json::type_error::create(302, "the level statistics are not an object", &json);
  auto read = [&json](const char* name, auto& field) {
    if (auto it = json.find(name); it != json.end()) it->get_to(field);
  };
  i = MainLevelStatInfo{};
  read("user_attempt_num", i.user_attempt_num);
  read("user_pass_num", i.user_pass_num);
  read("total_attempt_num", i.total_attempt_num);
  read("total_pass_num", i.total_pass_num);
  read("continue_level_user_num", i.continue_level_user_num);
  read("total_continue_level_num", i.total_continue_level_num);
  read("first_pass_level_num", i.first_pass_level_num);
  read("avg_first_pass_bubble_num", i.avg_first_pass_bubble_num);
  read("one_shot_trial_user_num", i.one_shot_trial_user_num);
  read("one_shot_pass_user_num", i.one_shot_pass_user_num);
}

// ---- Cloud services ----

std::string ResourceManager::Uid() { return OrvikStat::TrimmedUid(); }

// Looked up on first use and kept as a Ref, so a store that has been destroyed is looked up again.
// The result can be null: test it before use, and again after a wait.
Orvik::FireStoreManager* ResourceManager::Store() {
  if (!fireStoreManager) fireStoreManager = pf::Ref<Orvik::FireStoreManager>(Orvik::FireStoreManager::Instance());
  return fireStoreManager.Get();
}

FirebaseRealTimeDatabaseManager* ResourceManager::Realtime() {
  if (!firebaseRealTimeDatabaseManager)
    firebaseRealTimeDatabaseManager = pf::Ref<FirebaseRealTimeDatabaseManager>(FirebaseRealTimeDatabaseManager::Instance());
  return firebaseRealTimeDatabaseManager.Get();
}

void ResourceManager::InitFirebaseResources() {
  if (auto* realtime = Realtime()) realtime->Init();
  if (auto* store = Store()) store->Init();
  OnlineLinks::Get().startSocialServices();
  StartCoroutine(OnlineStatusRoutine());
  StartCoroutine(PendingLevelStatsRoutine());
}

pf::Routine ResourceManager::OnlineStatusRoutine() {
  while (Uid().empty()) {
    pf::Log::Info("No uid, wait!");
    co_await pf::WaitForSeconds{kNoUidRetrySeconds};
  }
  Orvik::FireStoreManager* store = Store();
  if (!store) {
    pf::Log::Warning("no document store manager: the online status is not kept");
    co_return;
  }
  std::string uid = Uid();
  auto created = store->CreateUserProfileAsync(uid, std::nullopt);
  co_await created.Wait();
  if (created.Failed()) pf::Log::Warning("the own user document could not be made: " + created.Error());
  // Looked up again because the store may have been destroyed during the wait. A failed creation
  // is only logged, and the status is kept up all the same.
  if ((store = Store())) store->StartCoroutine(store->UpdateUserOnlineStatusCoroutine(uid, updateOnlineStatusPeriod));
}

void ResourceManager::UpdateOnlineStatus() {
  if (auto* store = Store(); store && !Uid().empty()) store->UpdateUserOnlineStatusAsync(Uid());
}

// ---- Social facade ----

bool ResourceManager::HasWifiConnection() {
  // Asks for two things, a reachable network and a uid, and opens the matching alert when one is
  // missing. It suits actions of the player, not a silent test in the background.
  if (NetworkManager::IsInternetReachable()) {
    if (!Uid().empty()) return true;
    if (SocialAlertHost* alerts = Alerts()) alerts->ShowAlertWithToken("NoUidError");
    return false;
  }
  if (SocialAlertHost* alerts = Alerts()) alerts->OpenNetworkErrorAlert();
  return false;
}

std::optional<pf::cloud::ListenerRegistration> ResourceManager::AddUserDataListener(
    std::function<void(const Orvik::FirestoreUserData&)> onUserDataReceived) {
  if (!HasWifiConnection() || !Store()) return std::nullopt;
  return Store()->AddUserDataListener(Uid(), std::move(onUserDataReceived));
}

void ResourceManager::GetCurrentUserInfo(std::function<void(const Orvik::FirestoreUserData&)> getUserDataCallback,
                                         std::function<void()> failedCallback) {
  const std::string uid = Uid();
  if (uid.empty() || !Store()) {
    pf::Log::Error("Please check your wifi connection");
    if (failedCallback) failedCallback();
    return;
  }
  OnSuccess<std::optional<Orvik::FirestoreUserData>>(
      Store()->GetUserProfileAsync(uid), [uid, getUserDataCallback](ResourceManager& self, const auto& found) {
        if (found) {
          pf::Log::Warning("Has user profile");
          self.currentUserData = *found;
        } else {
          pf::Log::Warning("Create user profile");
          self.currentUserData = Orvik::FirestoreUserData(Orvik::FirestoreUserData::Ids{});
          // Made only if still absent: a document another client wrote meanwhile keeps its lists.
          if (Orvik::FireStoreManager* store = self.Store()) store->CreateUserProfileAsync(uid, self.currentUserData);
        }
        if (getUserDataCallback) getUserDataCallback(*self.currentUserData);
      });
}

void ResourceManager::GetUserProfile(const std::string& uid,
                                     std::function<void(const Orvik::FirestoreUserData&)> onUserProfileReceived,
                                     std::function<void()> failedCallback) {
  if (Orvik::FireStoreManager* store = Store())
    store->GetUserProfile(uid, std::move(onUserProfileReceived), std::move(failedCallback));
}

void ResourceManager::SetUserProfile(const std::string& uid, const Orvik::FirestoreUserData& userData,
                                     std::function<void()> callback) {
  if (!Store()) return;
  OnSuccess<Orvik::Done>(Store()->SetUserProfileAsync(uid, userData), [callback](ResourceManager&, const Orvik::Done&) {
    if (callback) callback();
  });
}

void ResourceManager::GetFriendsUserData(const Orvik::FirestoreUserData& userData,
                                         std::function<void(const Orvik::PlayerDocs&)> onFriendsDataReceived) {
  if (!Store()) return;
  OnSuccess<Orvik::PlayerDocs>(Store()->GetFriendsUserDataAsync(userData),
                               [onFriendsDataReceived](ResourceManager&, const Orvik::PlayerDocs& docs) {
                                 if (onFriendsDataReceived) onFriendsDataReceived(docs);
                               });
}

void ResourceManager::SendAddFriendRequest(const std::string& friendUid) {
  if (!HasWifiConnection() || !Store()) return;
  using Result = Orvik::FireStoreManager::AddFriendResult;
  OnSuccess<Result>(Store()->SendAddFriendRequestAsync(Uid(), friendUid, Values::FRIEND_LIMIT, Values::FRIEND_REQUEST_LIMIT),
                    [](ResourceManager&, const Result& result) {
                      const char* token = nullptr;
                      switch (result) {
                        case Result::Success: token = "AddFriendSuccess"; break;
                        case Result::AlreadyBeFriend: token = "AlreadyHasFriend"; break;
                        case Result::ExceedFriendLimit: token = "ExceedFriendLimit"; break;
                        case Result::ExceedPendingFriendLimit: token = "ExceedPendingFriendLimit"; break;
                        case Result::NoFriendsToAdd: break;
                      }
                      if (!token) return;
                      if (SocialAlertHost* alerts = Alerts()) alerts->ShowAlertText(Translations::Translate(token, token));
                    });
}

void ResourceManager::SendAddFriendRequest(const std::string& senderUid, const std::string& targetUid) {
  // For any pair of ids: no check of network or uid, no alert, and the result is not looked at.
  if (!Store()) return;
  Store()->SendAddFriendRequestAsync(senderUid, targetUid, Values::FRIEND_LIMIT, Values::FRIEND_REQUEST_LIMIT);
}

void ResourceManager::BatchSendAddFriendRequest(
    const std::vector<std::string>& friendUids,
    std::function<void(const Orvik::FireStoreManager::BatchRequestResults*)> done) {
  // Results are null when there is no outcome to show, for want of network, uid or store or
  // because the task failed. Otherwise the pointer leads into the finished task, so done must copy
  // what it keeps.
  auto finish = [done](const Orvik::FireStoreManager::BatchRequestResults* results) {
    if (done) done(results);
  };
  if (!HasWifiConnection() || !Store()) return finish(nullptr);
  using Results = Orvik::FireStoreManager::BatchRequestResults;
  using Result = Orvik::FireStoreManager::AddFriendResult;
  Store()
      ->BatchSendCheckedFriendRequestAsync(Uid(), friendUids, Values::FRIEND_LIMIT, Values::FRIEND_REQUEST_LIMIT)
      .Then([finish](const Orvik::RemoteTask<Results>& task) {
        SocialAlertHost* alerts = Alerts();
        if (!task.Succeeded()) {
          pf::Log::Warning("the friend requests were not sent: " + task.Error());
          if (alerts) alerts->OpenNetworkErrorAlert();
          return finish(nullptr);
        }
        const Results& results = task.Result();
        int sent = 0;
        std::optional<Result> refusal;
        for (const auto& [id, result] : results) {
          // Counts the sent requests and remembers the first refusal only. Of five results,
          // Success, ExceedFriendLimit, Success, AlreadyBeFriend and Success, sent becomes 3 and
          // refusal ExceedFriendLimit, so the text says 3 of 5. With sent at 0 the first refusal
          // alone picks the text.
          if (result == Result::Success)
            ++sent;
          else if (!refusal)
            refusal = result;
        }
        std::string text;
        if (!refusal) {
          text = Translations::Translate("AddFriendSuccess", "AddFriendSuccess");
        } else if (sent > 0) {
          text = Translations::Replace(Translations::Translate("SomeFriendRequestsSent", "SomeFriendRequestsSent"),
                                       {{"$num", std::to_string(sent)}, {"$total", std::to_string(results.size())}});
        } else {
          const char* token = *refusal == Result::AlreadyBeFriend      ? "AlreadyHasFriend"
                              : *refusal == Result::ExceedFriendLimit ? "ExceedFriendLimit"
                                                                      : "ExceedPendingFriendLimit";
          text = Translations::Translate(token, token);
        }
        pf::Log::Info("sent " + std::to_string(sent) + " of " + std::to_string(results.size()) + " friend requests");
        // An empty list has no refusal and would read as a success, so no alert is shown for it.
        if (alerts && !results.empty()) alerts->ShowAlertText(text);
        finish(&results);
      });
}

void ResourceManager::AcceptFriendRequest(const std::string& friendUid, const std::string& friendName) {
  if (!HasWifiConnection() || !Store()) return;
  using Result = Orvik::FireStoreManager::AddFriendResult;
  OnSuccess<Result>(Store()->AcceptFriendRequestAsync(Uid(), friendUid, Values::FRIEND_LIMIT, false),
                    [friendName](ResourceManager&, const Result& result) {
                      std::string text;
                      if (result == Result::Success)
                        text = Translations::Replace(Translations::Translate("BecomeFriendSuccess", "BecomeFriendSuccess"), {{"$name", friendName}});
                      else if (result == Result::ExceedFriendLimit)
                        text = Translations::Translate("ExceedFriendLimit", "ExceedFriendLimit");
                      if (text.empty()) return;
                      if (SocialAlertHost* alerts = Alerts()) alerts->ShowAlertText(text);
                    });
}

bool ResourceManager::DeclineFriendRequest(const std::string& friendUid) {
  if (!HasWifiConnection() || !Store()) return false;
  // Not waited for: true says the request went out, not that the store carried it out.
  Store()->DeclineFriendRequestAsync(Uid(), friendUid);
  return true;
}

bool ResourceManager::RemoveFriend(const std::string& friendUid) {
  if (!HasWifiConnection() || !Store()) return false;
  Store()->RemoveFriendAsync(Uid(), friendUid);
  return true;
}

void ResourceManager::DirectMutualAddFriends(const std::string& friendUid) {
  if (HasWifiConnection() && Store()) Store()->DirectMutualAddFriends(Uid(), friendUid);
}

void ResourceManager::SendGift(const std::string& friendUid) {
  if (!HasWifiConnection() || !Store()) return;
  // The daily count rises only once the store has taken the gift, so a failed one is not counted.
  OnSuccess<Orvik::Done>(Store()->SendGiftAsync(Uid(), friendUid),
                         [](ResourceManager&, const Orvik::Done&) { Values::IncreaseWinInPackage("SendGiftDaily"); });
}

void ResourceManager::SendGiftBatch(const std::vector<std::string>& friendUids) {
  if (!HasWifiConnection() || !Store()) return;
  // Counted by the gifts the store took, once it took them.
  OnSuccess<std::vector<std::string>>(Store()->SendGiftBatchAsync(Uid(), friendUids),
                                      [](ResourceManager&, const std::vector<std::string>& sent) {
                                        if (!sent.empty()) Values::IncreaseWinInPackage("SendGiftDaily", static_cast<int>(sent.size()));
                                      });
}

void ResourceManager::RemoveGift(const std::string& friendUid) {
  if (HasWifiConnection() && Store()) Store()->RemoveGiftAsync(Uid(), friendUid);
}

void ResourceManager::RemoveAllGifts() {
  if (!HasWifiConnection() || !Store()) return;
  // Claims the gifts the player saw; without a fetched document, those the store holds now.
  if (currentUserData) {
    Store()->RemoveAllGiftsAsync(Uid(), *currentUserData);
    return;
  }
  OnSuccess<std::optional<Orvik::FirestoreUserData>>(Store()->GetUserProfileAsync(Uid()),
                                                     [](ResourceManager& self, const auto& found) {
                                                       if (found && self.Store())
                                                         self.Store()->RemoveAllGiftsAsync(Uid(), *found);
                                                     });
}

// Takes gifts out of the store and reports those to be paid. The steps are: hold the ids, read the
// own document, choose, remove, and only then call done with the payable ids. Paying after the
// acknowledged removal keeps a gift that the store still has from being paid now and claimed once
// more later. Without senders all gifts are claimed; an empty list claims none. The early exits
// call done too, with an empty list.
void ResourceManager::ClaimGifts(const std::optional<std::vector<std::string>>& senders,
                                 std::function<void(const std::vector<std::string>&)> done) {
  auto finish = [done](const std::vector<std::string>& paid) {
    if (done) done(paid);
  };
  if (!HasWifiConnection() || !Store()) return finish({});
  const std::string uid = Uid();
  // Named gifts are held for this claim at once; a claim of all takes what is free once read.
  std::optional<std::set<std::string>> held;
  if (senders) {
    held.emplace();
    // Ids another claim is working on are left to that claim, so two quick taps do not claim one
    // gift twice.
    for (const std::string& id : *senders)
      if (!claimingGifts.contains(id)) held->insert(id);
    if (held->empty()) return finish({});
    claimingGifts.insert(held->begin(), held->end());
  }
  // The serial dates this read. Claim 2 may read the document before claim 1 has removed x; the
  // removal then stores giftRemovedAt[x] = 2, and when claim 2 sees x in its old copy, 2 >= 2
  // skips it. Claim 3 starts at 3, so an x found then is a new gift and counts.
  const int started = ++claimSerial;
  pf::Ref<ResourceManager> self(this);
  Store()->GetUserProfileAsync(uid).Then([self, uid, held, finish, started](const auto& read) {
    ResourceManager* manager = self.Get();
    if (!manager) return finish({});
    auto release = [manager, &held] {
      if (held)
        for (const std::string& id : *held) manager->claimingGifts.erase(id);
    };
    if (!manager->Store() || !read.Succeeded() || !read.Result()) {
      if (!read.Succeeded()) pf::Log::Warning("the gifts were not claimed: " + read.Error());
      release();
      return finish({});
    }
    const Orvik::FirestoreUserData& doc = *read.Result();
    const std::set<std::string> friends(doc.FriendUids.begin(), doc.FriendUids.end());
    // The gifts this claim takes out: those it holds (or, claiming all, those no other claim
    // holds) that the store has, unless the read is older than an acknowledged removal.
    Orvik::FirestoreUserData taken;
    std::vector<std::string> paid;
    for (const std::string& id : doc.GiftSentUids) {
      if (held ? !held->contains(id) : manager->claimingGifts.contains(id)) continue;
      if (auto removed = manager->giftRemovedAt.find(id); removed != manager->giftRemovedAt.end() && removed->second >= started)
        continue;
      if (std::find(taken.GiftSentUids.begin(), taken.GiftSentUids.end(), id) != taken.GiftSentUids.end()) continue;
      taken.GiftSentUids.push_back(id);
      // A gift from oneself or from someone not on the friend list is still taken out of the
      // store, but not paid.
      if (friends.contains(id) && id != uid)
        paid.push_back(id);
      else
        pf::Log::Warning("the gift of " + id + " is removed unpaid: not from a friend");
    }
    // Swaps the first hold for the ids really taken: named gifts that the store does not have
    // become free, the others stay held until the removal is answered. With nothing to take there
    // is no write.
    release();
    if (taken.GiftSentUids.empty()) return finish({});
    manager->claimingGifts.insert(taken.GiftSentUids.begin(), taken.GiftSentUids.end());
    manager->Store()->RemoveAllGiftsAsync(uid, taken).Then([self, taken, paid, finish](const Orvik::RemoteTask<>& removal) {
      // The hold ends with either answer. Only a successful removal is dated, with the serial of
      // the newest claim so far, which covers every read already under way.
      if (ResourceManager* m = self.Get())
        for (const std::string& id : taken.GiftSentUids) {
          m->claimingGifts.erase(id);
          if (removal.Succeeded()) m->giftRemovedAt[id] = m->claimSerial;
        }
      if (!removal.Succeeded()) {
        pf::Log::Warning("the gifts were not claimed, the store kept them: " + removal.Error());
        return finish({});
      }
      // Runs even if the manager is gone by now, since the store has already given the gifts up.
      finish(paid);
    });
  });
}

void ResourceManager::AddInvitationReward(const std::string& referrerUid, const std::string& invitedUid,
                                          std::function<void(const std::string&)> done) {
  auto finish = [done](const std::string& result) {
    if (done) done(result);
  };
  Orvik::FireStoreManager* store = Store();
  // Only the player who was invited files the reward, so invitedUid must be the current uid;
  // otherwise done gets an empty result.
  if (!store || invitedUid.empty() || invitedUid != Uid()) {
    pf::Log::Warning("an invitation reward is filed only for the signed-in player");
    return finish("");
  }
  store->Init();
  pf::Ref<ResourceManager> self(this);
  store->db().FileInvitation(store->userCollectionRef, referrerUid,
                             [self, finish](const std::string& result, const std::string& error) {
                               if (!error.empty()) pf::Log::Warning("the invitation could not be filed: " + error);
                               if (self) finish(result);
                             });
}

void ResourceManager::GetPlayerDataWithPrefix(const Orvik::FirestoreUserData& userData, const std::string& queriedPrefix,
                                              int limit, std::function<void(const Orvik::PlayerDocs&)> onPlayerDataReceived) {
  if (!Store()) return;
  if (!Orvik::FireStoreManager::IsPlayerId(queriedPrefix)) {
    pf::Log::Warning("no search for \"" + queriedPrefix + "\": not the beginning of a player id");
    return;
  }
  OnSuccess<Orvik::PlayerDocs>(Store()->QueryPlayersByUidPrefix(userData, Uid(), queriedPrefix, limit),
                               [onPlayerDataReceived](ResourceManager&, const Orvik::PlayerDocs& docs) {
                                 if (onPlayerDataReceived) onPlayerDataReceived(docs);
                               });
}

void ResourceManager::GetRecommendationPlayerData(const Orvik::FirestoreUserData& userData, int limit,
                                                  std::function<void(const Orvik::PlayerDocs&)> onPlayerDataReceived,
                                                  bool nextPage) {
  if (!Store()) return;
  // Each listing has its own cursor: a new one starts over, and a page of an older listing that
  // answers late moves nothing.
  bool first = !nextPage || !hasRecommendedBefore;
  if (first) {
    ++recommendationListing;
    recommendatinoQueryCursor.reset();
  }
  int listing = recommendationListing;
  using Page = Orvik::FirestorePagination<Orvik::PlayerDocs>;
  OnSuccess<Page>(Store()->QueryRandomPlayers(userData, Uid(), limit, first, recommendatinoQueryCursor),
                  [listing, onPlayerDataReceived](ResourceManager& self, const Page& page) {
                    // If listing 4 is waiting for a page and a new listing raises the counter to
                    // 5, the answer for 4 is dropped here, without its callback, and the cursor of
                    // 5 is left alone.
                    if (listing != self.recommendationListing) return;
                    self.hasRecommendedBefore = true;
                    // An empty page ends the listing: later pages stay empty until a new one starts.
                    self.recommendatinoQueryCursor = page.endQueryCursor;
                    if (onPlayerDataReceived) onPlayerDataReceived(page.queryResult);
                  });
}

// ---- Level statistics and top lists ----

FirebaseRealTimeDatabaseManager::Path ResourceManager::LevelStatPath(int levelIdx) {
  // Level 12 is kept under level_stat/level_12 in a release and under debug_level_stat/level_12
  // otherwise, so test play stays out of the real figures.
  return {Values::IsReleaseVersion ? "level_stat" : "debug_level_stat", "level_" + std::to_string(levelIdx)};
}

namespace {

// Undoes the Join with "/": "level_stat/level_12" gives the parts level_stat and level_12. The
// kept changes store the node as one text, while UpdateData takes a path. An empty text gives one
// empty part, as the loop runs while from <= size.
FirebaseRealTimeDatabaseManager::Path SplitNode(const std::string& node) {
  FirebaseRealTimeDatabaseManager::Path path;
  size_t from = 0;
  while (from <= node.size()) {
    size_t slash = node.find('/', from);
    if (slash == std::string::npos) slash = node.size();
    path.push_back(node.substr(from, slash - from));
    from = slash + 1;
  }
  return path;
}

}  // namespace

// Builds the difference this attempt makes, not new totals. The saved values decide what counts
// once per player, so call it before the stars of this attempt are saved, or a first pass looks
// like a repeated one. A first attempt passed with 12 bubbles raises the six attempt and pass
// counts by 1 and adds 12 to firstPassBubbles. Another pass of a level that was failed once and
// passed since raises only total_attempt_num and total_pass_num.
void ResourceManager::AttemptMainLevel(int levelIdx, bool passed, int usedBubbleNum) {
  const SavedValue<int> attemptedFlag = LevelSaves::Attempted(levelIdx);
  const SavedValue<int> firstPassFlag = LevelSaves::FirstPassRewardClaimed(levelIdx);
  const bool attempted = attemptedFlag.Get() > 0;
  const bool passedBefore = LevelSaves::Stars(levelIdx).Get() > 0;
  const bool firstTry = firstPassFlag.Get() <= 0;
  PendingLevelStats::StatChange change;
  MainLevelStatInfo& add = change.counts;
  if (firstTry) {
    ++add.one_shot_trial_user_num;
    if (passed) ++add.one_shot_pass_user_num;
  }
  if (!attempted) ++add.user_attempt_num;
  if (!passedBefore && passed) {
    ++add.user_pass_num;
    change.firstPassBubbles.push_back(usedBubbleNum);
  }
  ++add.total_attempt_num;
  if (passed) ++add.total_pass_num;
  // Counted now: the change reaches the node, at once or later from the saved values.
  if (!attempted) attemptedFlag.Set(1);
  // A failed attempt ends the one-shot chance: with the flag at 1, firstTry is false from the next
  // attempt on. After a pass the flag is left as it is here.
  if (!passed) firstPassFlag.Set(1);
  WriteLevelStat(FirebaseRealTimeDatabaseManager::Join(LevelStatPath(levelIdx), "/"), change);
}

void ResourceManager::ContinueMainLevel(int levelIdx) {
  pf::Log::Info("continue main level : " + std::to_string(levelIdx));
  // Read here but not raised, so the player counts as new only while the saved value is not yet
  // above 0 at this call.
  const bool continuedBefore = LevelSaves::DiamondContinue(levelIdx).Get() > 0;
  PendingLevelStats::StatChange change;
  if (!continuedBefore) ++change.counts.continue_level_user_num;
  ++change.counts.total_continue_level_num;
  WriteLevelStat(FirebaseRealTimeDatabaseManager::Join(LevelStatPath(levelIdx), "/"), change);
}

// Sends a difference, which is applied to the figures UpdateData hands over, so the counts of
// other players stay in. A change that is not written goes to the pending queue, even if the
// manager is gone by then. A written one shows that the connection works, so the queue is tried
// too.
void ResourceManager::WriteLevelStat(const std::string& node, const PendingLevelStats::StatChange& change) {
  FirebaseRealTimeDatabaseManager* realtime = Realtime();
  if (!realtime) return PendingLevelStats::AddStat(node, change);
  pf::Ref<ResourceManager> self(this);
  realtime->UpdateData<MainLevelStatInfo>(
      SplitNode(node), [change](MainLevelStatInfo& info) { change.ApplyTo(info); },
      [self, node, change](bool written) {
        if (!written) return PendingLevelStats::AddStat(node, change);
        if (self) self->SendPendingLevelStats();
      });
}

void ResourceManager::SetPassLevelData(int levelIdx, const Orvik::PassLevelData& data) {
  const SavedValue<int> best = LevelSaves::HighScore(levelIdx), fewest = LevelSaves::OperationNum(levelIdx);
  // Only a strict improvement of the player's own saved best goes on. With a saved best of 900
  // points and 20 shots, a result of 1000 points in 22 shots is a higher score only and is offered
  // to the score list alone.
  const bool higherScore = data.Score > best.Get();
  if (higherScore) best.Set(data.Score);
  const bool fewerShots = data.OperationNum < fewest.Get();
  if (fewerShots) fewest.Set(data.OperationNum);
  if (!higherScore && !fewerShots) return;
  // Without a player id or the network the result waits; it is offered with the id of the moment.
  if (data.Uid.empty()) {
    pf::Log::Warning("no uid info, the result is kept for later");
    return PendingLevelStats::AddOffer(levelIdx, data, higherScore, fewerShots);
  }
  if (!NetworkManager::IsInternetReachable()) {
    pf::Log::Warning("No wifi connection available, the result is kept for later");
    return PendingLevelStats::AddOffer(levelIdx, data, higherScore, fewerShots);
  }
  pf::Ref<ResourceManager> self(this);
  OfferPassLevelData(levelIdx, data, higherScore, fewerShots, [self, levelIdx, data, higherScore, fewerShots](bool decided) {
    if (!decided) return PendingLevelStats::AddOffer(levelIdx, data, higherScore, fewerShots);
    if (self) self->SendPendingLevelStats();
  });
}

// Queues the offer behind others of the same level. An offer reads the ranking, changes it and
// writes it whole; two at once could start from the same reading, and the second write would drop
// the entry of the first. Different levels do not wait for each other.
void ResourceManager::OfferPassLevelData(int levelIdx, const Orvik::PassLevelData& data, bool higherScore,
                                         bool fewerShots, std::function<void(bool decided)> done) {
  pf::Ref<ResourceManager> self(this);
  waitingPassLevelOffers[levelIdx].push_back([self, levelIdx, data, higherScore, fewerShots, done] {
    if (!self) return;
    self->RunPassLevelOffer(levelIdx, data, higherScore, fewerShots, [self, levelIdx, done](bool decided) {
      // done comes first, while the level is still marked busy: an offer it makes for the same
      // level, as SendPendingLevelStats does for the shots, joins the queue instead of running
      // beside this one.
      if (done) done(decided);
      if (self) self->NextPassLevelOffer(levelIdx);
    });
  });
  if (!busyPassLevelOffers.contains(levelIdx)) NextPassLevelOffer(levelIdx);
}

void ResourceManager::NextPassLevelOffer(int levelIdx) {
  auto it = waitingPassLevelOffers.find(levelIdx);
  if (it == waitingPassLevelOffers.end() || it->second.empty()) {
    busyPassLevelOffers.erase(levelIdx);
    if (it != waitingPassLevelOffers.end()) waitingPassLevelOffers.erase(it);
    return;
  }
  busyPassLevelOffers.insert(levelIdx);
  // Taken out before it runs: an offer answered from the cache can come back into this method at
  // once and change or erase the queue, so the iterator must not be used after the call.
  std::function<void()> offer = std::move(it->second.front());
  it->second.pop_front();
  offer();
}

// Offers a result in two steps. The cached ranking is tried first, and a result with no place
// there ends without a fresh read. Otherwise the ranking is read anew, since other players may
// have changed it, the result is tried again, and the fresh list is saved. done(true) means
// settled, whether written or too weak; done(false) means the offer should be kept for another
// time.
void ResourceManager::RunPassLevelOffer(int levelIdx, const Orvik::PassLevelData& data, bool higherScore,
                                        bool fewerShots, std::function<void(bool decided)> done) {
  using Type = Orvik::PassLevelRanking::RankingType;
  auto offer = [data, higherScore, fewerShots](Orvik::PassLevelRanking& ranking) {
    // Both lists are tried before the or, so that a place in the score list does not skip the shot
    // list. A rank of -1 stands for no place or for a list not asked for.
    int scoreRank = higherScore ? ranking.CheckUpdateData(data, Type::Score) : -1;
    int shotRank = fewerShots ? ranking.CheckUpdateData(data, Type::Operation) : -1;
    return scoreRank >= 0 || shotRank >= 0;
  };
  auto failed = [done] { done(false); };
  pf::Ref<ResourceManager> self(this);
  GetPassLevelRankingData(
      levelIdx,
      [self, levelIdx, offer, done, failed](const Orvik::PassLevelRanking& cached) {
        // A copy, because offer changes the ranking it is given and the cached one must stay as it
        // was read.
        Orvik::PassLevelRanking ranking = cached;
        if (!offer(ranking)) {
          pf::Log::Error("pass level data is not set since it is inferior then current stat " + ranking.ToString());
          return done(true);
        }
        if (!self) return done(false);
        self->RefreshPassLevelRanking(
            levelIdx,
            [self, levelIdx, offer, done](const Orvik::PassLevelRanking& fresh) {
              Orvik::PassLevelRanking newest = fresh;
              if (!offer(newest)) return done(true);
              if (!self) return done(false);
              self->SavePassLevelRankingData(levelIdx, newest, done);
            },
            failed);
      },
      failed);
}

void ResourceManager::SendPendingLevelStats() {
  // One round at a time: the entries stay in the queue until they are answered, and a second round
  // would send the same ones again.
  if (pendingInFlight > 0) return;
  const PendingLevelStats::Queue queue = PendingLevelStats::Load();
  if (queue.Empty()) return;
  pf::Log::Info("sending the level statistics kept for later");
  FirebaseRealTimeDatabaseManager* realtime = Realtime();
  pf::Ref<ResourceManager> self(this);
  // Counted before any answer can arrive, so the round ends only after its last answer.
  pendingInFlight = static_cast<int>((realtime ? queue.stats.size() : 0) + queue.offers.size());
  // Each stat and each offer entry is counted once, so with 3 stats and 2 offers PendingSent has
  // to be reached 5 times, once for each entry whichever path it takes; without a database only
  // the 2 offers count. A missed call would block later rounds.
  if (realtime)
    for (const PendingLevelStats::StatEntry& entry : queue.stats)
      realtime->UpdateData<MainLevelStatInfo>(
          SplitNode(entry.node), [change = entry.change](MainLevelStatInfo& info) { change.ApplyTo(info); },
          [self, entry](bool written) {
            if (written) PendingLevelStats::RemoveStat(entry.node, entry.change);
            if (self) self->PendingSent();
          });
  const std::string uid = Uid();
  for (PendingLevelStats::OfferEntry entry : queue.offers) {
    // A kept result the player has bettered since is not offered: in its list it would take the
    // place of the player's better entry.
    const int best = LevelSaves::HighScore(entry.level).Get();
    const int fewest = LevelSaves::OperationNum(entry.level).Get();
    // A kept score equal to the saved best still goes out; only a lower one is dropped. With a
    // best of 1000, a kept 900 is removed and a kept 1000 is offered.
    if (entry.score && entry.score->Score < best) {
      PendingLevelStats::RemoveOffer(entry.level, *entry.score, true, false);
      entry.score.reset();
    }
    if (entry.shots && entry.shots->OperationNum > fewest) {
      PendingLevelStats::RemoveOffer(entry.level, *entry.shots, false, true);
      entry.shots.reset();
    }
    if (!entry.score && !entry.shots) {
      PendingSent();
      continue;
    }
    // One list after the other: both offers read and write the same document.
    auto offerShots = [self, entry, uid](bool goOn) {
      if (!self) return;
      // goOn is false when the score offer was not decided; the shots then wait for the next round
      // with it. Shots equal to the score entry went out together with it, so they need no offer
      // of their own.
      if (!goOn || !entry.shots || (entry.score && *entry.score == *entry.shots)) return self->PendingSent();
      Orvik::PassLevelData data = *entry.shots;
      if (data.Uid.empty()) data.Uid = uid;
      if (data.Uid.empty()) return self->PendingSent();
      self->OfferPassLevelData(entry.level, data, false, true, [self, entry](bool decided) {
        // Names the entry as it was loaded, not the copy whose Uid may have been filled in above.
        if (decided) PendingLevelStats::RemoveOffer(entry.level, *entry.shots, false, true);
        if (self) self->PendingSent();
      });
    };
    if (!entry.score) {
      offerShots(true);
      continue;
    }
    Orvik::PassLevelData data = *entry.score;
    if (data.Uid.empty()) data.Uid = uid;
    if (data.Uid.empty()) {
      offerShots(false);
      continue;
    }
    // One result that is best in both ways is offered to both lists in one go, which saves a
    // second read and write.
    const bool alsoShots = entry.shots && *entry.shots == *entry.score;
    OfferPassLevelData(entry.level, data, true, alsoShots, [entry, alsoShots, offerShots](bool decided) {
      if (decided) PendingLevelStats::RemoveOffer(entry.level, *entry.score, true, alsoShots);
      offerShots(decided);
    });
  }
}

void ResourceManager::PendingSent() {
  if (pendingInFlight > 0) --pendingInFlight;
}

pf::Routine ResourceManager::PendingLevelStatsRoutine() {
  while (true) {
    if (!Uid().empty()) SendPendingLevelStats();
    // Without a uid the loop looks again each second, so kept results go out soon after sign-in;
    // with one it waits kPendingRetrySeconds. Real time passes even while the game's time is
    // stopped.
    co_await pf::WaitForSecondsRealtime{Uid().empty() ? 1.f : kPendingRetrySeconds};
  }
}

// Answers from the cache when it can, and then before this method returns. A level without a
// document gives an empty ranking, which is a valid answer and not a failure; it is not cached
// here, so the next call asks the store again.
void ResourceManager::GetPassLevelRankingData(int levelIdx, std::function<void(const Orvik::PassLevelRanking&)> onReceived,
                                              std::function<void()> onFailed) {
  const std::string key = Orvik::FireStoreManager::LevelDocumentId(levelIdx);
  if (passLevelDataCache.ContainsKey(key)) {
    if (onReceived) onReceived(passLevelDataCache.Get(key));
    return;
  }
  Orvik::FireStoreManager* store = Store();
  if (!store) {
    if (onFailed) onFailed();
    return;
  }
  pf::Ref<ResourceManager> self(this);
  store->GetPassLevelRanking(
      levelIdx,
      [self, key, onReceived](const Orvik::PassLevelRanking& ranking) {
        if (!self) return;
        self->passLevelDataCache.Put(key, ranking);
        if (onReceived) onReceived(ranking);
      },
      [self, onReceived] {
        if (self && onReceived) onReceived(Orvik::PassLevelRanking{});
      },
      [onFailed] {
        if (onFailed) onFailed();
      });
}

// Goes past the cache to the store and renews the cached ranking with the answer.
// RunPassLevelOffer relies on this before it writes, as a list changed from an old copy would undo
// entries of other players.
void ResourceManager::RefreshPassLevelRanking(int levelIdx, std::function<void(const Orvik::PassLevelRanking&)> onReceived,
                                              std::function<void()> onFailed) {
  Orvik::FireStoreManager* store = Store();
  if (!store) {
    if (onFailed) onFailed();
    return;
  }
  const std::string key = Orvik::FireStoreManager::LevelDocumentId(levelIdx);
  pf::Ref<ResourceManager> self(this);
  store->GetPassLevelRanking(
      levelIdx,
      [self, key, onReceived](const Orvik::PassLevelRanking& ranking) {
        if (!self) return;
        pf::Log::Info("receive pass level data in refreshPassLevelStat " + ranking.ToString());
        self->passLevelDataCache.Put(key, ranking);
        if (onReceived) onReceived(ranking);
      },
      [self, onReceived] {
        if (!self) return;
        pf::Log::Info("No refresh data received");
        if (onReceived) onReceived(Orvik::PassLevelRanking{});
      },
      [onFailed] {
        if (onFailed) onFailed();
      });
}

void ResourceManager::SavePassLevelRankingData(int levelIdx, const Orvik::PassLevelRanking& passLevelRanking,
                                               std::function<void(bool written)> done) {
  Orvik::FireStoreManager* store = Store();
  if (store && done) {
    store->WritePassLevelRanking(levelIdx, passLevelRanking, std::move(done));
  } else if (store) {
    store->SetPassLevelRanking(levelIdx, passLevelRanking, {});
  } else if (done) {
    done(false);
  }
  passLevelDataCache.Put(Orvik::FireStoreManager::LevelDocumentId(levelIdx), passLevelRanking);
}
