/*
 * Runs posted jobs one at a time on its own thread, in posting order. Post and Stop share a locked
 * queue and stop flag.
 */
#include "hand_over_thread.h"

#include <utility>

namespace connpool {

HandOverThread::HandOverThread() : thread_([this] { Run(); }) {}

HandOverThread::~HandOverThread() { Stop(); }

bool HandOverThread::Post(std::function<void()> job) {
  {
    std::lock_guard lock(lock_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_one();
  return true;
}

void HandOverThread::Stop() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void HandOverThread::Run() {
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The thread returns only once it is stopping and the queue is empty, so jobs posted before
    // Stop still run.
    if (jobs_.empty()) return;
    const std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released while a job runs, so Post does not wait for the job.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace connpool
