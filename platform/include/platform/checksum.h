// The checksum of the files the programs keep (the back end's journal, the
// terminal's contract cache): FNV-1a over 64 bits, which any changed, lost
// or added byte changes, written as sixteen lower-case hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kChecksumDigits = 16;

std::uint64_t Checksum(std::string_view bytes);
// The checksum of the bytes as kChecksumDigits hex digits.
std::string ChecksumText(std::string_view bytes);

}  // namespace platform
