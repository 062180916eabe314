#pragma once
// One world-chat line: its wire form, and the rich text it shows. Player text, nicknames and
// system-message parameters come from the network and are shown as plain text; only the game's
// own templates carry markup.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/json.h"

namespace Orvik::Social {

class Message {
 public:
  enum class SystemMessageType { GetGachaSystemMessage = 0, LegendaryPlayerOnlineSystemMessage = 1 };
  using Params = std::vector<std::pair<std::string, std::string>>;
  static constexpr const char* kSystemSender = "%System%";

  std::string uid;  // empty for system messages (null on the wire)
  std::string sender;
  std::string text;
  std::optional<int64_t> timestamp;  // ms since 1970 UTC, set by the back-end

  Message() = default;
  Message(std::string uid, std::string sender, std::string text)
      : uid(std::move(uid)), sender(std::move(sender)), text(std::move(text)) {}
  // {no uid, "%System%", the type's name + "/" + the parameters as a JSON object, in order}.
  static Message SystemMessage(SystemMessageType type, const Params& params);
  static Message SystemMessage(const std::string& typeName, const Params& params);
  // The type's name (the token of its template); nullptr for none.
  static const char* TypeName(SystemMessageType type);

  bool IsSystemMessage() const { return sender == kSystemSender; }
  // Rich text for a label: the system text, or the player's text escaped.
  std::string GetMessageText() const;
  // The translated template with the parameters put in (values escaped); "" when the text does
  // not name a known type and a "/".
  std::string GetSystemMessage() const;
  // "$characterName" becomes the character's link.
  static std::string ProcessDeepLinkMessageInTemplate(const std::string& messageTemplate);
  // A parameter of a system message ("#" dropped from the name and the keys); none for a player
  // message, parameters that are not an object, or a value that is not text.
  std::optional<std::string> GetParam(std::string paramName) const;
  // One rich-text line for the chat box: "[System]: ..." or "nickname: text" (escaped).
  std::string ToShortForm() const;
  std::string ToString() const { return sender + ": " + text; }
  std::optional<int64_t> GetTimeStamp() const { return timestamp; }

  // The wire form, keys in order: uid (null when empty), sender, text, timestamp as the
  // back-end's server-time placeholder.
  std::string Serialize() const;
  pf::OrderedJson ToJson() const;
  // From a stored line: texts copied (a missing or non-text one reads as ""), the timestamp only
  // when it is an integer. None for a value that is not an object.
  static std::optional<Message> Deserialize(const pf::Json& json);

 private:
  // The two halves of a system text at its first "/"; none without one.
  std::optional<std::pair<std::string, std::string>> SplitSystemText() const;
};

}  // namespace Orvik::Social
