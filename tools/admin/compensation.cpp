/*
 * Turns a text list of players into compensation entries, and sends or checks their mails over a
 * transport supplied by the caller. Reading is all or nothing: one malformed line empties the
 * entries and sets the error, which both runs look at before their first request. The runs then
 * take the entries in order and keep no record of their own, so whether a player already has the
 * mail is the back-end's answer.
 */
#include "tools/admin/compensation.h"

#include <charconv>
#include <set>

#include "server/core/accounts.h"

namespace admin {

namespace {

// Largest reward amount a mail may carry (the game drops bigger ones).
constexpr int kAmountCap = 100000;
// Added to each listed count before the range check, so a line with 50 gives a mail of 150. Counts
// from -100 to 99900 pass, and -100 ends as an amount of 0, for which no mail is sent.
constexpr int kBonus = 100;

// Returns a view into the caller's text, which must outlive it. Blank text needs the early return,
// as substr from npos would throw.
std::string_view Trim(std::string_view s) {
  const char* space = " \t\r\n";
  size_t from = s.find_first_not_of(space);
  if (from == std::string_view::npos) return {};
  return s.substr(from, s.find_last_not_of(space) - from + 1);
}

// Wraps the texts in type tags, one entry per language; CheckCompensationMails unwraps the same
// map and string levels to print a title.
srv::Json Texts(const char* jp, const char* en, const char* ch) {
  return {{"map", {{"Japanese", {{"string", jp}}}, {"English", {{"string", en}}}, {"Chinese", {{"string", ch}}}}}};
}

srv::Request AdminRequest(const Settings& settings, const std::string& path, const srv::Json& body) {
  srv::Request r;
  r.path = path;
  r.body = body.dump();
  r.headers = {{"content-type", "application/json"}, {"authorization", "Bearer " + settings.token}};
  return r;
}

// Gives the reply's own message with its status, such as "bad uid (400)", or "status (500)" when
// the body holds no message.
std::string Message(const srv::Reply& reply) {
  if (reply.status == 0) return "no reply: " + reply.body;
  srv::Json body = srv::ParseJson(reply.body);
  std::string text = body.is_object() ? body.value("message", "") : "";
  return (text.empty() ? "status" : text) + " (" + std::to_string(reply.status) + ")";
}

// No reply, or the token refused: later requests would fare no better.
bool Fatal(const srv::Reply& reply) { return reply.status == 0 || reply.status == 401 || reply.status == 403; }

}  // namespace

CompensationList ReadCompensationList(std::string_view text) {
  CompensationList list;
  std::set<std::string> seen;
  bool header = true;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (header) {
      header = false;
      continue;
    }
    if (Trim(line).empty()) continue;
    std::vector<std::string_view> fields;
    // Empty fields are kept, so "7,,,50" has four. Quotes have no special meaning: a comma inside
    // them still splits the line.
    for (size_t from = 0;;) {
      size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    std::string whole(line);
    auto fail = [&](std::string why) {
      list.entries.clear();
      list.error = std::move(why);
      return list;
    };
    if (fields.size() != 4) return fail("token has illegal length " + std::to_string(fields.size()));
    std::string_view count = Trim(fields[3]);
    long long value = 0;
    // An end pointer short of the field's end means leftover text, so "1.5" and "12x" are refused,
    // as are "+5", since from_chars takes no plus sign, and a number too big for long long.
    auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), value);
    if (count.empty() || ec != std::errc() || p != count.data() + count.size())
      return fail("cannot parse diamond num of line : " + whole);
    if (value + kBonus < 0 || value + kBonus > kAmountCap)
      return fail("diamond num out of 0 to " + std::to_string(kAmountCap) + " of line : " + whole);
    uint32_t id = 0;
    std::string uid(Trim(fields[0]));
    if (!srv::ParseUid(uid, id)) return fail("not a player id in line : " + whole);
    // Tested after the other checks, so a repeated line must still be well formed: a bad count in
    // it fails the whole list instead of giving a warning.
    if (!seen.insert(uid).second) {
      list.warnings.push_back("uid " + uid + " is listed again and gets one mail; ignoring line : " + whole);
      continue;
    }
    list.entries.push_back({uid, static_cast<int>(value + kBonus)});
  }
  return list;
}

std::string UsersCollection(const std::string& region, bool release) {
  return region + "_" + (release ? "users" : "temp_users");
}

