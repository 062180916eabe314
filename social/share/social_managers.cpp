/*
 * Connects the game to a social network SDK and a microblog SDK through two components that guard
 * their share calls with a login. The social network asks its SDK for the login state each time,
 * while the microblog keeps a login string in memory and mirrors it in the secret store.
 * Screenshot shares run as coroutines: check the login, await the capture, then hand the post to
 * the SDK. SDK answers arrive through callbacks, so those that touch a manager hold a Ref and test
 * it first.
 */
#include "social/share/social_managers.h"

#include <cstdio>

#include "foundation/localization.h"
#include "foundation/saved_value.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/sdks/social_sdks.h"
#include "platform/storage/secret_store.h"
#include "social/share/screenshot_utils.h"
#include "ui/screens/base_screen.h"

namespace {

// Where older builds kept the microblog's login; read once at start and moved to the secret store.
const SavedValue<std::string>& PlainTwitterSession() {
  // Both stores use the same key, so the value found here can be written to the secret store under
  // the name Start looks up.
  static const SavedValue<std::string> v{TwitterManager::twitterSessionKey, ""};
  return v;
}

}  // namespace

// ---- The social network ----

void FacebookManager::Awake() {
  // A false return ends Awake before the SDK is touched, so such an instance registers no
  // callbacks.
  if (!KeepAcrossLoadsOrDestroy("FacebookManager")) return;
  pf::sdk::ISocialNetwork& sdk = pf::sdk::SocialNetwork();
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
    return;
  }
  pf::Ref<FacebookManager> self(this);
  sdk.Init([self] { if (self) self->InitCallback(); }, [self](bool shown) { if (self) self->OnHideGame(shown); });
}

// The SDK passes no result to this callback, so success is read back from IsInitialized. A login
// the SDK already holds takes the same path as a fresh one.
void FacebookManager::InitCallback() {
  pf::sdk::ISocialNetwork& sdk = pf::sdk::SocialNetwork();
  if (!sdk.IsInitialized()) {
    pf::Log::Error("Failed to Initialize the Facebook SDK");
    return;
  }
  sdk.ActivateApp();
  if (sdk.IsLoggedIn()) LoginCallback();
}

// Scaled time stands still while the game is hidden and runs at 1 once it is shown again.
void FacebookManager::OnHideGame(bool isGameShown) { pf::Time::SetTimeScale(isGameShown ? 1.f : 0.f); }

bool FacebookManager::IsLoggedIn() const { return pf::sdk::SocialNetwork().IsLoggedIn(); }

void FacebookManager::Login() { Login({}); }

// A given callback runs whether or not the login succeeded and does not receive the flag, so it
// has to ask IsLoggedIn itself, as RunLoggedIn does. Without one, the outcome is handled here.
void FacebookManager::Login(std::function<void()> callback) {
  pf::Ref<FacebookManager> self(this);
  pf::sdk::SocialNetwork().Login(kReadPermissions, [self, callback](bool loggedIn) {
    if (!self) return;
    if (callback) {
      callback();
      return;
    }
    if (loggedIn) self->LoginCallback();
    else pf::Log::Info("User cancelled login");
  });
}

// Reached from InitCallback and from a Login without a callback; a Login with a callback bypasses
// it.
void FacebookManager::LoginCallback() {
  pf::Log::Info("social network: logged in");
  friendsText.clear();
}

void FacebookManager::Logout() { pf::sdk::SocialNetwork().Logout(); }

// When already logged in, operation runs before this returns; otherwise it is copied into the
// login callback. If the player ends up not logged in, operation is dropped, and with it any share
// callback it carries. The alert needs a current screen.
void FacebookManager::RunLoggedIn(std::function<void()> operation) {
  if (IsLoggedIn()) {
    operation();
    return;
  }
  pf::Ref<FacebookManager> self(this);
  Login([self, operation] {
    if (!self) return;
    if (self->IsLoggedIn()) {
      operation();
      return;
    }
    if (BaseScreen* screen = BaseScreen::Current())
      screen->ShowAlertString(Translations::Translate("LoginToContinueActionAlert", "LoginToContinueActionAlert"));
  });
}

