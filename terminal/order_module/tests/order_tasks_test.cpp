// The follow-up tasks against a scripted back end and a scripted user: what
// each sends, in which pieces, after which confirmations, and the result
// its messages make.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "order_module/testing/order_module_test.h"
#include "platform/format.h"
#include "platform/testing/fake_clock.h"

namespace {

using namespace order_module_testing;
using engine::SetText;
using engine::Table;
using order_module::CloseOrderTask;
using order_module::OrderRecord;
using Texts = std::vector<std::string>;

// Starts from an empty record and sets every text field for kAccount on S001 with trade code TC01,
// price type and deal attribute "0".
OrderRecord CopperOrder(const char* buySell, const char* openClose, const char* lots, const char* price) {
  OrderRecord order{};
  SetText(order.customerNo, kAccount);
  SetText(order.exchange, "S");
  SetText(order.contractCode, "cu2701");
  SetText(order.buySell, buySell);
  SetText(order.openClose, openClose);
  SetText(order.hedge, "0");
  SetText(order.lots, lots);
  SetText(order.price, price);
  SetText(order.tradeCode, "TC01");
  SetText(order.seat, "S001");
  SetText(order.priceType, "0");
  SetText(order.dealAttribute, "0");
  return order;
}

std::string Sent(const char* what, const char* lots, const char* price, const char* orderNo) {
  // The send line the module writes per order: account, direction|open/close|hedge, lots, price
  // and the back end's number.
  return std::string("委托单发送成功，[10001]") + what + "|" + lots + "|" + price + "|委托单号=" + orderNo;
}

// The keys by which cancel messages name order 701.
constexpr const char* kOrder701 = "席位代码=S001, 下单席位=S001, 委托单号=701";

class OrderTasks : public OrderModuleTest {
 protected:
  // Hands an opening order to the module and waits for its result: each
  // task handed over before has had its turn after this call began.
  void RunAnotherTask() {
    CloseOrderTask opening;
    opening.order = CopperOrder("0", "0", "1", "76500");
    opening.checkMode = order_module::kOpeningOrder;
    std::string message;
    ASSERT_TRUE(module.AddCloseAutoCancelTask(opening, message)) << message;
    // An opening order needs neither held lots nor cancels, so its result comes without any state
    // being queued.
    EXPECT_EQ(NextResult().code, "0");
  }
};

TEST_F(OrderTasks, ACloseShortOfLotsCancelsItsAccountsPendingOrdersThenClosesTodayFirstInPieces) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "1", "0"));
  // 6 lots held, 4 of them bought today.
  engine.Add(Table::kPositionSummary, Position("0", 6, 4));
  engine.Add(Table::kOrders, Order(kAccount, "701", "1", "0", "a", 2));
  engine.Add(Table::kOrders, Order("20001", "702", "1", "0", "a", 2));   // another account's
  engine.Add(Table::kOrders, Order(kAccount, "703", "1", "0", "c", 1));  // no longer pending

  CloseOrderTask task;
  // Tag and prompt come back unchanged in the result.
  task.caller = {.tag = 7, .prompt = "平仓"};
  task.order = CopperOrder("1", "1", "10", "76500");
  task.checkMode = order_module::kCheckClosable;
  // Today's lots close apart and first, in sends of at most 3 lots, after one confirmation.
  task.splitCloseToday = true;
  task.todayFirst = true;
  task.lotsPerSend = 3;
  task.confirm = true;
  // One yes for the single question covering all pieces.
  user.WillAnswer({true});
  std::string message;
  ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;

  ASSERT_TRUE(WaitForRequests(5012, 1));
  // Only 701 is cancelled: 702 is another account's and 703's state "c" is not pending.
  EXPECT_EQ(Parameters(5012, 12), Texts{"701"});
  EXPECT_TRUE(Requests(5011).empty()) << "nothing is sent before the cancel is confirmed";
  // 701 reported cancelled with both lots left: the close may now go out.
  QueueState("701", "d", "2", "2");

  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.tag, "7");
  EXPECT_EQ(result.code, "0");
  EXPECT_EQ(result.prompt, "平仓");
  // The close of 10 is cut to the 6 held; today's 4 go first as pieces of 3 and 1 with code "2",
  // then the 2 older lots with code "1", as orders 801 to 803.
  EXPECT_EQ(Parameters(5011, 10), (Texts{"3", "1", "2"}));
  EXPECT_EQ(Parameters(5011, 8), (Texts{"2", "2", "1"}));
  // Parameter 20 stays empty on these closes; elsewhere a confirmed opening order sends "A" and a
  // profit/loss opening order "N".
  EXPECT_EQ(Parameters(5011, 20), (Texts{"", "", ""}));
  EXPECT_EQ(result.messages,
            (Texts{std::string("撤销委托单：") + kOrder701, std::string("撤单请求发送成功(") + kOrder701 + ")",
                   "等待交易所撤单回报......", std::string("撤单成功：") + kOrder701,
                   "平仓总手数大于可平仓总手数，调整平仓总手数：10 -> 6", Sent("卖出|平今|投机", "3", "76500", "801"),
                   Sent("卖出|平今|投机", "1", "76500", "802"), Sent("卖出|平仓|投机", "2", "76500", "803")}));
  // The pieces alike but for their lots are confirmed as one order.
  const std::string closeToday =
      "\n\n　客户号：10001\n　交易所：上期所\n　席位号：S001\n交易编码：TC01\n　　合约：cu2701\n　　操作：投机  卖出 "
      "平今\n　　价格：76500\n　　数量：4";
  const std::string close =
      "\n\n　客户号：10001\n　交易所：上期所\n　席位号：S001\n交易编码：TC01\n　　合约：cu2701\n　　操作：投机  卖出 "
      "平仓\n　　价格：76500\n　　数量：2";
  // The question shows the close-today part with 4 lots, then the close part with 2.
  EXPECT_EQ(user.Questions(), Texts{closeToday + close});
}

