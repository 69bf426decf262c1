// GBK (code page 936) text: where a fixed-width cut may fall.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True for a byte that opens a two-byte GBK character.
constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The longest prefix of `text`, at most `maxBytes` long, that does not end in
// the first half of a two-byte character.
std::size_t GbkFitLength(std::string_view text, std::size_t maxBytes);

// A text from outside (a file, the back end) as a message may show it:
// printable ASCII and whole GBK characters kept, every other byte written
// as "\xNN", and the whole cut to about `maxBytes`, "..." marking the cut.
// A damaged file's bytes then neither garble the message nor hide in it.
std::string VisibleText(std::string_view text, std::size_t maxBytes = 64);

}  // namespace platform