void FacebookManager::FacebookShare(std::optional<std::string> contentUrl, const std::string& contentTitle,
                                    const std::string& contentDescription, std::optional<std::string> photoUrl,
                                    std::function<void(bool)> callback) {
  // Built before the login and captured by value, because the login may answer long after the
  // caller's strings are gone.
  pf::sdk::SocialLink link{std::move(contentUrl), std::move(photoUrl), contentTitle, contentDescription};
  RunLoggedIn([link, callback] {
    pf::sdk::SocialNetwork().ShareLink(link, [callback](bool ok, const std::string& error) {
      if (!ok) pf::Log::Warning("social network share failed: " + error);
      if (callback) callback(ok);
    });
  });
}

void FacebookManager::FacebookShareWithScreenShot(std::optional<std::string> contentUrl, const std::string& contentTitle,
                                                  const std::string& contentDescription, std::function<void(bool)> callback) {
  // The capture starts only after the login, and it needs the live manager to run the coroutine
  // on.
  pf::Ref<FacebookManager> self(this);
  RunLoggedIn([self, contentUrl, contentTitle, contentDescription, callback] {
    if (self) self->StartCoroutine(self->CaptureThenShare(contentUrl, contentTitle, contentDescription, callback));
  });
}

// The strings are taken by value because a coroutine outlives the call that starts it, and
// reference parameters would dangle after the first suspension.
pf::Routine FacebookManager::CaptureThenShare(std::optional<std::string> contentUrl, std::string title,
                                              std::string description, std::function<void(bool)> callback) {
  std::optional<std::string> photo;
  // The lambda may write to photo by reference because the local lives in the coroutine frame
  // across the await. With no address, photo stays empty and the link goes out without a picture.
  co_await ScreenShotUtils::TakeScreenShot([&photo](std::optional<std::string> address) { photo = std::move(address); });
  pf::sdk::SocialLink link{std::move(contentUrl), std::move(photo), std::move(title), std::move(description)};
  pf::sdk::SocialNetwork().ShareLink(link, [callback](bool ok, const std::string& error) {
    if (!ok) pf::Log::Warning("social network share failed: " + error);
    if (callback) callback(ok);
  });
}

void FacebookManager::FacebookGameRequest(const std::string& message, int maxRecipients, const std::string& data,
                                          const std::string& title) {
  if (!IsLoggedIn()) {
    Login();
    return;
  }
  pf::sdk::SocialNetwork().AppRequest(message, maxRecipients, data, title);
}

void FacebookManager::OnProcessPurchase(const pf::StoreProduct& product) {
  pf::sdk::SocialNetwork().LogPurchase(product.price, product.currency, {{"product_id", product.id}});
  char amount[32];
  // Two decimals are for the log only: a price of 3.5 in USD is logged as "USD 3.50", while the
  // SDK gets the unrounded number.
  std::snprintf(amount, sizeof amount, "%.2f", product.price);
  pf::Log::Info("Log to FB purchase " + product.currency + " " + amount);
}

// ---- The microblog ----

void TwitterManager::Awake() {
  if (!KeepAcrossLoadsOrDestroy("TwitterManager")) return;
  pf::sdk::Microblog().EarlyInit();
}

// Restores the microblog login at start. The secret store is asked first, and the plain copy
// counts only when nothing is found there.
void TwitterManager::Start() {
  std::optional<std::string> stored = pf::SecretStore::Lookup(twitterSessionKey);
  if (!stored && PlainTwitterSession().Exists()) {
    // An older build's plain copy: kept in the secret store from now on.
    stored = PlainTwitterSession().Get();
    // The plain copy is deleted only once the secret store has accepted the login; after a failed
    // write it remains for the next start to try again.
    if (pf::SecretStore::Store(twitterSessionKey, *stored)) PlainTwitterSession().Delete();
  }
  if (!stored) return;
  pf::sdk::IMicroblog& sdk = pf::sdk::Microblog();
  // The SDK is initialized before it is asked to judge the login. With nothing stored this is not
  // reached, and Login initializes it instead.
  sdk.Init();
  if (sdk.IsValidLogin(*stored)) OnLoginSuccess(*stored, {});
  else pf::Log::Warning("the stored microblog login is not valid any more");
}

