#pragma once
// The share sheet: a picture file, a subject, a text and an address handed to the player to
// share. On this desktop it is the game's own share overlay (share_overlay.h); tests may put
// another in its place.
#include <functional>
#include <memory>
#include <string>

struct ShareRequest {
  std::string file;  // a picture to attach, or empty
  std::string subject, text, url;
};

enum class ShareResult { Shared, Cancelled };
const char* ShareResultName(ShareResult result);

// The outcome and where it went ("clipboard", "pictures", "browser", joined by ",").
using ShareDone = std::function<void(ShareResult result, const std::string& target)>;

class IShareSheet {
 public:
  virtual ~IShareSheet() = default;
  virtual void Share(const ShareRequest& request, ShareDone done) = 0;
};

// The running game's share sheet.
class ShareSheets {
 public:
  // The overlay, unless another one was put in its place.
  static IShareSheet& Current();
  // Puts a sheet in place for this game; null brings the overlay back.
  static void Use(std::unique_ptr<IShareSheet> sheet);
  // "result {0}, target {1}" as the sheets' answers are logged.
  static void LogResult(ShareResult result, const std::string& target);
};
