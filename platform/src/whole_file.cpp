/*
 * Reads files whole, within a byte bound, and turns each failure into user text. ReadWholeFile
 * opens without blocking and checks the opened descriptor with fstat. It reads only regular files,
 * and sorts every failure into a FileFault kept in the WholeFile it returns. FileFaultText and the
 * set-aside helpers build notes from those faults, and SetAsideDamagedFile renames a bad file to a
 * time-stamped name. Every note passes through NoteFileFault. Under one mutex it shares a
 * listener, a set of texts already told and a queue of notes made before any listener was set;
 * SetFileNoteListener drains that queue.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {
namespace {

// Guards the listener, the told set and the queue below; no listener is ever called while it is
// held.
std::mutex noteMutex;
FileNoteListener noteListener;
// Each kOnce text is added and never removed, so it is told at most once for the process's life.
std::set<std::string, std::less<>> notesTold;
// Notes made before the program has a listener (while it starts), kept for it.
std::vector<std::string> notesWaiting;
// Past 100 queued notes, a note made before any listener is set only reaches stderr.
constexpr std::size_t kNotesWaitingMax = 100;

// ENOENT means missing; every other errno counts as unreadable.
FileFault FaultOfOpenError(int error) { return error == ENOENT ? FileFault::kMissing : FileFault::kUnreadable; }

// Reads to the end, or stops with kTooLarge once past `maxBytes` (the file
// may grow after its size was taken).
FileFault ReadAll(int fd, std::string& bytes, std::size_t maxBytes) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried, not treated as a failure.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FileFault::kUnreadable;
    if (count == 0) return FileFault::kNone;
    bytes.append(buffer, static_cast<std::size_t>(count));
    // Checked after appending, so up to one buffer past the bound is held: with maxBytes 64, a
    // 100-byte file appends 100 bytes, then returns kTooLarge.
    if (bytes.size() > maxBytes) return FileFault::kTooLarge;
  }
}

// The size stat reported is checked first, so a file known to be too large is never read.
FileFault ReadRegularFile(int fd, const struct stat& info, std::size_t maxBytes, std::string& bytes) {
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return FileFault::kTooLarge;
  try {
    // Reserving the size stat reported may throw; both exceptions become kUnreadable, so callers
    // get a fault instead.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    return ReadAll(fd, bytes, maxBytes);
  } catch (const std::bad_alloc&) {
    return FileFault::kUnreadable;
  } catch (const std::length_error&) {
    return FileFault::kUnreadable;
  }
}

// Suffixes the path with ".damaged-" and the local date and time from LocalNow. Attempt 0 adds
// nothing more; attempt 2 adds "-2".
std::string DamagedName(const std::string& path, int attempt) {
  const LocalTime now = LocalNow();
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return path + stamp + (attempt == 0 ? "" : "-" + std::to_string(attempt));
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  WholeFile file;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    file.fault = errno == EISDIR ? FileFault::kNotRegular : FaultOfOpenError(errno);
    return file;
  }
  struct stat info {};
  // fstat on the open descriptor checks the file actually opened, not whatever the path names
  // later.
  if (::fstat(fd, &info) != 0) {
    file.fault = FileFault::kUnreadable;
  } else if (!S_ISREG(info.st_mode)) {
    file.fault = FileFault::kNotRegular;
  } else {
    // Recorded before reading so FileFaultText can name the size even when nothing is kept.
    file.size = static_cast<std::uint64_t>(info.st_size);
    file.fault = ReadRegularFile(fd, info, maxBytes, file.bytes);
    // A file that grew while being read reports what was read: stat gave 50, the bound was 64 and
    // 70 bytes came, so size is 70.
    if (file.fault == FileFault::kTooLarge) file.size = std::max<std::uint64_t>(file.size, file.bytes.size());
  }
  ::close(fd);
  // Swapping with an empty string frees the buffer's memory, which clear() would keep.
  if (!file.Read()) std::string().swap(file.bytes);
  return file;
}

// stat follows links and opens nothing, so a FIFO is reported as not regular without blocking, and
// read permission is not tested.
FileFault OpenableFault(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FaultOfOpenError(errno);
  return S_ISREG(info.st_mode) ? FileFault::kNone : FileFault::kNotRegular;
}

bool IsWriteProtected(const std::string& path) {
  struct stat info {};
  // Only the owner's write bit is looked at; a path that cannot be stat'ed counts as not
  // protected.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

std::string FileFaultText(const std::string& path, FileFault fault, std::uint64_t size, std::string_view title) {
  const std::string named = std::string(title) + " " + path + " ";
  switch (fault) {
    case FileFault::kNone: return {};
    case FileFault::kMissing: return named + "不存在。";
    case FileFault::kNotRegular: return named + "不是普通文件（是文件夹或特殊文件），未使用。";
    case FileFault::kUnreadable: return named + "无法读取（没有权限或读取出错）。";
    case FileFault::kTooLarge: return named + "过大（" + std::to_string(size) + " 字节），未读取。";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::string ReadingFaultText(const std::string& path) {
  const WholeFile file = ReadWholeFile(path);
  // A missing file gives no text; every other fault is described.
  return file.fault == FileFault::kMissing ? std::string() : FileFaultText(path, file.fault, file.size);
}

std::string SetAsideDamagedFile(const std::string& path) {
  // The first of up to 100 names not yet taken is used, so two set-asides in the same second get
  // different names.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string aside = DamagedName(path, attempt);
    if (PathExists(aside)) continue;
    // A failed rename gives an empty string without trying further names.
    return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
  }
  return {};
}

std::string SetAsideAndTell(const std::string& path, std::string_view title, std::string_view damage,
                            std::string_view follows) {
  const std::string named = std::string(title) + " " + path + " " + std::string(damage) + "，未读取";
  const std::string aside = SetAsideDamagedFile(path);
  std::string note = aside.empty() ? named + "，也无法改名保留。"
                                   : named + "；原文件已改名为 " + aside + "，" + std::string(follows) + "。";
  // kEachTime so that each set-aside is told, even when an earlier note had the same text.
  NoteFileFault(note, Told::kEachTime);
  return note;
}

void SetFileNoteListener(FileNoteListener listener) {
  std::vector<std::string> waiting;
  {
    std::lock_guard lock(noteMutex);
    noteListener = listener;
    // Clearing the listener leaves the queue in place for the next one.
    if (noteListener) waiting.swap(notesWaiting);
  }
  // Delivered outside the lock, in the order the notes were made, so a listener may itself call
  // NoteFileFault.
  for (const std::string& text : waiting) listener(text);
}

void NoteFileFault(std::string_view text, Told told) {
  FileNoteListener listener;
  {
    std::lock_guard lock(noteMutex);
    // A duplicate kOnce text stops here; the first copy counts as told even if it only reached the
    // queue or stderr.
    if (told == Told::kOnce && !notesTold.emplace(text).second) return;
    listener = noteListener;
    // Queued under the same lock that found no listener: one set meanwhile
    // takes the queue with this note in it.
    if (!listener && notesWaiting.size() < kNotesWaitingMax) notesWaiting.emplace_back(text);
  }
  if (listener) {
    listener(text);
  } else {
    // %.*s because a string_view need not end in NUL; queued notes are printed here too.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

}  // namespace platform