// The session is set before the write, so a failed write still leaves the player logged in for
// this run. The callback comes last and already sees IsLoggedIn as true.
void TwitterManager::OnLoginSuccess(const std::string& login, std::function<void()> successCallback) {
  session = login;
  if (!pf::SecretStore::Store(twitterSessionKey, login)) pf::Log::Warning("the microblog login is kept for this run only");
  pf::Log::Info("microblog login succeeded");
  if (successCallback) successCallback();
}

void TwitterManager::Login() { Login({}); }

// successCallback runs only after a successful login; a failure is logged and not reported to the
// caller.
void TwitterManager::Login(std::function<void()> successCallback) {
  pf::Log::Info("startLogin()");
  pf::sdk::IMicroblog& sdk = pf::sdk::Microblog();
  sdk.Init();
  pf::Ref<TwitterManager> self(this);
  sdk.Login([self, successCallback](std::optional<std::string> login, const std::string& error) {
    if (!self) return;
    if (login) self->OnLoginSuccess(*login, successCallback);
    else pf::Log::Warning("microblog login failed: " + error);
  });
}

// Memory and both stores are cleared together. A login left in either store would be picked up by
// the next Start.
void TwitterManager::Logout() {
  session.reset();
  pf::SecretStore::Clear(twitterSessionKey);
  PlainTwitterSession().Delete();
}

// Needs a session; without one, failureCallback is called before this returns. Otherwise the
// outcome selects one of the three callbacks, and an empty one is skipped.
void TwitterManager::ComposeTweet(std::optional<std::string> imageUrl, const std::string& text,
                                  const std::vector<std::string>& hashtags,
                                  std::function<void(const std::string&)> successCallback,
                                  std::function<void(const std::string&)> failureCallback,
                                  std::function<void()> cancelCallback) {
  if (!session) {
    if (failureCallback) failureCallback("not logged in");
    return;
  }
  pf::sdk::MicroblogPost post{std::move(imageUrl), text, hashtags};
  pf::sdk::Microblog().Compose(*session, post, [successCallback, failureCallback, cancelCallback](
                                                   pf::sdk::PostOutcome outcome, const std::string& detail) {
    switch (outcome) {
      case pf::sdk::PostOutcome::Posted:
        if (successCallback) successCallback(detail);
        break;
      case pf::sdk::PostOutcome::Failed:
        pf::Log::Warning("Tweet Failed " + detail);
        if (failureCallback) failureCallback(detail);
        break;
      case pf::sdk::PostOutcome::Cancelled:
        if (cancelCallback) cancelCallback();
        break;
    }
  });
}

// Without a login none of the callbacks is called and the post is not kept, so the player has to
// share again after logging in.
void TwitterManager::Share(std::optional<std::string> imageUrl, const std::string& text,
                           const std::vector<std::string>& hashtags, std::function<void(const std::string&)> successCallback,
                           std::function<void(const std::string&)> failureCallback, std::function<void()> cancelCallback) {
  if (!IsLoggedIn()) {
    Login();
    return;
  }
  ComposeTweet(std::move(imageUrl), text, hashtags, std::move(successCallback), std::move(failureCallback),
               std::move(cancelCallback));
}

void TwitterManager::ShareWithScreenShot(const std::string& text, const std::vector<std::string>& hashtags,
                                         std::function<void(const std::string&)> successCallback,
                                         std::function<void(const std::string&)> failureCallback,
                                         std::function<void()> cancelCallback) {
  // Checked before the capture, so no screenshot is taken for a post that cannot be sent yet.
  if (!IsLoggedIn()) {
    Login();
    return;
  }
  StartCoroutine(CaptureThenCompose(text, hashtags, std::move(successCallback), std::move(failureCallback),
                                    std::move(cancelCallback)));
}

// Text, hashtags and callbacks are held by value in the coroutine frame until the capture answers.
pf::Routine TwitterManager::CaptureThenCompose(std::string text, std::vector<std::string> hashtags,
                                               std::function<void(const std::string&)> successCallback,
                                               std::function<void(const std::string&)> failureCallback,
                                               std::function<void()> cancelCallback) {
  std::optional<std::string> image;
  co_await ScreenShotUtils::TakeScreenShot([&image](std::optional<std::string> address) { image = std::move(address); });
  // ComposeTweet checks the session again, so a logout during the capture ends in failureCallback
  // instead of a post.
  ComposeTweet(std::move(image), text, hashtags, std::move(successCallback), std::move(failureCallback),
               std::move(cancelCallback));
}
