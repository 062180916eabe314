/*
 * Reads typed fields from one JSON object and keeps the first error. The readers look their key up
 * through Find, which also notes it as seen; once an error is recorded, later reads leave their
 * outputs alone, so a caller can chain reads and test ok() once at the end. NoOtherFields compares
 * the object's keys with the seen ones, so it has to come after the reads.
 */
#include "game/board/json_fields.h"

namespace PellmoraKit {

// Only a reference to the JSON is kept, so the object must outlive this reader.
JsonFields::JsonFields(const pf::Json& object) : object_(object) {
  if (!object_.is_object()) error_ = "not an object";
}

bool JsonFields::Fail(const std::string& field, const std::string& reason) {
  if (error_.empty()) error_ = field + ": " + reason;
  return false;
}

// Null stands for both an absent field and a failure; callers tell them apart with ok().
const pf::Json* JsonFields::Find(const char* key, bool required) {
  if (!ok()) return nullptr;
  // Noted before the lookup and whatever the value's kind, so a key counts as known once a reader
  // has asked for it.
  seen_.insert(key);
  auto it = object_.find(key);
  if (it == object_.end()) {
    if (required) Fail(key, "missing");
    return nullptr;
  }
  return &*it;
}

bool JsonFields::Int(const char* key, int& out, bool required, std::optional<int> min, std::optional<int> max) {
  const pf::Json* v = Find(key, required);
  if (!ok()) return false;
  if (!v) return true;
  if (!v->is_number()) return Fail(key, "not a whole number");
  auto value = pf::JsonToInt<int>(*v);
  if (!value) return Fail(key, "not a whole number that fits");
  if (min && *value < *min) return Fail(key, "must be at least " + std::to_string(*min));
  if (max && *value > *max) return Fail(key, "must be at most " + std::to_string(*max));
  // Written only after the range checks, so a refused value leaves the caller's default in place.
  out = *value;
  return true;
}

bool JsonFields::Bool(const char* key, bool& out) {
  const pf::Json* v = Find(key, false);
  if (!ok()) return false;
  if (!v) return true;
  if (!v->is_boolean()) return Fail(key, "not true or false");
  out = v->get<bool>();
  return true;
}

bool JsonFields::String(const char* key, std::string& out, bool required) {
  const pf::Json* v = Find(key, required);
  if (!ok()) return false;
  if (!v) return true;
  if (!v->is_string()) return Fail(key, "not a text");
  out = v->get<std::string>();
  return true;
}

const pf::Json* JsonFields::Array(const char* key, bool required) {
  const pf::Json* v = Find(key, required);
  if (!ok() || !v) return nullptr;
  if (!v->is_array()) {
    Fail(key, "not a list");
    return nullptr;
  }
  return v;
}

const pf::Json* JsonFields::Object(const char* key, bool required) {
  const pf::Json* v = Find(key, required);
  if (!ok() || !v) return nullptr;
  if (!v->is_object()) {
    Fail(key, "not an object");
    return nullptr;
  }
  return v;
}

bool JsonFields::NoOtherFields() {
  if (!ok()) return false;
  for (auto& [key, value] : object_.items())
    if (!seen_.count(key)) return Fail(key, "not a known field");
  return true;
}

}  // namespace PellmoraKit