TEST_F(OrderTasks, CancelsNotConfirmedWithinTheWaitAreAskedFor) {
  // Each case sets what the state query (5010) answers for 701 once the wait runs out: "e" ends
  // the task with a timeout and 99999, "d" with success.
  const struct {
    const char* askedState;
    const char* code;
    const char* line;
  } cases[] = {
      // The failed close first: the close sent afterwards would be pending.
      {"e", "99999", "撤单超时："},
      {"d", "0", "撤单成功："},
  };
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "1", "0"));
  engine.Add(Table::kPositionSummary, Position("0", 6, 0));
  engine.Add(Table::kOrders, Order(kAccount, "701", "1", "0", "a", 2));
  // The clock starts at tick 1000; ticks are milliseconds, so the 2000 added below is the 2 s
  // wait.
  platform::FakeClock clock({2026, 12, 10, 5, 9, 30, 0, 0}, 1000);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.askedState);
    // Set per case, so the second case's query answers "d".
    backEnd.Answer(5010, {client_testing::AnswerLine(9, {{5, "701"}, {6, "S001"}, {8, test.askedState}})});
    CloseOrderTask task;
    task.order = CopperOrder("1", "1", "10", "76500");
    task.checkMode = order_module::kCancelPending;
    std::string message;
    // Counted first, since the request log keeps the earlier case's cancel.
    const std::size_t cancels = Requests(5012).size();
    ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
    ASSERT_TRUE(WaitForRequests(5012, cancels + 1));
    // The wait counts from the cancel's answer.
    ASSERT_NO_FATAL_FAILURE(RunAnotherTask());
    // The cancel was answered at tick 1000, so 2000 ticks later its wait has run out.
    clock.SetTick(1000 + 2000);
    // A part filled meanwhile: the state moved, the task looks again.
    QueueState("701", "p", "2", "1");
    const DeliveredResult result = NextResult();
    EXPECT_EQ(result.code, test.code);
    ASSERT_GE(result.messages.size(), 4u);
    // Message 3 holds the outcome: a timeout for "e", a confirmed cancel for "d".
    EXPECT_EQ(result.messages[3], std::string(test.line) + kOrder701);
    // Back to the start tick for the next case.
    clock.SetTick(1000);
  }
  EXPECT_EQ(Parameters(5010, 5), (Texts{"701", "701"}));
  // Three sends: one opening order per RunAnotherTask, and the close of the "d" case.
  EXPECT_EQ(Requests(5011).size(), 3u) << "only the settled cancel lets the close go out";
  module.Stop();  // before the clock goes
}

