// Fields of separated-field lines copied into fixed-width buffers, and small
// text routines on zero-terminated GBK texts. The lines themselves are read
// and written by platform/separated_fields.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace transport {

// Copies field n of a line (separated by platform::kFieldSeparator) into
// `buffer` (of `bufferSize` bytes, always terminated) with 0x01 turned into
// "|", and returns `buffer`. The buffer is empty when field n does not
// exist: n below 1, too few separators, or no separator closing the field.
// A field longer than the buffer is cut on a character boundary.
char* GetSeparatedField(int n, std::string_view text, char* buffer, std::size_t bufferSize);
// Copies a field already cut from its line into `buffer` as GetSeparatedField
// does, for a reader that has split the line once.
char* CopyFieldText(std::string_view field, char* buffer, std::size_t bufferSize);
// The text a buffer of `size` bytes reads back after CopyFieldText(field):
// at most `size` - 1 bytes cut on a character boundary, ending at a zero
// byte, with 0x01 turned into "|". Empty when size is 0.
std::string BoundedFieldText(std::string_view field, std::size_t size);

// The zero-terminated text of a fixed-width field, never read beyond it.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return {field, ::strnlen(field, N)};
}

// `text` without its leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view text);

// The whole text as a decimal int, blanks and tabs around it allowed;
// nothing for an empty text, other characters, or a value out of range.
std::optional<int> ParseDecimal(std::string_view text);

// Copies as much of `source` as fits in `size` - 1 bytes, cut on a character
// boundary, and terminates `destination`; does nothing when the destination
// is null or size is 0. A null source copies as empty. Returns `destination`.
char* CopyTextBounded(const char* source, char* destination, std::size_t size);

// Creates every folder along `path` (split at "/" and "\", resolved as the
// platform layer resolves paths). A file standing where a folder belongs is
// set aside under a ".damaged" name and the user told (platform/whole_file.h)
// before the folder is made in its place. False when a folder cannot be
// made.
bool CreateDirectoryPath(std::string_view path);

}  // namespace transport
