// Orders end to end: the order lists of "the panel" go through the order
// submission and the order module's thread to the simulated back end over
// loopback sockets, which fills them and pushes their states back through
// the result-queue pump into the module's follow-up tasks; each kind of task
// runs to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/login.h"
#include "client/push_dispatch.h"
#include "client/quote_subscription.h"
#include "client/subscription_list.h"
#include "client/testing/client_test.h"
#include "order_module/order_module.h"
#include "order_module/order_submission.h"
#include "order_module/testing/order_module_test.h"
#include "transport/transport.h"

namespace {

using engine::SetText;
using order_module_testing::DeliveredResult;
using order_module_testing::ResultShell;
using Texts = std::vector<std::string>;

// Loads the tables an order needs from the back end as the initial download
// loads them.
bool Download(engine_testing::OpenEngine& engine, std::string& error) {
  // The download uses the account in slot 0 and fails at once without it.
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountBySlot(0);
  if (account == nullptr) return false;
  const transport::AccountKey& key = account->key;
  transport::CxDataSet answer;
  // The previous answer is freed before each request, so every load reads only the rows of the
  // request just made; error keeps the failure text.
  const auto ask = [&](transport::RequestPtr request) {
    answer.FreeBlock();
    return engine.AskBackEnd(std::move(request), answer, error);
  };
  // Seats and contracts load first, then the account's trade codes, orders and position details;
  // the first failing request ends the download with false.
  if (!ask(engine.BuildExchangeSeatRequest())) return false;
  engine.LoadExchangeSeats(answer.View());
  if (!ask(engine.BuildContractRequest())) return false;
  engine.LoadContracts(answer.View());
  if (!ask(engine.BuildTradeCodeRequest(key))) return false;
  engine.LoadTradeCodes(answer.View());
  if (!ask(engine.BuildOrderRequest(key))) return false;
  engine.LoadOrders(key.customerNo, answer.View());
  if (!ask(engine.BuildPositionDetailRequest(key))) return false;
  engine.LoadPositionDetails(answer.View());
  // The summary is built from the loaded details, ordinary positions only, and swapped into the
  // engine's table while lock_ is held.
  engine::EngineTable summary;
  engine.BuildPositionSummary(summary, engine::PositionKinds::kOrdinaryOnly);
  std::lock_guard guard(engine.lock_);
  engine.TableAt(engine::Table::kPositionSummary) = std::move(summary);
  return true;
}

class Settings : public order_module::OrderSettingsSource {
 public:
  // Returns a copy of entry, so a setting a test changes before a submission is what that
  // submission reads; no variety rows are given.
  order_module::OrderEntrySettings EntrySettings() const override { return entry; }
  std::span<const std::uint8_t> VarietyParamRows() const override { return {}; }
  order_module::OrderEntrySettings entry;
};

transport::CGlobalStringList List(const Texts& items) {
  transport::CGlobalStringList list;
  for (const std::string& item : items) list.Append(item);
  return list;
}

class OrdersEndToEnd : public client_testing::SimulatedBackEndTest {
 protected:
  // Members are built in declaration order, so module exists before resultShell takes it;
  // installedShell_, declared last, is destroyed first, before the shell it was given.
  OrdersEndToEnd() : resultShell(module), installedShell_(resultShell) {}

  void SetUp() override {
    // Setup runs in order: the simulated back end, version and gateway, login of account 10001,
    // the engine on the real transport calls, the download, readiness, the quote gateway, and last
    // the module's thread, which so finds the tables loaded.
    SimulatedBackEndTest::SetUp();
    resultShell.SetVersionText("5.2.0.1");
    resultShell.SelectGateway("127.0.0.1", server->Port());
    std::string message;
    ASSERT_TRUE(client::Login(message, {transport::kTradingLogin, "10001", "111111"})) << message;
    StartEngine(SendingCallbacks(transport::ExecuteRequest, transport::PostRequest));
    ASSERT_TRUE(Download(engine, message)) << message;
    ASSERT_TRUE(engine.MakeReady());
    client::QuoteServerInfo quoteServers;
    ASSERT_TRUE(client::QueryQuoteServerInfo(quoteServers, message)) << message;
    ASSERT_TRUE(client::LoginQuoteGateway(message, quoteServers)) << message;
    ASSERT_TRUE(module.Start());
  }

  void TearDown() override {
    // The module's thread stops before the back end it sends to is torn down.
    module.Stop();
    SimulatedBackEndTest::TearDown();
  }

