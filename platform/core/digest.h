#pragma once
// Digests for game code.
#include <string>
#include <string_view>

namespace pf {

// Lower-case hex SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);

}  // namespace pf
