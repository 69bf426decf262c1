// The back end's open connections by id: the network thread adds and
// removes them, any thread reads them, to push to an account's connections,
// to drop them or to wait for their number.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "network/connection.h"

namespace simbackend {

class ConnectionTable {
 public:
  // Adds the connection that `make` makes while fewer than `most` are open;
  // null, with nothing made, when as many are.
  std::shared_ptr<Connection> AddIfRoom(std::size_t most, const std::function<std::shared_ptr<Connection>()>& make);
  // The connection has closed: it leaves the table, and the waiters count again.
  void Remove(std::uint64_t id);
  // Wakes the waiters to count again (a connection started, or the loop stopped).
  void Changed();

  // The connection of `id` while the table holds it; null otherwise.
  std::shared_ptr<Connection> Find(std::uint64_t id) const;
  // The connections that have not closed, by id.
  std::vector<std::shared_ptr<Connection>> Live() const;
  std::size_t CountLive() const;
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

  // Sends the lines as one push to every connection on which `customer` is
  // logged in; the number of connections reached. None when a line holds a
  // zero byte.
  std::size_t Push(std::string_view customer, const std::vector<std::string>& lines) const;

 private:
  std::size_t CountLiveLocked() const;

  mutable std::mutex mutex_;  // guards connections_
  mutable std::condition_variable changed_;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;  // by id, until closed
};

}  // namespace simbackend
