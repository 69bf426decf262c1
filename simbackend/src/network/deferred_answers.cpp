/*
 * Keeps answer frames until they may go out: a held one waits for Release of its function, and a
 * delayed one waits for its due time. All entries share one list bounded by capacity_, and
 * heldCount_ counts the held ones for WaitForHeld. A thread sleeps until the nearest due time or a
 * change, then delivers what is due. Connections are kept as weak pointers, so an answer for a
 * connection that has gone is dropped.
 */
#include "network/deferred_answers.h"

#include <algorithm>

#include "network/connection.h"

namespace simbackend {

DeferredAnswers::DeferredAnswers(std::size_t capacity) : capacity_(capacity) {}

void DeferredAnswers::Start(const ThreadFailure& failed) {
  thread_.Start(
      [this, failed](platform::Event& stop) { RunOrTell("the thread of late answers", failed, [&] { Run(stop); }); });
}

void DeferredAnswers::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // Entries that wait are dropped undelivered, and stopped_ makes every later Keep return false.
    entries_.clear();
    heldCount_ = 0;
  }
  heldChanged_.notify_all();
  thread_.Stop();
}

bool DeferredAnswers::Hold(std::weak_ptr<Connection> connection, int function, std::string frame) {
  return Keep({std::move(connection), function, std::move(frame), std::nullopt});
}

bool DeferredAnswers::Delay(std::weak_ptr<Connection> connection, std::string frame, std::chrono::milliseconds delay,
                            bool resumesReading) {
  // The due time marks a delayed entry, so Release never takes it, whatever its function.
  return Keep({std::move(connection), 0, std::move(frame), Clock::now() + delay, resumesReading});
}

bool DeferredAnswers::Keep(Entry entry) {
  {
    std::lock_guard lock(mutex_);
    // Held and delayed entries share the capacity.
    if (stopped_ || entries_.size() >= capacity_) return false;
    if (!entry.due) ++heldCount_;
    entries_.push_back(std::move(entry));
  }
  heldChanged_.notify_all();
  // Wakes the thread to recompute its wait, since the new entry may be due sooner.
  changed_.Set();
  return true;
}

std::size_t DeferredAnswers::Release(int function) {
  std::vector<Entry> released;
  {
    std::lock_guard lock(mutex_);
    // Matching held entries move to the tail in their original order, so they are delivered in the
    // order they were held.
    const auto held = std::stable_partition(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.due || e.function != function; });
    released.assign(std::make_move_iterator(held), std::make_move_iterator(entries_.end()));
    entries_.erase(held, entries_.end());
    heldCount_ -= released.size();
  }
  heldChanged_.notify_all();
  // Delivery runs outside the lock.
  Deliver(released);
  return released.size();
}

std::size_t DeferredAnswers::HeldCount() const {
  std::lock_guard lock(mutex_);
  return heldCount_;
}

bool DeferredAnswers::WaitForHeld(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Waits for at least `count`, not exactly `count`.
  return heldChanged_.wait_for(lock, timeout, [&] { return heldCount_ >= count; });
}

void DeferredAnswers::Run(platform::Event& stop) {
  for (;;) {
    std::vector<Entry> due;
    const std::chrono::milliseconds wait = TakeDue(Clock::now(), due);
    Deliver(due);
    // A result of 0, the stop event first in the list, ends the thread; a change or a timeout runs
    // the loop again.
    if (platform::WaitForAny({&stop, &changed_}, wait) == 0) return;
  }
}

std::chrono::milliseconds DeferredAnswers::TakeDue(Clock::time_point now, std::vector<Entry>& due) {
  std::lock_guard lock(mutex_);
  const auto waiting =
      std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.due || *e.due > now; });
  due.assign(std::make_move_iterator(waiting), std::make_move_iterator(entries_.end()));
  entries_.erase(waiting, entries_.end());
  std::optional<Clock::time_point> next;
  for (const Entry& entry : entries_)
    if (entry.due && (!next || *entry.due < *next)) next = entry.due;
  if (!next) return platform::kWaitForever;
  // Rounding up means the thread never wakes before the time is due: 2.3 ms waits 3 ms.
  return std::chrono::ceil<std::chrono::milliseconds>(*next - now);
}

void DeferredAnswers::Deliver(std::vector<Entry>& entries) {
  for (Entry& entry : entries) {
    const std::shared_ptr<Connection> connection = entry.connection.lock();
    // The connection has gone, so its answer is dropped.
    if (!connection) continue;
    connection->Send(entry.frame);
    // Reading resumes only after the answer is queued.
    if (entry.resumesReading) connection->ResumeReading();
  }
}

}  // namespace simbackend