srv::Json BugCompensationMail(bool diamond, int amount) {
  srv::Json reward = {{"map",
                       {{"rewardType", {{"string", diamond ? "Gem" : "Coin"}}},
                        {"id", {{"integer", -1}}},
                        {"amount", {{"integer", amount}}}}}};
  return {{"Title", Texts("バグのお詫び", "Bug Compensation", "遊戲錯誤補償")},
          {"ShortDescription", Texts("バグによる損失のお詫び", "The compensation for your loss", "遊戲錯誤導致用戶損失的補償")},
          {"Description", Texts("ゲーム一部の機能が正常に動かないなどの障害を確認しました、迷惑をかけて申し訳ありません。",
                                "A fatal bug is detected and we are very sorry for your inconvenience.",
                                "由於遊戲錯誤造成您的不便，製作團隊在此致上歉意。")},
          {"Date", {{"serverTimestamp", true}}},
          {"IsRead", {{"boolean", false}}},
          {"IsClaimed", {{"boolean", false}}},
          {"Rewards", {{"array", srv::Json::array({reward})}}}};
}

int SendCompensationMails(const Transport& send, const Settings& settings, const CompensationList& list,
                          const LogFn& log) {
  if (!list.error.empty()) {
    log(list.error + "; nothing is sent");
    return 1;
  }
  int sent = 0, before = 0, failed = 0;
  for (const CompensationInfo& entry : list.entries) {
    if (entry.diamondNum == 0) continue;
    // The campaign goes along as the key, so a stopped or partly failed run is completed by
    // sending the same list again under the same campaign.
    srv::Reply reply = send(AdminRequest(settings, "/admin/mail",
                                         {{"collection", settings.collection},
                                          {"uid", entry.uid},
                                          {"key", settings.campaign},
                                          {"fields", BugCompensationMail(settings.diamond, entry.diamondNum)}}));
    srv::Json body = srv::ParseJson(reply.body);
    std::string result = reply.status == 200 && body.is_object() ? body.value("result", "") : "";
    if (result == "sent") {
      ++sent;
      log("uid " + entry.uid + ": sent " + std::to_string(entry.diamondNum));
    } else if (result == "already_sent") {
      ++before;
      log("uid " + entry.uid + ": sent before, not again");
    } else {
      ++failed;
      log("uid " + entry.uid + ": not sent: " + Message(reply));
      // Other failures, such as a status of 400, cost one player only and the run goes on. This
      // stop returns before the totals are logged.
      if (Fatal(reply)) {
        log("stopped: the back-end refused the run or did not answer");
        return 1;
      }
    }
  }
  if (failed == 0) log("All compensation mails are sent!");
  log(std::to_string(sent) + " sent, " + std::to_string(before) + " sent before, " + std::to_string(failed) +
      " failed");
  return failed == 0 ? 0 : 1;
}

int CheckCompensationMails(const Transport& send, const Settings& settings, const CompensationList& list,
                           const LogFn& log) {
  if (!list.error.empty()) {
    log(list.error);
    return 1;
  }
  int failed = 0;
  for (const CompensationInfo& entry : list.entries) {
    srv::Reply reply =
        send(AdminRequest(settings, "/admin/mailbox", {{"collection", settings.collection}, {"uid", entry.uid}}));
    srv::Json body = srv::ParseJson(reply.body);
    // A missing "documents" becomes null, which is not an array, so it counts as a failed read and
    // not as an empty box.
    if (reply.status != 200 || !body.is_object() || !body.value("documents", srv::Json()).is_array()) {
      ++failed;
      log("User " + entry.uid + "'s mailbox cannot be read: " + Message(reply));
      if (Fatal(reply)) return 1;
      continue;
    }
    log("User " + entry.uid + "'s mailbox : ");
    for (const srv::Json& doc : body["documents"]) {
      std::string titles;
      // Each level falls back to an empty object, so a mail without a title logs an empty one. The
      // named copy keeps the JSON alive while items() walks it.
      const srv::Json title =
          doc.value("fields", srv::Json::object()).value("Title", srv::Json::object()).value("map", srv::Json::object());
      for (const auto& [lang, text] : title.items()) {
        if (!text.is_object() || !text.value("string", srv::Json()).is_string()) continue;
        titles += (titles.empty() ? "" : ",") + text["string"].get<std::string>();
      }
      log("Mail title : " + titles);
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace admin
