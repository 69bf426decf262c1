/*
 * Checks the delivery rules of the receivers: per-table order and counts, one replaceable receiver
 * per async tag, and that listeners and order-result receivers run on every notification, with the
 * form still null when none registered.
 */
#include "view_host/view_receivers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view_host/order_form.h"

namespace {

// A reload record serves here because delivery looks only at the record's table id.
engine::TableChangeRecord Change(int tableId) { return engine::TableChangeRecord::Reload(tableId); }

TEST(ViewReceivers, ATableChangeReachesTheReceiversOfItsTableInTheOrderTheyRegistered) {
  view_host::ViewReceivers receivers;
  std::vector<std::string> seen;
  receivers.AddTableReceiver(5, [&](const engine::TableChangeRecord&) { seen.push_back("position bar"); });
  // A receiver of another table, added between the two of table 5, shows that only table 5's
  // receivers run, and still in the order they were added.
  receivers.AddTableReceiver(20, [&](const engine::TableChangeRecord&) { seen.push_back("apply view 20"); });
  receivers.AddTableReceiver(5, [&](const engine::TableChangeRecord& record) {
    seen.push_back("apply view " + std::to_string(record.TableId()));
  });
  EXPECT_EQ(receivers.DeliverTableChange(Change(5)), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"position bar", "apply view 5"}));
  // Table 4 has no receivers, so nothing runs and the count is 0.
  EXPECT_EQ(receivers.DeliverTableChange(Change(4)), 0);
}

TEST(ViewReceivers, EachTagHasOneReceiverAndALaterOneReplacesIt) {
  view_host::ViewReceivers receivers;
  transport::RequestRecord record;
  std::vector<std::string> seen;
  EXPECT_FALSE(receivers.DeliverAsyncAnswer("_DeleteOrder", record));
  receivers.SetAsyncReceiver("_DeleteOrder", [&](const transport::RequestRecord&) { seen.push_back("first"); });
  // This replaces "first", which is why it never shows in seen.
  receivers.SetAsyncReceiver("_DeleteOrder", [&](const transport::RequestRecord&) { seen.push_back("order bar"); });
  receivers.SetAsyncReceiver("_QueryHisIOFund", [&](const transport::RequestRecord&) { seen.push_back("fund view"); });
  EXPECT_TRUE(receivers.DeliverAsyncAnswer("_DeleteOrder", record));
  EXPECT_TRUE(receivers.DeliverAsyncAnswer("_QueryHisIOFund", record));
  // A tag is matched exactly: one with no receiver returns false even though a similar tag is
  // registered.
  EXPECT_FALSE(receivers.DeliverAsyncAnswer("_DeleteAllOrder", record));
  EXPECT_EQ(seen, (std::vector<std::string>{"order bar", "fund view"}));
}

TEST(ViewReceivers, ContractsReadyAndOrderResultsReachEveryListenerEachTime) {
  view_host::ViewReceivers receivers;
  int reloads = 0;
  std::vector<std::string> lines;
  receivers.AddContractsReadyListener([&] { ++reloads; });
  receivers.AddContractsReadyListener([&] { ++reloads; });
  receivers.AddOrderResultReceiver([&](const view_host::OrderResult& result) { lines = result.lines; });
  receivers.NotifyContractsReady();
  receivers.NotifyContractsReady();
  // Two listeners times two notifications gives 4, since each notification calls every listener.
  EXPECT_EQ(reloads, 4);
  receivers.DeliverOrderResult({.callerTag = "0", .failed = false, .lines = {"委托单发送"}, .prompt = ""});
  EXPECT_EQ(lines, std::vector<std::string>{"委托单发送"});
  EXPECT_EQ(receivers.Form(), nullptr);
}

}  // namespace
