/*
 * Hashes a slice of a serial code once its bounds are checked.
 */
#include "online/encryption_utils.h"

#include "platform/core/log.h"
#include "platform/core/sha256.h"

std::string EncryptionUtils::GetSerialCode(const std::string& serialCode, int start, int end) {
  // The sign tests come first: a negative end cast to size_t would become a huge number.
  if (start < 0 || end < start || static_cast<size_t>(end) > serialCode.size()) {
    // The code itself is never logged.
    pf::Log::Error("serial code window out of range: start " + std::to_string(start) + ", end " +
                   std::to_string(end) + ", length " + std::to_string(serialCode.size()));
    return "";
  }
  return pf::Sha256Hex(std::string_view(serialCode).substr(start, end - start));
}
