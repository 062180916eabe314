#pragma once
// SHA-256 digests, for checking that downloaded content is exactly what was published and for
// anything else that needs a cryptographic digest.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);
// The digest as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
// Lowercase hex of any bytes.
std::string ToHex(const uint8_t* bytes, size_t size);
// True for 64 lowercase hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace pf
