// The result-queue pump over a started engine: every item reaches the engine
// first, then its handler; pushes by code, asynchronous answers by handler
// tag.
#include "client/push_dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/engine_callbacks.h"
#include "client/order_push_hooks.h"
#include "client/quote_subscription.h"
#include "client/testing/push_lines.h"
#include "client/testing/recording_shell.h"
#include "engine/testing/answers.h"
#include "engine/testing/recording_engine.h"
#include "engine/testing/started_engine.h"
#include "protocol/function_numbers.h"
#include "protocol/push_codes.h"
#include "quotes/quotation_ctrl.h"
#include "quotes/watch_callback.h"
#include "transport/account_table.h"
#include "transport/request_queue.h"

namespace {

using client_testing::OutputLine;
using client_testing::PushFields;
using client_testing::PushLine;

// The shell, noting for every call how much the engine had seen by then.
class WitnessShell : public client_testing::RecordingShell {
 public:
  // The shell keeps a reference to the fixture's engine and reads its counters at each call, so
  // the tests can check that the engine was told before the shell.
  explicit WitnessShell(const engine_testing::RecordingEngine& engine) : engine_(engine) {}

  int AppendOutputLine(std::string_view text, int lineType) override {
    // How many push lines the engine had by the time this output line arrived.
    enginePushesSeen.push_back(engine_.pushLines.size());
    return RecordingShell::AppendOutputLine(text, lineType);
  }
  bool OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag) override {
    // How many answers the engine had applied by the time the shell was told of this finished
    // request.
    engineAnswersSeen.push_back(engine_.applied.size());
    return RecordingShell::OnAsyncRequestDone(record, handlerTag);
  }
  void ShowPushedMessageBox(std::string_view text) override {
    // Counted before the box is recorded, so it shows how many output lines went out ahead of it.
    linesBeforeBox.push_back(OutputLines().size());
    RecordingShell::ShowPushedMessageBox(text);
    // Runs after the box is recorded, so a pump call nested in here sees the box already shown.
    if (onBox) onBox();
  }

  std::vector<std::size_t> enginePushesSeen;
  std::vector<std::size_t> engineAnswersSeen;
  std::vector<std::size_t> linesBeforeBox;
  // Runs inside each box's call, as a modal loop there would.
  std::function<void()> onBox;

 private:
  const engine_testing::RecordingEngine& engine_;
};

// The order module's queue and the engine's order table.
class OrderSide : public client::OrderLookup, public client::OrderStateQueue {
 public:
  // Records each lookup with all four keys, but matches on exchange, ordering seat and order
  // number only; the account plays no part in the match.
  std::optional<client::KnownOrder> FindOrder(std::string_view exchange, std::string_view account,
                                              std::string_view orderingSeat, std::string_view orderNo) override {
    lookups.emplace_back(exchange, account, orderingSeat, orderNo);
    for (const auto& [key, order] : orders) {
      if (key == std::tuple(std::string(exchange), std::string(orderingSeat), std::string(orderNo))) return order;
    }
    return std::nullopt;
  }
  void QueueOrderStateChange(const client::OrderStateChange& change) override { changes.push_back(change); }

  // Exchange, ordering seat, order number.
  std::map<std::tuple<std::string, std::string, std::string>, client::KnownOrder> orders;
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> lookups;
  std::vector<client::OrderStateChange> changes;
};

// A comparable copy of a state change's texts, so that a whole change can be checked with one
// EXPECT_EQ.
struct StateChange {
  std::string orderNo, orderingSeat, seatCode, state, volume, remaining;
  friend bool operator==(const StateChange&, const StateChange&) = default;
};

StateChange Texts(const client::OrderStateChange& change) {
  return {change.orderNo, change.orderingSeat, change.seatCode, change.state, change.volume, change.remaining};
}

class QuoteListener : public quotes::CWatchCallback {
 public:
  bool OnQuote(int event, const transport::QuoteRecord* quote) override {
    // Copies the record, so it must be non-null; the copy outlives the call.
    quotes.emplace_back(event, *quote);
    return true;
  }
  std::vector<std::pair<int, transport::QuoteRecord>> quotes;
};

