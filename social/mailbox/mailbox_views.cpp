/*
 * Draws the mailbox from the manager's snapshots and turns taps into calls on the manager.
 * Snapshots flow one way: the panel rebuilds its rows, and the notice button and notice popup
 * refresh their badges. Deletes and the clean-up change no row here; the next snapshot shows their
 * effect. Claims run behind the network check, and their answers come back to callbacks that look
 * their view up again, as it may be gone by then. Views that subscribe keep the id and hand it
 * back in OnDestroy, with 0 meaning not subscribed.
 */
#include "social/mailbox/mailbox_views.h"

#include <algorithm>
#include <ctime>

#include "economy/item_manager.h"
#include "foundation/network_manager.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

namespace {

using PopupLook::Palette;
using PopupLook::Tr;

// Without an analytics manager the event is dropped, so callers need no check of their own.
void LogEvent(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

void SetText(const pf::Ref<pf::Text>& text, const std::string& value) {
  if (pf::Text* t = text.Get()) t->text = value;
}

void SetActive(const pf::Ref<pf::GameObject>& object, bool active) {
  if (pf::GameObject* o = object.Get()) o->SetActive(active);
}

// The screen may be null, as when a claim's answer arrives with no current screen; the alert is
// then skipped.
void Alert(BaseScreen* screen, const char* token) {
  if (screen) screen->ShowAlertWithToken(token);
}

// The rewards a mail lists that can be shown (a bad one is left out; a claim refuses its mail).
std::vector<IapPack::IapReward> ShownRewards(const FirestoreMail& mail) {
  std::vector<IapPack::IapReward> out;
  if (mail.Rewards)
    for (auto& stored : *mail.Rewards)
      if (auto reward = stored.ToPellmoraReward()) out.push_back(*reward);
  return out;
}

}  // namespace

// ---- MailEntryRenderer ----

std::string MailEntryRenderer::DateText(const Orvik::Timestamp& date) {
  std::time_t seconds = static_cast<std::time_t>(date.seconds);
  std::tm local{};
  // localtime_r fills the struct passed in rather than a shared static one. "%m/%d" gives five
  // characters, such as "03/01" for the first of March, so with the terminator it takes 6 of the 8
  // bytes.
  localtime_r(&seconds, &local);
  char text[8];
  std::strftime(text, sizeof text, "%m/%d", &local);
  return text;
}

void MailEntryRenderer::Init(const MailEntry& mailEntry) {
  entry = mailEntry;
  const FirestoreMail& mail = entry.mail;
  SetText(mailDateText, DateText(mail.Date));
  SetText(mailTitleText, FirestoreMail::GetLocalizedString(mail.Title));
  SetText(mailShortDescriptionText, FirestoreMail::GetLocalizedString(mail.ShortDescription));
  // The two marks are independent: a mail that was read but not claimed shows both, and a claimed
  // one loses the reward mark even though its rewards stay listed.
  SetActive(rewardIndicatorObj, mail.HasReward() && !mail.IsClaimed);
  SetActive(readIndicatorObj, mail.IsRead);
}

void MailEntryRenderer::ShowMailDetail() {
  BaseScreen* screen = BaseScreen::Current();
  // The action captures this copy instead of the row, because the next snapshot destroys every
  // row.
  MailEntry shown = entry;
  NetworkManager::ExecuteActionWithWifiCheck(screen, [screen, shown] {
    if (screen) screen->OpenPopup<MailDetailPopup>(MailDetailPopup::kKey, [shown](MailDetailPopup* p) { p->Init(shown); });
    LogEvent("read_mail");
  });
}

void MailEntryRenderer::DeleteMail() {
  if (MailboxManager* mailbox = MailboxManager::Instance()) mailbox->RemoveMailAsync(entry.docRef);
}

// ---- MailboxPanel ----

void MailboxPanel::Init() {
  if (IsInitialized) return;
  // Set before subscribing, so the two ways in (as a plain panel and as a reward tab) leave one
  // subscription between them.
  IsInitialized = true;
  MailboxManager* mailbox = MailboxManager::Instance();
  if (!mailbox) {
    pf::Log::Warning("no mailbox manager: the mailbox panel stays empty");
    OnMailsReceived(nullptr);
    return;
  }
  // Must come before the subscription: it sets up the collection path from which the box's path is
  // built.
  mailbox->Init();
  // The manager calls this back at once with its last snapshot, so when there is one the rows
  // exist before Init returns.
  subscription_ = mailbox->AddMailboxListener([ref = pf::Ref<MailboxPanel>(this)](const MailList* snapshot) {
    if (MailboxPanel* panel = ref.Get()) panel->OnMailsReceived(snapshot);
  });
}

// Relies on that immediate delivery: firestoreMails is already filled when the count is taken, or
// empty if no snapshot has come yet, which gives 0. Both parameters are ignored; later changes of
// the count reach the notice popup through its own subscription.
int MailboxPanel::Init(std::function<void()>, bool) {
  Init();
  return MailboxManager::GetUnreadOrUnclaimedMailNumber(&firestoreMails);
}

void MailboxPanel::OnDestroy() {
  // Ids start at 1, so 0 safely means that Init never subscribed. The manager is looked up again
  // because it may already be gone.
  if (MailboxManager* mailbox = MailboxManager::Instance(); mailbox && subscription_) mailbox->RemoveMailboxListener(subscription_);
}

// Rebuilds the whole list each time instead of comparing it with the old one, so no row keeps
// state from one snapshot to the next.
void MailboxPanel::OnMailsReceived(const MailList* snapshot) {
  pf::Log::Info("On mails received in mailbox Panel");
  if (pf::GameObject* holder = mailsHolderT.Get()) {
    std::vector<pf::GameObject*> rows = holder->Children();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      pf::Log::Debug("Trying to destroy obj " + (*it)->Name());
      (*it)->SetActive(false);
      // The row was hidden first, so it is out of sight beside the new rows whenever the
      // destruction takes effect.
      pf::Destroy(*it);
    }
  }
  // Null means no snapshot yet and is drawn as an empty box. The copy is kept because claim-all
  // and the clean-up decide from it whether there is anything to do.
  firestoreMails = snapshot ? *snapshot : MailList{};
  SetText(mailNumberText, std::to_string(firestoreMails.size()) + " / " + std::to_string(Values::MAIL_NUMBER_LIMIT()));
  SetActive(emptyTextObj, firestoreMails.empty());
  pf::GameObject* holder = mailsHolderT.Get();
  // Placed after the list, count and empty text are updated, so those stay right even when no rows
  // can be built.
  if (!holder || !mailEntryTemplate) return;
  for (const MailEntry& e : firestoreMails)
    if (pf::GameObject* row = mailEntryTemplate(holder))
      if (auto* renderer = row->GetComponent<MailEntryRenderer>()) renderer->Init(e);
}

