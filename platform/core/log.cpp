/*
 * Stores log lines in a process-wide buffer and, subject to two switches, prints them to stderr.
 * The level methods all go through Write, which holds one mutex while it stores and prints, so
 * lines from several threads do not interleave. The Contains searches take the same mutex.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pf {
namespace {
std::mutex g_mutex;
std::vector<LogLine> g_lines;
bool g_quiet = false;
// Only the exact value "1" turns this on at start-up; SetDebugOutput can change it later.
bool g_debug = [] {
  const char* v = std::getenv("PELLMORA_LOG_DEBUG");
  return v && std::strcmp(v, "1") == 0;
}();
constexpr size_t kMaxCaptured = 20000;

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "[debug] ";
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "";
}
}  // namespace

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(g_mutex);
  // At 20000 lines the oldest 10000 go at once, so the shift of the remaining lines is paid once
  // per 10000 writes.
  if (g_lines.size() >= kMaxCaptured) g_lines.erase(g_lines.begin(), g_lines.begin() + kMaxCaptured / 2);
  g_lines.push_back({level, std::string(text)});
  // The view need not end in a null, so its length is passed as the precision. The switches affect
  // printing alone; the line is already stored.
  if (!g_quiet && (level != LogLevel::Debug || g_debug)) std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
}

void Log::SetQuiet(bool quiet) {
  std::lock_guard lock(g_mutex);
  g_quiet = quiet;
}

void Log::SetDebugOutput(bool on) {
  std::lock_guard lock(g_mutex);
  g_debug = on;
}

const std::vector<LogLine>& Log::Captured() { return g_lines; }

void Log::ClearCaptured() {
  std::lock_guard lock(g_mutex);
  g_lines.clear();
}

bool Log::Contains(std::string_view fragment) {
  std::lock_guard lock(g_mutex);
  for (const auto& line : g_lines)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool Log::Contains(LogLevel level, std::string_view fragment) {
  std::lock_guard lock(g_mutex);
  for (const auto& line : g_lines)
    if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace pf
