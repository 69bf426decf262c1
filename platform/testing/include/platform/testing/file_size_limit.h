// A full disk for the tests: while a FileSizeLimit lives, no file of this
// process grows past the limit it sets (for root as for anyone), and a write
// beyond it fails instead of ending the program with SIGXFSZ.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace platform_testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit holds.
  bool Set() const { return set_; }

 private:
  rlimit before_{};
  sighandler_t oldHandler_;
  bool set_ = false;
};

}  // namespace platform_testing
