/*
 * Holds the connections by id in one map guarded by mutex_, with changed_ notified on removal or
 * on request so that WaitForCount can recount. Counting looks only at connections that are not
 * closed, so one that is closing but not yet removed frees its place at once. Push builds one
 * frame and sends it to each live connection logged in for the customer.
 */
#include "network/connection_table.h"

#include <algorithm>

#include "portal/frame.h"

namespace simbackend {

std::shared_ptr<Connection> ConnectionTable::AddIfRoom(std::size_t most,
                                                       const std::function<std::shared_ptr<Connection>()>& make) {
  std::lock_guard lock(mutex_);
  // `make` runs under the lock, so counting and adding happen in one step; it must not call back
  // into the table, since the mutex is not recursive.
  if (CountLiveLocked() >= most) return nullptr;
  std::shared_ptr<Connection> connection = make();
  connections_.emplace(connection->Id(), connection);
  return connection;
}

void ConnectionTable::Remove(std::uint64_t id) {
  // Under the lock, so that a waiter cannot miss the change between its
  // count and its wait.
  std::lock_guard lock(mutex_);
  connections_.erase(id);
  // Notifying under the lock means a waiter between its count and its wait still sees the change.
  changed_.notify_all();
}

void ConnectionTable::Changed() { changed_.notify_all(); }

std::shared_ptr<Connection> ConnectionTable::Find(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(id);
  return found == connections_.end() ? nullptr : found->second;
}

// A snapshot: a connection in it can close right after the lock is released.
std::vector<std::shared_ptr<Connection>> ConnectionTable::Live() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Connection>> live;
  for (const auto& [id, connection] : connections_)
    if (!connection->Closed()) live.push_back(connection);
  return live;
}

std::size_t ConnectionTable::CountLive() const {
  std::lock_guard lock(mutex_);
  return CountLiveLocked();
}

bool ConnectionTable::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The wait needs an exact count, so waiting for 0 after a shutdown works. A close with no Remove
  // or Changed after it is seen only at a later wake or at the timeout.
  return changed_.wait_for(lock, timeout, [&] { return CountLiveLocked() == count; });
}

std::size_t ConnectionTable::Push(std::string_view customer, const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& line : lines)
    if (!portal::AppendPushLine(text, line)) return 0;
  std::string frame;
  if (!portal::AppendFrame(frame, portal::FrameKind::kPush, 0, text)) return 0;
  std::size_t reached = 0;
  // Sending happens from the snapshot, outside mutex_.
  for (const auto& connection : Live()) {
    const Session session = connection->CurrentSession();
    // A send refused because the connection is closing or its queue overflowed is not counted.
    if (session.kind != SessionKind::kNone && session.customer == customer && connection->Send(frame)) ++reached;
  }
  return reached;
}

std::size_t ConnectionTable::CountLiveLocked() const {
  return static_cast<std::size_t>(
      std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c.second->Closed(); }));
}

}  // namespace simbackend
