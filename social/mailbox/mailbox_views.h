#pragma once
// The player's views of the mailbox: the mailbox panel (one row per mail, claim-all, clean-up),
// the mail detail popup with its Claim or OK button, the map's notice button and the notice
// popup with their mail badges, the old mailbox popup (always empty) and the pending pack row.
// Claims go through MailboxManager, which grants; these views show what it granted.
#include <functional>
#include <string>
#include <vector>

#include "economy/daily/reward_panel.h"
#include "economy/reward.h"
#include "economy/ui/reward_views.h"
#include "social/mailbox/mailbox_manager.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"
#include "ui/screens/tabs.h"

namespace pf {
class Text;
class UIImage;
class Button;
}  // namespace pf
class BaseScreen;

class MailEntryRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> mailIconImage;
  pf::Ref<pf::GameObject> rewardIndicatorObj, readIndicatorObj;
  pf::Ref<pf::Text> mailDateText, mailTitleText, mailShortDescriptionText;
  MailEntry entry;

  void Init(const MailEntry& mailEntry);
  // Opens the mail's detail (behind the network check); it does not mark the mail read.
  void ShowMailDetail();
  // The row goes with the next snapshot.
  void DeleteMail();
  // "MM/dd" of the mail's date in local time.
  static std::string DateText(const Orvik::Timestamp& date);
};

class MailboxPanel : public Panel, public IRewardPanel {
 public:
  pf::Ref<pf::Text> mailNumberText;
  pf::Ref<pf::GameObject> mailsHolderT;
  pf::Ref<pf::GameObject> emptyTextObj;
  pf::TemplateBuilder mailEntryTemplate;  // a row with a MailEntryRenderer
  MailList firestoreMails;                // the rows' mails, in row order

  // First call only: starts the mailbox and subscribes to it.
  void Init() override;
  // As a tab of the notice popup: the rows, and the number of pending mails.
  int Init(std::function<void()> getRewardCallback, bool isCountingReward) override;
  void OnDestroy() override;
  void OnMailsReceived(const MailList* snapshot);
  // Behind the network check: claims every mail and shows what it granted.
  void ClaimAllRewards();
  void ClaimAllRewardsAsync();
  // Behind the network check: deletes the claimed and the read information mails.
  void RemoveReadAndClaimedMails();

 private:
  MailboxManager::SubscriberId subscription_ = 0;
  bool claiming_ = false;
};

class MailDetailPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/MailDetailPopup";
  pf::Ref<pf::Text> claimText, titleText, descriptionText;
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<pf::GameObject> claimIndicatorObj;
  MailEntry entry;
  bool isClaimed = false;

  void Init(const MailEntry& mailEntry);
  void ClaimButtonOnClick();

 private:
  void ShowClaimed();
  bool claiming_ = false;
};

// Subscribes once the mailbox exists (the back-end start-up makes it a moment after the map).
class NoticeButton : public pf::Component {
 public:
  pf::Ref<IRewardIndicator> rewardIndicator;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  MailboxManager::SubscriberId subscription_ = 0;
};

class NoticePopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/NoticePopup";
  pf::Ref<InfoTabButtonController> infoTabButtonController;
  pf::Ref<TabSystemController> tabSystemController;

  void Start() override;
  void Close() override;
  void OnDestroy() override;
  void Init();
  void OnMailsReceived(const MailList* snapshot);

 private:
  MailboxManager::SubscriberId subscription_ = 0;
  bool initialized_ = false;
};

class MailRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> iconImage;
  pf::Ref<pf::Text> titleText;
  void ViewButtonOnclick() {}
};

// The old mailbox popup: its list is always empty.
class MailboxPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/MailboxPopup";
  struct Mail {
    std::string title, description;
    pf::SpritePtr iconSprite;
    std::vector<RewardPtr> rewards;
  };
  pf::Ref<pf::GameObject> mailsHolderT;
  pf::TemplateBuilder mailTemplate;  // a row with a MailRenderer
  void Start() override;
  void Init();
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
};

// A row of a reward pack waiting to be accepted.
class PendingMailRenderer : public pf::Component {
 public:
  std::vector<IapPack::IapReward> rewardPack;
  pf::Ref<pf::Text> titleText, descriptionText;
  std::function<void()> finishPendingItemCallback;

  void Init(const std::string& title, const std::string& description, std::function<void()> finishPendingItem);
  // Offline: the network alert. Otherwise the callback, the grant of the pack and its popup.
  void Accept();
};

namespace MailboxLook {
// The templates of the mailbox popups ("Popups/MailDetailPopup", "Popups/NoticePopup",
// "Popups/MailboxPopup", "Popups/ObtainMailPopup").
void RegisterTemplates();
// The mailbox panel filling parent (the notice popup's tab; the player hub may place one too).
MailboxPanel* BuildMailboxPanel(pf::GameObject* parent, pf::Vec2 size);
// A letter in its envelope (the notice button's and the rows' picture).
pf::SpritePtr EnvelopeSprite();
}  // namespace MailboxLook
