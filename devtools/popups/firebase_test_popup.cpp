/*
 * Builds the back-end test popup and runs its probes. Start fills the token and remote-config
 * labels; the other checks start from buttons and report through callbacks that may come after the
 * popup has closed. Callbacks that touch the popup or a manager therefore hold a pf::Ref and test
 * it first. The ad checks and the direct document check give their outcome in the log, where lines
 * at error level also report progress and success, so such a line is not by itself a failure.
 */
#include "devtools/popups/firebase_test_popup.h"

#include <memory>
#include <random>

#include "economy/ads/ad_manager.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/realtime_database_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {
namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "FirebaseTestPopup", {1000, 1500});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<FirebaseTestPopup>();
  PopupLook::AddText(root, "Title", "Back-end test", {0, 640}, {800, 100}, 58, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  struct Row {
    const char* caption;
    pf::Ref<pf::Text> FirebaseTestPopup::*label;
  };
  // Each row ties a caption to the label field it fills through a pointer to a data member, so a
  // new row needs only a line here and a field in the class. The rows stand 80 apart: y 520, 440,
  // 360 and 280.
  const Row rows[] = {{"Token", &FirebaseTestPopup::tokenText},
                      {"Remote config", &FirebaseTestPopup::remoteConfigText},
                      {"Realtime database", &FirebaseTestPopup::realtimeDatabaseCheckResultText},
                      {"User document", &FirebaseTestPopup::firestoreCheckResultText}};
  float y = 520;
  for (const Row& row : rows) {
    PopupLook::AddText(root, std::string(row.caption) + "Caption", row.caption, {-200, y}, {420, 70}, 38,
                       Palette::Body, pf::TextAnchor::MiddleLeft, true);
    popup->*row.label = PopupLook::AddText(root, std::string(row.caption) + "Text", "-", {220, y}, {420, 70}, 38,
                                           Palette::Body, pf::TextAnchor::MiddleLeft);
    y -= 80;
  }
  struct Action {
    const char* name;
    const char* label;
    void (FirebaseTestPopup::*run)();
  };
  const Action actions[] = {{"InterstitialButton", "Interstitial ad", &FirebaseTestPopup::CheckInterstitial},
                            {"RewardedButton", "Rewarded ad", &FirebaseTestPopup::CheckRewardedAd},
                            {"RealtimeDatabaseButton", "Realtime database", &FirebaseTestPopup::CheckRealtimeDatabase},
                            {"FireStoreButton", "User document", &FirebaseTestPopup::CheckFireStore},
                            {"FireStoreAsyncButton", "User document, direct", &FirebaseTestPopup::CheckFirestoreAsync}};
  // y starts again below the label rows; five buttons 135 apart end at 130 - 135 * 4 = -410.
  y = 130;
  for (const Action& action : actions) {
    pf::Button* button = PopupLook::AddButton(root, action.name, action.label, {0, y}, {680, 105}, PopupLook::kAcceptArt);
    PopupLook::OnClick(button, popup, [run = action.run](FirebaseTestPopup& p) { (p.*run)(); });
    y -= 135;
  }
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](FirebaseTestPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void FirebaseTestPopup::SetLabel(const pf::Ref<pf::Text>& label, const std::string& text) {
  // A label that no longer exists is skipped, so callers need not test it.
  if (pf::Text* t = label.Get()) t->text = text;
}

void FirebaseTestPopup::Start() {
  Popup::Start();
  FirebaseManager* analytics = FirebaseManager::Instance();
  // ready is true only with a non-null manager, so the remote-config call below can use the
  // pointer without another test.
  const bool ready = analytics && analytics->IsInitialized();
  // A desktop build has no push messages, so there is no registration token to show.
  SetLabel(tokenText, ready ? "No push token on this platform" : "Not initialized");
  SetLabel(remoteConfigText,
           ready ? std::to_string(analytics->GetRemoteConfigLong(kRemoteConfigKey, 0)) : "Not initialized");
}

void FirebaseTestPopup::CheckInterstitial() {
  AdManager* ads = AdManager::Instance();
  // An ad is played only when one is already loaded; otherwise the check ends here and has to be
  // pressed again later.
  if (!ads || !ads->IsInterstitialAdLoaded()) {
    pf::Log::Error("Not loaded yet");
    return;
  }
  pf::Log::Error("Call PlayInterstitialVideo func in AdManager");
  ads->PlayInterstitialVideo([] { pf::Log::Error("After ad callback is tested"); });
}

void FirebaseTestPopup::CheckRewardedAd() {
  AdManager* ads = AdManager::Instance();
  if (!ads || !ads->IsRewardedAdLoaded()) {
    pf::Log::Error("Not loaded yet");
    return;
  }
  ads->PlayRewardedVideo([] { pf::Log::Error("After rewarded ad callback is tested"); });
}

void FirebaseTestPopup::CheckRealtimeDatabase() {
  // The engine is seeded once per thread and kept between presses, so later presses continue its
  // sequence.
  static thread_local std::mt19937 random{std::random_device{}()};
  const long long n = std::uniform_int_distribution<long long>(0, 9999)(random);
  SetLabel(realtimeDatabaseCheckResultText, "Checking");
  ResourceManager* resources = ResourceManager::Instance();
  FirebaseRealTimeDatabaseManager* db = resources ? resources->Realtime() : nullptr;
  if (!db) {
    SetLabel(realtimeDatabaseCheckResultText, "failed");
    return;
  }
  const FirebaseRealTimeDatabaseManager::Path path{kProbeNode};
  pf::Ref<FirebaseTestPopup> self(this);
  pf::Ref<FirebaseRealTimeDatabaseManager> dbRef(db);
  // The read starts inside the save's callback, so it cannot overtake the write. The popup and the
  // manager may both be gone by then, and either loss ends the check quietly.
  db->SaveData<long long>(path, n, [self, dbRef, path] {
    FirebaseRealTimeDatabaseManager* reader = dbRef.Get();
    if (!self || !reader) return;
    // The callbacks stand in the order failure, value, missing node. "success" means that a value
    // arrived; the value itself is not looked at.
    reader->LoadData<long long>(
        path, [self] { if (self) self->SetLabel(self->realtimeDatabaseCheckResultText, "failed"); },
        [self](const long long&) { if (self) self->SetLabel(self->realtimeDatabaseCheckResultText, "success"); },
        [self] { if (self) self->SetLabel(self->realtimeDatabaseCheckResultText, "node not found"); });
  });
}

void FirebaseTestPopup::CheckFireStore() {
  SetLabel(firestoreCheckResultText, "Checking");
  pf::Log::Error("test with uid : " + ResourceManager::Uid());
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  pf::Ref<FirebaseTestPopup> self(this);
  resources->GetCurrentUserInfo(
      [self](const Orvik::FirestoreUserData& data) {
        if (!self) return;
        // The label gets only the word, while the text of the whole document goes to the log.
        self->SetLabel(self->firestoreCheckResultText, "Success");
        pf::Log::Error("Get user data : " + data.ToString());
      },
      [] { pf::Log::Error("failed"); });
}

void FirebaseTestPopup::CheckFirestoreAsync() {
  SetLabel(firestoreCheckResultText, "Checking");
  ResourceManager* resources = ResourceManager::Instance();
  Orvik::FireStoreManager* store = resources ? resources->Store() : nullptr;
  if (!store) return;
  // The id is taken once and carried through the chain, so the read, the write and the second read
  // address the same document even if the player changes meanwhile.
  const std::string id = ResourceManager::Uid();
  pf::Ref<Orvik::FireStoreManager> storeRef(store);
  store->GetUserProfileAsync(id).Then([storeRef, id](const auto& first) {
    if (first.Failed()) return pf::Log::Error("user document read failed: " + first.Error());
    // A read can succeed and still hold no document, so Failed is asked first and an empty result
    // is what leads on to the write.
    if (first.Result()) return pf::Log::Error("Works by using not async method");
    pf::Log::Error("First attempt failed!");
    if (!storeRef) return;
    storeRef->SetUserProfileAsync(id, Orvik::FirestoreUserData()).Then([storeRef, id](const auto& written) {
      if (written.Failed() || !storeRef) return pf::Log::Error("user document write failed: " + written.Error());
      storeRef->GetUserProfileAsync(id).Then([](const auto& second) {
        // Only a failed or empty second read is logged; a document that was found gives no line.
        if (second.Failed() || !second.Result()) pf::Log::Error("Still doesn't work by using async method only");
      });
    });
  });
}

void FirebaseTestPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }

}  // namespace PellmoraKit