// Registered under exchange "1" in SetUp, so quote pushes for it find a slot in the quote table.
constexpr const char* kCopper = "cu2607";

class PumpTest : public engine_testing::StartedEngine<engine_testing::RecordingEngine> {
 protected:
  void SetUp() override {
    StartedEngine::SetUp();
    MakeReady();
    transport::CxDataSet keys;
    // One contract key, so the table holds exactly one slot, and the quote-routing test reads the
    // pushed price back from it.
    quotes::AppendContractKey(keys, quotes::MakeContractKey("1", kCopper));
    quoteTable.AddQuoteRefs(keys.View());
    quoteTable.RegisterWatch(&listener);
    // Hooks client::TellRefusal in, and the impossible-push test expects both a failure line and a
    // log entry for each refused push.
    gui.alsoTellRefusal = client::TellRefusal;
  }

  void Push(const std::string& line) {
    // Wraps the line as the only answer of a push-tagged record, as the transport posts it; the
    // pump routes such records by push code, not by handler tag.
    transport::RequestPtr record = transport::CreateRequest("", 0, 0, transport::kPushHandlerTag, 1);
    record->subRequests[0].answer.AddText(line);
    queue.Post(std::move(record));
  }

  // An asynchronous request of `function` under `tag`, answered with `status`.
  void Answer(int function, std::string_view tag, const std::string& status) {
    transport::RequestPtr record = engine_testing::MakeRequest(function, engine_testing::Leading());
    // strcpy into the record's fixed array, so the tag must fit it.
    std::strcpy(record->handlerTag, std::string(tag).c_str());
    record->subRequests[0].answer.AddText(status);
    // Marked done, so the pump treats it as a finished asynchronous answer.
    record->done = 1;
    queue.Post(std::move(record));
  }

  std::vector<OutputLine> Lines() const { return shell.OutputLines(); }

  transport::ResultQueue queue;
  quotes::CtbQuotationCtrl quoteTable;
  QuoteListener listener;
  OrderSide orderSide;
  // Constructed from the engine in the base class; installed is declared next, so the shell is in
  // place for the whole test.
  WitnessShell shell{engine};
  client_testing::ScopedShell installed{shell};
  std::vector<std::string> subscriptionsSent;
  std::chrono::steady_clock::time_point now;
  // Sent texts are recorded instead of going out, and the clock reads `now`, so tests move time by
  // hand.
  client::SubscriptionList subscriptions{[this](std::string_view text) {
                                           subscriptionsSent.emplace_back(text);
                                           return true;
                                         },
                                         [this] { return now; }};
  // Declared last because it holds the engine, the subscription list and pointers to the queue,
  // the quote table, the accounts and the order side.
  client::ReceivePump pump{engine,
                           subscriptions,
                           {.results = &queue,
                            .quotes = &quoteTable,
                            .accounts = &accounts,
                            .orders = &orderSide,
                            .orderStates = &orderSide}};
};

TEST_F(PumpTest, AnEmptyQueueClosesTheEnginesBatchOncePerEmptyCall) {
  // The change is queued but not yet delivered, so the GUI learns of it only when the pump closes
  // a batch.
  engine.RaiseChange(engine::TableChangeRecord::Reload(engine::table_id::kOrders), false);
  // An empty queue returns false and flushes the pending change to the GUI.
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_EQ(gui.ChangedTableIds(), (std::vector<int>{engine::table_id::kOrders}));

  // A push first: handled without closing the batch.
  engine.RaiseChange(engine::TableChangeRecord::Reload(engine::table_id::kTrades), false);
  Push(PushLine(protocol::push_code::kConditionOrder, {}));
  // The push is handled and returns true, but the batch stays open, so the trades change is not
  // yet delivered.
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  EXPECT_EQ(gui.ChangedTableIds().size(), 1u);
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_EQ(gui.ChangedTableIds(), (std::vector<int>{engine::table_id::kOrders, engine::table_id::kTrades}));
}

