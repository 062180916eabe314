#pragma once
// Developer self-test of the cloud user-document operations (friend requests, accepting and
// declining, removing friends, gifts, the friends read and the recently-online query): each case
// prepares the test documents, runs the operations of FireStoreManager and compares the result
// codes and the documents left behind.
//
// The profiles test_0 to test_19 are test accounts the run registers with the back-end, each with
// its own credentials and its own manager, so every operation is made by the player it acts for;
// "test_3" in a case and in the log names the account of index 3. A run writes only to the test
// users collection ("test_temp_users").
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "online/firestore_manager.h"
#include "platform/cloud/transport.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace devtools {

class FirestoreSocialTest : public pf::Component {
 public:
  using Ids = std::vector<std::string>;
  using AddFriendResult = Orvik::FireStoreManager::AddFriendResult;

  // The limits the cases pass: a roomy one and the small one the limit cases fill.
  struct Limits {
    int roomy = 50;
    int tight = 2;
  };

  // The outcome of the last run, once it has ended.
  struct Summary {
    bool ended = false;
    int passed = 0;
    int total = 0;
  };

  static constexpr int testUsersNum = 20;
  static inline const Ids testUserIds = {"test_0", "test_1", "test_2", "test_3", "test_4"};

  // The back-end the run's accounts register with: the game's own unless set.
  void SetTransport(std::shared_ptr<pf::cloud::Transport> transport) { transport_ = std::move(transport); }
  void SetLimits(Limits limits) { limits_ = limits; }

  // Starts a run of the registered cases and returns at once; the outcome goes to the log.
  void Test();
  // Starts a run of the named cases, in this order.
  void Run(const std::vector<std::string>& caseNames);
  bool IsRunning() const { return running_; }
  const Summary& LastSummary() const { return summary_; }
  // Every case the component holds, in table order.
  static std::vector<std::string> CaseNames();

  static std::string GetProfileName(int idx) { return "test_" + std::to_string(idx); }
  static std::string ResultName(AddFriendResult result);
  static bool CheckAddFriendResult(AddFriendResult addFriendResult, AddFriendResult expectedAddFriendResult);

  // Nothing expected: true exactly when dict is empty. Otherwise the same number of keys, each
  // expected key among them.
  template <class V>
  static bool VerifyDictionaryKeys(const std::map<std::string, V>& dict, const std::optional<Ids>& expectedKeys) {
    if (!expectedKeys) return dict.empty();
    if (dict.size() != expectedKeys->size()) return false;
    for (const std::string& key : *expectedKeys)
      if (!dict.count(key)) return false;
    return true;
  }

  // Same length, equal elements in the same order; an absent actual passes only against nothing
  // or an empty expectation. uid and itemName label the log lines.
  template <class T>
  static bool VerifyEnumerable(const std::string& uid, const std::string& itemName, const std::optional<std::vector<T>>& actual,
                               const std::optional<std::vector<T>>& expected) {
    const std::vector<T> none;
    const std::vector<T>& want = expected ? *expected : none;
    if (actual) {
      if (*actual == want) return true;
      pf::Log::Error(itemName + " enumerable is not as expected");
      pf::Log::Error("In userData " + uid + ", " + itemName + " enumerable : " + Join(*actual));
    } else {
      if (want.empty()) return true;
      pf::Log::Error(itemName + " enumerable is not as expected");
      pf::Log::Error("In userData " + uid + " has " + itemName + " enumerable");
    }
    pf::Log::Error("UserData " + uid + " is expected to have " + itemName + " enumerable : " + Join(want));
    return false;
  }

