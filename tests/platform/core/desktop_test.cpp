// Opening a web address or a new mail: only http(s) and mailto: addresses reach the handler, as
// one argument; the pictures folder the desktop names.
#include <gtest/gtest.h>

#include "platform/core/desktop.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(DesktopTest, OnlyWebAddressesReachTheHandler) {
  pf::Log::SetQuiet(true);
  std::vector<std::string> opened;
  // Records each address instead of opening it and reports success, so a false from OpenUrl means
  // the address was refused before it got here.
  pf::Desktop::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  const std::pair<const char*, bool> cases[] = {
      {"https://pellmora.game/", true},    {"http://127.0.0.1:8080/store", true}, {"https://", false},
      {"https:///path", false},            {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"--help", false},                   {"https://a.b/x y", false},            {"https://a.b/\n", false},
      {"https://a.b/;rm -rf ~", false},    {"", false},
      {"mailto:help@pellmora.game?subject=Hi%20there&body=", true},  {"mailto:", false},
      {"mailto:?subject=x", false},        {"mailto:-oProxyCommand=x", false},   {"mailto:a@b.c?subject=a b", false},
  };
  for (auto [url, ok] : cases) {
    opened.clear();
    // Result and call count are checked together: an accepted address reaches the opener exactly
    // once, a refused one not at all.
    EXPECT_EQ(pf::Desktop::OpenUrl(url), ok) << url;
    EXPECT_EQ(opened.size(), ok ? 1u : 0u) << url;
  }
  // The opener refers to the local `opened`, so it must be replaced before that vector is gone.
  pf::Desktop::SetUrlOpener({});
}

TEST(DesktopTest, PicturesFolderIsTheDesktopsElseTheDataFolder) {
  pf::Log::SetQuiet(true);
  TempDir home;
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "Pictures");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the text getenv pointed to; afterwards `old`
  // only tells set from unset.
  const std::string restore = old ? old : "";
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  const std::string homeFolder = std::getenv("HOME") ? std::getenv("HOME") : "/";
  const std::pair<std::string, std::string> cases[] = {
      {home / "Pictures", home / "Pictures"},
      {home / "Missing", pf::PlayerPrefs::DataFolder()},
      {homeFolder, pf::PlayerPrefs::DataFolder()},  // what it answers for a name never set
  };
  for (const auto& [named, expected] : cases) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // PicturesFolder is called, and each case overwrites the last.
    std::ofstream(home / "config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << named << "\"\n";
    EXPECT_EQ(pf::Desktop::PicturesFolder(), expected) << named;
  }
  // A variable that was unset has to be unset again, not left empty.
  if (old) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
