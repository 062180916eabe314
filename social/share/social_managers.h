#pragma once
// The game's side of the social network and the microblogging service, over the platform's
// interfaces (platform/sdks/social_sdks.h). Both live for the whole run. The social network's
// login state is its own; the microblog's login is the one stored in the secret store, so it
// survives restarts and is never written to the log.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "platform/core/routine.h"
#include "platform/store/store.h"

class FacebookManager : public Singleton<FacebookManager> {
 public:
  struct User {
    std::string name, id;
    std::string ToString() const { return "name : " + name + ", id : " + id; }
  };
  static inline const std::vector<std::string> kReadPermissions{"public_profile", "email", "user_friends"};

  std::string friendsText;
  std::string facebook_app_id;
  std::string Status, LastResponse;
  User currentUser;

  void Awake() override;

  bool IsLoggedIn() const;
  void Login();
  void Login(std::function<void()> callback);
  void Logout();
  // Share a link; without a login, the login first, then the share or the "log in to continue"
  // alert. callback(ok) when it ran.
  void FacebookShare(std::optional<std::string> contentUrl, const std::string& contentTitle,
                     const std::string& contentDescription, std::optional<std::string> photoUrl,
                     std::function<void(bool)> callback = {});
  // The same with a capture of the screen as its picture (none after a time-out).
  void FacebookShareWithScreenShot(std::optional<std::string> contentUrl, const std::string& contentTitle,
                                   const std::string& contentDescription, std::function<void(bool)> callback = {});
  // Not logged in: the login only, and nothing is sent.
  void FacebookGameRequest(const std::string& message, int maxRecipients, const std::string& data,
                           const std::string& title);
  void OnProcessPurchase(const pf::StoreProduct& product);

 private:
  void InitCallback();
  void OnHideGame(bool isGameShown);
  void LoginCallback();
  // Runs operation now when logged in; else logs in and runs it after, or shows the alert.
  void RunLoggedIn(std::function<void()> operation);
  pf::Routine CaptureThenShare(std::optional<std::string> contentUrl, std::string title, std::string description,
                               std::function<void(bool)> callback);
};

class TwitterManager : public Singleton<TwitterManager> {
 public:
  static constexpr const char* twitterSessionKey = "TwitterSession";

  void Awake() override;
  void Start() override;

  bool IsLoggedIn() const { return session.has_value(); }
  void Login();
  void Login(std::function<void()> successCallback);
  void Logout();
  // With a stored login composes the post; without one only starts the login.
  void Share(std::optional<std::string> imageUrl, const std::string& text, const std::vector<std::string>& hashtags,
             std::function<void(const std::string&)> successCallback, std::function<void(const std::string&)> failureCallback,
             std::function<void()> cancelCallback);
  void ComposeTweet(std::optional<std::string> imageUrl, const std::string& text, const std::vector<std::string>& hashtags,
                    std::function<void(const std::string&)> successCallback,
                    std::function<void(const std::string&)> failureCallback, std::function<void()> cancelCallback);
  // Without a stored login only the login; else a capture and the post with it.
  void ShareWithScreenShot(const std::string& text, const std::vector<std::string>& hashtags,
                           std::function<void(const std::string&)> successCallback,
                           std::function<void(const std::string&)> failureCallback, std::function<void()> cancelCallback);
  void OnLoginSuccess(const std::string& login, std::function<void()> successCallback);

 private:
  pf::Routine CaptureThenCompose(std::string text, std::vector<std::string> hashtags,
                                 std::function<void(const std::string&)> successCallback,
                                 std::function<void(const std::string&)> failureCallback,
                                 std::function<void()> cancelCallback);
  std::optional<std::string> session;
};
