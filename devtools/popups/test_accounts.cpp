/*
 * Keeps the test accounts as one JSON text in a saved value and rebuilds the list from that text
 * on each call, so nothing is cached in between. Ids and Find read through All, and Keep reads
 * through it before writing the whole list back. Register passes a good reply to Keep before it
 * hands the account to its caller.
 */
#include "devtools/popups/test_accounts.h"

#include "online/orvik_stat.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

std::vector<TestAccount> TestAccounts::All() {
  std::vector<TestAccount> out;
  const std::string text = DevSaves::TestAccounts().Get();
  if (text.empty()) return out;
  // Parsing with exceptions off turns broken text into a discarded value, which the array test
  // below rejects like any other non-list.
  pf::Json list = pf::Json::parse(text, nullptr, false);
  if (!list.is_array()) {
    pf::Log::Error("the kept test accounts are not a list; none are used");
    return out;
  }
  for (const pf::Json& entry : list) {
    // The object test comes first because value() throws on anything else; a missing key yields
    // null and so fails is_string.
    if (!entry.is_object() || !entry.value("id", pf::Json()).is_string() ||
        !entry.value("username", pf::Json()).is_string() || !entry.value("password", pf::Json()).is_string()) {
      pf::Log::Error("a kept test account is malformed; it is skipped");
      continue;
    }
    out.push_back({entry["id"].get<std::string>(), entry["username"].get<std::string>(),
                   entry["password"].get<std::string>()});
  }
  return out;
}

std::vector<std::string> TestAccounts::Ids() {
  std::vector<std::string> ids;
  for (const TestAccount& account : All()) ids.push_back(account.id);
  return ids;
}

std::optional<TestAccount> TestAccounts::Find(const std::string& id) {
  for (TestAccount& account : All())
    if (account.id == id) return account;
  return std::nullopt;
}

void TestAccounts::Keep(const TestAccount& account) {
  pf::Json list = pf::Json::array();
  // The list is rewritten from what All accepts, so skipped entries are not written back. A
  // replaced account moves to the end: with 5, 7, 9 kept, keeping 7 again gives 5, 9, 7.
  for (const TestAccount& kept : All())
    if (kept.id != account.id)
      list.push_back({{"id", kept.id}, {"username", kept.username}, {"password", kept.password}});
  list.push_back({{"id", account.id}, {"username", account.username}, {"password", account.password}});
  DevSaves::TestAccounts().Set(list.dump());
}

void TestAccounts::Register(OrvikStat& stat, std::function<void(const std::optional<TestAccount>&)> done) {
  stat.SendWebRequest(
      "/user/register_v4", {{"package_name", stat.packageName}, {"version", std::to_string(stat.version)}}, false, 30,
      [done](const std::string& body) {
        auto reply = OrvikStat::Read<OrvikStat::UserRegisterResponding>(body);
        if (!reply || reply->uid <= 0 || reply->username.empty() || reply->password.empty()) {
          pf::Log::Error("test account registration: the reply holds no account");
          if (done) done(std::nullopt);
          return;
        }
        TestAccount account{std::to_string(reply->uid), reply->username, reply->password};
        // Kept before done runs, so the callback can already Find the account.
        Keep(account);
        pf::Log::Info("test account registered: " + account.id);
        if (done) done(account);
      },
      [done](const std::string&) {
        if (done) done(std::nullopt);
      });
}
