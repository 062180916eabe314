/*
 * Turns lists of path segments into checked slash paths for database calls, and names the kinds of
 * JSON values for error lines.
 */
#include "online/realtime_database_manager.h"

#include <algorithm>

std::string FirebaseRealTimeDatabaseManager::Join(const Path& path, const char* separator) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) out += (i ? separator : "") + path[i];
  return out;
}

std::optional<std::string> FirebaseRealTimeDatabaseManager::GetDatabaseNode(const Path& path) const {
  // An empty root is still a set one; only a reference without a value stops here.
  if (!reference) {
    pf::Log::Error("Query failed with : " + Join(path, "/") + " (the database is not initialised)");
    return std::nullopt;
  }
  return GetDatabaseNode(*reference, path);
}

std::optional<std::string> FirebaseRealTimeDatabaseManager::GetDatabaseNode(const std::string& root, const Path& path) {
  std::string node = root;
  for (const std::string& segment : path) {
    // The cast keeps bytes of non-ASCII UTF-8 text from counting as control characters where char
    // is signed.
    bool good = !segment.empty() && segment.size() <= 768 && std::none_of(segment.begin(), segment.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/';
    });
    if (!good) {
      pf::Log::Error("Query failed with : " + Join(path, "/"));
      return std::nullopt;
    }
    // No slash goes before the first segment under an empty root: "level_stat" and "level_7" give
    // "level_stat/level_7".
    node += (node.empty() ? "" : "/") + segment;
  }
  return node;
}

std::string FirebaseRealTimeDatabaseManager::TypeName(const pf::Json& value) {
  if (value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "double";
  return value.type_name();
}
