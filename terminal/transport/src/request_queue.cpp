/*
 * Orders request records by priority, higher first. `RequestQueue` stores raw pointers and owns
 * nothing. `ResultQueue` wraps one under a mutex and owns each record from a successful `Post`
 * until `TakeNext` hands it out as a `RequestPtr`. An empty `TakeNext` marks the taker as waiting,
 * and the next `Post` then runs the arrival hook once.
 */
#include "transport/request_queue.h"

#include <algorithm>
#include <new>
#include <utility>

namespace transport {

bool RequestQueue::Enqueue(RequestRecord* record) {
  // The record goes before the first one of lower priority, so equal priorities keep their arrival
  // order. With [5, 5, 3], a new 5 lands at index 2.
  const auto lower = std::find_if(records_.begin(), records_.end(),
                                  [&](const RequestRecord* queued) { return queued->priority < record->priority; });
  return InsertAt(static_cast<std::size_t>(lower - records_.begin()), record);
}

bool RequestQueue::InsertAt(std::size_t position, RequestRecord* record) {
  // A position past the end becomes an append.
  position = std::min(position, records_.size());
  try {
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(position), record);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

RequestRecord* RequestQueue::PopFront() {
  if (records_.empty()) return nullptr;
  RequestRecord* first = records_.front();
  records_.pop_front();
  return first;
}

ResultQueue::~ResultQueue() {
  // Each record still queued is taken as a `RequestPtr` and freed when that pointer goes out of
  // scope.
  while (TakeNext()) {
  }
}

bool ResultQueue::Post(RequestPtr record) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (!records_.InsertAt(records_.Count(), record.get())) return false;
    // Ownership is released only after the insert succeeded, so on failure the caller's pointer
    // still frees the record.
    record.release();
    // The flag is cleared as it is read, so one empty take leads to at most one hook call.
    wake = std::exchange(takerWaiting_, false);
  }
  if (wake) {
    // Held while the hook runs, so that replacing the hook waits for it. The
    // hook only signals the taker, which never waits for this lock while it
    // takes records.
    std::lock_guard hookLock(hookMutex_);
    if (arrivalHook_) arrivalHook_();
  }
  return true;
}

RequestPtr ResultQueue::TakeNext() {
  std::lock_guard lock(mutex_);
  RequestPtr next(records_.PopFront());
  if (!next) takerWaiting_ = true;
  return next;
}

void ResultQueue::SetArrivalHook(std::function<void()> hook) {
  std::lock_guard hookLock(hookMutex_);
  arrivalHook_ = std::move(hook);
}

std::size_t ResultQueue::Count() const {
  std::lock_guard lock(mutex_);
  return records_.Count();
}

ResultQueue& TheResultQueue() {
  static ResultQueue queue;
  return queue;
}

bool PostToResultQueue(RequestPtr record) { return TheResultQueue().Post(std::move(record)); }

}  // namespace transport
