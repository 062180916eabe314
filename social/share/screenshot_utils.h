#pragma once
// Captures of the screen for the social shares. They go into a folder of their own in the data
// folder ("screenshots/"), so cleaning up before a capture touches no other picture the player
// keeps there. One capture runs at a time: a second one asked for meanwhile is refused.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/routine.h"

class ScreenShotUtils {
 public:
  static constexpr const char* kFolderName = "screenshots";
  static constexpr const char* kFileName = "screenshot.png";
  static constexpr int kPollMilliSec = 100;
  static constexpr int kTimeoutMilliSec = 5000;

  static std::string CaptureFolder();
  static std::string CapturePath();

  // Clears the old capture, writes the screen to CapturePath() and waits for it; done gets
  // "file://" + the path, or nothing after a time-out or while another capture runs.
  static pf::Routine TakeScreenShot(std::function<void(std::optional<std::string> address)> done);
  // Looks for the file every 100 ms; done(false) with "Wait for screenshot time out!" once the
  // time-out is reached (a file that appears at the last step is not seen).
  static pf::Routine WaitForScreenShot(std::string path, int timeoutMilliSec, std::function<void(bool)> done);
  // Deletes the captures of the capture folder; nothing outside it.
  static void ClearCachedScreenShots();
  // The files matching "*.<filter>" for each filter in turn, in the folder (and its sub-folders).
  static std::vector<std::string> GetFilesFrom(const std::string& searchFolder, const std::vector<std::string>& filters,
                                               bool isRecursive);
  // The renderer's last finished frame as a PNG file (written aside and renamed over the path);
  // false when no renderer runs or the file cannot be written.
  static bool WriteScreen(const std::string& path);
};
