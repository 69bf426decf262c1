/*
 * StateLog keeps the portal's connection state changes under one mutex and wakes every waiter on
 * each new change. TransportFixture starts the transport before each test and routes the state
 * hook into that log. Its TearDown stops the transport, removes the hook, empties the server
 * rotation and drains the result queue, so the next test starts from a clean state.
 */
#include "transport/testing/transport_fixture.h"

#include <algorithm>

#include "transport/request_queue.h"
#include "transport/server_rotation.h"
#include "transport/testing/transport_calls.h"
#include "transport/transport.h"

namespace transport_testing {

void StateLog::Add(int connection, int flag, int state) {
  std::lock_guard lock(mutex_);
  changes_.emplace_back(connection, flag, state);
  changed_.notify_all();
}

bool StateLog::WaitFor(int flag, int state, std::size_t skip) {
  std::unique_lock lock(mutex_);
  // `skip` is clamped to the count so far, and the predicate rescans the changes on each wake.
  // False means the bound passed without a matching change.
  return changed_.wait_for(lock, kBound, [&] {
    return std::any_of(
        changes_.begin() + static_cast<std::ptrdiff_t>(std::min(skip, changes_.size())), changes_.end(),
        [&](const Change& change) { return std::get<1>(change) == flag && std::get<2>(change) == state; });
  });
}

std::size_t StateLog::Count() const {
  std::lock_guard lock(mutex_);
  return changes_.size();
}

std::vector<StateLog::Change> StateLog::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void TransportFixture::SetUp() {
  std::string message;
  // If this ASSERT fails, SetUp returns before the hook is installed.
  ASSERT_TRUE(transport::StartCommunication(version_, message)) << message;
  transport::SetConnectionStateHook(
      [this](int connection, int flag, int state) { states_.Add(connection, flag, state); });
}

void TransportFixture::TearDown() {
  // Stopping before removing the hook lets the state changes caused by closing the slots still
  // reach states_.
  transport::StopCommunication();
  transport::SetConnectionStateHook(nullptr);
  transport::TheServerRotation().SetGateways({}, 0);
  // Drains leftover records so the next test's results start from an empty queue.
  while (transport::TheResultQueue().TakeNext()) {
  }
}

}  // namespace transport_testing
