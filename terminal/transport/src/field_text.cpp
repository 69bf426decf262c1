#include "transport/field_text.h"

#include <charconv>
#include <cstring>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/separated_fields.h"
#include "platform/whole_file.h"

namespace transport {
namespace {

// The first bytes of `text` that fit `size` - 1 bytes, cut on a character
// boundary; `size` is at least 1.
std::string_view FittingPart(std::string_view text, std::size_t size) {
  return text.substr(0, platform::GbkFitLength(text, size - 1));
}

// Writes FittingPart of `text` and terminates; returns the count written.
std::size_t CopyFitting(std::string_view text, char* destination, std::size_t size) {
  const std::string_view part = FittingPart(text, size);
  if (!part.empty()) std::memcpy(destination, part.data(), part.size());
  destination[part.size()] = '\0';
  return part.size();
}

// Moves what stands where a folder belongs out of its way, keeping it under
// a name that says so: it may be the user's. The user is told either way.
bool SetAsideFromFolderPlace(const std::string& folder) {
  const std::string aside = platform::SetAsideDamagedFile(folder);
  if (aside.empty()) {
    platform::NoteFileFault("文件 " + folder + " 占着同名文件夹的位置，也无法改名，文件夹未能建立。");
    return false;
  }
  platform::NoteFileFault("文件 " + folder + " 占着同名文件夹的位置，已改名为 " + aside + "，文件夹已建立在原处。",
                          platform::Told::kEachTime);
  return true;
}

// Creates one folder of the path unless it is already there; anything else
// in its place is set aside first.
bool EnsureFolder(const std::string& folder) {
  if (platform::IsDirectory(folder)) return true;
  if (platform::PathExists(folder) && !SetAsideFromFolderPlace(folder)) return false;
  // A folder made meanwhile by someone else is as good as our own.
  return platform::MakeDirectory(folder) || platform::IsDirectory(folder);
}

}  // namespace

char* GetSeparatedField(int n, std::string_view text, char* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return buffer;
  buffer[0] = '\0';
  const std::optional<std::string_view> field = platform::FindField(text, n);
  return field ? CopyFieldText(*field, buffer, bufferSize) : buffer;
}

char* CopyFieldText(std::string_view field, char* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return buffer;
  const std::size_t length = CopyFitting(field, buffer, bufferSize);
  platform::UnescapeSeparators(std::span(buffer, length));
  return buffer;
}

std::string BoundedFieldText(std::string_view field, std::size_t size) {
  if (size == 0) return {};
  const std::string_view part = FittingPart(field, size);
  std::string text(part.substr(0, part.find('\0')));
  platform::UnescapeSeparators(text);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

char* CopyTextBounded(const char* source, char* destination, std::size_t size) {
  if (destination == nullptr || size == 0) return destination;
  // Looking at no more than `size` bytes is enough to know where to cut.
  const std::string_view text =
      source == nullptr ? std::string_view() : std::string_view(source, strnlen(source, size));
  CopyFitting(text, destination, size);
  return destination;
}

bool CreateDirectoryPath(std::string_view path) {
  if (path.empty()) return false;
  const std::string resolved = platform::ResolvePath(path);
  for (std::size_t end = resolved.find('/', 1); end != std::string::npos; end = resolved.find('/', end + 1)) {
    if (!EnsureFolder(resolved.substr(0, end))) return false;
  }
  return EnsureFolder(resolved);
}

}  // namespace transport
