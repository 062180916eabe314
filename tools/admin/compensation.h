#pragma once
// Compensation mails: the list of affected players, the "Bug Compensation" mail, and the runs that
// send it through the back-end's admin path (server/core/admin.h) and list the players' boxes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/wire.h"

namespace admin {

struct CompensationInfo {
  std::string uid;
  int diamondNum = 0;
};

// The list file: a header line, then "uid,ignored,ignored,count" lines (empty lines skipped). Each
// line gives (uid, count + 100). A player listed twice keeps the first line (a warning names the
// other). A malformed line leaves no entries and sets `error`, so nothing is sent.
struct CompensationList {
  std::vector<CompensationInfo> entries;
  std::vector<std::string> warnings;
  std::string error;
};
CompensationList ReadCompensationList(std::string_view text);

// "<region>_users" for the live players, "<region>_temp_users" for the test ones.
std::string UsersCollection(const std::string& region, bool release);

// The fields of a "Bug Compensation" mail with one reward: `amount` of "Gem" or "Coin".
srv::Json BugCompensationMail(bool diamond, int amount);

using Transport = std::function<srv::Reply(const srv::Request&)>;
using LogFn = std::function<void(const std::string& line)>;

struct Settings {
  std::string token;       // the back-end's admin token
  std::string collection;  // UsersCollection
  std::string campaign;    // with the player id, the idempotency key of each mail
  bool diamond = true;
};

// One mail per entry (none for an amount of 0), one request at a time. A mail the back-end
// already holds under the same campaign is not sent again. Returns 0 when every entry is sent or
// was sent before, 1 otherwise; a refused token or no reply stops the run at once.
int SendCompensationMails(const Transport& send, const Settings& settings, const CompensationList& list,
                          const LogFn& log);
// Logs the mail titles of every listed player's box, newest first. Returns 0, or 1 on a failure.
int CheckCompensationMails(const Transport& send, const Settings& settings, const CompensationList& list,
                           const LogFn& log);

}  // namespace admin
