#pragma once
// Secrets: random tokens and ids, salted hashes, digests (OpenSSL).
#include <string>
#include <string_view>

namespace srv {

// `bytes` random bytes as lower-case hex.
std::string RandomHex(size_t bytes);
// `length` random characters of [0-9A-Za-z].
std::string RandomId(size_t length);
// Lower-case hex SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);
// HMAC-SHA-256 of the data under the key, as lower-case hex.
std::string Hmac(std::string_view key, std::string_view data);
// Salted hash of a server-issued secret: "salt$digest". The secrets are 128-bit random values, so
// one HMAC-SHA-256 round is enough; no slow key stretching is needed.
std::string HashSecret(std::string_view secret);
bool VerifySecret(std::string_view secret, std::string_view stored);
// Comparison whose time does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace srv
