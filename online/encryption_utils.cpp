#include "online/encryption_utils.h"

#include "platform/core/sha256.h"

std::string EncryptionUtils::GetSerialCode(const std::string& serialCode, int start, int end) {
  if (start < 0 || end < start || static_cast<size_t>(end) > serialCode.size()) return "";
  return pf::Sha256Hex(std::string_view(serialCode).substr(start, end - start));
}
