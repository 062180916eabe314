/*
 * Performs the identity switch in two stages. Run finds the credentials, logs in and checks the
 * resulting player id; Finish then points the social panel, the user document, the online status
 * and the mailbox at the current id. Finish runs only after a confirmed log-in or for an empty id,
 * because it reads the id to work with from ResourceManager.
 */
#include "devtools/popups/identity_switch.h"

#include "devtools/popups/test_accounts.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "social/friends/social_panel.h"
#include "social/mailbox/mailbox_manager.h"
#include "ui/screens/base_screen.h"

namespace IdentitySwitch {
namespace {

// Falls back to another BaseScreen in the scene when the given one is null or destroyed; with none
// there is no alert.
void Alert(pf::Ref<BaseScreen> screen, const std::string& text) {
  BaseScreen* target = screen.Get();
  if (!target) target = pf::GameObject::FindObjectOfType<BaseScreen>();
  if (target) target->ShowAlertString(text);
}

// The new id's user document is made when it has none (a test account may never have played), so
// its online time can be written.
void Finish(const std::string& id, pf::Ref<BaseScreen> screen) {
  // The social panel redraws from the next snapshot of the new id's document.
  if (SocialPanel* panel = pf::GameObject::FindObjectOfType<SocialPanel>()) panel->ResetUserData();
  ResourceManager* resources = ResourceManager::Instance();
  Orvik::FireStoreManager* store = resources ? resources->Store() : nullptr;
  const std::string uid = ResourceManager::Uid();
  if (store && !uid.empty()) {
    pf::Ref<ResourceManager> resourcesRef(resources);
    store->CreateUserProfileAsync(uid, std::nullopt).Then([resourcesRef, uid](const auto& created) {
      if (created.Failed()) pf::Log::Warning("identity switch: no user document for " + uid + ": " + created.Error());
      // Runs in the creation's callback so that the update does not come before the document; a
      // failed creation is logged and the update is still tried.
      if (ResourceManager* r = resourcesRef.Get()) r->UpdateOnlineStatus();
    });
  }
  if (MailboxManager* mailbox = MailboxManager::Instance()) mailbox->ReAddMailboxListener(uid);
  Alert(screen, kSwitchedText + id);
}

}  // namespace

void Run(const std::string& id, BaseScreen* screen, std::function<void(bool)> done) {
  pf::Ref<BaseScreen> screenRef(screen);
  if (id.empty()) {
    Finish(id, screenRef);
    if (done) done(false);
    return;
  }
  std::optional<TestAccount> account = TestAccounts::Find(id);
  OrvikStat* stat = OrvikStat::Instance();
  if (!account || !stat) {
    pf::Log::Error("identity switch: no credentials are kept for " + id + "; the player id stays " +
                   OrvikStat::TrimmedUid());
    Alert(screenRef, kNoCredentialsText + id);
    if (done) done(false);
    return;
  }
  // The lambda copies id, screenRef and done, as id is a reference whose string may be gone when
  // the log-in answers.
  stat->LogInWith(account->username, account->password, [id, screenRef, done](bool signedIn) {
    // A reported success is not enough: the player id must also equal the requested one, or the
    // switch counts as refused.
    if (!signedIn || OrvikStat::TrimmedUid() != id) {
      pf::Log::Error("identity switch: the log-in as " + id + " did not succeed; the player id is " +
                     OrvikStat::TrimmedUid());
      Alert(screenRef, kRefusedText + id);
      if (done) done(false);
      return;
    }
    Finish(id, screenRef);
    if (done) done(true);
  });
}

}  // namespace IdentitySwitch
