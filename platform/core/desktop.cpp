/*
 * Hands addresses to a replaceable opener or a spawned program, keeps the last copied text, and
 * asks a helper program for the pictures folder. OpenUrl checks the address before either route,
 * so a replaced opener sees only accepted ones. The opener and the copied text share one mutex,
 * held just long enough to copy or replace them.
 */
#include "platform/core/desktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <mutex>
#include <thread>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"

extern char** environ;

namespace pf {
namespace {

std::mutex& OpenerMutex() {
  static std::mutex m;
  return m;
}
std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

// True means that the program started, not that it managed to open the address; its exit status is
// discarded.
bool SpawnXdgOpen(const std::string& url) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("could not start xdg-open to open a web address (error " + std::to_string(rc) + ")");
    return false;
  }
  // Reaped in the background, so no zombie is left.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

bool Desktop::IsWebAddress(const std::string& url) {
  size_t host = 0;
  if (url.rfind("https://", 0) == 0) {
    host = 8;
  } else if (url.rfind("http://", 0) == 0) {
    host = 7;
  } else {
    return false;
  }
  if (url.size() <= host || url[host] == '/') return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

bool Desktop::IsMailAddress(const std::string& url) {
  constexpr size_t kTo = 7;  // after "mailto:"
  // "mailto:?subject=x" has '?' at index 7, so it names no recipient and is refused; a recipient
  // that starts with '-' is refused too.
  if (url.rfind("mailto:", 0) != 0 || url.size() <= kTo || url[kTo] == '?' || url[kTo] == '-') return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

bool Desktop::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url) && !IsMailAddress(url)) {
    Log::Error("refused to open an address that is not an http(s) web address or a mailto: address");
    return false;
  }
  // The opener is copied under the lock and called after it is released; an opener that calls
  // SetUrlOpener would otherwise deadlock on the mutex.
  std::function<bool(const std::string&)> opener;
  {
    std::lock_guard lock(OpenerMutex());
    opener = Opener();
  }
  Log::Info("opening " + url);
  return opener ? opener(url) : SpawnXdgOpen(url);
}

void Desktop::SetUrlOpener(std::function<bool(const std::string&)> opener) {
  std::lock_guard lock(OpenerMutex());
  Opener() = std::move(opener);
}

namespace {
std::string& CopiedText() {
  static std::string text;
  return text;
}
}  // namespace

void Desktop::SetClipboardText(const std::string& text) {
  {
    // Stored before SDL is tried, so ClipboardText returns this text even when the system
    // clipboard refuses it. It does not read back text copied by other programs.
    std::lock_guard<std::mutex> lock(OpenerMutex());
    CopiedText() = text;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) != 0)
    Log::Warning(std::string("the clipboard did not take the text: ") + SDL_GetError());
}

std::string Desktop::ClipboardText() {
  std::lock_guard<std::mutex> lock(OpenerMutex());
  return CopiedText();
}

namespace {

// The first line xdg-user-dir prints for the name, or "" when it cannot be run.
std::string XdgUserDir(const char* name) {
  // fds[0] is the end read here and fds[1] the end the child writes to as its standard output.
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string program = "xdg-user-dir", arg = name;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-user-dir", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading: while it stays open, read never reports
  // the end of the output and the loop below would wait forever.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buffer[512];
    ssize_t n = 0;
    while (out.size() < 4096 && (n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  // Output with no newline is kept whole; a failed start leaves it empty.
  if (const size_t end = out.find('\n'); end != std::string::npos) out.resize(end);
  return out;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string Desktop::PicturesFolder() {
  // Trailing slashes are trimmed here and from HOME, so "/home/u/" and "/home/u" compare equal
  // below; the size test keeps a lone "/" intact.
  std::string folder = XdgUserDir("PICTURES");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const char* home = std::getenv("HOME");
  std::string homeFolder = home ? home : "";
  while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.pop_back();
  // xdg-user-dir answers with the home folder for a name the user never set.
  if (!folder.empty() && folder[0] == '/' && folder != homeFolder && IsFolder(folder)) return folder;
  return PlayerPrefs::DataFolder();
}

}  // namespace pf
