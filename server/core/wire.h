#pragma once
// Requests and replies as they travel: a path, a form or JSON body, headers, a status.
// The HTTP layer and the in-process transport both carry exactly these records.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace srv {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "POST";
  std::string path;   // without the query
  std::string query;  // URL-encoded, without "?"
  Fields headers;     // names in lower case
  std::string body;
  std::string peer;   // the client's IP address (no port) as the HTTP server saw it; empty in process

  // First header of that name (case-insensitive), or "".
  std::string Header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  Fields headers;  // e.g. {"set-cookie", "uid=12:abc; Path=/"}
  std::string content_type = "application/json";
  std::string body;

  std::string Header(std::string_view name) const;
};

// application/x-www-form-urlencoded
std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);
std::string EncodeForm(const Fields& fields);
Fields ParseForm(std::string_view body);
// Value of the first field of that name, or "".
std::string FieldValue(const Fields& fields, std::string_view name);
bool HasField(const Fields& fields, std::string_view name);

// The value of cookie `name` in a "cookie" or "set-cookie" header, matched by its whole name
// ("xuid=" is not "uid="): the text after "name=" up to ";" or the end. Empty when absent.
std::string CookieValue(std::string_view header, std::string_view name);

// Deepest nesting of arrays and objects the back-end parses, builds or dumps. Every parse and
// dump goes through these, so that no recursion in the JSON library can run out of stack.
constexpr int kMaxJsonDepth = 64;
// True when the nesting of `text` stays within `max` (an iterative scan; strings are skipped).
bool JsonTextDepthWithin(std::string_view text, int max = kMaxJsonDepth);
// True when the nesting of `value` stays within `max` (iterative).
bool JsonDepthWithin(const Json& value, int max = kMaxJsonDepth);
// Parses `text`; a discarded value when it is not JSON or nested deeper than kMaxJsonDepth.
Json ParseJson(std::string_view text);
// Dumps `value` (invalid UTF-8 replaced); throws std::length_error when it is nested too deep.
std::string DumpJson(const Json& value);

// A JSON reply: status and body.
Reply JsonReply(int status, const Json& body);
// {"status": "error", "message": message}
Reply ErrorReply(int status, std::string_view message);

}  // namespace srv
