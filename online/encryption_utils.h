#pragma once
// Proofs for the hub play-time reports.
#include <string>

class EncryptionUtils {
 public:
  EncryptionUtils() = delete;
  // The proof of a play-time window: lower-case hex SHA-256 of serialCode's characters
  // [start, end); "" (with a log line) unless 0 <= start <= end <= the code's length.
  static std::string GetSerialCode(const std::string& serialCode, int start, int end);
};
