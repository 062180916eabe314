// The play-time proof: SHA-256 of a window of the serial code, only for a window that fits.
#include <gtest/gtest.h>

#include "online/encryption_utils.h"
#include "platform/core/log.h"

namespace {

TEST(EncryptionUtilsTest, TheProofIsTheDigestOfAWindowThatFits) {
  pf::Log::SetQuiet(true);
  struct Case {
    std::string code;
    int start, end;
    std::string proof;  // "" when refused
  };
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // The window is half open: start 2 and end 5 in "xxabcxx" take characters 2 to 4, "abc". A
  // window of no characters still gives a digest, even at the very end (3, 3), while a negative
  // start, an end before the start or an end past the length is refused.
  const Case cases[] = {
      {"xxabcxx", 2, 5, abc}, {"abc", 0, 3, abc}, {"abc", 1, 1, empty}, {"abc", 3, 3, empty},
      {"abc", -1, 2, ""},     {"abc", 2, 1, ""},  {"abc", 0, 4, ""},    {"", 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.start << " " << c.end);
    // Without this, the error of an earlier refused row would still be found for a later one.
    pf::Log::ClearCaptured();
    EXPECT_EQ(EncryptionUtils::GetSerialCode(c.code, c.start, c.end), c.proof);
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, "serial code window out of range"), c.proof.empty());
  }
}

}  // namespace