TEST_F(OrderTasks, TheWaitForACancelCountsFromItsSend) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "1", "0"));
  engine.Add(Table::kPositionSummary, Position("0", 6, 0));
  platform::FakeClock clock({2026, 12, 10, 5, 9, 30, 0, 0}, 1000);
  // Each cancel takes 1.5 s to be answered.
  backEnd.Answer(5012, [&clock](const engine_testing::SentRequest&) {
    // Moving the clock inside the answer makes the cancel's answer arrive at 2500, 1500 after its
    // send at 1000.
    clock.SetTick(2500);
    return std::vector<std::string>{"A|m|1|Y|"};
  });
  // The state query always reports 701 cancelled.
  backEnd.Answer(5010, {client_testing::AnswerLine(9, {{5, "701"}, {6, "S001"}, {8, "d"}})});
  const struct {
    const char* task;
    std::function<bool(std::string& message)> add;
  } cases[] = {
      {"close",
       [this](std::string& message) {
         CloseOrderTask task;
         task.order = CopperOrder("1", "1", "2", "76500");
         task.checkMode = order_module::kCancelPending;
         return module.AddCloseAutoCancelTask(task, message);
       }},
      {"change of price",
       [this](std::string& message) {
         order_module::ChangePriceTask task;
         task.orderNo = "701";
         task.orderingSeat = "S001";
         task.order = CopperOrder("1", "1", "2", "76600");
         return module.AddChangePriceOrderTask(task, message);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.task);
    // Each case starts from a pending 701 at tick 1000.
    engine.Replace(Table::kOrders, Order(kAccount, "701", "1", "0", "a", 2));
    clock.SetTick(1000);
    const std::size_t cancels = Requests(5012).size();
    const std::size_t asked = Requests(5010).size();
    std::string message;
    ASSERT_TRUE(test.add(message)) << message;
    ASSERT_TRUE(WaitForRequests(5012, cancels + 1));
    ASSERT_NO_FATAL_FAILURE(RunAnotherTask());

    // 2 s after the task began, 0.5 s after the cancel was answered: the
    // waiting task looks again.
    clock.SetTick(3000);
    ASSERT_NO_FATAL_FAILURE(RunAnotherTask());
    // At 3000 the cancel is 2 s past its send yet nothing was asked, so the wait is not counted
    // from the send.
    EXPECT_EQ(Requests(5010).size(), asked) << "the state was asked for within the wait";

    // The 2 s wait is over: the state moved, the task looks again and asks.
    clock.SetTick(4500);
    QueueState("701", "p", "2", "1");
    const DeliveredResult result = NextResult();
    EXPECT_EQ(result.code, "0");
    EXPECT_EQ(Requests(5010).size(), asked + 1);
  }
  module.Stop();  // before the clock goes
}

TEST_F(OrderTasks, AnOpeningOrderGoesOutInPiecesOnceTheUserAgrees) {
  // The same task runs twice, answered yes and then no.
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    CloseOrderTask task;
    task.order = CopperOrder("0", "0", "7", "76500");
    task.checkMode = order_module::kOpeningOrder;
    // 7 lots in sends of at most 3: 3, 3 and 1.
    task.lotsPerSend = 3;
    task.confirm = true;
    user.WillAnswer({yes});
    const std::size_t sent = Requests(5011).size();
    std::string message;
    ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
    const DeliveredResult result = NextResult();
    const std::vector<std::string> lots = Parameters(5011, 10);
    if (yes) {
      EXPECT_EQ(result.code, "0");
      EXPECT_EQ(Texts(lots.begin() + static_cast<std::ptrdiff_t>(sent), lots.end()), (Texts{"3", "3", "1"}));
      // The last piece carries "A" in parameter 20.
      EXPECT_EQ(Parameters(5011, 20).back(), "A");
    } else {
      // A no sends nothing and ends the task with 99999 and the cancel line.
      EXPECT_EQ(result.code, "99999");
      EXPECT_EQ(result.messages, Texts{"委托被取消！\t\t"});
      EXPECT_EQ(lots.size(), sent);
    }
  }
  // Each pass asks one question showing all 7 lots, not the pieces.
  EXPECT_EQ(user.Questions(), Texts(2, "      合约：cu2701\n　　操作：买入  开仓  投机\n　　价格：76500\n　　数量：7"));
}

