// The text of a log, which is GBK, as the terminal that shows it reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivane {

enum class TextEncoding { kGbk, kUtf8 };

// The encoding that an "--encoding" value names ("gbk", "utf-8" or "utf8",
// any case); none for another.
std::optional<TextEncoding> EncodingNamed(std::string_view name);

// The terminal's own encoding as the locale of the environment gives it:
// UTF-8 where its character set is UTF-8, else GBK, so that a GBK terminal
// and one whose character set cannot show Chinese text get the bytes as
// they are in the file.
TextEncoding TerminalEncoding();

// GBK text in `encoding`. A byte that is no GBK character becomes "?".
std::string FromGbk(std::string_view text, TextEncoding encoding);

}  // namespace scrivane
