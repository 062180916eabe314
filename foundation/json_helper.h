#pragma once
// Record JSON: plain records to and from compact JSON text, and reading a bare JSON array.
//
// A record type takes part in one of three ways, tried in this order:
//   - members `pf::OrderedJson ToJson() const` (or pf::Json) and `static T FromJson(const pf::Json&)`
//     (or returning std::optional<T>, nothing meaning "not a T");
//   - members `std::string ToFileText() const` and `static std::optional<T> FromFileText(const std::string&)`
//     (a type that already knows its whole file text);
//   - nlohmann's to_json / from_json (found by argument lookup), which also covers numbers, texts,
//     and lists and maps of those.
// Fields are written in declaration order with ordered JSON; the text has no white space.
#include <concepts>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace record_json {

template <class T>
concept MemberJson = requires(const T& record, const pf::Json& json) {
  record.ToJson();
  T::FromJson(json);
};

template <class T>
concept MemberFileText = requires(const T& record, const std::string& text) {
  { record.ToFileText() } -> std::convertible_to<std::string>;
  { T::FromFileText(text) } -> std::same_as<std::optional<T>>;
};

// to_json may be written for either JSON flavour.
template <class T>
concept LibraryToJson = requires(const T& record) { pf::OrderedJson(record); } ||
                        requires(const T& record) { pf::Json(record); };

template <class T>
concept LibraryJson = LibraryToJson<T> && requires(const pf::Json& json) { json.template get<T>(); };

template <class T>
concept Record = MemberJson<T> || MemberFileText<T> || LibraryJson<T>;

template <class T>
std::optional<T> AsOptional(T&& value) {
  return std::optional<T>(std::move(value));
}
template <class T>
std::optional<T> AsOptional(std::optional<T>&& value) {
  return std::move(value);
}

}  // namespace record_json

class JsonHelper {
 public:
  JsonHelper() = delete;

  // Holds the array while the record reader parses it.
  template <class T>
  struct Wrapper {
    std::vector<T> array;
  };

  // Each element of a JSON array read as a record; std::invalid_argument naming the first element
  // that is not one.
  template <record_json::Record T>
  static void ReadElements(const pf::Json& list, std::vector<T>& out) {
    for (const auto& element : list) {
      std::string why;
      auto record = FromJson<T>(element, &why);
      if (!record) throw std::invalid_argument("element " + std::to_string(out.size()) + ": " + why);
      out.push_back(std::move(*record));
    }
  }

  // The record as a JSON value.
  template <record_json::Record T>
  static pf::OrderedJson ToJson(const T& record) {
    if constexpr (record_json::MemberJson<T>) {
      return pf::OrderedJson(record.ToJson());
    } else if constexpr (record_json::MemberFileText<T>) {
      return pf::OrderedJson::parse(record.ToFileText());
    } else if constexpr (requires { pf::OrderedJson(record); }) {
      return pf::OrderedJson(record);
    } else {
      return pf::OrderedJson(pf::Json(record));
    }
  }

  // The record read from a JSON value; nothing when the value is not such a record (the reason in
  // *why when given).
  template <record_json::Record T>
  static std::optional<T> FromJson(const pf::Json& json, std::string* why = nullptr) {
    try {
      std::optional<T> record;
      if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Read through the checked reader: a cast of 2.5 or 1e30 would be undefined.
        record = pf::JsonToInt<T>(json);
        if (!record && why) *why = json.dump() + " is not a whole number that fits";
        return record;
      } else if constexpr (record_json::MemberJson<T>) {
        record = record_json::AsOptional(T::FromJson(json));
      } else if constexpr (record_json::MemberFileText<T>) {
        record = T::FromFileText(json.dump());
      } else {
        record = json.template get<T>();
      }
      if (!record && why) *why = "not a record of the expected shape";
      return record;
    } catch (const std::exception& e) {
      if (why) *why = e.what();
      return std::nullopt;
    }
  }

  // Compact JSON text of the record, without a line break.
  template <record_json::Record T>
  static std::string ToJsonText(const T& record) {
    return ToJson(record).dump();
  }

  // The record parsed from JSON text; nothing when the text is not JSON or not such a record.
  template <record_json::Record T>
  static std::optional<T> FromJsonText(const std::string& text, std::string* why = nullptr) {
    if constexpr (record_json::MemberFileText<T> && !record_json::MemberJson<T>) {
      if (!pf::JsonDepthWithin(text)) {
        if (why) *why = "nested too deeply";
        return std::nullopt;
      }
      if (!pf::Json::accept(text)) {
        if (why) *why = "not valid JSON";
        return std::nullopt;
      }
      try {
        auto record = T::FromFileText(text);
        if (!record && why) *why = "not a record of the expected shape";
        return record;
      } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
      }
    }
    if (!pf::JsonDepthWithin(text)) {
      if (why) *why = "nested too deeply";
      return std::nullopt;
    }
    pf::Json json = pf::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      if (why) *why = "not valid JSON";
      return std::nullopt;
    }
    return FromJson<T>(json, why);
  }

  // The elements of a bare JSON array ("[...]"); an empty list and one log line when the text is
  // not one array of such records.
  template <record_json::Record T>
  static std::vector<T> getJsonArray(const std::string& json);
};

template <class T>
void to_json(pf::OrderedJson& json, const JsonHelper::Wrapper<T>& wrapper) {
  json = pf::OrderedJson::object();
  pf::OrderedJson list = pf::OrderedJson::array();
  for (const auto& element : wrapper.array) list.push_back(JsonHelper::ToJson(element));
  json["array"] = std::move(list);
}

template <class T>
void from_json(const pf::Json& json, JsonHelper::Wrapper<T>& wrapper) {
  wrapper.array.clear();
  const pf::Json& list = json.at("array");
  if (!list.is_array()) throw std::invalid_argument("\"array\" is not a JSON array");
  JsonHelper::ReadElements(list, wrapper.array);
}

void LogJsonArrayError(const std::string& why);

template <record_json::Record T>
std::vector<T> JsonHelper::getJsonArray(const std::string& json) {
  std::string why;
  std::optional<pf::Json> list = pf::TryParseJson(json, why);
  if (list && !list->is_array()) why = "not a JSON array";
  if (!list || !list->is_array()) {
    LogJsonArrayError(why);
    return {};
  }
  std::vector<T> elements;
  try {
    ReadElements(*list, elements);
  } catch (const std::exception& e) {
    LogJsonArrayError(e.what());
    return {};
  }
  return elements;
}