struct RouteCase {
  int code;
  PushFields fields;
  std::vector<int> lineTypes;
  std::size_t stateChanges;
  std::size_t quotes;
};

TEST_F(PumpTest, EachPushReachesTheEngineFirstAndThenItsHandler) {
  // Seeded so the order-state, cancel and trade pushes for order 1001 at seat OS1 find their
  // order.
  orderSide.orders[{"1", "OS1", "1001"}] = {"1001", "OS1", "S01", kCopper, "5", "70000"};
  const RouteCase cases[] = {
      {protocol::push_code::kQuote, {{9, "1"}, {11, kCopper}, {12, "沪铜"}, {17, "70000"}}, {}, 0, 1},
      {protocol::push_code::kOrderState, {{9, "1001"}, {14, "a"}, {22, "5"}}, {client::kOrderLine}, 1, 0},
      {protocol::push_code::kConditionOrder, {{14, "ZSZY"}}, {}, 0, 0},
      {protocol::push_code::kOrderCancel, {{9, "1001"}, {14, "d"}}, {client::kCancelLine}, 1, 0},
      {protocol::push_code::kTrade,
       {{8, "8001"}, {9, "1"}, {11, "1001"}, {22, "1"}, {23, "4"}, {24, "70000"}, {37, "OS1"}},
       {client::kTradeLine},
       1,
       0},
      {protocol::push_code::kMessage, {{9, "9"}, {17, "系统通知"}}, {client::kNoticeLine}, 0, 0},
      {protocol::push_code::kMessageBox, {{8, "风控"}, {9, "请注意"}}, {client::kConnectionLine}, 0, 0},
      {protocol::push_code::kSpecialOrder, {{9, "1001"}}, {}, 0, 0},
      {protocol::push_code::kSpecialOrderState, {{9, "1001"}}, {}, 0, 0},
      {protocol::push_code::kExerciseOrderState, {{9, "E1"}}, {client::kOrderLine}, 0, 0},
      {protocol::push_code::kExerciseOrderCancel, {{9, "E1"}}, {client::kCancelLine}, 0, 0},
      {16000, {{9, "1"}}, {}, 0, 0},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.code);
    shell.Clear();
    shell.enginePushesSeen.clear();
    orderSide.changes.clear();
    listener.quotes.clear();
    const std::string line = PushLine(c.code, c.fields);
    Push(line);

    EXPECT_TRUE(pump.ProcessReceiveQueue());
    ASSERT_FALSE(engine.pushLines.empty());
    EXPECT_EQ(engine.pushLines.back(), line);
    std::vector<int> types;
    for (const OutputLine& output : Lines()) types.push_back(output.type);
    EXPECT_EQ(types, c.lineTypes);
    // Each output line the push caused was added after the engine already held that push.
    for (const std::size_t seen : shell.enginePushesSeen) EXPECT_EQ(seen, engine.pushLines.size());
    EXPECT_EQ(orderSide.changes.size(), c.stateChanges);
    EXPECT_EQ(listener.quotes.size(), c.quotes);
  }
  // After all cases the single slot holds the quote push's last price, and every item has been
  // taken off the queue.
  ASSERT_EQ(quoteTable.CopySlots().size(), 1u);
  EXPECT_EQ(quoteTable.CopySlots()[0].quote.fNewPrice, 70000);
  EXPECT_EQ(queue.Count(), 0u);
}