TEST_F(OrderTasks, TheOneKeyModeDecidesWhatACloseBecomes) {
  // Each case sells 2 lots against a long position; parameter 8 is the sent code. In kCloseOrOpen,
  // code "3" with 5 held and 2 today closes today's 2 as "2" where the seat closes today apart,
  // and as "1" where it does not; with nothing held it opens, "0".
  const struct {
    int oneKeyMode;
    const char* openClose;
    int heldLots;
    int todayLots;
    const char* closeTodaySeat;
    Texts sentCodes;      // one per order sent
    const char* refusal;  // when nothing is sent
  } cases[] = {
      {order_module::kCloseOrOpen, "3", 0, 0, "1", {"0"}, nullptr},
      {order_module::kCloseOrOpen, "1", 0, 0, "1", {}, "不能进行平仓，持仓手数为零!"},
      {order_module::kOrdinary, "1", 0, 0, "1", {}, "可平仓投机手数为零！"},
      {order_module::kCloseOrOpen, "3", 5, 2, "1", {"2"}, nullptr},
      {order_module::kCloseOrOpen, "3", 5, 2, "0", {"1"}, nullptr},
      {order_module::kCloseOrOpen, "2", 5, 0, "1", {}, "不能进行平今，可平今手数为零!"},
      {order_module::kCloseOrOpen, "2", 5, 2, "0", {}, "不能进行平今，该合约不支持平今!"},
      {order_module::kCloseOrOpen, "4", 5, 0, "1", {}, "开平标志'4'无效！"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.openClose) + " in one-key mode " + std::to_string(test.oneKeyMode));
    // Replacing the seat and position rows isolates each case.
    engine.Replace(Table::kExchangeSeats, Seat("S", "S001", test.closeTodaySeat, "0"));
    engine.Replace(Table::kPositionSummary, Position("0", test.heldLots, test.todayLots));
    CloseOrderTask task;
    task.order = CopperOrder("1", test.openClose, "2", "76500");
    task.oneKeyMode = test.oneKeyMode;
    const std::size_t sent = Requests(5011).size();
    std::string message;
    ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
    const DeliveredResult result = NextResult();
    const Texts codes = Parameters(5011, 8);
    EXPECT_EQ(Texts(codes.begin() + static_cast<std::ptrdiff_t>(sent), codes.end()), test.sentCodes);
    if (test.refusal) {
      // A refusal sends nothing and ends the task with 99999 and its single reason line.
      EXPECT_EQ(result.code, "99999");
      EXPECT_EQ(result.messages, Texts{test.refusal});
    } else {
      EXPECT_EQ(result.code, "0");
    }
  }
}

// Where today's lots and older ones close apart, a close that takes more
// than one kind holds closes each kind; the setting only orders them.
TEST_F(OrderTasks, ACloseOfBothKindsOfLotsClosesEachKindWhereTheExchangeTellsThemApart) {
  // With 1 older and 1 today lot, a 2-lot close splits into a code "1" and a code "2" piece of 1
  // lot each, ordered by todayFirst; a 1-lot close takes only the kind that comes first; without
  // splitCloseToday the 2 lots go as one code "1" order.
  const struct {
    const char* name;
    bool splitCloseToday;
    bool todayFirst;
    const char* lots;
    Texts sentCodes;
    Texts sentLots;
  } cases[] = {
      {"older lots first", true, false, "2", {"1", "2"}, {"1", "1"}},
      {"today's first", true, true, "2", {"2", "1"}, {"1", "1"}},
      {"the older lots cover it", true, false, "1", {"1"}, {"1"}},
      {"today's cover it", true, true, "1", {"2"}, {"1"}},
      {"one kind of close at the exchange", false, false, "2", {"1"}, {"2"}},
  };
  // One lot bought before today, one today.
  engine.Add(Table::kPositionSummary, Position("0", 2, 1));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CloseOrderTask task;
    task.order = CopperOrder("1", "1", test.lots, "76500");
    task.splitCloseToday = test.splitCloseToday;
    task.todayFirst = test.todayFirst;
    const std::size_t sent = Requests(5011).size();
    std::string message;
    ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
    EXPECT_EQ(NextResult().code, "0");
    // Drops the requests of earlier cases.
    const auto since = [&](const Texts& all) {
      return Texts(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end());
    };
    EXPECT_EQ(since(Parameters(5011, 8)), test.sentCodes);
    EXPECT_EQ(since(Parameters(5011, 10)), test.sentLots);
  }
}

TEST_F(OrderTasks, AReverseWithNothingToCloseInOneKeyModeTwoOnlyOpens) {
  // This seat does not close today apart.
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "0", "0"));
  order_module::ReverseOrderTask task;
  task.close.order = CopperOrder("1", "1", "5", "76500");
  // kCloseOrNothing with nothing held: the close is dropped and only the open goes, 3 lots at
  // 76400.
  task.close.oneKeyMode = order_module::kCloseOrNothing;
  task.close.confirm = true;
  task.openAfterFills = true;
  task.openLots = "3";
  task.openPrice = "76400";
  user.WillAnswer({true});
  std::string message;
  ASSERT_TRUE(module.AddReverseOrderTask(task, message)) << message;
  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, "0");
  EXPECT_EQ(Parameters(5011, 8), Texts{"0"});
  EXPECT_EQ(Parameters(5011, 10), Texts{"3"});
  // The question shows only the open, with the exchange named from the seat row.
  EXPECT_EQ(user.Questions(),
            Texts{"　客户号：10001\n　交易所：上期所\n　席位号：S001\n交易编码：TC01\n　　合约：cu2701\n　"
                  "　操作：投机  卖出 开仓\n　　价格：76400\n　　数量：3"});
}

