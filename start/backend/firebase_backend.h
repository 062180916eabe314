#pragma once
// Brings up the hosted back-end a little after launch: the availability check, analytics on (the
// held events released), push tokens and messages, invitation links, remote configuration and the
// crash-report key "uid". Sits beside FirebaseManager (the analytics facade) and carries the
// invited player's side of the invitation programme. The start gate's version check and the
// advertisement cool-down live in higher folders and are reached through BackendLinks.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "platform/core/routine.h"

namespace pf {
class Text;
namespace cloud {
class Cloud;
}
}  // namespace pf

struct RemoteConfigData {
  std::string key, value;
};

class FirebaseBackend : public Singleton<FirebaseBackend> {
 public:
  static constexpr const char* kAvailable = "Available";
  static constexpr int kInvitedRewardGems = 50;
  static constexpr int kInvitedRewardMaxNextLevel = 4;

  // Shows progress words during start-up when set.
  pf::Ref<pf::Text> debugText;
  // In-app defaults of remote configuration; the first entry of a key wins.
  std::vector<RemoteConfigData> remoteConfigDatas;
  float timeToInit = 2;
  bool isRemoteConfigInit = false;
  std::map<std::string, std::string> defaultRemoteConfigs;
  // The last push registration token; none until one arrives.
  std::optional<std::string> FCMtoken;

  // The client used (the process-wide one unless set).
  void SetCloud(std::shared_ptr<pf::cloud::Cloud> cloud) { cloud_ = std::move(cloud); }
  pf::cloud::Cloud& cloud();
  // kAvailable while the client reaches a back-end at all, else "UnavailableOther".
  std::string CloudAvailability();

  void Awake() override;
  void Start() override;
  pf::Routine Init();
  // Defaults, fetch, activation, then OnRemoteConfigReceived and the version comparison.
  void InitRemoteConfig();
  void OnRemoteConfigReceived();
  bool IsInit() const { return backendReady; }

  // A link the game was opened with: a deep link is handled at once, a short link is resolved by
  // the back-end first. Links that come before start-up has subscribed wait for it.
  void ReceiveLink(const std::string& url);
  // The invited player's side: the reward (once, after the inviter's document is found and is not
  // the player's own), the inviter's entry and mail (filed by the back-end), the mutual requests.
  void OnDynamicLink(const std::string& url);
  // The invited player's reward on the current screen, once: the diamonds and the flag that says
  // they were paid in one change, then the reward popup and the alert.
  void GrantInvitedReward(const std::string& referrerUid);

 private:
  void Show(const std::string& words);
  pf::Routine InvitedRewardRoutine(std::string referrerUid);
  pf::Routine DelayedMutualSendAddFriendRequests(std::string referrerUid);

  std::shared_ptr<pf::cloud::Cloud> cloud_;
  bool backendReady = false;
  bool linksSubscribed = false;
  std::deque<std::string> pendingLinks;
};
