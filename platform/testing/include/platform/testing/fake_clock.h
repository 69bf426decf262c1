// A settable clock for tests: installs itself for its lifetime.
#pragma once

#include <chrono>
#include <mutex>

#include "platform/clock.h"

namespace platform {

class FakeClock final : public ClockSource {
 public:
  FakeClock(LocalTime now, std::uint32_t tick) : now_(now), tick_(tick) { SetClockSource(this); }
  // The calendar as set, the tick count the system's: for tests whose waits
  // must run as ever while the date moves on as they say.
  explicit FakeClock(LocalTime now) : now_(now), tick_(0), systemTicks_(true) { SetClockSource(this); }
  ~FakeClock() override { SetClockSource(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::uint32_t TickCount() override {
    if (systemTicks_) {
      const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
      return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
    }
    std::lock_guard lock(mutex_);
    return tick_;
  }
  LocalTime Now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  void Set(LocalTime now, std::uint32_t tick) {
    std::lock_guard lock(mutex_);
    now_ = now;
    tick_ = tick;
  }
  // Moves the calendar only.
  void SetNow(LocalTime now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }
  // Moves the tick counter only, as between two full reads of the calendar.
  void SetTick(std::uint32_t tick) {
    std::lock_guard lock(mutex_);
    tick_ = tick;
  }

 private:
  std::mutex mutex_;
  LocalTime now_;
  std::uint32_t tick_;
  const bool systemTicks_ = false;
};

}  // namespace platform
