#pragma once
// The social network and the microblogging service the game shares to. Each is an interface with
// a desktop stand-in: this machine has no social-network app, so the network stays logged out
// (every login answers "not logged in"), and no microblogging app, so its login answers an error.
// A build that reaches a real service installs its own with Set; tests install doubles.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf::sdk {

// ---- Social network ----

struct SocialLink {
  std::optional<std::string> contentUrl, photoUrl;
  std::string title, description;
};

class ISocialNetwork {
 public:
  virtual ~ISocialNetwork() = default;
  virtual bool IsInitialized() const = 0;
  // initComplete runs once it is ready; gameShown(false) while its own screens hide the game.
  virtual void Init(std::function<void()> initComplete, std::function<void(bool gameShown)> gameShown) = 0;
  virtual void ActivateApp() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual void Login(const std::vector<std::string>& readPermissions, std::function<void(bool loggedIn)> done) = 0;
  virtual void Logout() = 0;
  // done(ok, error text).
  virtual void ShareLink(const SocialLink& link, std::function<void(bool ok, const std::string& error)> done) = 0;
  virtual void AppRequest(const std::string& message, int maxRecipients, const std::string& data,
                          const std::string& title) = 0;
  virtual void LogPurchase(double amount, const std::string& currency,
                           const std::map<std::string, std::string>& parameters) = 0;
};

// The desktop's stand-in: never logged in; what it is asked is kept for tests.
class LoggedOutSocialNetwork : public ISocialNetwork {
 public:
  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> initComplete, std::function<void(bool)> gameShown) override;
  void ActivateApp() override { ++activations; }
  bool IsLoggedIn() const override { return false; }
  void Login(const std::vector<std::string>& readPermissions, std::function<void(bool)> done) override;
  void Logout() override {}
  void ShareLink(const SocialLink& link, std::function<void(bool, const std::string&)> done) override;
  void AppRequest(const std::string&, int, const std::string&, const std::string&) override { ++appRequests; }
  void LogPurchase(double amount, const std::string& currency, const std::map<std::string, std::string>&) override;

  bool initialized = false;
  int activations = 0, logins = 0, shares = 0, appRequests = 0;
  std::vector<std::string> permissionsAsked;
  std::vector<std::pair<double, std::string>> purchases;
};

ISocialNetwork& SocialNetwork();
LoggedOutSocialNetwork* StandInSocialNetwork();  // null when another one is installed
void SetSocialNetwork(std::unique_ptr<ISocialNetwork> sdk);

// ---- Microblogging ----

struct MicroblogPost {
  std::optional<std::string> imageUrl;
  std::string text;
  std::vector<std::string> hashtags;  // each with its "#"
};

enum class PostOutcome { Posted, Failed, Cancelled };

class IMicroblog {
 public:
  virtual ~IMicroblog() = default;
  virtual void EarlyInit() = 0;
  virtual void Init() = 0;
  // A login record in its text form, or nothing and the error text.
  virtual void Login(std::function<void(std::optional<std::string> login, const std::string& error)> done) = 0;
  // Whether a stored login record (text form) is still one it accepts.
  virtual bool IsValidLogin(const std::string& login) const = 0;
  // done(outcome, the post's id or the error text).
  virtual void Compose(const std::string& login, const MicroblogPost& post,
                       std::function<void(PostOutcome, const std::string&)> done) = 0;
};

// The desktop's stand-in: no service to log in to.
class NoMicroblog : public IMicroblog {
 public:
  void EarlyInit() override {}
  void Init() override {}
  void Login(std::function<void(std::optional<std::string>, const std::string&)> done) override;
  bool IsValidLogin(const std::string&) const override { return false; }
  void Compose(const std::string&, const MicroblogPost&, std::function<void(PostOutcome, const std::string&)> done) override;
};

IMicroblog& Microblog();
void SetMicroblog(std::unique_ptr<IMicroblog> sdk);

}  // namespace pf::sdk