TEST_F(OrderTasks, AReverseOrderOpensEachFillOfItsCloseOnceWhateverPushesRepeat) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "0", "0"));
  engine.Add(Table::kPositionSummary, Position("0", 5, 0));
  order_module::ReverseOrderTask task;
  task.close.order = CopperOrder("1", "1", "5", "76500");
  // With openAfterFills each open is sent for lots the close has filled, not at once.
  task.openAfterFills = true;
  task.openLots = "5";
  task.openPrice = "76400";
  task.openPriceType = "0";
  task.openDealAttribute = "0";
  std::string message;
  ASSERT_TRUE(module.AddReverseOrderTask(task, message)) << message;

  ASSERT_TRUE(WaitForRequests(5011, 1));
  // Close 801 has 5 lots with 3 left: 2 filled, so an open of 2 goes out.
  QueueState("801", "p", "5", "3");
  ASSERT_TRUE(WaitForRequests(5011, 2));
  // The same fill reported again, then the rest.
  QueueState("801", "p", "5", "3");
  // The repeat adds no fill; this last report leaves 0, so 5 filled less the 2 already opened
  // gives an open of 3.
  QueueState("801", "c", "5", "0");

  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, "0");
  // Lots 5, 2, 3: the close at 76500, then two opens at 76400, all selling.
  EXPECT_EQ(Parameters(5011, 10), (Texts{"5", "2", "3"}));
  EXPECT_EQ(Parameters(5011, 8), (Texts{"1", "0", "0"}));
  EXPECT_EQ(Parameters(5011, 7), (Texts{"1", "1", "1"}));
  EXPECT_EQ(Parameters(5011, 11), (Texts{"76500", "76400", "76400"}));
  EXPECT_EQ(result.messages,
            (Texts{Sent("卖出|平仓|投机", "5", "76500", "801"), Sent("卖出|开仓|投机", "2", "76400", "802"),
                   Sent("卖出|开仓|投机", "3", "76400", "803")}));
}

TEST_F(OrderTasks, AReverseCancelsThePendingOrdersOfItsDirectionAsACloseDoes) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "0", "0"));
  engine.Add(Table::kPositionSummary, Position("0", 5, 0));
  engine.Add(Table::kOrders, Order(kAccount, "701", "1", "0", "a", 2));
  order_module::ReverseOrderTask task;
  task.close.order = CopperOrder("1", "1", "5", "76500");
  // kCancelPending on the close leg cancels pending orders before the close.
  task.close.checkMode = order_module::kCancelPending;
  task.openLots = "5";
  task.openPrice = "76400";
  std::string message;
  ASSERT_TRUE(module.AddReverseOrderTask(task, message)) << message;
  ASSERT_TRUE(WaitForRequests(5012, 1));
  // Nothing is sent until 701's cancel is reported.
  EXPECT_EQ(Parameters(5012, 12), Texts{"701"});
  EXPECT_TRUE(Requests(5011).empty());
  QueueState("701", "d", "2", "2");
  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, "0");
  // Without openAfterFills the open follows the close at once, with no fill reported for 801.
  EXPECT_EQ(Parameters(5011, 8), (Texts{"1", "0"}));
}

TEST_F(OrderTasks, AReverseWhoseCloseIsCancelledUnfilledFails) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "0", "0"));
  engine.Add(Table::kPositionSummary, Position("0", 5, 0));
  order_module::ReverseOrderTask task;
  task.close.order = CopperOrder("1", "1", "5", "76500");
  task.openAfterFills = true;
  task.openLots = "5";
  task.openPrice = "76400";
  std::string message;
  ASSERT_TRUE(module.AddReverseOrderTask(task, message)) << message;
  ASSERT_TRUE(WaitForRequests(5011, 1));
  // 801 cancelled with all 5 lots left: nothing filled, so nothing opens and the task fails.
  QueueState("801", "d", "5", "5");
  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, "99999");
  EXPECT_EQ(result.messages.back(), "委托被撤消，或错误委托！");
  // Only the close was ever sent.
  EXPECT_EQ(Requests(5011).size(), 1u);
}

