/*
 * Forwards the hashing to the server library, so both give identical digests.
 */
#include "platform/core/digest.h"

#include "server/core/crypto.h"

namespace pf {

std::string Sha256Hex(std::string_view bytes) { return srv::Sha256Hex(bytes); }

}  // namespace pf
