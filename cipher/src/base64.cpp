/*
 * Encodes bytes as base64 text and decodes such text back, using a 256-entry table built at
 * compile time that maps each character to its 6-bit index, or to 64 for any character outside the
 * alphabet. Base64Encode packs each group of up to three bytes into a 24-bit number and writes
 * four characters, with "=" for the missing bytes. Base64Decode hands each whole group of four
 * characters to DecodeGroup, copies its three bytes out, and takes the length from the "=" count
 * of the last group alone.
 */
#include "base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace cryptane {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// A 6-bit index is 0 to 63, so 64 can mark a character outside the alphabet; every slot starts
// with it and only the 64 alphabet characters are overwritten.
constexpr std::uint8_t kNotInAlphabet = 64;

constexpr std::array<std::uint8_t, 256> MakeIndexes() {
  std::array<std::uint8_t, 256> indexes{};
  indexes.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    indexes[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return indexes;
}
constexpr std::array<std::uint8_t, 256> kIndexes = MakeIndexes();

// The cast makes a char above 0x7F, negative where char is signed, index slots 128 to 255 instead
// of going out of range.
std::uint8_t IndexOf(char c) { return kIndexes[static_cast<unsigned char>(c)]; }

// A group of four characters: the first two must be in the alphabet. A
// third or fourth character outside it ("=" or any other) adds no bits, and
// one in the third place voids the fourth.
std::optional<std::array<std::byte, 3>> DecodeGroup(std::string_view group) {
  const std::uint8_t a = IndexOf(group[0]), b = IndexOf(group[1]);
  const std::uint8_t c = IndexOf(group[2]), d = IndexOf(group[3]);
  if (a == kNotInAlphabet || b == kNotInAlphabet) return std::nullopt;
  const bool cIn = c != kNotInAlphabet;
  // Example "YW#j": c is outside, so both cBits and dBits are 0 and "j" is ignored; Y=24, W=22
  // give 0x61, 0x60, 0x00.
  const unsigned cBits = cIn ? c : 0;
  const unsigned dBits = cIn && d != kNotInAlphabet ? d : 0;
  const auto ToByte = [](unsigned value) { return static_cast<std::byte>(value & 0xFF); };
  return std::array{ToByte(a << 2 | b >> 4), ToByte(b << 4 | cBits >> 2),
                    ToByte(cBits << 6 | dBits)};
}

}  // namespace

void Base64Encode(std::span<const std::byte> bytes, char* text) {
  for (std::size_t offset = 0; offset < bytes.size(); offset += 3, text += 4) {
    const std::size_t present = std::min<std::size_t>(3, bytes.size() - offset);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i)
      group = group << 8 | (i < present ? std::to_integer<std::uint32_t>(bytes[offset + i]) : 0);
    // With one byte present, characters 0 and 1 carry bits and 2 and 3 are "=", so "f" becomes
    // "Zg==".
    for (std::size_t i = 0; i < 4; ++i)
      text[i] = i <= present ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : kPad;
  }
}

std::optional<std::size_t> Base64Decode(std::string_view text, std::byte* output) {
  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    const auto bytes = DecodeGroup(text.substr(4 * g, 4));
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), output + 3 * g);
  }
  // Without this, groups - 1 would wrap around for text shorter than four characters.
  if (groups == 0) return 0;
  const std::string_view last = text.substr(4 * (groups - 1), 4);
  // Example "Zm9vYg==": 2 groups give 6 bytes, less 2 for the "=" signs, so 4. A "=" in an earlier
  // group, or a non-"=" character outside the alphabet, does not shorten the length.
  return 3 * groups - static_cast<std::size_t>(std::count(last.begin(), last.end(), kPad));
}

}  // namespace cryptane