void MailboxPanel::ClaimAllRewards() {
  NetworkManager::ExecuteActionWithWifiCheck(BaseScreen::Current(), [ref = pf::Ref<MailboxPanel>(this)] {
    if (MailboxPanel* panel = ref.Get()) panel->ClaimAllRewardsAsync();
  });
}

void MailboxPanel::ClaimAllRewardsAsync() {
  BaseScreen* screen = BaseScreen::Current();
  // Pending also covers unread mails without rewards. A box holding just one of those passes this
  // test, gets marked by the claim, and ends with an empty result and the "no rewards" alert
  // below.
  bool anyPending = std::any_of(firestoreMails.begin(), firestoreMails.end(),
                                [](const MailEntry& e) { return MailboxManager::IsPending(e.mail); });
  MailboxManager* mailbox = MailboxManager::Instance();
  if (!anyPending || !mailbox) return Alert(screen, "NoRewardsToClaimAlert");
  // One claim at a time per panel: further taps are ignored until the answer clears the flag.
  if (claiming_) return;
  claiming_ = true;
  mailbox->BatchClaimRewardsAsync(OrvikStat::TrimmedUid())
      .Then([ref = pf::Ref<MailboxPanel>(this)](const Orvik::RemoteTask<std::vector<IapPack::IapReward>>& claim) {
        // Cleared before the result is looked at, so a failed claim can be tried again. The rest
        // runs even if the panel is gone, on whatever screen is current by then.
        if (MailboxPanel* panel = ref.Get()) panel->claiming_ = false;
        BaseScreen* screen = BaseScreen::Current();
        if (claim.Failed()) {
          pf::Log::Warning("claiming every mail failed: " + claim.Error());
          return Alert(screen, "MailClaimFailedAlert");
        }
        if (claim.Result().empty())
          Alert(screen, "NoRewardsToClaimAlert");
        else
          RewardsRenderer::ShowRewards(screen, claim.Result(), {});  // granted by the claim
        LogEvent("one_click_claim_mail_rewards");
      });
}

void MailboxPanel::RemoveReadAndClaimedMails() {
  NetworkManager::ExecuteActionWithWifiCheck(BaseScreen::Current(), [ref = pf::Ref<MailboxPanel>(this)] {
    MailboxPanel* panel = ref.Get();
    MailboxManager* mailbox = MailboxManager::Instance();
    if (!panel || !mailbox) return;
    // Skips the request when the last snapshot holds nothing removable. A read mail whose rewards
    // are unclaimed does not count as removable.
    if (std::none_of(panel->firestoreMails.begin(), panel->firestoreMails.end(),
                     [](const MailEntry& e) { return MailboxManager::IsRemovable(e.mail); }))
      return;
    mailbox->RemoveReadAndClaimedMails(OrvikStat::TrimmedUid());
    LogEvent("one_click_remove_read_mails");
  });
}

