/*
 * Converts between the text on the wire and the fields or JSON values the program works with. Form
 * text is split into pairs first and decoded afterwards, and encoding mirrors that, so separators
 * inside a value survive the round trip. JSON nesting is measured before text is parsed and before
 * a value is written. Lookups take the first match and return an empty string when there is none.
 */
#include "server/core/wire.h"

#include <cctype>
#include <stdexcept>

namespace srv {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
std::string FindHeader(const Fields& headers, std::string_view name) {
  for (auto& [k, v] : headers)
    if (SameName(k, name)) return v;
  return {};
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string Request::Header(std::string_view name) const { return FindHeader(headers, name); }
std::string Reply::Header(std::string_view name) const { return FindHeader(headers, name); }

std::string UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Bytes are read as unsigned, so those above 127 give a valid index into hex: '/' is 0x2F and
  // becomes "%2F".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string EncodeForm(const Fields& fields) {
  std::string out;
  for (auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += UrlEncode(k);
    out += '=';
    out += UrlEncode(v);
  }
  return out;
}

Fields ParseForm(std::string_view body) {
  Fields out;
  // Splitting comes before decoding, so "%26" and "%3D" stay data. Only the first '=' divides a
  // pair: "a=b=c&&d" gives ("a", "b=c") and ("d", ""), the empty pair being skipped.
  while (!body.empty()) {
    auto amp = body.find('&');
    auto pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    if (eq == std::string_view::npos)
      out.emplace_back(UrlDecode(pair), "");
    else
      out.emplace_back(UrlDecode(pair.substr(0, eq)), UrlDecode(pair.substr(eq + 1)));
  }
  return out;
}

std::string FieldValue(const Fields& fields, std::string_view name) {
  for (auto& [k, v] : fields)
    if (k == name) return v;
  return {};
}

// Tells a field sent with an empty value from one not sent, which FieldValue cannot.
bool HasField(const Fields& fields, std::string_view name) {
  for (auto& [k, v] : fields)
    if (k == name) return true;
  return false;
}

std::string CookieValue(std::string_view header, std::string_view name) {
  size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';' || header[pos] == ',')) ++pos;
    auto end = header.find(';', pos);
    auto item = header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return {};
}

// Counts open brackets outside strings without building anything. Balance and syntax are left to
// the parser.
bool JsonTextDepthWithin(std::string_view text, int max) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Walks the built value with its own stack instead of recursion, so deep nesting cannot exhaust
// the call stack here. The root counts as depth 1 and scalars add nothing: [[1]] has depth 2.
bool JsonDepthWithin(const Json& value, int max) {
  std::vector<std::pair<const Json*, int>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    if (depth > max) return false;
    for (const Json& child : *node)
      if (child.is_structured()) stack.emplace_back(&child, depth + 1);
  }
  return true;
}

// Does not throw on bad input: text that is too deep or malformed yields a discarded value, which
// callers must test for with is_discarded().
Json ParseJson(std::string_view text) {
  if (!JsonTextDepthWithin(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

std::string DumpJson(const Json& value) {
  if (!JsonDepthWithin(value)) throw std::length_error("a JSON value nested too deep to write");
  // Invalid UTF-8 is written as the replacement character; the default handler would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Reply JsonReply(int status, const Json& body) {
  Reply r;
  r.status = status;
  // Unlike DumpJson, a body nested too deep does not throw here: the caller's status gives way to
  // 500 with a fixed text.
  if (JsonDepthWithin(body)) {
    r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    r.status = 500;
    r.body = R"({"status":"error","message":"the reply is nested too deep"})";
  }
  return r;
}

Reply ErrorReply(int status, std::string_view message) {
  return JsonReply(status, Json{{"status", "error"}, {"message", message}});
}

}  // namespace srv
