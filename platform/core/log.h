#pragma once
// Engine log: English diagnostic lines, never shown to the player.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Debug lines are for tracing one run (a line per popup, per frame of a download): kept like the
// others but printed only when debug output is on (PELLMORA_LOG_DEBUG=1 or SetDebugOutput).
enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Debug(std::string_view text);
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Lines also go to stderr unless quiet (tests turn it off to keep output short).
  static void SetQuiet(bool quiet);
  static void SetDebugOutput(bool on);
  // Every line written from now on is kept until ClearCaptured; tests read them.
  static const std::vector<LogLine>& Captured();
  static void ClearCaptured();
  static bool Contains(std::string_view fragment);
  static bool Contains(LogLevel level, std::string_view fragment);
};

}  // namespace pf