  // The main frame's timer: pushes and answers, then the module's results,
  // until `done` holds within the bound.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + client_testing::kBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The receive queue is drained fully each round, so pushed order states reach the module
      // before its results are delivered.
      while (pump.ProcessReceiveQueue()) {
      }
      module.DeliverResults();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::optional<DeliveredResult> NextResult() {
    const std::size_t before = resultShell.results.size();
    // Unlike the fixture's NextResult, a timeout yields nullopt, which each test asserts on before
    // reading the result.
    if (!PumpUntil([&] { return resultShell.results.size() > before; })) return std::nullopt;
    return resultShell.results[before];
  }

  // The account's orders at the back end entered since it started.
  std::vector<simbackend::OrderView> NewOrders() const {
    std::vector<simbackend::OrderView> orders = server->Book("10001")->orders;
    // Orders never sent to the back end keep timesReceived at 0 and are dropped; these are the
    // orders it started with.
    std::erase_if(orders, [](const simbackend::OrderView& order) { return order.timesReceived == 0; });
    return orders;
  }

  order_module::OrderModule module;
  ResultShell resultShell;
  Settings settings;
  order_module::OrderSubmission submission{module, settings};
  client::SubscriptionList subscriptions{client::QuoteSubscriptionSender()};
  // The pump hands pushed order states to the module, which is how its follow-up tasks see fills
  // and cancels.
  client::ReceivePump pump{engine, subscriptions, {.orderStates = &module}};

 private:
  client_testing::ScopedShell installedShell_;
};

TEST_F(OrdersEndToEnd, AMarketOrderFromThePanelGoesOutAtTheLimitPriceAndFills) {
  // SHFE takes no market orders: the buy goes out at the upper limit and
  // fills against the quote at once.
  const Texts panel = {"",  "",         "",     "S", "cu2701", "0", "0", "0",    "1",
                       "0", "81000101", "S001", "0", "0",      "",  "0", "10001"};
  // By index the list holds 3 exchange, 4 contract, 5 buy/sell, 8 lots, 9 price, 10 trade code, 11
  // seat, 12 price type and 16 account; price 0 with type 0 makes it a market buy.
  ASSERT_TRUE(submission.SubmitOrder(List(panel)));
  const std::optional<DeliveredResult> result = NextResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, "0") << result->messages.front();
  // The result comes once the order is sent; the fill is awaited apart, until the first new order
  // reaches state "c".
  ASSERT_TRUE(PumpUntil([&] { return !NewOrders().empty() && NewOrders().front().state == "c"; }));

  const std::vector<simbackend::OrderView> orders = NewOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].contract, "cu2701");
  // Price type "0": it went out as a limit order at the upper limit, not as a market order.
  EXPECT_EQ(orders[0].priceType, "0");
  EXPECT_EQ(orders[0].filled, 1);
  EXPECT_EQ(orders[0].timesReceived, 1u);
  ASSERT_EQ(result->messages.size(), 1u);
  // The message gives the price with two decimals and the number the back end assigned.
  EXPECT_EQ(result->messages[0],
            "委托单发送成功，[10001]买入|开仓|投机|1|" + orders[0].price + ".00|委托单号=" + orders[0].number);
}

TEST_F(OrdersEndToEnd, AReverseOrderOpensAsItsCloseFills) {
  settings.entry.wayOfReverseOrder = 1;
  // Close 2 of the 10 lots of m2705 held and sell 2 to open, both at the
  // market, which DCE takes.
  const Texts reverse = {"",     "",  "",  "D", "m2705", "1", "1", "0", "2", "0",    "01000101",
                         "D001", "0", "0", "",  "2",     "0", "0", "0", "0", "10001"};
  ASSERT_TRUE(submission.SubmitReverseOrder(List(reverse)));
  const std::optional<DeliveredResult> result = NextResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, "0") << result->messages.front();

  const std::vector<simbackend::OrderView> orders = NewOrders();
  ASSERT_EQ(orders.size(), 2u);
  // The close (openClose "1") goes before the open ("0"); both sell 2 lots at the market, price
  // type "1".
  EXPECT_EQ(orders[0].openClose, "1");
  EXPECT_EQ(orders[1].openClose, "0");
  for (const simbackend::OrderView& order : orders) {
    EXPECT_EQ(order.buySell, "1");
    EXPECT_EQ(order.priceType, "1");
    EXPECT_EQ(order.lots, 2);
    EXPECT_EQ(order.timesReceived, 1u);
  }
  EXPECT_EQ(orders[0].filled, 2);
  // Only the close's fill is checked; the result has one message per order sent.
  EXPECT_EQ(result->messages.size(), 2u);
}