  template <class T>
  static std::string Join(const std::vector<T>& items) {
    std::ostringstream out;
    for (size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << items[i];
    return out.str();
  }

  void OnDestroy() override;

 private:
  struct Account {
    std::string label, uid;
    std::shared_ptr<pf::cloud::Cloud> cloud;
    pf::Ref<Orvik::FireStoreManager> store;
  };
  // What a case or step left: its pass flag, and whether it got to its end (a step stopped by an
  // error never does).
  struct Outcome {
    bool passed = false;
    bool ended = false;
    void Finish(bool ok) {
      passed = ok;
      ended = true;
    }
  };
  // Marks the run's current case as stopped unless the step it guards reaches its end (an error
  // inside a nested step ends that step only).
  struct StepMark {
    bool* stopped;
    bool done = false;
    ~StepMark() {
      if (!done) *stopped = true;
    }
  };
  using Case = pf::Routine (FirestoreSocialTest::*)(Outcome&);
  struct Entry {
    const char* name;
    Case run;
  };
  static const std::vector<Entry>& Catalogue();

  pf::Routine RunRoutine(std::vector<Entry> entries);
  pf::Routine SetUp(Outcome& out);
  pf::Routine RegisterAccounts(Outcome& out);
  pf::Routine ExecuteTest(std::string testFunctionName, Case testTask, Outcome& out);
  pf::Routine InitializeTestProfiles(int profileNum, Outcome& out);
  pf::Routine InitializeTestProfiles(Outcome& out);
  pf::Routine Write(std::string label, Orvik::FirestoreUserData doc);
  pf::Routine WriteEach(std::vector<std::pair<std::string, Orvik::FirestoreUserData>> docs);
  // Reads the document of `uid` (its owner reads it) and compares it with the expectation.
  pf::Routine RequestAndVerifyUserData(std::string uid, Orvik::FirestoreUserData expectedUserData,
                                       std::optional<Ids> expectedSendGiftTimeKeys, Outcome& out);
  // Signs the account of `index` in with the credentials its registration reply gave.
  void AddAccount(int index, std::shared_ptr<pf::cloud::Cloud> cloud, const pf::cloud::Reply& reply);
  void ReleaseAccounts();

  // Test documents in labels, and the labels turned into account ids and back.
  static Orvik::FirestoreUserData Doc(Ids friends = {}, Ids pending = {}, Ids gifts = {}, Ids giftTimeKeys = {});
  std::string Id(const std::string& label) const;
  std::string Label(const std::string& id) const;
  Ids IdsOf(const Ids& labels) const;
  Ids Labels(const Ids& ids) const;
  Orvik::FirestoreUserData ToIds(const Orvik::FirestoreUserData& doc) const;
  Orvik::FirestoreUserData ToLabels(const Orvik::FirestoreUserData& doc) const;
  Orvik::FireStoreManager& Store(const std::string& label);

  // ---- the cases ----
  pf::Routine TestGetFriendsUserDataExceedsWhereInQueryEntryLimit(Outcome& out);
  pf::Routine TestGetFriendsUserData(Outcome& out);
  pf::Routine TestAddFriendRequest(Outcome& out);
  pf::Routine TestAddFriendRequestAlreadyBeFriend(Outcome& out);
  pf::Routine TestAddFriendRequestExceedFriendLimit(Outcome& out);
  pf::Routine TestAddFriendRequestExceedPendingLimit(Outcome& out);
  pf::Routine TestAcceptFriendRequest(Outcome& out);
  pf::Routine TestAcceptFriendRequestExceedFriendLimit(Outcome& out);
  pf::Routine TestDeclineFriendRequest(Outcome& out);
  pf::Routine TestAcceptAllFriendRequest(Outcome& out);
  pf::Routine TestAcceptAllFriendRequestExceedFriendLimit(Outcome& out);
  pf::Routine TestAcceptAllFriendRequestNoFriendsToAdd(Outcome& out);
  pf::Routine TestDeclineAllFriendRequest(Outcome& out);
  pf::Routine TestBatchSendFriendRequest(Outcome& out);
  pf::Routine TestRemoveFriend(Outcome& out);
  pf::Routine TestSendGift(Outcome& out);
  pf::Routine TestSendGiftBatch(Outcome& out);
  pf::Routine TestRemoveGift(Outcome& out);
  pf::Routine TestRemoveAllGifts(Outcome& out);
  pf::Routine TestQueryRandomPlayers(Outcome& out);
  pf::Routine TestQueryRandomPlayersWithPagination(Outcome& out);

  std::shared_ptr<pf::cloud::Transport> transport_;
  Limits limits_;
  Summary summary_;
  bool running_ = false;
  bool stepStopped_ = false;
  std::vector<Account> accounts_;
};

}  // namespace devtools
