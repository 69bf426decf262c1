// HandOverThread: a thread of its own that runs the jobs handed over by
// threads that must not wait for them (a hook's thread, which the job might
// have to wait for), one at a time and in the order given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace connpool {

class HandOverThread {
 public:
  HandOverThread();
  // Stop.
  ~HandOverThread();
  HandOverThread(const HandOverThread&) = delete;
  HandOverThread& operator=(const HandOverThread&) = delete;

  // Queues `job`; false once Stop has begun, and the job is not run.
  bool Post(std::function<void()> job);
  // Runs the jobs queued, then ends the thread. Never from a job.
  void Stop();

 private:
  void Run();

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;  // guarded by lock_
  bool stopping_ = false;                   // guarded by lock_
  std::thread thread_;                      // last: it runs over the members above
};

}  // namespace connpool
