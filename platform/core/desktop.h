#pragma once
// The desktop's own handlers: opening a web address in the user's browser or a new mail in the
// mail program (the address is handed to xdg-open as one argument, no shell, and only http://,
// https:// and mailto: addresses are opened), the clipboard and the user's pictures folder.
#include <functional>
#include <string>

namespace pf {

class Desktop {
 public:
  // Opens the address with the desktop's handler; false (with a log line) when the address is
  // refused or the handler cannot be started.
  static bool OpenUrl(const std::string& url);
  // Replaces the handler (tests); an empty function restores xdg-open.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);
  // An http:// or https:// address with a host and no spaces or control characters.
  static bool IsWebAddress(const std::string& url);
  // A mailto: address with a recipient and no spaces or control characters (the subject and body
  // escaped by the caller).
  static bool IsMailAddress(const std::string& url);
  // Puts the text on the system clipboard while a window is open; the last text copied is kept
  // for ClipboardText either way (headless runs have no system clipboard).
  static void SetClipboardText(const std::string& text);
  static std::string ClipboardText();
  // The user's pictures folder as `xdg-user-dir PICTURES` names it (run with no shell); the data
  // folder when it names none, only the home folder, or a folder that does not exist.
  static std::string PicturesFolder();
};

}  // namespace pf
