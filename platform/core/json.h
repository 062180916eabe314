#pragma once
// JSON for game code: nlohmann-json under the platform's name.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pf {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses text; on failure logs "<what>: <reason>" and returns nothing.
std::optional<Json> ParseJson(const std::string& text, const std::string& what);
}  // namespace pf
