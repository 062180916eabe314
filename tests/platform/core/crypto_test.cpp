/*
 * Pins the keyed hash to fixed hex digests, so a change that would invalidate existing signatures
 * fails here, and checks that random ids are alphanumeric, of the asked length and distinct in a
 * small sample, and that comparing secrets refuses unequal texts.
 */
#include "platform/core/crypto.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

TEST(Crypto, HmacSha256MatchesKnownSignatures) {
  struct Case {
    std::string key, data;
    const char* hex;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than a block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
      // A purchase the store signed under its local key before its signing moved to the platform.
      {"pellmora-simulated-store-local-key",
       R"({"orderId":"SIM.SB5cnsI1Cmq4b0OEVZ62","productId":"gems_small","purchaseTime":1767225600})",
       "28de6f612e71a7f6e480bf3a84b92a560b8486611876b0562370358a4f1db75c"},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::HmacSha256Hex(c.key, c.data), c.hex) << c.data;
}

TEST(Crypto, RandomIdsAndComparison) {
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    std::string id = pf::RandomId(20);
    ASSERT_EQ(id.size(), 20u);
    // std::isalnum needs an unsigned char value; a negative char passed as it is would be
    // undefined behaviour.
    for (char c : id) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    ids.insert(id);
  }
  // The set drops repeats, so 50 entries after 50 inserts mean no two ids were equal.
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_TRUE(pf::SameSecret("abc", "abc"));
  EXPECT_FALSE(pf::SameSecret("abc", "abd"));
  // A matching prefix is not enough.
  EXPECT_FALSE(pf::SameSecret("abc", "abcd"));
}

}  // namespace
