// The back end's lines about its connections. A client that connects and
// closes again and again without logging in (a scan of the port, a flood)
// would fill the log: the events of connections that have not logged in
// are logged one by one only up to a number an interval, then counted, and
// the counts logged once the interval is over. Everything else about a
// connection (its login, the close of one that logged in) is logged whole.
// On the network loop only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace simbackend {

class EventLoop;

class ConnectionLog {
 public:
  using Log = std::function<void(const std::string&)>;
  enum class Event { kOpened, kClosed, kRefused };

  // Nothing is logged without `log`.
  ConnectionLog(EventLoop& loop, Log log, std::chrono::milliseconds interval, std::size_t wholePerInterval);
  ~ConnectionLog();
  ConnectionLog(const ConnectionLog&) = delete;
  ConnectionLog& operator=(const ConnectionLog&) = delete;

  void Whole(const std::string& line);
  // An event of a connection that has not logged in, told by `line` while
  // the interval's lines last.
  void Anonymous(Event event, const std::string& line);
  // Logs what the interval has counted so far and ends it: at the stop.
  // Whatever comes later is logged whole.
  void Close();

 private:
  struct Interval;

  void EndInterval();

  const Log log_;
  const std::chrono::milliseconds length_;
  const std::size_t wholePerInterval_;
  std::unique_ptr<Interval> interval_;
  bool closed_ = false;
};

}  // namespace simbackend
