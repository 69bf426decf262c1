// Reading a file the user owns whole, in one go, and what to do when it is
// damaged: only a regular file is opened (a FIFO or a device would block the
// reader or never end), nothing throws, and a file that cannot be used is
// set aside under a name that says so rather than overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class FileFault {
  kNone,
  kMissing,
  kNotRegular,  // a folder, a FIFO, a device
  kUnreadable,  // no permission, or a read that failed part-way
  kTooLarge,    // past the reader's bound: never read, whatever its size
};

struct WholeFile {
  FileFault fault = FileFault::kNone;
  std::string bytes;       // empty unless the file was read whole
  std::uint64_t size = 0;  // the size found, told with kTooLarge

  bool Read() const { return fault == FileFault::kNone; }
};

// A settings file is kilobytes; a bigger one is not the program's.
inline constexpr std::size_t kSettingsFileMaxBytes = 64u << 20;

// The whole file, or why not. Never blocks on a special file; a file of
// more than `maxBytes` (a sparse one too) is refused before it is read.
WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes = kSettingsFileMaxBytes);

// Whether the path is one the program may open to read or write: a regular
// file, or nothing yet.
FileFault OpenableFault(const std::string& path);

// True when the file exists and its owner may not write it: the user made
// it read-only, and no writer here replaces it (a rename would, whatever
// the file's permissions).
bool IsWriteProtected(const std::string& path);

// "<title> <path> <what is wrong>" for the user; "" for kNone. `size` is
// the file's, told with kTooLarge; `title` says what the file is.
std::string FileFaultText(const std::string& path, FileFault fault, std::uint64_t size = 0,
                          std::string_view title = "文件");

// FileFaultText of what keeps the file from being read whole; "" for a file
// that reads, or is missing.
std::string ReadingFaultText(const std::string& path);

// Renames the damaged file to "<path>.damaged-YYYYMMDD-HHMMSS" (a number
// added while that name is taken) and answers the new name; "" when the
// rename failed, the file left where it was.
std::string SetAsideDamagedFile(const std::string& path);
// Sets a file that cannot be used aside and tells the user (NoteFileFault,
// each time) which, why and what follows: "<title> <path> <damage>，未读取；
// 原文件已改名为 <aside>，<follows>。", or that it could not be renamed and
// stays. The note told.
std::string SetAsideAndTell(const std::string& path, std::string_view title, std::string_view damage,
                            std::string_view follows);

// Notes about the user's files (one damaged, one refused, one set aside)
// go to one listener, the program's output pane. Without one they go to
// standard error and wait for the listener, which gets them when it is set
// (the program's start-up reads files before it has a pane). A fault that
// readers meet again and again is told once per run (`once`); an event such
// as a file set aside each time it happens.
using FileNoteListener = std::function<void(std::string_view text)>;
void SetFileNoteListener(FileNoteListener listener);
enum class Told { kOnce, kEachTime };
void NoteFileFault(std::string_view text, Told told = Told::kOnce);

}  // namespace platform
