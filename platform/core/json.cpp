#include "platform/core/json.h"

#include "platform/core/log.h"

namespace pf {
std::optional<Json> ParseJson(const std::string& text, const std::string& what) {
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error(what + ": cannot parse JSON: " + e.what());
    return std::nullopt;
  }
}
}  // namespace pf
