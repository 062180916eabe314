#pragma once
// Reading the fields of a JSON object with one clear error: the first field that is missing, of
// the wrong kind or unknown is named, and reading stops there.
#include <optional>
#include <set>
#include <string>

#include "game/board/enums.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class JsonFields {
 public:
  explicit JsonFields(const pf::Json& object);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Records an error about a field (only the first one counts); always false.
  bool Fail(const std::string& field, const std::string& reason);

  // Each reader leaves out untouched when the field is absent and not required.
  // A whole number that fits an int (2.0 counts, 2.5 and 1e30 do not), within [min, max] when given.
  bool Int(const char* key, int& out, bool required = false, std::optional<int> min = std::nullopt,
           std::optional<int> max = std::nullopt);
  bool Bool(const char* key, bool& out);
  bool String(const char* key, std::string& out, bool required = false);
  // The field's value, checked to be an array (or null when absent and not required).
  const pf::Json* Array(const char* key, bool required = false);
  const pf::Json* Object(const char* key, bool required = false);
  template <class E>
  bool Enum(const char* key, E& out, bool required = false) {
    const pf::Json* v = Find(key, required);
    if (!ok()) return false;
    if (!v) return true;
    if (!v->is_string()) return Fail(key, "not a name");
    auto parsed = EnumFromName<E>(v->get<std::string>());
    if (!parsed) return Fail(key, "unknown name \"" + v->get<std::string>() + "\"");
    out = *parsed;
    return true;
  }
  // Fails on the first field that no reader asked for.
  bool NoOtherFields();

 private:
  const pf::Json* Find(const char* key, bool required);

  const pf::Json& object_;
  std::set<std::string> seen_;
  std::string error_;
};

}  // namespace PellmoraKit
