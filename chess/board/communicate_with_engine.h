#pragma once
// The outside chess engine (a UCI program, Stockfish by default): installed into the data folder
// from the path of the settings on first use, started as a child process and greeted with "uci"
// and "isready". Its output lines are logged as they arrive. One engine runs per game; a second
// Communicate stops the first, and the game's end stops the last.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pf {
class ChildProcess;
}

namespace Chess {

struct ChessEngineSettings {
  // The engine program to install: PELLMORA_CHESS_ENGINE, else the system's Stockfish.
  std::string enginePath;
  // How long the engine may take to answer "uci" and "isready".
  std::chrono::milliseconds replyTimeout{5000};

  static ChessEngineSettings FromEnvironment();
  // The running game's, read from the environment when first asked; tests change it.
  static ChessEngineSettings& Current();
};

class CommunicateWithEngine {
 public:
  static constexpr const char* kEngineFileName = "Stockfish-9-armv7";
  // Where the engine is installed: the data folder and the engine's file name.
  static std::string InstalledPath();

  // Installs the engine when needed, stops a running one, starts the new one and checks that it
  // answers "uciok" and "readyok". False, with an error line saying why, when there is no engine
  // or it does not answer in time; then no engine process is left running.
  static bool Communicate();
  // Writes the command and a line end to the running engine; false when none runs.
  static bool SendLine(const std::string& command);
  // The next output line of the engine that starts with the prefix, within the time-out.
  static std::optional<std::string> WaitForReply(std::string_view prefix, std::chrono::milliseconds timeout);
  // The running engine's process, or null.
  static pf::ChildProcess* Process();
  // Sends "quit", waits a little, then terminates and reaps the engine.
  static void StopEngine();
  // The reason the last Communicate failed; empty after a success.
  static const std::string& LastError();
};

}  // namespace Chess
