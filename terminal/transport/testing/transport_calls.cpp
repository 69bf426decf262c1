/*
 * Wraps the transport for loopback tests. A request runs on a thread of its own through
 * ExecuteRequest while the test watches it, and Await bounds that thread and closes every slot to
 * release it. TakeResults polls the global result queue until enough records come or the bound
 * passes. LogIn joins ConnectSlot to an AccountTable: it enters the key, then fills the record
 * from the connect answer.
 */
#include "transport/testing/transport_calls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <utility>

#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/testing/request_texts.h"
#include "transport/transport.h"

namespace transport_testing {

std::future<Outcome> ExecuteOnAnotherThread(transport::RequestRecord& record) {
  // The lambda holds the record by reference, so the record must outlive the call that the
  // returned future runs.
  return std::async(std::launch::async, [&record] {
    Outcome outcome;
    outcome.ok = transport::ExecuteRequest(record, outcome.message);
    return outcome;
  });
}

Outcome Await(std::future<Outcome>& pending) {
  if (pending.wait_for(kCallBound) != std::future_status::ready) {
    ADD_FAILURE() << "the request did not end in time";
    // Disconnecting closes each connected slot, and closing a slot finishes the records waiting on
    // it, so the get() below returns instead of blocking forever.
    for (int slot = 0; slot < transport::kSlotCount; ++slot) {
      std::string ignored;
      transport::DisconnectSlot(slot, ignored);
    }
  }
  return pending.get();
}

std::vector<transport::RequestPtr> TakeResults(std::size_t count) {
  std::vector<transport::RequestPtr> results;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Polls rather than blocks, because TakeNext gives null on an empty queue. The 5 ms sleep keeps
  // the loop from spinning. When the bound runs out, fewer than `count` records come back.
  while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
    if (transport::RequestPtr record = transport::TheResultQueue().TakeNext()) {
      results.push_back(std::move(record));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return results;
}

transport::RequestPtr NextResult() {
  std::vector<transport::RequestPtr> results = TakeResults(1);
  return results.empty() ? nullptr : std::move(results.front());
}

void ExpectWaitingAndQueuedRequestLost(std::future<Outcome>& pending) {
  constexpr const char* kLost = "通讯连接中断！";
  const Outcome outcome = Await(pending);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, kLost);
  const std::vector<transport::RequestPtr> results = TakeResults(1);
  // ASSERT, since the checks below index results[0].
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]->errorFlag, 1u);
  EXPECT_EQ(results[0]->errorText, kLost);
  EXPECT_FALSE(results[0]->unanswered) << "the queued request never went out";
}

OV_ConnectBlock LoopbackConnectBlock(int slot, std::uint16_t port) {
  OV_ConnectBlock block{};
  orvanet::SetI32(block.connection, slot);
  orvanet::SetText(block.serverAddress, "127.0.0.1");
  orvanet::SetI32(block.serverPort, port);
  return block;
}

bool LogIn(transport::AccountTable& accounts, std::uint16_t port, int slot, const LoginFields& login,
           std::string& error) {
  OV_ConnectBlock block = LoopbackConnectBlock(slot, port);
  std::string answer;
  if (!transport::ConnectSlot(block, answer, error, LoginText(login))) return false;
  transport::AccountKey key;
  // snprintf cuts a customer number or password longer than the key's field and always ends it
  // with a zero.
  std::snprintf(key.customerNo, sizeof key.customerNo, "%s", login.customer.c_str());
  std::snprintf(key.password, sizeof key.password, "%s", login.password.c_str());
  key.slot = slot;
  // The account goes into the table first, because UpdateAccountFromAnswer finds the record by its
  // customer number.
  accounts.AddAccount(key);
  accounts.UpdateAccountFromAnswer(login.customer, answer);
  return true;
}

bool LogInTrader(transport::AccountTable& accounts, std::uint16_t port, const char* customer, const char* password,
                 std::string& error) {
  // Slot 0 and a fixed terminal version. The sequence comes from the same counter that numbers the
  // terminal's requests.
  return LogIn(
      accounts, port, 0,
      {.sequence = transport::GetNextSequenceNo(), .customer = customer, .password = password, .version = "1.0.0.1"},
      error);
}

}  // namespace transport_testing
