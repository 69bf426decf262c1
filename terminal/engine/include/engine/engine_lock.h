// The engine's lock over its tables: recursive, like every critical section
// of the terminal, and able to tell whether the calling thread holds it, so
// that the paths that wait for the back end can make sure they never do so
// while other threads wait for the tables.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace engine {

class EngineLock {
 public:
  // Lockable, so std::lock_guard and std::unique_lock work with it.
  void lock() {
    mutex_.lock();
    Entered();
  }
  void unlock() {
    if (--depth_ == 0) owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    Entered();
    return true;
  }

  // True on the thread that holds the lock, however deep. Only that thread
  // stores its own id, so no other thread's answer can be true.
  bool HeldByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  void Entered() {
    if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }

  std::recursive_mutex mutex_;
  int depth_ = 0;  // changed only by the thread that holds mutex_
  std::atomic<std::thread::id> owner_{};
};

}  // namespace engine
