/*
 * Measures and shows GBK byte strings without splitting a two-byte character. Text cut to fit a
 * byte limit always ends on a character boundary.
 */
#include "platform/gbk.h"

#include <cstdio>

namespace platform {

std::size_t GbkFitLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t position = 0;
  while (position < maxBytes) {
    const std::size_t width = IsGbkLeadByte(static_cast<unsigned char>(text[position])) ? 2 : 1;
    // With maxBytes 3 and a lead byte at position 2, its pair would need bytes 2 and 3, so the
    // length stays 2.
    if (position + width > maxBytes) break;
    position += width;
  }
  return position;
}

std::string VisibleText(std::string_view text, std::size_t maxBytes) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    std::size_t width = 1;
    std::string piece;
    if (byte >= 0x20 && byte < 0x7F) {
      piece.assign(1, static_cast<char>(byte));
    } else if (IsGbkLeadByte(byte) && next >= 0x40 && next != 0x7F && next != 0xFF) {
      width = 2;
      piece.assign(text.substr(at, width));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      piece = escaped;
    }
    // Stops before the piece that would pass maxBytes, so the result is at most maxBytes plus
    // "...".
    if (shown.size() + piece.size() > maxBytes) return shown + "...";
    shown += piece;
    at += width;
  }
  return shown;
}

}  // namespace platform
