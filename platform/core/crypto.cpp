/*
 * Builds the keyed digest by hand from two SHA-256 passes over a shared two-part helper, draws ids
 * from OpenSSL's random source and compares secrets. An OpenSSL failure in hashing or random bytes
 * surfaces as a std::runtime_error, so no caller gets a half-made digest or a predictable id.
 */
#include "platform/core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/core/sha256.h"

namespace pf {

namespace {

const EVP_MD* FetchedSha256() {
  // Fetched once: an implicit fetch on every digest is slow in OpenSSL 3.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// Hashes a followed by b as one message without joining them in memory. The context is freed
// before the throw, so a failure leaks nothing.
void Digest(std::string_view a, std::string_view b, unsigned char out[32]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int size = 0;
  const bool ok = ctx && EVP_DigestInit_ex(ctx, FetchedSha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 && EVP_DigestUpdate(ctx, b.data(), b.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, out, &size) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("SHA-256 failed");
}

}  // namespace

// HMAC (RFC 2104) on the digest fetched once.
std::string HmacSha256Hex(std::string_view key, std::string_view data) {
  // The key always fills one 64-byte block: a 65-byte key becomes its 32-byte digest plus 32 zero
  // bytes, while a 20-byte key is copied and followed by 44 zeros.
  unsigned char block[64] = {};
  if (key.size() > sizeof block)
    Digest(key, {}, block);
  else
    std::copy(key.begin(), key.end(), block);
  std::string inner(64, '\0'), outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  unsigned char innerHash[32], outerHash[32];
  Digest(inner, data, innerHash);
  Digest(outer, std::string_view(reinterpret_cast<char*>(innerHash), sizeof innerHash), outerHash);
  return ToHex(outerHash, sizeof outerHash);
}

std::string RandomId(size_t length) {
  static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<unsigned char> bytes(length);
  if (length > 0 && RAND_bytes(bytes.data(), static_cast<int>(length)) != 1)
    throw std::runtime_error("no random bytes");
  std::string out(length, '0');
  // 62 does not divide 256; the slight bias does not matter for ids.
  for (size_t i = 0; i < length; ++i) out[i] = alphabet[bytes[i] % 62];
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Different lengths return early, so the length is not hidden; the size check also keeps
  // CRYPTO_memcmp inside both texts.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pf
