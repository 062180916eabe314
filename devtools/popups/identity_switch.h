#pragma once
// Switches the running game to a test account: a real log-in with the credentials the developer
// build kept for it (TestAccounts), so the back-end acts for that id from then on; then the scene's
// social panel forgets the old document, the online status of the new id is written once, the
// mailbox listens to the new id's box and, on a screen, an alert tells the result. An id with no
// kept credentials, or a log-in the service refuses, leaves the identity as it was. Not saved: the
// next start signs in with the game's own account.
#include <functional>
#include <string>

class BaseScreen;

namespace IdentitySwitch {

constexpr const char* kSwitchedText = "You have successfully switched to user with id ";
constexpr const char* kNoCredentialsText = "No credentials are kept for user with id ";
constexpr const char* kRefusedText = "The log-in was refused for user with id ";

// done (when given) learns whether the game now acts for the id. An empty id keeps the id and
// only writes the online status and shows the alert.
void Run(const std::string& id, BaseScreen* screen = nullptr, std::function<void(bool switched)> done = {});

}  // namespace IdentitySwitch
