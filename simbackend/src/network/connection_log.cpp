/*
 * Writes connection lines, limiting those of connections that have not logged in. The first such
 * line in an interval starts the timer; up to wholePerInterval_ of them are logged and the rest
 * are only counted by event. When the timer fires, EndInterval logs one summary of the counts and
 * resets them. Close flushes the counts, and every line after it is logged whole.
 */
#include "network/connection_log.h"

#include <array>
#include <asio/steady_timer.hpp>

#include "network/event_loop.h"

namespace simbackend {

struct ConnectionLog::Interval {
  explicit Interval(asio::io_context& context) : timer(context) {}
  asio::steady_timer timer;
  bool running = false;
  std::size_t whole = 0;                 // lines logged in this interval
  // Indexed by Event's order: opened, closed, refused.
  std::array<std::size_t, 3> counted{};  // by Event, beyond them
};

ConnectionLog::ConnectionLog(EventLoop& loop, Log log, std::chrono::milliseconds interval, std::size_t wholePerInterval)
    : log_(std::move(log)),
      length_(interval),
      wholePerInterval_(wholePerInterval),
      interval_(std::make_unique<Interval>(loop.Context())) {}

ConnectionLog::~ConnectionLog() = default;

void ConnectionLog::Whole(const std::string& line) {
  if (log_) log_(line);
}

void ConnectionLog::Anonymous(Event event, const std::string& line) {
  if (!log_) return;
  Interval& interval = *interval_;
  // Once closed no timer is started: the loop would wait for it to end.
  if (closed_) {
    log_(line);
    return;
  }
  if (!interval.running) {
    interval.running = true;
    interval.timer.expires_after(length_);
    interval.timer.async_wait([this](const asio::error_code& failure) {
      if (!failure) EndInterval();
    });
  }
  // For example, with 3 lines an interval and 5 kOpened events, 3 are logged and counted[0]
  // reaches 2.
  if (interval.whole < wholePerInterval_) {
    ++interval.whole;
    log_(line);
    return;
  }
  ++interval.counted[static_cast<std::size_t>(event)];
}

void ConnectionLog::Close() {
  closed_ = true;
  // The cancel makes the pending handler get a failure, so the summary is logged only once, here.
  interval_->timer.cancel();
  EndInterval();
}

void ConnectionLog::EndInterval() {
  Interval& interval = *interval_;
  const auto& [opened, closed, refused] = interval.counted;
  // An interval that counted nothing logs no summary.
  if (opened + closed + refused > 0)
    log_("simbackend: " + std::to_string(opened) + " connections opened, " + std::to_string(closed) + " closed and " +
         std::to_string(refused) + " refused without a login within " + std::to_string(length_.count()) +
         " ms were not logged one by one");
  interval.running = false;
  interval.whole = 0;
  interval.counted = {};
}

}  // namespace simbackend
