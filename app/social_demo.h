#pragma once
// The social tab on its own, on a throw-away back-end and save: the player has four friends (two
// sent a gift today, one was gifted by the player, each last online at another time) and two
// requests waiting. "SocialDemo" shows the friend list, "SocialPendingDemo" the pending list.
#include <memory>

#include "platform/cloud/transport.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

class SocialPanel;

class SocialDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kFriendsScene = "SocialDemo";
  static constexpr const char* kPendingScene = "SocialPendingDemo";

  bool showPending = false;
  pf::Ref<SocialPanel> panel;
  // The demo's own back-end, in process over a throw-away folder.
  std::shared_ptr<pf::cloud::Transport> transport;

  void Start() override;
  static void BuildFriends(pf::Scene& scene);
  static void BuildPending(pf::Scene& scene);

 private:
  static void Build(bool showPending);
  pf::Routine Script();
};
