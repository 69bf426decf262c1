// Lines for an output that may be slow or never read (standard output on a
// pipe): a thread of its own writes them in order, so that no caller waits
// for the output once the back end serves. While the output waits
// (WaitForRoom, the start: nothing is served yet, and the lines tell of the
// journal), a caller waits for room; afterwards a line that finds the
// queue full is left out, and the count of those left out is written where
// they would have stood once the output takes lines again. An output that
// fails (its reader gone) takes nothing more. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simbackend {

class LineOutput {
 public:
  // `mostQueued`: the bytes that wait at most, besides those being written.
  LineOutput(int descriptor, std::size_t mostQueued);
  // Writes what waits first, as Drain.
  ~LineOutput();
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  // Queues the line (a line break follows it).
  void Write(std::string line);
  // Queues the line whatever waits: the few lines that whoever started the
  // back end waits for (the port it listens on, its stop).
  void WriteKept(std::string line);
  // From now on, a line that finds the queue full is left out; a caller that
  // waits for room stops waiting.
  void StopWaiting();
  // Waits until every line queued is written, or the output failed.
  void Drain();

 private:
  void QueueLocked(std::string line);
  void WriteAll();
  // Writes the bytes; false once the output fails.
  bool Put(const std::string& bytes) const;

  const int descriptor_;
  const std::size_t mostQueued_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::vector<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t leftOut_ = 0;  // since the last line queued
  bool waitForRoom_ = true;
  bool writing_ = false;
  bool failed_ = false;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace simbackend
