/*
 * Computes SHA-256 digests through OpenSSL and converts bytes to lowercase hex; IsSha256Hex
 * accepts the same form that Sha256Hex produces, so uppercase is refused.
 */
#include "platform/core/sha256.h"

#include <openssl/evp.h>

#include <algorithm>

namespace pf {

Sha256Digest Sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

std::string ToHex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    // High half first: the byte 0xA7 becomes 'a' from 10, then '7' from 7.
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256Digest digest = Sha256(bytes);
  return ToHex(digest.data(), digest.size());
}

bool IsSha256Hex(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace pf
