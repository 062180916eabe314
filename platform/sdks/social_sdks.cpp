#include "platform/sdks/social_sdks.h"

#include "platform/core/log.h"

namespace pf::sdk {
namespace {

// Built on first use, so start-up code in other files can call it in any order. It returns the
// owning pointer by reference so the setter can replace it; a reference taken from SocialNetwork
// dies with that swap.
std::unique_ptr<ISocialNetwork>& NetworkSlot() {
  static std::unique_ptr<ISocialNetwork> sdk = std::make_unique<LoggedOutSocialNetwork>();
  return sdk;
}
std::unique_ptr<IMicroblog>& MicroblogSlot() {
  static std::unique_ptr<IMicroblog> sdk = std::make_unique<NoMicroblog>();
  return sdk;
}

}  // namespace

void LoggedOutSocialNetwork::Init(std::function<void()> initComplete, std::function<void(bool)>) {
  initialized = true;
  if (initComplete) initComplete();
}

void LoggedOutSocialNetwork::Login(const std::vector<std::string>& readPermissions, std::function<void(bool)> done) {
  ++logins;
  permissionsAsked = readPermissions;
  Log::Info("social network: no social-network app on this desktop, staying logged out");
  if (done) done(false);
}

void LoggedOutSocialNetwork::ShareLink(const SocialLink&, std::function<void(bool, const std::string&)> done) {
  ++shares;
  if (done) done(false, "not logged in");
}

void LoggedOutSocialNetwork::LogPurchase(double amount, const std::string& currency,
                                         const std::map<std::string, std::string>&) {
  purchases.emplace_back(amount, currency);
}

ISocialNetwork& SocialNetwork() { return *NetworkSlot(); }
LoggedOutSocialNetwork* StandInSocialNetwork() { return dynamic_cast<LoggedOutSocialNetwork*>(NetworkSlot().get()); }
void SetSocialNetwork(std::unique_ptr<ISocialNetwork> sdk) {
  NetworkSlot() = sdk ? std::move(sdk) : std::make_unique<LoggedOutSocialNetwork>();
}

void NoMicroblog::Login(std::function<void(std::optional<std::string>, const std::string&)> done) {
  if (done) done(std::nullopt, "no microblogging app on this desktop");
}

void NoMicroblog::Compose(const std::string&, const MicroblogPost&, std::function<void(PostOutcome, const std::string&)> done) {
  if (done) done(PostOutcome::Failed, "no microblogging app on this desktop");
}

IMicroblog& Microblog() { return *MicroblogSlot(); }
void SetMicroblog(std::unique_ptr<IMicroblog> sdk) { MicroblogSlot() = sdk ? std::move(sdk) : std::make_unique<NoMicroblog>(); }

}  // namespace pf::sdk
