// Watchdog: turns a hang into a failure. While it lives, a thread of its own
// waits for it to go; should that take longer than its bound, far beyond
// what the watched code needs, it names what hung and aborts the program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace connpool::testing {

class Watchdog {
 public:
  explicit Watchdog(std::string what, std::chrono::seconds bound = std::chrono::seconds(60))
      : thread_([this, what = std::move(what), bound] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, bound, [this] { return over_; })) return;
          std::fprintf(stderr, "hung: %s\n", what.c_str());
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool over_ = false;  // guarded by mutex_: the watched code has ended
  std::thread thread_;
};

}  // namespace connpool::testing