// A push whose numbers cannot be, from a back end gone wrong: the engine
// books nothing of it, the order module and the output pane's order and
// trade lines never see it, and the user reads why in one failure line.
TEST_F(PumpTest, AnImpossiblePushIsRefusedWithOneLineAndReachesNoHandler) {
  orderSide.orders[{"1", "OS1", "1001"}] = {"1001", "OS1", "S01", kCopper, "5", "70000"};
  const PushFields fill{{8, "8001"}, {9, "1"},  {11, "1001"},  {12, "p"},
                        {22, "1"},   {23, "4"}, {24, "70000"}, {37, "OS1"}};
  const PushFields order{{8, "8001"}, {9, "1001"}, {10, "1"}, {14, "p"}, {22, "5"}, {24, "2"}, {42, "OS1"}};
  // Returns a copy with one field replaced, so each case changes one thing from a valid fill or
  // order.
  const auto with = [](PushFields fields, int field, const char* text) {
    fields[field] = text;
    return fields;
  };
  const struct {
    const char* name;
    int code;
    PushFields fields;
    const char* reason;  // part of the line the user reads
  } cases[] = {
      {"negative lots", protocol::push_code::kTrade, with(fill, 22, "-3"), "成交手数（第22项）“-3”"},
      {"2^31 lots", protocol::push_code::kTrade, with(fill, 22, "2147483648"), "“2147483648”"},
      {"lots that are no number", protocol::push_code::kTrade, with(fill, 22, "1x"), "“1x”不是整数"},
      {"a NaN price", protocol::push_code::kTrade, with(fill, 24, "nan"), "成交价格（第24项）“nan”"},
      {"an infinite price", protocol::push_code::kTrade, with(fill, 24, "inf"), "“inf”"},
      {"a price of 1e308", protocol::push_code::kTrade, with(fill, 24, "1e308"), "“1e308”"},
      {"an absurd price", protocol::push_code::kTrade, with(fill, 24, "900000000"), "“900000000”"},
      {"a price of 0", protocol::push_code::kTrade, with(fill, 24, "0"), "“0”"},
      {"no lots left open told", protocol::push_code::kTrade, with(fill, 23, ""), "剩余手数（第23项）为空"},
      {"nothing but the code", protocol::push_code::kTrade, {}, "为空"},
      {"more filled than ordered", protocol::push_code::kOrderState, with(order, 24, "7"), "超过委托手数"},
      {"a cancel of lots that are no number", protocol::push_code::kOrderCancel, with(order, 22, "abc"), "“abc”"},
      {"a cancel without its order", protocol::push_code::kOrderCancel, with(order, 9, " "), "委托单号（第9项）为空"},
      {"stray bytes shown as escapes", protocol::push_code::kTrade, with(fill, 24, "1\x02\x81"), "“1\\x02\\x81”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell.Clear();
    gui.Clear();
    engine.pushLines.clear();
    orderSide.changes.clear();
    Push(PushLine(c.code, c.fields));
    EXPECT_TRUE(pump.ProcessReceiveQueue());

    // The engine holds no push line for it, so nothing of it was applied.
    EXPECT_TRUE(engine.pushLines.empty());
    EXPECT_TRUE(orderSide.changes.empty());
    const std::vector<OutputLine> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, client::kFailureLine);
    EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("未记入"), std::string::npos);
    const std::vector<std::string> logged = gui.LogTexts();
    ASSERT_EQ(logged.size(), 1u);
    // The log entry is the failure line with the engine's prefix.
    EXPECT_EQ(logged[0], "计算引擎：" + lines[0].text);
  }
}

TEST_F(PumpTest, OrderAndCancelPushesTellTheOrderModuleAndTheOutputPane) {
  // Ordered 5 (field 22) and filled 2 (field 24), so both state changes report 3 remaining; field
  // 36 gives the seat code and field 42 the ordering seat.
  PushFields order{{9, "1001"}, {12, kCopper}, {14, "a"}, {15, "1"},   {17, "0"},    {19, "0"},  {21, "70000"},
                   {22, "5"},   {23, "0"},     {24, "2"}, {36, "S01"}, {40, "成功"}, {42, "OS1"}};
  Push(PushLine(protocol::push_code::kOrderState, order));
  PushFields cancel = order;
  cancel[10] = "1";
  cancel[14] = "d";
  cancel[40] = "撤单成功";
  Push(PushLine(protocol::push_code::kOrderCancel, cancel));
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  EXPECT_TRUE(pump.ProcessReceiveQueue());

  // The order line lists fields 9, 15, 12, 17, 19, 21, 22 and 23, then field 40 in brackets; the
  // cancel line adds field 10 after the order number and ends with fields 36, 42 and 40.
  EXPECT_EQ(Lines(), (std::vector<OutputLine>{
                         {"委托单：1001|1|cu2607|0|0|70000|5|0[成功]", client::kOrderLine},
                         {"撤单：1001|1|1|cu2607|0|0|70000|S01|OS1|撤单成功|", client::kCancelLine},
                     }));
  ASSERT_EQ(orderSide.changes.size(), 2u);
  EXPECT_EQ(Texts(orderSide.changes[0]), (StateChange{"1001", "OS1", "S01", "a", "5", "3"}));
  EXPECT_EQ(Texts(orderSide.changes[1]), (StateChange{"1001", "OS1", "S01", "d", "5", "3"}));
}

