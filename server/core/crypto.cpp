/*
 * Wraps OpenSSL for hashing, random values and the comparison of secrets. Both Sha256Hex and Hmac
 * run through Digest, which takes two pieces so that Hmac need not join its padded key and the
 * data. HashSecret and VerifySecret build on Hmac. A failed digest or random call throws, so no
 * unfilled buffer is returned.
 */
#include "server/core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace srv {

namespace {
std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 15];
  }
  return out;
}
void Random(unsigned char* p, size_t n) {
  if (RAND_bytes(p, static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
}
const EVP_MD* Sha256() {
  // Fetched once: an implicit fetch on every digest is slow in OpenSSL 3.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}
void Digest(std::string_view a, std::string_view b, unsigned char out[32]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx, Sha256(), nullptr) != 1 || EVP_DigestUpdate(ctx, a.data(), a.size()) != 1 ||
      EVP_DigestUpdate(ctx, b.data(), b.size()) != 1 || EVP_DigestFinal_ex(ctx, out, &len) != 1) {
    // Freeing null is allowed, so this also covers a failed allocation.
    EVP_MD_CTX_free(ctx);
    throw std::runtime_error("SHA-256 failed");
  }
  EVP_MD_CTX_free(ctx);
}
}  // namespace

// HMAC-SHA-256 (RFC 2104) on the cached digest.
std::string Hmac(std::string_view key, std::string_view data) {
  unsigned char block[64] = {};
  // A key longer than the 64-byte block is replaced by its 32-byte digest; a shorter one is padded
  // with the zeros already there.
  if (key.size() > sizeof block) {
    Digest(key, {}, block);
  } else {
    std::copy(key.begin(), key.end(), block);
  }
  std::string inner(64, '\0'), outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  unsigned char ih[32], oh[32];
  Digest(inner, data, ih);
  // The outer hash takes the raw 32 bytes of the inner one, not their hex text.
  Digest(outer, std::string_view(reinterpret_cast<char*>(ih), 32), oh);
  return Hex(oh, 32);
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  Random(buf.data(), bytes);
  return Hex(buf.data(), bytes);
}

std::string RandomId(size_t length) {
  static const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<unsigned char> buf(length);
  Random(buf.data(), length);
  std::string out(length, '0');
  // 62 does not divide 256; the slight bias does not matter for ids.
  for (size_t i = 0; i < length; ++i) out[i] = alphabet[buf[i] % 62];
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char out[32];
  Digest(bytes, {}, out);
  return Hex(out, 32);
}

std::string HashSecret(std::string_view secret) {
  // The salt's hex text itself is the HMAC key, so VerifySecret passes the stored text on without
  // decoding it.
  std::string salt = RandomHex(16);
  return salt + "$" + Hmac(salt, secret);
}

bool VerifySecret(std::string_view secret, std::string_view stored) {
  auto sep = stored.find('$');
  if (sep == std::string_view::npos) return false;
  return SameSecret(Hmac(stored.substr(0, sep), secret), stored.substr(sep + 1));
}

bool SameSecret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same count from both sides, so the sizes must match first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace srv
