/*
 * Captures the screen into a PNG file and finds or deletes earlier captures. TakeScreenShot runs
 * the whole sequence: it claims the busy flag, clears old captures, waits for the end of the
 * frame, writes the file and waits until it exists. The clearing must come before the write, since
 * the wait accepts whatever file stands at the path. Failures are logged, and the caller gets an
 * empty result.
 */
#include "social/share/screenshot_utils.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/game_context.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"

namespace fs = std::filesystem;

namespace {

// Whether a capture of this game is under way; shared with the running capture, which clears it
// however it ends (also when its routine is stopped).
struct CaptureState {
  // Shared ownership lets a running capture keep the flag alive even if this state object goes
  // first.
  std::shared_ptr<bool> busy = std::make_shared<bool>(false);
};

// Its destructor also runs when the routine is destroyed at a co_await, where the lines after that
// point are never reached.
struct BusyWhileAlive {
  std::shared_ptr<bool> busy;
  ~BusyWhileAlive() { *busy = false; }
};

// The match is exact, including case: "png" takes "a.png" but not "a.PNG". "screenshot.png.part"
// has the extension ".part" and is not taken.
bool HasExtension(const fs::path& path, const std::string& filter) { return path.extension() == "." + filter; }

}  // namespace

std::string ScreenShotUtils::CaptureFolder() { return pf::PlayerPrefs::DataFolder() + "/" + kFolderName; }
std::string ScreenShotUtils::CapturePath() { return CaptureFolder() + "/" + kFileName; }

// The folder is walked once per filter, so results are grouped by filter, and a filter given twice
// lists its files twice. A missing folder gives an empty list. The error_code overloads keep file
// system errors from throwing; an error while walking ends that filter's pass and keeps what was
// found.
std::vector<std::string> ScreenShotUtils::GetFilesFrom(const std::string& searchFolder,
                                                       const std::vector<std::string>& filters, bool isRecursive) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::is_directory(searchFolder, ec)) return found;
  for (const std::string& filter : filters) {
    auto take = [&](const fs::directory_entry& entry) {
      std::error_code fileError;
      if (entry.is_regular_file(fileError) && HasExtension(entry.path(), filter)) found.push_back(entry.path().string());
    };
    if (isRecursive) {
      for (auto it = fs::recursive_directory_iterator(searchFolder, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        take(*it);
    } else {
      for (auto it = fs::directory_iterator(searchFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        take(*it);
    }
  }
  return found;
}

void ScreenShotUtils::ClearCachedScreenShots() {
  for (const std::string& path : GetFilesFrom(CaptureFolder(), {"png"}, false)) {
    std::error_code ec;
    // remove also returns false, without an error, when the file is already gone; only a real
    // error is worth a warning.
    if (!fs::remove(path, ec) && ec) pf::Log::Warning("could not delete the old capture " + path + ": " + ec.message());
  }
}

bool ScreenShotUtils::WriteScreen(const std::string& path) {
  pf::Renderer* renderer = pf::CurrentRenderer();
  if (!renderer) {
    pf::Log::Error("no renderer runs: the screen cannot be captured");
    return false;
  }
  std::error_code ec;
  // An error here is not tested, because writing into a missing folder fails below and is reported
  // there.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Written aside first, so a waiter never sees half a file.
  const std::string temp = path + ".part";
  if (!pf::SavePng(renderer->ReadPixels(), temp)) {
    pf::Log::Error("could not write the capture " + path);
    fs::remove(temp, ec);
    return false;
  }
  // The temporary file is in the same folder as the target, so the rename replaces the old file in
  // one step instead of copying.
  fs::rename(temp, path, ec);
  if (ec) {
    pf::Log::Error("could not move the capture into place: " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// The file is looked for before each pause. With 100 ms steps and a limit of 5000 there are 50
// checks, at 0 to 4900 ms, and the 50th pause ends in the time-out. A file already there is
// reported without any pause.
pf::Routine ScreenShotUtils::WaitForScreenShot(std::string path, int timeoutMilliSec, std::function<void(bool)> done) {
  int elapsed = 0;
  while (true) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
      if (done) done(true);
      co_return;
    }
    co_await pf::WaitForSecondsRealtime{kPollMilliSec / 1000.f};
    elapsed += kPollMilliSec;
    if (elapsed >= timeoutMilliSec) {
      pf::Log::Error("Wait for screenshot time out!");
      if (done) done(false);
      co_return;
    }
  }
}

pf::Routine ScreenShotUtils::TakeScreenShot(std::function<void(std::optional<std::string>)> done) {
  std::shared_ptr<bool> busy = GameContext::Current().Own<CaptureState>().busy;
  if (*busy) {
    pf::Log::Warning("a capture is already under way; this one is not taken");
    if (done) done(std::nullopt);
    co_return;
  }
  *busy = true;
  BusyWhileAlive guard{busy};
  ClearCachedScreenShots();
  // The frame being drawn now is finished at the end of the frame.
  co_await pf::WaitForEndOfFrame{};
  const std::string path = CapturePath();
  // The result is not used: the wait below decides. When nothing was written and no file stands at
  // the path, the caller gets its empty answer after the time-out.
  WriteScreen(path);
  bool written = false;
  // Capturing the local by reference works because this routine is suspended, with its locals
  // alive, until the awaited one ends.
  co_await WaitForScreenShot(path, kTimeoutMilliSec, [&written](bool ok) { written = ok; });
  *busy = false;
  if (done) done(written ? std::optional<std::string>("file://" + path) : std::nullopt);
}
