#pragma once
// Reading an invitation link: the inviting player's id is the value of the query key "invitedby".
#include <optional>
#include <string>

namespace InvitationLink {

constexpr const char* kKey = "invitedby";

// The player id of the first "invitedby" key of the URL's query: percent-decoded, the query ending
// at "#", the value at "&". Nothing unless it is a player id: decimal digits without a leading 0,
// within 32 bits.
std::optional<std::string> ParseInviter(const std::string& url);
// "%41" -> "A"; nothing for a broken escape.
std::optional<std::string> PercentDecode(const std::string& text);

}  // namespace InvitationLink
