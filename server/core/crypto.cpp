#include "server/core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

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
std::string Hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return Hex(out, len);
}
}  // namespace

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
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr);
  return Hex(out, len);
}

std::string HashSecret(std::string_view secret) {
  std::string salt = RandomHex(16);
  return salt + "$" + Hmac(salt, secret);
}

bool VerifySecret(std::string_view secret, std::string_view stored) {
  auto sep = stored.find('$');
  if (sep == std::string_view::npos) return false;
  return SameSecret(Hmac(stored.substr(0, sep), secret), stored.substr(sep + 1));
}

bool SameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace srv
