#pragma once
// Two screens that show the mailbox on its own, with mails of a throw-away box: "MailboxDemo"
// opens the notice popup on its mailbox tab; "MailDetailDemo" opens a reward mail's detail.
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

class MailboxDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kMailboxScene = "MailboxDemo";
  static constexpr const char* kDetailScene = "MailDetailDemo";
  bool showDetail = false;

  void Start() override;
  static void BuildMailbox(pf::Scene& scene);
  static void BuildDetail(pf::Scene& scene);

 private:
  pf::Routine Script();
};
