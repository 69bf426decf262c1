#include "log_file_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace logfile {
namespace {

// Only what the file itself is to blame for counts against it; a failure of
// the moment leaves a sound file as it is.
OpenRefusal RefusalOfOpenError(int error) {
  switch (error) {
    case EISDIR: return OpenRefusal::kNotRegular;
    case EACCES:
    case EPERM:
    case ELOOP: return OpenRefusal::kUnopenable;
    default: return OpenRefusal::kFailed;
  }
}

}  // namespace

std::unique_ptr<LogFileHandle> LogFileHandle::OpenForReading(const std::string& path) {
  // O_NONBLOCK: a FIFO in the file's place must not hold the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<LogFileHandle>(new LogFileHandle(fd));
}

std::unique_ptr<LogFileHandle> LogFileHandle::OpenForWriting(const std::string& path, OpenRefusal& refusal) {
  // A log tells what its program did: only its owner reads it. O_NONBLOCK:
  // a FIFO in the file's place must not hold the opener.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    refusal = RefusalOfOpenError(errno);
    return nullptr;
  }
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode)) {
    ::close(fd);
    refusal = stated ? OpenRefusal::kNotRegular : OpenRefusal::kFailed;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    refusal = OpenRefusal::kHeld;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A file that an earlier version left readable by all is closed to them.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  return std::unique_ptr<LogFileHandle>(new LogFileHandle(fd));
}

LogFileHandle::~LogFileHandle() { ::close(fd_); }

bool LogFileHandle::IsEmpty() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 && info.st_size == 0;
}

std::uint64_t LogFileHandle::Size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

namespace {

// Runs pread or pwrite until all `size` bytes are moved; a short transfer
// (end of file, full disk) is a failure.
template <typename Byte, typename Transfer>
bool TransferAll(Byte* bytes, std::uint64_t offset, std::size_t size, Transfer transfer) {
  while (size > 0) {
    const ssize_t done = transfer(bytes, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    offset += static_cast<std::uint64_t>(done);
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

bool LogFileHandle::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  return TransferAll(static_cast<char*>(data), offset, size,
                     [this](char* at, std::size_t n, off_t where) { return ::pread(fd_, at, n, where); });
}

bool LogFileHandle::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  return TransferAll(static_cast<const char*>(data), offset, size,
                     [this](const char* at, std::size_t n, off_t where) { return ::pwrite(fd_, at, n, where); });
}

}  // namespace logfile
