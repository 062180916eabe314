#pragma once
// Keyed digests, random ids and a constant-time comparison (OpenSSL), for what the platform signs
// itself: the simulated store's receipts.
#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

// HMAC-SHA-256 of the data under the key, as 64 lowercase hex digits.
std::string HmacSha256Hex(std::string_view key, std::string_view data);
// `length` random characters of [0-9A-Za-z] from the system's secure source.
std::string RandomId(size_t length);
// Whether the texts are equal, in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace pf
