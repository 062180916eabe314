#pragma once
// A dictionary kept as an ordered list of key-value pairs, so that it survives being written to and
// read from data; a key-to-position map, built on first use and kept in step on every change,
// makes look-ups map look-ups.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json_helper.h"

// Common base of every SerializableDictionary, for code that handles them without knowing the types.
class SerializableDictionaryBase {
 public:
  virtual ~SerializableDictionaryBase() = default;
};

template <class TKey, class TValue>
class SerializableDictionary : public SerializableDictionaryBase {
 public:
  struct SerializableKeyValuePair {
    TKey Key{};
    TValue Value{};
    SerializableKeyValuePair() = default;
    SerializableKeyValuePair(TKey key, TValue value) : Key(std::move(key)), Value(std::move(value)) {}
    void SetValue(TValue value) { Value = std::move(value); }
  };
  using KeyValuePair = std::pair<TKey, TValue>;
  using PositionMap = std::unordered_map<TKey, uint32_t>;

  // The entries in insertion order; the only part that is written out.
  std::vector<SerializableKeyValuePair> list;

  SerializableDictionary() = default;

  // The key-to-position map, built now when not yet built.
  const PositionMap& KeyPositions() const {
    if (!_keyPositions) _keyPositions = MakeKeyPositions();
    return *_keyPositions;
  }
  // A later duplicate key overwrites the earlier position.
  PositionMap MakeKeyPositions() const {
    PositionMap positions(list.size());
    for (size_t i = 0; i < list.size(); ++i) positions[list[i].Key] = static_cast<uint32_t>(i);
    return positions;
  }

  // The value under the key; std::out_of_range when the key is absent.
  const TValue& operator[](const TKey& key) const { return list[KeyPositions().at(key)].Value; }
  TValue& At(const TKey& key) { return list[KeyPositions().at(key)].Value; }
  // Replaces the value of a present key, or appends a new entry.
  void Set(const TKey& key, TValue value) {
    auto& positions = MutablePositions();
    if (auto it = positions.find(key); it != positions.end()) {
      list[it->second].SetValue(std::move(value));
      return;
    }
    positions[key] = static_cast<uint32_t>(list.size());
    list.emplace_back(key, std::move(value));
  }
  // Appends an entry; std::invalid_argument when the key is present (nothing changes then).
  void Add(const TKey& key, TValue value) {
    if (ContainsKey(key)) throw std::invalid_argument("An element with the same key already exists in the dictionary.");
    Set(key, std::move(value));
  }
  void Add(const KeyValuePair& pair) { Add(pair.first, pair.second); }

  bool ContainsKey(const TKey& key) const { return KeyPositions().count(key) > 0; }
  // The pair's value is not compared.
  bool Contains(const KeyValuePair& pair) const { return ContainsKey(pair.first); }

  bool Remove(const TKey& key) {
    auto& positions = MutablePositions();
    auto it = positions.find(key);
    if (it == positions.end()) return false;
    const uint32_t at = it->second;
    positions.erase(it);
    list.erase(list.begin() + at);
    for (size_t i = at; i < list.size(); ++i) positions[list[i].Key] = static_cast<uint32_t>(i);
    return true;
  }
  // The pair's value is not compared.
  bool Remove(const KeyValuePair& pair) { return Remove(pair.first); }

  bool TryGetValue(const TKey& key, TValue& value) const {
    const auto& positions = KeyPositions();
    auto it = positions.find(key);
    if (it == positions.end()) {
      value = TValue{};
      return false;
    }
    value = list[it->second].Value;
    return true;
  }

  int Count() const { return static_cast<int>(list.size()); }
  bool IsReadOnly() const { return false; }

  void Clear() {
    list.clear();
    _keyPositions.reset();
  }

  // Writes the entries in list order from array[arrayIndex] on; std::invalid_argument("arrayIndex")
  // when they do not fit or the index is negative.
  void CopyTo(std::span<KeyValuePair> array, int arrayIndex) const {
    if (arrayIndex < 0 || static_cast<long long>(array.size()) - arrayIndex < Count())
      throw std::invalid_argument("arrayIndex");
    for (size_t i = 0; i < list.size(); ++i) array[arrayIndex + i] = {list[i].Key, list[i].Value};
  }

  auto begin() const { return list.begin(); }
  auto end() const { return list.end(); }

  // Copies taken now, in list order.
  std::vector<TKey> Keys() const {
    std::vector<TKey> keys;
    keys.reserve(list.size());
    for (const auto& entry : list) keys.push_back(entry.Key);
    return keys;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> values;
    values.reserve(list.size());
    for (const auto& entry : list) values.push_back(entry.Value);
    return values;
  }

  void OnBeforeSerialize() {}
  // The list was replaced from data: positions are rebuilt on next use.
  void OnAfterDeserialize() { _keyPositions.reset(); }

 private:
  PositionMap& MutablePositions() {
    KeyPositions();
    return *_keyPositions;
  }

  mutable std::optional<PositionMap> _keyPositions;
};

// {"list": [{"Key": ..., "Value": ...}, ...]}
template <class TKey, class TValue>
void to_json(pf::OrderedJson& json, const SerializableDictionary<TKey, TValue>& dictionary) {
  pf::OrderedJson entries = pf::OrderedJson::array();
  for (const auto& entry : dictionary.list) {
    pf::OrderedJson pair = pf::OrderedJson::object();
    pair["Key"] = JsonHelper::ToJson(entry.Key);
    pair["Value"] = JsonHelper::ToJson(entry.Value);
    entries.push_back(std::move(pair));
  }
  json = pf::OrderedJson::object();
  json["list"] = std::move(entries);
}

template <class TKey, class TValue>
void from_json(const pf::Json& json, SerializableDictionary<TKey, TValue>& dictionary) {
  dictionary.list.clear();
  if (auto it = json.find("list"); it != json.end()) {
    if (!it->is_array()) throw std::invalid_argument("\"list\" is not a JSON array");
    for (const auto& pair : *it) {
      std::string why;
      auto key = JsonHelper::FromJson<TKey>(pair.at("Key"), &why);
      if (!key) throw std::invalid_argument("dictionary key: " + why);
      auto value = JsonHelper::FromJson<TValue>(pair.at("Value"), &why);
      if (!value) throw std::invalid_argument("dictionary value: " + why);
      dictionary.list.emplace_back(std::move(*key), std::move(*value));
    }
  }
  dictionary.OnAfterDeserialize();
}
