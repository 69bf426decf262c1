/*
 * Holds two server lists, quote servers and gateways, each with its current index, under one
 * mutex. A connection equal to the quote slot uses the quote list, and every other connection uses
 * the gateways. `InUse` reads the current row, and `Next` moves on cyclically.
 */
#include "transport/server_rotation.h"

#include <utility>

namespace transport {

void ServerRotation::SetQuoteServers(std::vector<ServerRow> rows, int current) {
  std::lock_guard lock(mutex_);
  quoteServers_ = {std::move(rows), current};
}

void ServerRotation::SetGateways(std::vector<ServerRow> rows, int current) {
  std::lock_guard lock(mutex_);
  gateways_ = {std::move(rows), current};
}

void ServerRotation::SetQuoteSlot(int slot) {
  std::lock_guard lock(mutex_);
  quoteSlot_ = slot;
}

int ServerRotation::QuoteSlot() const {
  std::lock_guard lock(mutex_);
  return quoteSlot_;
}

int ServerRotation::CurrentQuoteServer() const {
  std::lock_guard lock(mutex_);
  return quoteServers_.current;
}

int ServerRotation::CurrentGateway() const {
  std::lock_guard lock(mutex_);
  return gateways_.current;
}

std::optional<ServerRow> ServerRotation::InUse(int connection) const {
  std::lock_guard lock(mutex_);
  const List& list = connection == quoteSlot_ ? quoteServers_ : gateways_;
  // An index that does not name a row, such as -1 before any `Next`, gives no server.
  if (list.current < 0 || list.current >= static_cast<int>(list.rows.size())) return std::nullopt;
  return list.rows[static_cast<std::size_t>(list.current)];
}

std::optional<ServerRow> ServerRotation::Next(int connection) {
  std::lock_guard lock(mutex_);
  List& list = connection == quoteSlot_ ? quoteServers_ : gateways_;
  if (list.rows.empty()) return std::nullopt;
  const int last = static_cast<int>(list.rows.size()) - 1;
  // With 3 rows, current 0 moves to 1 and 2 wraps to 0. Values -1, 5 and -3 all become 0.
  list.current = list.current >= -1 && list.current < last ? list.current + 1 : 0;
  return list.rows[static_cast<std::size_t>(list.current)];
}

ServerRotation& TheServerRotation() {
  static ServerRotation rotation;
  return rotation;
}

}  // namespace transport