// Each field is read 50 bytes wide at most, cut before a two-byte character
// that would not fit, with its escaped separators turned back.
TEST_F(PumpTest, PushFieldsAreReadAsBoundedCopies) {
  // A two-byte character, used to show where a field is cut.
  const std::string twoByteCharacter = "\xB3\xC9";
  Push(PushLine(protocol::push_code::kOrderState, {{9, "1001"},
                                                   {12, std::string(60, 'c')},
                                                   {15,
                                                    "A\x01"
                                                    "B"},
                                                   {40, std::string(49, 'x') + twoByteCharacter},
                                                   {21, std::string(48, '9') + twoByteCharacter}}));
  EXPECT_TRUE(pump.ProcessReceiveQueue());

  EXPECT_EQ(Lines(), (std::vector<OutputLine>{
                         {"委托单：1001|A|B|" + std::string(50, 'c') + "|||" + std::string(48, '9') + twoByteCharacter +
                              "||[" + std::string(49, 'x') + "]",
                          client::kOrderLine},
                     }));
}

TEST_F(PumpTest, ATradePushFindsItsOrderByItsWholeNumberAndIsDroppedWithoutOne) {
  // Longer than the seven characters the trade push was once read with.
  const std::string orderNo = "240612001234";
  orderSide.orders[{"1", "OS1", orderNo}] = {orderNo, "OS1", "S01", kCopper, "5", "70000"};
  PushFields trade{{8, "8001"},   {9, "1"},  {11, orderNo}, {12, "p"},     {17, "0"},   {19, "0"},
                   {21, "70010"}, {22, "2"}, {23, "3"},     {24, "70010"}, {36, "S01"}, {37, "OS1"}};
  Push(PushLine(protocol::push_code::kTrade, trade));
  // A second fill for an order the order side does not know.
  trade[11] = "999";
  Push(PushLine(protocol::push_code::kTrade, trade));
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  EXPECT_TRUE(pump.ProcessReceiveQueue());

  ASSERT_EQ(orderSide.lookups.size(), 2u);
  // The lookup takes exchange (field 9), account (field 8), ordering seat (field 37) and the whole
  // order number (field 11).
  EXPECT_EQ(orderSide.lookups[0], std::tuple("1", "8001", "OS1", orderNo));
  // Only the known order makes a line: ordered 5 lots, 2 filled in this fill (field 22), 2 in all,
  // fill price 70010, then the order's price and its seat from the known order.
  EXPECT_EQ(Lines(),
            (std::vector<OutputLine>{
                {"委托单：240612001234|委托5手,本次成交2手,共成交2手|cu2607|0|0|70010|70000[S01]", client::kTradeLine},
            }));
  ASSERT_EQ(orderSide.changes.size(), 1u);
  // The remaining lots come from field 23 (3), and the ordered lots from the known order.
  EXPECT_EQ(Texts(orderSide.changes[0]), (StateChange{orderNo, "OS1", "S01", "p", "5", "3"}));
}

