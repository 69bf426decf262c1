// The text of an entry of a packed record list (transport::CxDataSet).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace shell {

// The entry's bytes as text, without the zero bytes that end it.
inline std::string_view EntryText(std::span<const std::uint8_t> entry) {
  std::string_view text(reinterpret_cast<const char*>(entry.data()), entry.size());
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

}  // namespace shell