TEST_F(OrderTasks, AChangeOfPriceResendsWhatTheCancelLeftAndNothingOfAFilledOrder) {
  // Cases: "c" with 0 left filled fully, so nothing is resent and the task fails; "d" with 5 left
  // resends 5; "b" with 2 left resends 2.
  const struct {
    const char* orderNo;
    const char* state;
    const char* remaining;
    const char* code;
    const char* resentLots;  // null: nothing sent again
  } cases[] = {
      {"701", "c", "0", "99999", nullptr},
      {"702", "d", "5", "0", "5"},
      {"703", "b", "2", "0", "2"},  // 3 lots filled before the cancel
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.state);
    // Each case adds its own pending buy of 5 lots.
    engine.Add(Table::kOrders, Order(kAccount, test.orderNo, "0", "0", "a", 5));
    order_module::ChangePriceTask task;
    task.caller.tag = 3;
    task.orderNo = test.orderNo;
    task.orderingSeat = "S001";
    task.order = CopperOrder("0", "0", "5", "76600");
    const std::size_t cancels = Requests(5012).size();
    const std::size_t sent = Requests(5011).size();
    std::string message;
    ASSERT_TRUE(module.AddChangePriceOrderTask(task, message)) << message;
    ASSERT_TRUE(WaitForRequests(5012, cancels + 1));
    EXPECT_EQ(Parameters(5012, 12).back(), test.orderNo);
    QueueState(test.orderNo, test.state, "5", test.remaining);

    const DeliveredResult result = NextResult();
    EXPECT_EQ(result.code, test.code);
    const std::string keys = std::string("席位代码=S001, 下单席位=S001, 委托单号=") + test.orderNo;
    // Six lines when an order is resent, four when the old one had filled.
    ASSERT_EQ(result.messages.size(), test.resentLots ? 6u : 4u);
    EXPECT_EQ(result.messages[0], "撤销委托单：" + keys);
    if (!test.resentLots) {
      EXPECT_EQ(result.messages[3], "该委托单已经全部成交：" + keys);
      EXPECT_EQ(Requests(5011).size(), sent);
      continue;
    }
    EXPECT_EQ(result.messages[3], "撤单成功：" + keys);
    ASSERT_EQ(Requests(5011).size(), sent + 1);
    EXPECT_EQ(Parameters(5011, 10).back(), test.resentLots);
    EXPECT_EQ(Parameters(5011, 11).back(), "76600");
    // Sends are numbered from 801 in order, so the resend gets 801 plus the sends before it.
    const std::string orderNo = std::to_string(801 + sent);
    EXPECT_EQ(result.messages[5],
              std::string("改价单发送成功：买入开仓，") + test.resentLots + "手，76600元(委托号 = " + orderNo + ")");
  }
}

// The user is asked before anything is cancelled: a "no" leaves the old
// order working, a "yes" cancels and sends again. The question names the
// exchange, not its one-letter id.
TEST_F(OrderTasks, AChangeOfPriceAsksBeforeItCancels) {
  engine.Add(Table::kExchangeSeats, Seat("S", "S001", "1", "0"));
  const std::string question =
      "　交易所：上期所\n　席位号：S001\n交易编码：TC01\n　　合约：cu2701\n　　操作：投机  买入 "
      "开仓\n　　价格：76600\n　　数量：5";
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    // A different order per pass, so the order left working by the no pass is not the one the yes
    // pass cancels.
    const char* orderNo = yes ? "712" : "711";
    engine.Add(Table::kOrders, Order(kAccount, orderNo, "0", "0", "a", 5));
    order_module::ChangePriceTask task;
    task.orderNo = orderNo;
    task.orderingSeat = "S001";
    task.order = CopperOrder("0", "0", "5", "76600");
    task.confirm = true;
    user.WillAnswer({yes});
    const std::size_t cancels = Requests(5012).size();
    const std::size_t questions = user.Questions().size();
    std::string message;
    ASSERT_TRUE(module.AddChangePriceOrderTask(task, message)) << message;
    if (!yes) {
      const DeliveredResult result = NextResult();
      EXPECT_EQ(result.code, "99999");
      EXPECT_EQ(result.messages, Texts{"委托被取消！\t\t"});
      EXPECT_EQ(Requests(5012).size(), cancels) << "the old order stays working";
    } else {
      ASSERT_TRUE(WaitForRequests(5012, cancels + 1));
      EXPECT_EQ(user.Questions().size(), questions + 1) << "asked before the cancel went out";
      QueueState(orderNo, "d", "5", "5");
      EXPECT_EQ(NextResult().code, "0");
    }
    ASSERT_EQ(user.Questions().size(), questions + 1);
    // Both passes ask the same question, the exchange named since a seat row was added.
    EXPECT_EQ(user.Questions().back(), question);
  }
}

