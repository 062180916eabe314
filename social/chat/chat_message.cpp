/*
 * Converts chat lines between their stored JSON and the rich text on screen. A player's text is
 * just escaped. A system text is split at its first slash into a template name and JSON
 * parameters; the template is translated, character names in it are wrapped in link markup, and
 * Fill then puts the parameters in. That order matters: markup is added while the text is still
 * the template, and values are escaped before they enter it.
 */
#include "social/chat/chat_message.h"

#include <cctype>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"

namespace Orvik::Social {

namespace {

// Indexed by the enum's values and also the list of types that GetSystemMessage accepts. A new
// type needs an enumerator, an entry here at the same index and a higher bound in TypeName.
constexpr const char* kTypeNames[] = {"GetGachaSystemMessage", "LegendaryPlayerOnlineSystemMessage"};

// The cast is needed because isalnum is undefined for negative values, which the bytes of
// non-ASCII text can be where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A character name fit for a link id: letters, digits, "_" and "-" only, so that nothing from the
// network reaches the markup.
bool LinkSafe(const std::string& name) {
  // The length is in bytes. A refused name leaves the slot's link empty, so the link id ends after
  // "character/".
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!IsWordChar(c) && c != '-') return false;
  return true;
}

struct Slot {
  std::string link;   // for "#$K": the raw value, when link-safe
  std::string shown;  // for "$K": the shown value, escaped
};

// One pass over the template: "#$K" and "$K" (K a whole word) are replaced from the slots; what a
// value holds is never read again.
std::string Fill(const std::string& text, const std::vector<std::pair<std::string, Slot>>& slots) {
  // With a slot n whose link is "bob" and whose shown text is "Bob", "#$n/$n!" becomes "bob/Bob!".
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool link = text.compare(i, 2, "#$") == 0;
    if (!link && text[i] != '$') {
      out += text[i++];
      continue;
    }
    size_t start = i + (link ? 2 : 1), end = start;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    std::string word = text.substr(start, end - start);
    const Slot* slot = nullptr;
    // There is no break, so the last slot of a name wins; the keys "#a" and "a" both end up as
    // "a".
    for (auto& [k, s] : slots)
      if (k == word) slot = &s;
    if (!slot) {
      // An unknown placeholder is copied as it stands. A lone "$" has an empty word and also lands
      // here; the scan still moves past it, so the loop ends.
      out += text.substr(i, end - i);
    } else {
      out += link ? slot->link : slot->shown;
    }
    i = end;
  }
  return out;
}

}  // namespace

const char* Message::TypeName(SystemMessageType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < 2 ? kTypeNames[i] : nullptr;
}

Message Message::SystemMessage(SystemMessageType type, const Params& params) {
  // The type must be one of the enumerators: for others TypeName returns nullptr, which cannot
  // become a std::string.
  return SystemMessage(TypeName(type), params);
}

Message Message::SystemMessage(const std::string& typeName, const Params& params) {
  pf::OrderedJson json = pf::OrderedJson::object();
  // Keys keep the order of params; a repeated key keeps its first place and takes the later value.
  for (auto& [k, v] : params) json[k] = v;
  return Message("", kSystemSender, typeName + "/" + json.dump());
}

std::string Message::GetMessageText() const {
  return IsSystemMessage() ? GetSystemMessage() : pf::RichText::Escape(text);
}

std::optional<std::pair<std::string, std::string>> Message::SplitSystemText() const {
  // The first slash is the separator, so slashes inside the parameters survive: T/{"a":"x/y"}
  // gives T and {"a":"x/y"}.
  size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return std::make_pair(text.substr(0, slash), text.substr(slash + 1));
}

std::string Message::ProcessDeepLinkMessageInTemplate(const std::string& messageTemplate) {
  constexpr std::string_view kName = "$characterName";
  std::string out;
  size_t i = 0;
  // The search resumes behind the placeholder in the input, so the placeholders inside the
  // inserted markup are not wrapped again.
  for (size_t at = messageTemplate.find(kName); at != std::string::npos; at = messageTemplate.find(kName, i)) {
    out.append(messageTemplate, i, at - i);
    size_t end = at + kName.size();
    if (end < messageTemplate.size() && IsWordChar(messageTemplate[end])) {
      out += kName;  // a longer placeholder
    } else if (at > 0 && messageTemplate[at - 1] == '#') {
      out += kName;  // already a link id
    } else {
      // Both forms remain for Fill: "#$characterName" takes the raw id and "$characterName" the
      // translated, escaped name.
      out += "<link=\"character/#$characterName\"><color=#FFA500>[$characterName]</color></link>";
    }
    i = end;
  }
  out.append(messageTemplate, i, std::string::npos);
  return out;
}

