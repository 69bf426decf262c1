#include "platform/file_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool RestrictToOwner(const std::string& path) {
  // O_NONBLOCK: a FIFO in the file's place must not hold the caller.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool changed = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  ::close(fd);
  return changed;
}

bool KeepToOwner(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return true;
  return ::chmod(path.c_str(), info.st_mode & S_IRWXU) == 0;
}

}  // namespace platform
