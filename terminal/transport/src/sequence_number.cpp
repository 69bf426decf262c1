/*
 * Hands out sequence numbers that rise by one on each call, under a lock, starting from a value
 * taken from the local time of the first call.
 */
#include "transport/sequence_number.h"

#include "platform/clock.h"

namespace transport {
namespace {

std::int32_t Seed() {
  const platform::LocalTime now = platform::LocalNow();
  // At 01:00:00 this gives 3600 * 10000 + 600001 = 36600001. At 23:59:59 it is 864590001, still
  // within `int32`.
  return (now.hour * 3600 + now.minute * 60 + now.second) * 10000 + 600001;
}

}  // namespace

std::int32_t SequenceCounter::Next() {
  std::lock_guard lock(mutex_);
  const std::int32_t number = counter_ == 0 ? Seed() : counter_;
  counter_ = number + 1;
  return number;
}

std::int32_t GetNextSequenceNo() {
  static SequenceCounter counter;
  return counter.Next();
}

}  // namespace transport