std::string Message::GetSystemMessage() const {
  auto parts = SplitSystemText();
  if (!parts) return "";
  // Only the game's own types have templates: a type name from the wire is never shown as markup.
  bool known = false;
  for (const char* name : kTypeNames) known = known || parts->first == name;
  if (!known) {
    pf::Log::Warning("chat: a system message of unknown type \"" + parts->first + "\" is not shown");
    return "";
  }
  std::string messageTemplate = ProcessDeepLinkMessageInTemplate(Translations::Translate(parts->first));
  std::string why;
  pf::OrderedJson params;
  try {
    params = pf::OrderedJson::parse(parts->second);
  } catch (const pf::OrderedJson::exception& e) {
    why = e.what();
  }
  // Parameters that fail to parse leave params null and end here too; the template is shown with
  // its placeholders unfilled.
  if (!params.is_object()) return Fill(messageTemplate, {});
  std::vector<std::pair<std::string, Slot>> slots;
  for (auto& [key, value] : params.items()) {
    if (!value.is_string()) continue;
    std::string k = key, v = value.get<std::string>();
    Slot slot;
    // Taken before the translation below, so the link carries the character's id and not its name
    // in the player's language.
    slot.link = LinkSafe(v) ? v : "";
    // A leading "#" on the key means that the value is shown as sent, such as a nickname. Other
    // values are translation tokens and fall back to themselves.
    if (!k.empty() && k[0] == '#') {
      k.erase(0, 1);
    } else {
      v = Translations::Translate(v, v);
    }
    slot.shown = pf::RichText::Escape(v);
    slots.emplace_back(k, std::move(slot));
  }
  return Fill(messageTemplate, slots);
}

std::optional<std::string> Message::GetParam(std::string paramName) const {
  if (!IsSystemMessage()) return std::nullopt;
  auto parts = SplitSystemText();
  if (!parts) return std::nullopt;
  // Without exceptions, a parse failure yields a discarded value, which is not an object and so
  // gives none.
  pf::OrderedJson params = pf::OrderedJson::parse(parts->second, nullptr, false);
  if (!params.is_object()) return std::nullopt;
  if (!paramName.empty() && paramName[0] == '#') paramName.erase(0, 1);
  for (auto& [key, value] : params.items()) {
    std::string k = !key.empty() && key[0] == '#' ? key.substr(1) : key;
    // The first matching key decides, even when its value is not text. The result is the raw
    // value, neither translated nor escaped.
    if (k != paramName) continue;
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }
  return std::nullopt;
}

std::string Message::ToShortForm() const {
  if (IsSystemMessage())
    return "[" + pf::RichText::Escape(Translations::Translate("System", "System")) + "]: " + GetSystemMessage();
  return pf::RichText::Escape(Values::ParseNickName(sender).nickname + ": " + text);
}

pf::OrderedJson Message::ToJson() const {
  pf::OrderedJson json = pf::OrderedJson::object();
  json["uid"] = uid.empty() ? pf::OrderedJson() : pf::OrderedJson(uid);
  json["sender"] = sender;
  json["text"] = text;
  // The local timestamp is not written. Deserialize reads this placeholder as no timestamp, since
  // it is an object and not an integer.
  json["timestamp"] = {{".sv", "timestamp"}};
  return json;
}

std::string Message::Serialize() const { return ToJson().dump(); }

std::optional<Message> Message::Deserialize(const pf::Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto textOf = [&](const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  Message m(textOf("uid"), textOf("sender"), textOf("text"));
  auto ts = json.find("timestamp");
  if (ts != json.end() && ts->is_number_integer()) m.timestamp = ts->get<int64_t>();
  return m;
}

}  // namespace Orvik::Social