TEST_F(OrderTasks, AProfitLossOrderFollowsItsOpeningOrder) {
  // The placing of the profit/loss order (5473) is answered with number PL9.
  backEnd.Answer(5473, {client_testing::AnswerLine(40, {{5, "PL9"}})});
  order_module::ProfitLossTask task;
  task.order = CopperOrder("0", "0", "2", "76500");
  task.stopLoss = "100";
  task.takeProfit = "200";
  task.closeMethod = "1";
  task.closeDifference = "10";
  task.priceMode = "1";
  task.triggerPrice = "0";
  task.triggerCount = "3";
  task.floatingStopLoss = "50";
  task.confirm = true;
  user.WillAnswer({true});
  std::string message;
  ASSERT_TRUE(module.AddProfitLossOrderTask(task, message)) << message;

  const DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, "0");
  // The opening order goes out with "N" in parameter 20.
  EXPECT_EQ(Parameters(5011, 20), Texts{"N"});
  const std::vector<std::vector<std::string>> placed = Requests(5473);
  ASSERT_EQ(placed.size(), 1u);
  // From index 8 the placing carries the opening order's number 801, then the task's values.
  EXPECT_EQ(Texts(placed[0].begin() + 8, placed[0].end()),
            (Texts{"801", "100", "200", "1", "10", "", "S", "S001", "1", "0", "3", "50"}));
  EXPECT_EQ(result.messages.back(), "盈损单发送成功：开仓委托号 = 801，盈损单号 = PL9");
  // No seat row is added here, so the question shows the exchange's id "S".
  EXPECT_EQ(
      user.Questions(),
      Texts{"　交易所：S\n　席位号：S001\n交易编码：TC01\n　　合约：cu2701\n　　操作：投机  买入  开仓\n　　价格："
            "76500\n　　数量：2\n\n止损价差：100\n止盈价差：200\n浮动止损：50\n平仓方式：加减买卖价，平仓反向价差 = "
            "10\n触发价格：最新价\n触发次数：3"});
}

// A request that went out and got no answer may have been done: its task
// says so, never that it failed, and nothing of the task goes out after it,
// least of all the same order again.
TEST_F(OrderTasks, ARequestWithoutAnAnswerIsOfUnknownOutcomeAndEndsItsTask) {
  constexpr const char* kTimedOut =
      "结果未知（等待请求[功能号%d]的应答超时（15000毫秒）！），后台可能已经执行，请勿重复操作，"
      "恢复应答后将重新下载帐户数据。";
  // The title followed by the timeout text with the function number in its %d.
  const auto unknown = [&](const char* title, int function) { return title + platform::Format(kTimedOut, function); };

  // An opening order in pieces: its first piece is the last.
  backEnd.LoseAnswers(5011);
  CloseOrderTask opening;
  opening.order = CopperOrder("0", "0", "7", "76500");
  opening.checkMode = order_module::kOpeningOrder;
  opening.lotsPerSend = 3;
  std::string message;
  ASSERT_TRUE(module.AddCloseAutoCancelTask(opening, message)) << message;
  DeliveredResult result = NextResult();
  EXPECT_EQ(result.code, std::to_string(transport::kUnansweredCode));
  EXPECT_EQ(result.messages,
            Texts{"委托状态未知，请查看委托单：[10001]买入|开仓|投机|3|76500|" + unknown("委托发送", 5011)});
  // The first 3-lot piece is the only send; the rest of the 7 lots never goes out.
  EXPECT_EQ(Requests(5011).size(), 1u);
  EXPECT_EQ(engine.GetEngineState(), engine::EngineState::kReconnectDownload) << "the account is downloaded again";
  // Readied again before the next task.
  ASSERT_TRUE(engine.MakeReady());

  // A change of price whose cancel got no answer sends no new order.
  backEnd.AnswerAgain();
  backEnd.LoseAnswers(5012);
  engine.Add(Table::kOrders, Order(kAccount, "701", "0", "0", "a", 5));
  order_module::ChangePriceTask change;
  change.orderNo = "701";
  change.orderingSeat = "S001";
  change.order = CopperOrder("0", "0", "5", "76600");
  ASSERT_TRUE(module.AddChangePriceOrderTask(change, message)) << message;
  result = NextResult();
  // Just two lines: the cancel and its unknown outcome; no resend follows.
  EXPECT_EQ(result.messages, (Texts{std::string("撤销委托单：") + kOrder701,
                                    std::string("撤单请求结果未知(") + kOrder701 + ")：" + unknown("撤单", 5012)}));
  ASSERT_TRUE(engine.MakeReady());
  RunAnotherTask();
  EXPECT_EQ(Requests(5012).size(), 1u);
  // The cancel was not sent again; the two sends are the lost piece and RunAnotherTask's order.
  EXPECT_EQ(Requests(5011).size(), 2u) << "only the order of the task run after it";

  // A profit/loss order whose answer never came.
  backEnd.AnswerAgain();
  backEnd.LoseAnswers(5473);
  order_module::ProfitLossTask profitLoss;
  profitLoss.order = CopperOrder("0", "0", "2", "76500");
  ASSERT_TRUE(module.AddProfitLossOrderTask(profitLoss, message)) << message;
  result = NextResult();
  EXPECT_NE(result.code, "0");
  EXPECT_EQ(result.messages.back(), "盈损单状态未知，请查看委托单(开仓委托号 = 802)：" + unknown("下盈损单", 5473));
  EXPECT_EQ(Requests(5473).size(), 1u);
  // No line may read as a failure.
  for (const std::string& line : result.messages) EXPECT_EQ(line.find("失败"), std::string::npos) << line;
}