// ---- MailDetailPopup ----

void MailDetailPopup::Init(const MailEntry& mailEntry) {
  entry = mailEntry;
  // The popup works on its own copy and does not follow snapshots; after this, only ShowClaimed
  // changes the flag.
  isClaimed = entry.mail.IsClaimed;
  SetText(titleText, FirestoreMail::GetLocalizedString(entry.mail.Title));
  SetText(descriptionText, FirestoreMail::GetLocalizedString(entry.mail.Description));
  SetActive(claimIndicatorObj, isClaimed);
  RewardsRenderer* renderer = rewardsRenderer.Get();
  if (entry.mail.HasReward()) {
    SetText(claimText, Tr("Claim"));
    if (renderer) {
      // Turned on explicitly because the other branch hides it, and Init may be called again with
      // another mail.
      renderer->gameObject()->SetActive(true);
      renderer->Reset();
      std::vector<IapPack::IapReward> shown = ShownRewards(entry.mail);
      renderer->Init(&shown);
      RewardCells::LayOutRow(renderer->gameObject(), 150, 20, 5);
    }
  } else {
    SetText(claimText, Tr("OK"));
    if (renderer) renderer->gameObject()->SetActive(false);
  }
}

void MailDetailPopup::ShowClaimed() {
  isClaimed = true;
  SetActive(claimIndicatorObj, true);
}

void MailDetailPopup::ClaimButtonOnClick() {
  if (isClaimed || claiming_) return;
  NetworkManager::ExecuteActionWithWifiCheck(ParentScreen.Get(), [ref = pf::Ref<MailDetailPopup>(this)] {
    MailDetailPopup* popup = ref.Get();
    MailboxManager* mailbox = MailboxManager::Instance();
    if (!popup || !mailbox) return;
    // A mail without rewards has nothing to claim: the OK button marks it read and closes without
    // waiting for the write.
    if (!popup->entry.mail.HasReward()) {
      mailbox->ReadMailAsync(popup->entry.docRef);
      popup->Close();
      return;
    }
    // Set inside the action, not before the check, so a tap stopped by the network check does not
    // leave the button locked.
    popup->claiming_ = true;
    // Nothing is granted before the claim's write has come back.
    mailbox->ClaimMailAsync(popup->entry).Then([ref](const Orvik::RemoteTask<ClaimResult>& claim) {
      MailDetailPopup* p = ref.Get();
      // If the popup was closed while the claim was under way, the result is still reported on the
      // current screen.
      BaseScreen* screen = p ? p->ParentScreen.Get() : BaseScreen::Current();
      if (p) p->claiming_ = false;
      if (claim.Failed()) {
        pf::Log::Warning("the mail claim failed: " + claim.Error());
        return Alert(screen, "MailClaimFailedAlert");
      }
      switch (claim.Result().outcome) {
        case ClaimOutcome::Claimed:
          if (p) {
            // Marks the popup claimed before closing it, so another tap meanwhile returns at the
            // first guard.
            p->ShowClaimed();
            p->Close();
          }
          PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
          RewardsRenderer::ShowRewards(screen, claim.Result().rewards, {});
          LogEvent("claim_mail_rewards_in_mail");
          return;
        // Nothing was granted by this claim, so no rewards are shown; the popup stays open with
        // the claimed mark.
        case ClaimOutcome::AlreadyClaimed:
          if (p) p->ShowClaimed();
          return Alert(screen, "MailAlreadyClaimedAlert");
        case ClaimOutcome::Refused: return Alert(screen, "MailRewardRefusedAlert");
        // The write went through but the grant did not. The manager keeps the claim to settle
        // later, so the popup is not marked claimed.
        case ClaimOutcome::NotGranted: return Alert(screen, "MailClaimFailedAlert");
      }
    });
  });
}

// ---- NoticeButton ----

void NoticeButton::Start() {
  if (IRewardIndicator* badge = rewardIndicator.Get()) badge->Init(0);
  Subscribe();
}

void NoticeButton::Update() {
  // Tries again on each update until the manager exists; after that this is a single test.
  if (!subscription_) Subscribe();
}

