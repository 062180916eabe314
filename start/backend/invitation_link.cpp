/*
 * Reads the inviter's id out of a link with plain string searches: ParseInviter cuts out the
 * query, walks its pairs, and decodes each key and then the matching value with PercentDecode.
 * Neither function keeps state, and bad input comes back as nullopt.
 */
#include "start/backend/invitation_link.h"

#include <algorithm>
#include <cctype>

namespace InvitationLink {

std::optional<std::string> PercentDecode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 refuses it.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::string> ParseInviter(const std::string& url) {
  size_t hash = url.find('#');
  size_t question = url.find('?');
  // Without a "#", hash is npos, the largest size_t, so the comparison still holds.
  if (question == std::string::npos || question > hash) return std::nullopt;
  std::string query = url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t equals = pair.find('=');
    std::optional<std::string> key = PercentDecode(pair.substr(0, equals));
    if (key && *key == kKey) {
      if (equals == std::string::npos) return std::nullopt;
      std::optional<std::string> value = PercentDecode(pair.substr(equals + 1));
      // The order matters: at most 10 digits reach stoull, so it cannot overflow. 4294967295
      // passes, 4294967296 does not.
      if (!value || value->empty() || value->size() > 10 || (*value)[0] == '0' ||
          !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoull(*value) > 0xffffffffULL)
        return std::nullopt;
      return value;
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return std::nullopt;
}

}  // namespace InvitationLink
