#include "platform/core/desktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "platform/core/log.h"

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

bool Desktop::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Error("refused to open an address that is not an http(s) web address");
    return false;
  }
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

}  // namespace pf
