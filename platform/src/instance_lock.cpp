/*
 * Holds an exclusive flock on a lock file for as long as the object keeps its descriptor. fd_ is
 * -1 while nothing is held.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The old lock is released before the other's descriptor is taken; the other is left at -1, so its
// own Release does nothing.
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool InstanceLock::TryAcquire(const std::string& path) { return Take(path, LOCK_EX | LOCK_NB); }

bool InstanceLock::Acquire(const std::string& path) { return Take(path, LOCK_EX); }

bool InstanceLock::Take(const std::string& path, int operation) {
  // Any lock already held is dropped first, so a failed Take leaves nothing held.
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  int result = 0;
  // Retries while a signal interrupts the call. With LOCK_NB a lock held elsewhere fails at once
  // instead.
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    ::close(fd);
    return false;
  }
  // A lock file that an earlier version left open to all is closed to them.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