TEST_F(PumpTest, ExercisePushesShowTheirCodesAsTexts) {
  Push(
      PushLine(protocol::push_code::kExerciseOrderState,
               {{9, "E1"}, {11, "m2609-C-3000"}, {12, "a"}, {13, "0"}, {14, "0"}, {15, "2"}, {29, "成功"}, {42, "1"}}));
  Push(PushLine(protocol::push_code::kExerciseOrderCancel, {{9, "E1"},
                                                            {10, "1"},
                                                            {11, "m2609-C-3000"},
                                                            {12, "d"},
                                                            {13, "1"},
                                                            {14, "1"},
                                                            {25, "x25"},
                                                            {29, "撤单成功"},
                                                            {31, "x31"},
                                                            {42, "2"}}));
  // With every coded field empty, each text shows empty too.
  Push(PushLine(protocol::push_code::kExerciseOrderState, {{9, "E2"}, {42, "3"}}));
  for (int item = 0; item < 3; ++item) EXPECT_TRUE(pump.ProcessReceiveQueue());
  EXPECT_EQ(Lines(),
            (std::vector<OutputLine>{
                {"执行放弃委托单：E1|已经报入|m2609-C-3000|执行|买入|投机|2[成功]", client::kOrderLine},
                {"执行放弃委托撤单：E1|1|已经撤销|m2609-C-3000|放弃|卖出|保值|x25|x31|撤单成功|", client::kCancelLine},
                {"执行放弃委托单：E2||||||[]", client::kOrderLine},
            }));
}

// A manager applies for several accounts: the line names the one it went
// for.
TEST_F(PumpTest, AfterAManagementLoginAnExercisePushNamesItsAccount) {
  // Set back right after the drain, so the login type does not carry into later tests.
  transport::SetLoginType(transport::kManagementLogin);
  Push(PushLine(protocol::push_code::kExerciseOrderState,
                {{8, "20002"}, {9, "5"}, {11, "m2705-P-2900"}, {12, "a"}, {13, "0"}, {14, "0"}, {15, "1"}, {42, "2"}}));
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  transport::SetLoginType(transport::kTradingLogin);
  EXPECT_EQ(Lines(), (std::vector<OutputLine>{
                         {"执行放弃委托单：[20002]5|已经报入|m2705-P-2900|放弃|买入|投机|1[]", client::kOrderLine}}));
}

TEST_F(PumpTest, NoticesAreHeadedByTheirLevelAndShownOnlyToTheirAddressee) {
  const struct {
    const char* addressee;
    const char* level;
    std::optional<std::string> line;
  } cases[] = {
      {"", "1", "普通信息：收盘提醒"},
      {" ", "2", "警告信息：收盘提醒"},
      {"8001", "3", "危险信息：收盘提醒"},
      {"", "4", "滚动信息：收盘提醒"},
      {"", "5", "风控信息：收盘提醒"},
      {"", "9", "收盘提醒"},
      {"", "", "收盘提醒"},
      {"9999", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.addressee) + "/" + c.level);
    shell.Clear();
    Push(PushLine(protocol::push_code::kMessage, {{9, "0"}, {11, c.addressee}, {14, c.level}, {17, "收盘提醒"}}));
    EXPECT_TRUE(pump.ProcessReceiveQueue());
    if (c.line) {
      EXPECT_EQ(Lines(), (std::vector<OutputLine>{{*c.line, client::kNoticeLine}}));
    } else {
      EXPECT_TRUE(Lines().empty());
    }
  }
}

TEST_F(PumpTest, OnceMessagesAndExchangeStatesAreShownOnceInTheRun) {
  auto message = [](const char* category, const char* exchange, const char* state, const char* text) {
    return PushLine(protocol::push_code::kMessage, {{9, category}, {17, text}, {19, exchange}, {20, state}});
  };
  // The second, identical welcome is not shown.
  Push(message("1", "", "", "欢迎"));
  Push(message("1", "", "", "欢迎"));
  Push(message("2", "1", "1", "上期所开盘"));
  Push(message("2", "2", "1", "大商所开盘"));
  Push(message("2", "2", "2", "大商所收盘"));
  Push(message("2", "1", "6", "上期所结算"));
  Push(message("2", "1", "6", "上期所结算"));
  // Category 7 makes no line.
  Push(message("7", "", "", "不显示"));
  Push(message("3", "", "", "其他消息"));
  // Drains the whole queue: each call handles one item, and the empty queue returns false.
  while (pump.ProcessReceiveQueue()) {
  }

  EXPECT_EQ(Lines(), (std::vector<OutputLine>{
                         {"欢迎", client::kNoticeLine},
                         {"上期所开盘", client::kExchangeStateLine},
                         {"大商所收盘", client::kExchangeStateLine},
                         {"上期所结算", client::kNoticeLine},
                         {"上期所结算", client::kNoticeLine},
                         {"其他消息", client::kNoticeLine},
                     }));
  // Every category-2 message reaches the exchange clock as an exchange and state pair, the one not
  // shown as a line included.
  EXPECT_EQ(shell.ExchangeClockStates(),
            (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "1"}, {"2", "2"}, {"1", "6"}, {"1", "6"}}));
}

