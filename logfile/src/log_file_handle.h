// An open log file, read and written at explicit offsets.
//
// A writer holds an exclusive flock on the file for as long as it keeps it
// open, so a second writer (another object or another program) is refused
// as a share-deny-write open would refuse it. Readers take no lock: the
// viewer can read a file while it is being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace logfile {

// Why a file could not be opened to write.
enum class OpenRefusal {
  kNone,
  kHeld,        // another writer holds it
  kNotRegular,  // a folder, a FIFO, a device
  kUnopenable,  // the file itself refuses: no permission, a loop of links
  kFailed,      // a failure of the moment (no free handle, no memory), or no such folder
};

class LogFileHandle {
 public:
  // The file must exist and be a regular file. Null when it cannot be
  // opened, or is none (a FIFO is never waited on).
  static std::unique_ptr<LogFileHandle> OpenForReading(const std::string& path);
  // Creates the file where missing. Null, with the reason in `refusal`,
  // when it cannot be opened or created, is no regular file, or another
  // writer holds it.
  static std::unique_ptr<LogFileHandle> OpenForWriting(const std::string& path, OpenRefusal& refusal);

  ~LogFileHandle();
  LogFileHandle(const LogFileHandle&) = delete;
  LogFileHandle& operator=(const LogFileHandle&) = delete;

  bool IsEmpty() const;
  // The file's size in bytes; 0 when it cannot be told.
  std::uint64_t Size() const;
  // True only when all `size` bytes were read or written.
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);

 private:
  explicit LogFileHandle(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace logfile