TEST_F(OrderTasks, TasksTheModuleCannotCarryOutAreRefused) {
  engine.Add(Table::kOrders, Order(kAccount, "701", "0", "0", "a", 5));
  CloseOrderTask close;
  close.order = CopperOrder("1", "1", "1", "76500");
  // kCloseOrNothing is refused on a plain close though a reverse accepts it; kCloseOrOpen is the
  // other way round.
  close.oneKeyMode = order_module::kCloseOrNothing;
  order_module::ReverseOrderTask reverse;
  reverse.close.oneKeyMode = order_module::kCloseOrOpen;
  order_module::ChangePriceTask changePrice;
  changePrice.order = CopperOrder("0", "0", "5", "76600");
  // 799 is not in the orders table; only 701 is.
  changePrice.orderNo = "799";
  changePrice.orderingSeat = "S001";
  const struct {
    std::function<bool(std::string&)> add;
    const char* message;
  } cases[] = {
      {[&](std::string& m) { return module.AddCloseAutoCancelTask(close, m); }, "一键下单方式参数错误！"},
      {[&](std::string& m) { return module.AddReverseOrderTask(reverse, m); }, "一键下单方式参数错误！"},
      {[&](std::string& m) { return module.AddChangePriceOrderTask(changePrice, m); },
       "改价下单指定撤销的委托单不存在！"},
  };
  for (const auto& test : cases) {
    std::string message;
    EXPECT_FALSE(test.add(message));
    EXPECT_EQ(message, test.message);
  }
  // After Stop an add is refused with the not-started message, even for a valid kOrdinary close.
  module.Stop();
  close.oneKeyMode = order_module::kOrdinary;
  std::string message;
  EXPECT_FALSE(module.AddCloseAutoCancelTask(close, message));
  EXPECT_EQ(message, "下单模块未启动！");
}

TEST_F(OrderTasks, TheGuiThreadNeverWaitsForASendUnderWay) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> sending = false;
  // The first send blocks in the back end until released, then is refused with code 1001.
  backEnd.Answer(5011, [&sending, released](const engine_testing::SentRequest&) {
    sending = true;
    released.wait();
    return std::vector<std::string>{"A|m|1|N|1001|refused|"};
  });
  CloseOrderTask task;
  task.order = CopperOrder("0", "0", "1", "76500");
  std::string message;
  ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
  // From here the module's thread is inside a send.
  ASSERT_TRUE(PumpUntil([&] { return sending.load(); }));

  // Should the GUI thread wait on the send, the watchdog ends it, and the
  // calls below find the send over.
  std::atomic<bool> watchdogReleased = false;
  // If the calls below block on the send, the watchdog releases it after the bound and
  // watchdogReleased records that they waited.
  std::thread watchdog([&] {
    if (released.wait_for(client_testing::kBound) == std::future_status::timeout) {
      watchdogReleased = true;
      release.set_value();
    }
  });
  // These calls are the GUI thread's work; each must return while the send is still held.
  QueueState("901", "a", "1", "1");
  ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
  module.DeliverResults();
  const bool sendStillHeld = !watchdogReleased;
  if (!watchdogReleased) release.set_value();
  watchdog.join();
  EXPECT_TRUE(sendStillHeld);

  const DeliveredResult result = NextResult();
  // The first task's send ends with the back end's refusal code.
  EXPECT_EQ(result.code, "1001");
  module.Stop();  // the second task's send ends before the script's state goes
}

TEST_F(OrderTasks, AStopEndsTheWaitForTheUsersAnswer) {
  EXPECT_TRUE(module.Start()) << "a second start keeps the running thread";
  CloseOrderTask task;
  task.order = CopperOrder("0", "0", "1", "76500");
  task.confirm = true;
  std::string message;
  ASSERT_TRUE(module.AddCloseAutoCancelTask(task, message)) << message;
  // Nobody asks the question: the GUI thread does not pump.
  auto stopped = std::async(std::launch::async, [&] { module.Stop(); });
  if (stopped.wait_for(client_testing::kBound) != std::future_status::ready) {
    ADD_FAILURE() << "the stop waited for the user";
    PumpUntil([&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  }
  stopped.get();
  EXPECT_FALSE(module.IsRunning());
  EXPECT_TRUE(Requests(5011).empty());
  // Nothing is asked and nothing sent: the stop ended the task at its confirmation.
  EXPECT_TRUE(user.Questions().empty());
}

}  // namespace