TEST_F(OrdersEndToEnd, ACloseShortOfLotsCancelsThePendingOrderAtTheBackEndFirst) {
  // Auto-cancel with closable checking makes the close cancel the waiting order before it closes.
  settings.entry.enableAutoDelOrder = true;
  settings.entry.autoDelOrderType = order_module::kCheckClosable;
  // One lot of IF2612 is held, and the data's order 1006, a sell to open,
  // waits: closing 2 lots cancels it first, then closes the one lot.
  const Texts panel = {"",       "",         "",     "J", "IF2612", "1", "1", "0",    "2",
                       "3900.0", "31000101", "J001", "0", "0",      "",  "0", "10001"};
  ASSERT_TRUE(submission.SubmitOrder(List(panel)));
  const std::optional<DeliveredResult> result = NextResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, "0") << result->messages.back();
  const std::string order1006 = "席位代码=J001, 下单席位=J001, 委托单号=1006";
  // Of the six lines, 1 and 3 report the cancel request and its confirmation, 4 the cut of the
  // close from 2 lots to the 1 held.
  ASSERT_EQ(result->messages.size(), 6u);
  EXPECT_EQ(result->messages[1], "撤单请求发送成功(" + order1006 + ")");
  EXPECT_EQ(result->messages[3], "撤单成功：" + order1006);
  EXPECT_EQ(result->messages[4], "平仓总手数大于可平仓总手数，调整平仓总手数：2 -> 1");

  const std::vector<simbackend::OrderView> book = server->Book("10001")->orders;
  const auto cancelled =
      std::find_if(book.begin(), book.end(), [](const auto& order) { return order.number == "1006"; });
  ASSERT_NE(cancelled, book.end());
  // Order 1006 stays in the book as cancelled, "d"; the only new order is a 1-lot close.
  EXPECT_EQ(cancelled->state, "d");
  const std::vector<simbackend::OrderView> orders = NewOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].openClose, "1");
  EXPECT_EQ(orders[0].lots, 1);
}

TEST_F(OrdersEndToEnd, AChangeOfPriceCancelsTheOrderAtTheBackEndAndSendsItAgain) {
  // The data's order 1010 buys a cu2702 call at 1500 and waits.
  const Texts changePrice = {"",  "",  "",     "1010",     "S001", "S001", "S", "cu2702C76000", "0", "0",
                             "0", "1", "1510", "81000101", "0",    "0",    "",  "10001"};
  // By index: 3 the order to replace, 4 and 5 its seats, 7 the contract, 12 the new price 1510.
  ASSERT_TRUE(submission.SubmitChangePriceOrder(List(changePrice)));
  const std::optional<DeliveredResult> result = NextResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, "0") << result->messages.back();

  const std::vector<simbackend::OrderView> book = server->Book("10001")->orders;
  const auto replaced =
      std::find_if(book.begin(), book.end(), [](const auto& order) { return order.number == "1010"; });
  ASSERT_NE(replaced, book.end());
  // The old order is cancelled and a new one entered for the same contract at 1510.
  EXPECT_EQ(replaced->state, "d");
  const std::vector<simbackend::OrderView> orders = NewOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].contract, "cu2702C76000");
  EXPECT_EQ(orders[0].price, "1510");
  EXPECT_EQ(result->messages.back(), "改价单发送成功：买入开仓，1手，1510元(委托号 = " + orders[0].number + ")");
}

TEST_F(OrdersEndToEnd, AProfitLossOrderStandsOnItsOpeningOrder) {
  // A one-lot opening buy carrying stop-loss and take-profit values: the module sends the opening
  // order, then places the profit/loss order on it.
  order_module::ProfitLossTask task;
  SetText(task.order.customerNo, "10001");
  SetText(task.order.exchange, "S");
  SetText(task.order.contractCode, "cu2701");
  SetText(task.order.buySell, "0");
  SetText(task.order.openClose, "0");
  SetText(task.order.hedge, "0");
  SetText(task.order.lots, "1");
  SetText(task.order.price, "72000");  // below the market: it waits
  SetText(task.order.tradeCode, "81000101");
  SetText(task.order.seat, "S001");
  task.stopLoss = "100";
  task.takeProfit = "200";
  task.closeMethod = "0";
  task.priceMode = "1";
  task.triggerPrice = "0";
  std::string message;
  // A refusal returns false with its reason in message.
  ASSERT_TRUE(module.AddProfitLossOrderTask(task, message)) << message;
  const std::optional<DeliveredResult> result = NextResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, "0") << result->messages.back();

  const simbackend::AccountView book = *server->Book("10001");
  ASSERT_EQ(book.profitLossOrders.size(), 1u);
  const std::vector<simbackend::OrderView> orders = NewOrders();
  ASSERT_EQ(orders.size(), 1u);
  // The profit/loss order names its opening order by that order's back end number.
  EXPECT_EQ(book.profitLossOrders[0].openingOrder, orders[0].number);
  EXPECT_EQ(result->messages.back(),
            "盈损单发送成功：开仓委托号 = " + orders[0].number + "，盈损单号 = " + book.profitLossOrders[0].number);
}

}  // namespace
