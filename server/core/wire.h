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
  std::string peer;  // the client's address over HTTP; empty in process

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

// A JSON reply: status and body.
Reply JsonReply(int status, const Json& body);
// {"status": "error", "message": message}
Reply ErrorReply(int status, std::string_view message);

}  // namespace srv
