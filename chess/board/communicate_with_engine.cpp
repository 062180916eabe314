/*
 * Runs the chess engine as a child process and exchanges text lines with it. Communicate installs
 * the program, replaces a running engine and waits through the UCI greeting; after that, SendLine
 * and WaitForReply carry the conversation. The functions are static and share one EngineSlot,
 * which the current game context owns, so the process and the last error belong to the game and
 * not to a caller. A failed start goes through Fail, which leaves the slot without a process, and
 * SendLine and WaitForReply then report failure at once.
 */
#include "chess/board/communicate_with_engine.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "foundation/game_context.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/storage/program_install.h"

namespace Chess {
namespace {

constexpr std::chrono::milliseconds kQuitGrace{500};

// The game's one engine process; stopped when the game (its context) ends.
struct EngineSlot {
  std::unique_ptr<pf::ChildProcess> process;
  std::string lastError;
  // After StopEngine or Fail the pointer is already null, so the engine is not stopped a second
  // time.
  ~EngineSlot() {
    if (process) process->Stop("quit", kQuitGrace);
  }
};

EngineSlot& Slot() { return GameContext::Current().Own<EngineSlot>(); }

// The initialiser reads the environment when this object is built, so a later change of the
// variables does not reach settings that already exist.
struct GameEngineSettings {
  ChessEngineSettings settings = ChessEngineSettings::FromEnvironment();
};

// Tries the fixed paths first, then each directory of PATH in order, and skips empty entries:
// "/opt/bin::/bin" tries /opt/bin/stockfish, then /bin/stockfish. When nothing is found it still
// returns a path, so that the install step reports the failure.
std::string SystemStockfish() {
  for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"})
    if (access(path, X_OK) == 0) return path;
  if (const char* env = std::getenv("PATH")) {
    std::stringstream dirs(env);
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && access((dir + "/stockfish").c_str(), X_OK) == 0) return dir + "/stockfish";
  }
  return "/usr/games/stockfish";
}

// Returns false so that a caller can record the reason, drop the process and leave in one
// statement.
bool Fail(EngineSlot& slot, const std::string& why) {
  slot.lastError = why;
  pf::Log::Error("chess engine: " + why);
  if (slot.process) {
    slot.process->Stop("quit", kQuitGrace);
    slot.process.reset();
  }
  return false;
}

}  // namespace

ChessEngineSettings ChessEngineSettings::FromEnvironment() {
  ChessEngineSettings s;
  // A variable that is set but empty counts as not set.
  if (const char* v = std::getenv("PELLMORA_CHESS_ENGINE"); v && *v)
    s.enginePath = v;
  else
    s.enginePath = SystemStockfish();
  return s;
}

ChessEngineSettings& ChessEngineSettings::Current() { return GameContext::Current().Own<GameEngineSettings>().settings; }

std::string CommunicateWithEngine::InstalledPath() { return pf::PlayerPrefs::DataFolder() + "/" + kEngineFileName; }

bool CommunicateWithEngine::Communicate() {
  EngineSlot& slot = Slot();
  const ChessEngineSettings& settings = ChessEngineSettings::Current();
  std::string path = InstalledPath();
  std::string error;
  switch (pf::InstallProgram(settings.enginePath, path, &error)) {
    case pf::InstallResult::Copied:
      pf::Log::Info("chess engine: installed " + settings.enginePath + " as " + path);
      break;
    case pf::InstallResult::Kept:
      break;
    case pf::InstallResult::Failed:
      // A copy installed before still serves when the source has gone.
      if (access(path.c_str(), X_OK) != 0)
        return Fail(slot, "no engine to start: " + error + " (PELLMORA_CHESS_ENGINE names the engine program)");
      pf::Log::Warning("chess engine: " + error + "; starting the copy installed before");
      break;
  }
  // The old engine goes only after the install step has left a program to start.
  StopEngine();
  slot.process = pf::ChildProcess::Start(path, {}, [](const std::string& line) { pf::Log::Info("engine: " + line); },
                                         &error);
  if (!slot.process) return Fail(slot, error);
  // The order matters: UCI wants "uci" first, and "isready" then confirms that the engine has
  // finished setting up. Each reply gets the full time-out, so with the default 5000 ms the
  // greeting can take up to 10 seconds.
  for (auto [command, reply] : {std::pair{"uci", "uciok"}, std::pair{"isready", "readyok"}}) {
    if (!SendLine(command)) return Fail(slot, path + " stopped reading its input");
    if (!slot.process->WaitForLine(reply, settings.replyTimeout))
      return Fail(slot, "no engine answers: " + path + " gave no \"" + reply + "\" to \"" + command + "\" within " +
                            std::to_string(settings.replyTimeout.count()) + " ms; it was stopped");
  }
  slot.lastError.clear();
  pf::Log::Info("chess engine: " + path + " is ready");
  return true;
}

bool CommunicateWithEngine::SendLine(const std::string& command) {
  EngineSlot& slot = Slot();
  return slot.process && slot.process->WriteLine(command);
}

std::optional<std::string> CommunicateWithEngine::WaitForReply(std::string_view prefix,
                                                               std::chrono::milliseconds timeout) {
  EngineSlot& slot = Slot();
  if (!slot.process) return std::nullopt;
  return slot.process->WaitForLine(prefix, timeout);
}

// The slot keeps ownership; the pointer is dead after StopEngine or another Communicate.
pf::ChildProcess* CommunicateWithEngine::Process() { return Slot().process.get(); }

void CommunicateWithEngine::StopEngine() {
  EngineSlot& slot = Slot();
  if (!slot.process) return;
  slot.process->Stop("quit", kQuitGrace);
  slot.process.reset();
}

const std::string& CommunicateWithEngine::LastError() { return Slot().lastError; }

}  // namespace Chess
