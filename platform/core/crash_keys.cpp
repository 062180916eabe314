/*
 * Keeps the keys in one process-wide map behind a mutex; setting a key stores it under the lock
 * and logs after releasing it, so a slow log write doesn't hold up other threads.
 */
#include "platform/core/crash_keys.h"

#include <mutex>

#include "platform/core/log.h"

namespace pf {

namespace {
std::mutex g_mutex;
std::map<std::string, std::string>& Keys() {
  static std::map<std::string, std::string> keys;
  return keys;
}
}  // namespace

void CrashKeys::SetCustomKey(const std::string& key, const std::string& value) {
  {
    std::lock_guard lock(g_mutex);
    Keys()[key] = value;
  }
  Log::Info("crash key " + key + " = " + value);
}

std::string CrashKeys::Get(const std::string& key) {
  std::lock_guard lock(g_mutex);
  auto it = Keys().find(key);
  return it == Keys().end() ? "" : it->second;
}

void CrashKeys::Clear() {
  std::lock_guard lock(g_mutex);
  Keys().clear();
}

}  // namespace pf
