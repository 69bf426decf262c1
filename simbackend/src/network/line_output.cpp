/*
 * Lines are queued under one mutex and handed to a writer thread started in the constructor, which
 * joins each batch with line breaks and writes it outside the lock. Write may block for room until
 * StopWaiting, while WriteKept neither blocks nor drops. Lines that find no room raise leftOut_,
 * which becomes a notice line before the next line queued or the next batch.
 */
#include "network/line_output.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace simbackend {
namespace {

std::string LeftOutLine(std::size_t count) {
  return "simbackend: " + std::to_string(count) + " lines of the log left out: the output did not take them in time";
}

}  // namespace

LineOutput::LineOutput(int descriptor, std::size_t mostQueued)
    : descriptor_(descriptor), mostQueued_(mostQueued), writer_([this] { WriteAll(); }) {}

LineOutput::~LineOutput() {
  Drain();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void LineOutput::Write(std::string line) {
  std::unique_lock lock(mutex_);
  // A line longer than the queue holds still goes out alone.
  const auto fits = [&] { return queue_.empty() || queuedBytes_ + line.size() <= mostQueued_; };
  // Waits only while room is awaited; after StopWaiting or a failure it goes on at once, and a
  // line that still does not fit is counted, not queued.
  changed_.wait(lock, [&] { return !waitForRoom_ || failed_ || fits(); });
  if (failed_) return;
  if (!fits()) {
    ++leftOut_;
    return;
  }
  QueueLocked(std::move(line));
}

void LineOutput::WriteKept(std::string line) {
  std::lock_guard lock(mutex_);
  if (!failed_) QueueLocked(std::move(line));
}

void LineOutput::QueueLocked(std::string line) {
  if (leftOut_ > 0) queue_.push_back(LeftOutLine(std::exchange(leftOut_, 0)));
  queuedBytes_ += line.size();
  queue_.push_back(std::move(line));
  changed_.notify_all();
}

void LineOutput::StopWaiting() {
  {
    std::lock_guard lock(mutex_);
    waitForRoom_ = false;
  }
  changed_.notify_all();
}

void LineOutput::Drain() {
  std::unique_lock lock(mutex_);
  // The queue is already empty while a taken batch is written, so writing_ is what keeps Drain
  // waiting until that batch is out.
  changed_.wait(lock, [&] { return failed_ || (queue_.empty() && leftOut_ == 0 && !writing_); });
}

void LineOutput::WriteAll() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !queue_.empty() || leftOut_ > 0; });
    // Returns only once ending_ is set and nothing waits, so lines queued before the destructor
    // sets it are still written.
    if (queue_.empty() && leftOut_ == 0) return;
    if (leftOut_ > 0) queue_.push_back(LeftOutLine(std::exchange(leftOut_, 0)));
    std::string bytes;
    for (const std::string& line : queue_) (bytes += line) += '\n';
    queue_.clear();
    queuedBytes_ = 0;
    writing_ = true;
    changed_.notify_all();  // room for those that wait
    lock.unlock();
    const bool written = Put(bytes);
    lock.lock();
    writing_ = false;
    failed_ = failed_ || !written;
    // Clearing under the lock lets Drain and any waiting Write see failed_ and return instead of
    // waiting on a queue that will never move.
    if (failed_) {
      queue_.clear();
      queuedBytes_ = 0;
      leftOut_ = 0;
    }
    changed_.notify_all();
  }
}

bool LineOutput::Put(const std::string& bytes) const {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t written = ::write(descriptor_, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace simbackend
