// Opening a web address: only http(s) addresses reach the handler, as one argument.
#include <gtest/gtest.h>

#include "platform/core/desktop.h"
#include "platform/core/log.h"

namespace {

TEST(DesktopTest, OnlyWebAddressesReachTheHandler) {
  pf::Log::SetQuiet(true);
  std::vector<std::string> opened;
  pf::Desktop::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  const std::pair<const char*, bool> cases[] = {
      {"https://pellmora.game/", true},    {"http://127.0.0.1:8080/store", true}, {"https://", false},
      {"https:///path", false},            {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"--help", false},                   {"https://a.b/x y", false},            {"https://a.b/\n", false},
      {"https://a.b/;rm -rf ~", false},    {"", false},
  };
  for (auto [url, ok] : cases) {
    opened.clear();
    EXPECT_EQ(pf::Desktop::OpenUrl(url), ok) << url;
    EXPECT_EQ(opened.size(), ok ? 1u : 0u) << url;
  }
  pf::Desktop::SetUrlOpener({});
}

}  // namespace