void NoticeButton::Subscribe() {
  MailboxManager* mailbox = MailboxManager::Instance();
  if (!mailbox) return;
  subscription_ = mailbox->AddMailboxListener([ref = pf::Ref<NoticeButton>(this)](const MailList* snapshot) {
    if (NoticeButton* button = ref.Get())
      if (IRewardIndicator* badge = button->rewardIndicator.Get()) badge->Init(MailboxManager::GetUnreadOrUnclaimedMailNumber(snapshot));
  });
}

void NoticeButton::OnDestroy() {
  if (MailboxManager* mailbox = MailboxManager::Instance(); mailbox && subscription_) mailbox->RemoveMailboxListener(subscription_);
}

// ---- NoticePopup ----

void NoticePopup::Start() {
  Popup::Start();
  // Screens without a top canvas fail the cast and are left alone. Close undoes this with the same
  // cast.
  if (auto* top = dynamic_cast<ITopCanvasHandler*>(ParentScreen.Get())) top->HideTopCanvas(true);
  Init();
}

void NoticePopup::Close() {
  Popup::Close();
  if (auto* top = dynamic_cast<ITopCanvasHandler*>(ParentScreen.Get())) top->HideTopCanvas(false);
}

void NoticePopup::OnDestroy() {
  if (MailboxManager* mailbox = MailboxManager::Instance(); mailbox && subscription_) mailbox->RemoveMailboxListener(subscription_);
}

void NoticePopup::Init() {
  if (initialized_) return;
  initialized_ = true;
  if (TabSystemController* tabs = tabSystemController.Get()) {
    for (TabSystemController::Tab& tab : tabs->tabs) {
      auto* badge = dynamic_cast<InfoSwitchTabButtonController*>(tab.tabButton.Get());
      pf::GameObject* view = tab.tabViewObj.Get();
      // A reward panel returns the starting count for its tab's badge and gets a callback that
      // lowers it; other panels are just initialised and their badge set to 0.
      if (IRewardPanel* rewardPanel = view ? view->GetComponent<IRewardPanel>() : nullptr) {
        if (!badge) continue;
        pf::Ref<InfoSwitchTabButtonController> button(badge);
        badge->Init(rewardPanel->Init([button] { if (button) button->DecreaseCount(); }, false));
      } else {
        if (Panel* panel = view ? view->GetComponent<Panel>() : nullptr) panel->Init();
        if (badge) badge->Init(0);
      }
    }
    tabs->Init({}, {}, 0);
  }
  // Subscribed after the tabs are set up, so the count delivered at once is written after the
  // starting counts from the loop.
  if (MailboxManager* mailbox = MailboxManager::Instance())
    subscription_ = mailbox->AddMailboxListener([ref = pf::Ref<NoticePopup>(this)](const MailList* snapshot) {
      if (NoticePopup* popup = ref.Get()) popup->OnMailsReceived(snapshot);
    });
  LogEvent("notice_popup_open");
}

void NoticePopup::OnMailsReceived(const MailList* snapshot) {
  if (InfoTabButtonController* button = infoTabButtonController.Get())
    button->Init(MailboxManager::GetUnreadOrUnclaimedMailNumber(snapshot));
}

// ---- MailboxPopup ----

void MailboxPopup::Start() {
  Popup::Start();
  Init();
}

void MailboxPopup::Init() {
  const std::vector<Mail> mails;  // the old box never had mails of its own
  pf::GameObject* holder = mailsHolderT.Get();
  if (!holder || !mailTemplate) return;
  for (const Mail& mail : mails)
    if (pf::GameObject* row = mailTemplate(holder))
      if (auto* renderer = row->GetComponent<MailRenderer>()) SetText(renderer->titleText, mail.title);
}

// ---- PendingMailRenderer ----

void PendingMailRenderer::Init(const std::string& title, const std::string& description,
                               std::function<void()> finishPendingItem) {
  // An empty string keeps the text the row already has.
  if (!title.empty()) SetText(titleText, title);
  if (!description.empty()) SetText(descriptionText, description);
  finishPendingItemCallback = std::move(finishPendingItem);
}

void PendingMailRenderer::Accept() {
  BaseScreen* screen = BaseScreen::Current();
  if (!NetworkManager::WifiCheck(screen)) return;
  if (finishPendingItemCallback) finishPendingItemCallback();
  ItemManager* items = ItemManager::Instance();
  // Unlike mail claims, the grant happens here; the sound and the popup follow only when it
  // succeeds.
  if (!items || !items->GetIapRewards(rewardPack)) {
    pf::Log::Error("the pending pack's rewards are not granted");
    return;
  }
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  if (screen)
    screen->OpenPopup<IRewardListPopup>("Popups/ObtainMailPopup", [pack = rewardPack](IRewardListPopup* p) {
      p->Init(Tr("GainRewardsDescription"), pack);
    });
}
