/*
 * Computes 64-bit FNV-1a checksums of byte strings and writes them as fixed-width lower-case hex.
 */
#include "platform/checksum.h"

#include <cstdio>

namespace platform {

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t sum = 0xcbf29ce484222325u;
  for (const char byte : bytes) {
    sum ^= static_cast<unsigned char>(byte);
    sum *= 0x100000001b3u;
  }
  return sum;
}

std::string ChecksumText(std::string_view bytes) {
  char digits[kChecksumDigits + 1];
  // "%016llx" pads with zeros, so a small sum still fills all sixteen digits.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(Checksum(bytes)));
  return std::string(digits, kChecksumDigits);
}

}  // namespace platform
