#pragma once
// An integer pair that survives being written to and read from data.
#include <functional>
#include <stdexcept>
#include <utility>
#include <string>

#include "platform/core/json.h"

class SerializableVector2Int {
 public:
  int x = 0;
  int y = 0;

  SerializableVector2Int() = default;
  SerializableVector2Int(int x_, int y_) : x(x_), y(y_) {}

  bool operator==(const SerializableVector2Int& other) const { return x == other.x && y == other.y; }
  // "(x, y)".
  std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
  size_t GetHashCode() const { return std::hash<std::string>{}(ToString()); }
};

template <>
struct std::hash<SerializableVector2Int> {
  size_t operator()(const SerializableVector2Int& v) const { return v.GetHashCode(); }
};

inline void to_json(pf::OrderedJson& json, const SerializableVector2Int& v) { json = {{"x", v.x}, {"y", v.y}}; }
inline void to_json(pf::Json& json, const SerializableVector2Int& v) { json = {{"x", v.x}, {"y", v.y}}; }
// A missing member reads as 0; one that is not a whole number that fits an int throws.
inline void from_json(const pf::Json& json, SerializableVector2Int& v) {
  if (!json.is_object()) throw std::invalid_argument("an integer pair is an object");
  for (auto [key, out] : {std::pair{"x", &v.x}, std::pair{"y", &v.y}}) {
    *out = 0;
    auto it = json.find(key);
    if (it == json.end()) continue;
    auto value = pf::JsonToInt<int>(*it);
    if (!value) throw std::invalid_argument(std::string(key) + " is not a whole number that fits an int");
    *out = *value;
  }
}
