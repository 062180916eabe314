/*
 * Builds form and JSON requests, sends them through a caller-supplied function and reads the
 * replies back as JSON, so the same test code runs whatever carries the request. A test normally
 * registers a player first and passes that player's cookie to the later calls. The small builders
 * at the end produce the tagged values and batch writes that store requests carry.
 */
#pragma once
// Talks to the back-end through a transport: in process (Backend::Handle) or over HTTP.
#include <functional>
#include <string>
#include <vector>

#include "server/core/crypto.h"
#include "server/core/wire.h"

using Transport = std::function<srv::Reply(const srv::Request&)>;

inline srv::Reply PostForm(const Transport& t, const std::string& path, const srv::Fields& form,
                           const std::string& cookie = "") {
  srv::Request r;
  r.path = path;
  r.body = srv::EncodeForm(form);
  r.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
  if (!cookie.empty()) r.headers.emplace_back("cookie", cookie);
  return t(r);
}

inline srv::Reply PostJson(const Transport& t, const std::string& path, const srv::Json& body,
                           const std::string& cookie = "") {
  srv::Request r;
  r.path = path;
  r.body = body.dump();
  r.headers.emplace_back("content-type", "application/json");
  if (!cookie.empty()) r.headers.emplace_back("cookie", cookie);
  return t(r);
}

// Parsing with exceptions off turns a malformed body into a discarded value, so a caller tests
// is_object() instead of catching.
inline srv::Json BodyOf(const srv::Reply& r) { return srv::Json::parse(r.body, nullptr, false); }

struct Player {
  std::string uid, cookie, username, password, package;
};

// Registers a new account and returns it signed in.
inline Player Register(const Transport& t, const std::string& package = "com.pellmora.jp") {
  srv::Reply r = PostForm(t, "/jp/user/register_v4", {{"package_name", package}, {"version", "7"}});
  srv::Json body = BodyOf(r);
  Player p;
  // A failed registration returns a Player with empty strings throughout, which a test can detect
  // through username.empty().
  if (r.status != 200 || !body.is_object()) return p;
  p.cookie = "uid=" + srv::CookieValue(r.Header("set-cookie"), "uid");
  p.uid = std::to_string(body.value("uid", 0));
  p.username = body.value("username", "");
  p.password = body.value("password", "");
  p.package = package;
  return p;
}

// A collection name of its own for each test, so tests can share one server.
inline std::string FreshUsers() { return "t" + srv::RandomHex(4) + "_users"; }

// Typed values.
inline srv::Json Str(const std::string& s) { return {{"string", s}}; }
// The tag names the type: Int(5) gives {"integer": 5}, and a bare 5 is refused by the store as
// malformed.
inline srv::Json Int(long long v) { return {{"integer", v}}; }
inline srv::Json Arr(const std::vector<srv::Json>& items) { return {{"array", items}}; }
inline srv::Json Timestamp(long long seconds) { return {{"timestamp", {{"seconds", seconds}, {"nanos", 0}}}}; }

// Writes of a batch.
inline srv::Json SetWrite(const std::string& path, const srv::Json& fields) {
  return {{"op", "set"}, {"path", path}, {"fields", fields}};
}
inline srv::Json UpdateWrite(const std::string& path, const srv::Json& fields) {
  return {{"op", "update"}, {"path", path}, {"fields", fields}};
}