// The back end's boxes reach the shell after their lines, in order, and
// hold nothing up: what came behind them is handled in the same drain. A
// modal loop inside a shell call re-enters no pump.
TEST_F(PumpTest, MessageBoxesFollowTheirLinesInOrderAndHoldNothingUp) {
  Push(PushLine(protocol::push_code::kMessageBox, {{8, "风控"}, {9, "请注意仓位"}}));
  Push(PushLine(protocol::push_code::kQuote, {{9, "1"}, {11, kCopper}, {12, "沪铜"}, {17, "70000"}}));
  Push(PushLine(protocol::push_code::kMessageBox, {{8, "通知"}, {9, "系统维护"}}));
  Push(PushLine(protocol::push_code::kMessage, {{9, "3"}, {17, "其他消息"}}));
  std::vector<bool> nested;
  // Each box runs a nested pump call, as a modal loop would; both return false, so no item is
  // handled from inside the shell.
  shell.onBox = [&] { nested.push_back(pump.ProcessReceiveQueue()); };

  int handled = 0;
  while (pump.ProcessReceiveQueue()) ++handled;
  // Four items take four true calls; the fifth call finds the queue empty.
  EXPECT_EQ(handled, 4);
  EXPECT_EQ(shell.PushedMessageBoxes(), (std::vector<std::string>{"[风控]请注意仓位", "[通知]系统维护"}));
  // Each box comes after its own connection line; the quote between them adds no line, so the
  // counts are 1 and 2.
  EXPECT_EQ(shell.linesBeforeBox, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(nested, (std::vector<bool>{false, false}));
  EXPECT_EQ(listener.quotes.size(), 1u);
  EXPECT_EQ(Lines(), (std::vector<OutputLine>{{"[风控]请注意仓位", client::kConnectionLine},
                                              {"[通知]系统维护", client::kConnectionLine},
                                              {"其他消息", client::kNoticeLine}}));
}

TEST_F(PumpTest, AnAnswerReachesTheShellAfterTheEngineAppliedIt) {
  // The shell's return value for a finished request becomes the pump call's result, as the two
  // calls here show.
  shell.SetAsyncDoneResult(true);
  Answer(5012, client::kDeleteOrderTag, "A|sim|1|Y|0|");
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  shell.SetAsyncDoneResult(false);
  Answer(5006, client::kQueryHisIOFundTag, "A|sim|1|Y|0|");
  EXPECT_FALSE(pump.ProcessReceiveQueue());

  ASSERT_EQ(engine.applied.size(), 1u);
  // Only the cancel answer changes the engine; the fund query answer is not applied.
  EXPECT_EQ(engine.applied[0].update, "cancel");
  // Both shell calls came after the engine held its one applied answer.
  EXPECT_EQ(shell.engineAnswersSeen, (std::vector<std::size_t>{1, 1}));
  const auto done = shell.AsyncRequestsDone();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].handlerTag, client::kDeleteOrderTag);
  EXPECT_EQ(done[1].handlerTag, client::kQueryHisIOFundTag);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(PumpTest, AFailedAnswerBecomesAnOutputLineAndStopsThisDrain) {
  Answer(5012, client::kDeleteOrderTag, "A|sim|1|N|3021|委托已成交，不能撤单|");
  transport::RequestPtr lost = engine_testing::MakeRequest(5006, engine_testing::Leading());
  std::strcpy(lost->handlerTag, std::string(client::kQueryHisIOFundTag).c_str());
  // A record failed by the transport rather than refused by the back end.
  lost->errorFlag = 1;
  lost->errorText = "通讯连接中断！";
  queue.Post(std::move(lost));

  // Each failure makes one failure line, returns false and never reaches the shell's
  // finished-request call.
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_EQ(Lines(), (std::vector<OutputLine>{{"委托已成交，不能撤单", client::kFailureLine},
                                              {"通讯连接中断！", client::kFailureLine}}));
  EXPECT_TRUE(shell.AsyncRequestsDone().empty());
  EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(PumpTest, TheSubscriptionsAnswerCommitsOrRollsBackWithoutALine) {
  const transport::QuoteSlot slots[1] = {};
  // Setting the list sends it at once, once.
  subscriptions.SetSubscriptionList(slots);
  ASSERT_EQ(subscriptionsSent.size(), 1u);

  Answer(protocol::function_no::kSubscribeQuotation, client::kSubscribeQuotationTag, "A|sim|1|N|1|行情服务未就绪|");
  // The first refusal sends the list again at once, and no line is added; the list stays busy
  // until an answer comes.
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_EQ(subscriptionsSent.size(), 2u);  // sent once more
  EXPECT_TRUE(subscriptions.Busy());

  Answer(protocol::function_no::kSubscribeQuotation, client::kSubscribeQuotationTag, "A|sim|1|Y|0|");
  // Success ends the busy state without a resend, a line or a shell call.
  EXPECT_TRUE(pump.ProcessReceiveQueue());
  EXPECT_FALSE(subscriptions.Busy());
  EXPECT_EQ(subscriptionsSent.size(), 2u);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(shell.AsyncRequestsDone().empty());
}

// Refused again, the list goes out at the first drain after its retry time,
// and the output pane hears of it once.
TEST_F(PumpTest, ARefusedSubscriptionGoesOutAgainAtItsTimeAndIsToldOnce) {
  const transport::QuoteSlot slots[1] = {};
  subscriptions.SetSubscriptionList(slots);
  for (int refusal = 0; refusal < 4; ++refusal) {
    Answer(protocol::function_no::kSubscribeQuotation, client::kSubscribeQuotationTag, "A|sim|1|N|1|行情服务未就绪|");
    EXPECT_FALSE(pump.ProcessReceiveQueue());
    EXPECT_FALSE(pump.ProcessReceiveQueue());  // the empty queue's drain, before the time
    if (refusal == 0) continue;                // sent once more at once
    EXPECT_FALSE(subscriptions.Busy());
    // Refusals 1, 2 and 3 wait 1, 2 and 4 seconds: the list stays idle until `now` passes its
    // retry time, and the next drain sends it.
    now += std::chrono::seconds(1 << (refusal - 1));
    EXPECT_FALSE(pump.ProcessReceiveQueue());
    EXPECT_TRUE(subscriptions.Busy()) << refusal;
  }
  // One first send plus one resend after each of the four refusals.
  EXPECT_EQ(subscriptionsSent.size(), 5u);
  // Four refusals, yet the user reads one line.
  EXPECT_EQ(Lines(),
            (std::vector<OutputLine>{{"行情订阅未成功（行情服务未就绪），稍后自动重试。", client::kFailureLine}}));
}

TEST_F(PumpTest, WithoutAShellAnAnswerIsFinishedAndFreed) {
  // With no shell, the answer is still taken off the queue and the call returns false; the shell
  // is put back so the fixture's ScopedShell finds it installed.
  client::InstallShellServices(nullptr);
  Answer(5006, client::kQueryHisIOFundTag, "A|sim|1|Y|0|");
  EXPECT_FALSE(pump.ProcessReceiveQueue());
  EXPECT_EQ(queue.Count(), 0u);
  client::InstallShellServices(&shell);
}

}  // namespace
