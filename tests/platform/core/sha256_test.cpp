/*
 * Compares pf::Sha256Hex with known digests and checks which strings pf::IsSha256Hex accepts.
 */
#include "platform/core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    const char* hex;
  };
  // Empty input hashes padding alone; 1000 bytes fill 15 blocks of 64 and leave 40 over, so
  // several blocks and a partial one are covered.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::Sha256Hex(c.input), c.hex) << c.input.size() << " bytes";
  }
  // Bytes after a zero count.
  EXPECT_NE(pf::Sha256Hex(std::string("a\0b", 3)), pf::Sha256Hex("a"));
}

TEST(Sha256, HexCheck) {
  EXPECT_FALSE(pf::IsSha256Hex("abc"));
  // The length is right here, so only the upper case can fail it.
  EXPECT_FALSE(pf::IsSha256Hex(std::string(64, 'A')));
  EXPECT_TRUE(pf::IsSha256Hex(std::string(64, 'f')));
}

}  // namespace
