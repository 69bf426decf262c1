/*
 * Tests the client's order calls (send, state query, cancel and profit/loss order) against a
 * scripted back end. Each test queues answer lines for a function number and makes the client
 * call. It then checks the request text that went out, or how the answer lands in the caller's
 * outputs: the order row, the state, the field list, the message and the error code. The fixture
 * adds two accounts in SetUp, and most tests call MakeReady first. Without it the engine is still
 * downloading, and order and cancel calls are refused before anything is sent.
 */
#include "client/order_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/testing/client_test.h"

namespace {

using client_testing::AnswerLine;
using client_testing::ListTexts;
using client_testing::ScriptedBackEndTest;

// Every field has its own value, so the expected request text at the first test shows where each
// one goes. The fields go on the wire in this order, with three empty fields between the trigger
// price and the order kind.
constexpr client::OrderFields kOrder{.exchangeCode = "S",
                                     .contractCode = "cu2701",
                                     .buySell = "0",
                                     .openClose = "1",
                                     .hedge = "0",
                                     .lots = "3",
                                     .price = "76500",
                                     .tradeCode = "TC01",
                                     .seat = "SEAT1",
                                     .priceType = "0",
                                     .dealAttribute = "2",
                                     .triggerPrice = "76000",
                                     .orderKind = "A"};

class OrderOperations : public ScriptedBackEndTest {
 protected:
  void SetUp() override {
    ScriptedBackEndTest::SetUp();
    AddTwoAccounts();
  }

  void MakeReady() { ASSERT_TRUE(engine.MakeReady()); }

  std::string message;
  // Starts at -1 so that a call which never writes the code is told apart from one that writes 0.
  int errorCode = -1;
  engine::OrderRow row{};
  client::OrderStateAnswer state;
  transport::CxDataSet list;
};

TEST_F(OrderOperations, RequestsGoOutOnTheNamedAccountsSlotAsTheBackEndReadsThem) {
  MakeReady();
  // One bare successful answer per function lets every call below succeed, so the test checks only
  // the request text each call builds.
  for (const int function : {5010, 5011, 5012, 5473}) Answer(function, {"A|m|1|Y|"});
  const client_testing::ExpectedRequest cases[] = {
      {[&] { return client::SendOrder(kOrder, "20001", row, message, errorCode); }, "委托发送", 1, 2, 1,
       "5011||Pellora|20001|222222|S|cu2701|0|1|0|3|76500|TC01|SEAT1|0|2|76000||||A|"},
      {[&] { return client::QueryOrderState("20001", "701", "S", "OS1", state, message); }, "查询委托单状态", 1, 1, 1,
       "5010||Pellora|20001|222222|701|OS1|S|"},
      {[&] { return client::CancelOrder("10001", "701", "SEAT1", "OS1", list, message, errorCode); }, "撤单", 0, 2, 1,
       "5012||Pellora|10001|111111||||||||701|||SEAT1|OS1|"},
      {[&] {
         // The eight values are split in two: v1 to v4 follow the order number, then one empty
         // field, the exchange and the ordering seat, then v5 to v8.
         return client::SendProfitLossOrder("20001", "701", "S", "OS1",
                                            {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"}, list, message, errorCode);
       },
       "下盈损单", 1, 2, 1, "5473||Pellora|20001|222222|701|v1|v2|v3|v4||S|OS1|v5|v6|v7|v8|"},
  };
  // Each case's request carries the named account and the value paired with it by AddTwoAccounts:
  // 222222 for 20001, 111111 for 10001.
  ExpectRequests(cases, message);
}

TEST_F(OrderOperations, AnOrderAnswerFillsTheOrderRow) {
  MakeReady();
  // Maps answer field number to text; AnswerLine fills each field not named here with "f" and its
  // number, which the carried-field check below relies on.
  std::vector<std::pair<int, std::string>> set = {
      {5, "701"},    {6, "S"},     {7, "上期所"},     {8, "cu2701"},  {9, "沪铜2701"}, {10, "n"},    {11, "未成交"},
      {12, "0"},     {13, "买入"}, {14, "1"},         {15, "平仓"},   {16, "0"},       {17, "投机"}, {18, "3"},
      {19, "76500"}, {20, "0"},    {21, "76510.456"}, {43, "12.345"}, {44, "-0.0049"},
  };
  Answer(5011, {AnswerLine(46, set)});
  // Filling the row with 0x5A bytes first means any field the call fails to write, the empty ones
  // included, would not read back as expected.
  std::memset(&row, 0x5A, sizeof row);
  ASSERT_TRUE(client::SendOrder(kOrder, "20001", row, message, errorCode)) << message;
  EXPECT_EQ(errorCode, 0);

  // The account comes from the call's argument, not from the answer.
  EXPECT_STREQ(row.szTradeAccount, "20001");
  EXPECT_STREQ(row.szOrderNo, "701");
  EXPECT_STREQ(row.szExchangeCode, "S");
  // Code and text share one array: the text starts right after the code's fixed part, 4 bytes for
  // the exchange and 32 for the contract.
  EXPECT_STREQ(row.szExchangeCode + 4, "上期所");
  EXPECT_STREQ(row.szContractCode, "cu2701");
  EXPECT_STREQ(row.szContractCode + 32, "沪铜2701");
  EXPECT_STREQ(row.szFlagOrderState, "n");
  EXPECT_STREQ(row.szOrderStateText, "未成交");
  EXPECT_STREQ(row.szNameBS, "0");
  EXPECT_STREQ(row.szNameBS + 2, "买入");
  EXPECT_STREQ(row.szNameEO, "1");
  EXPECT_STREQ(row.szNameEO + 3, "平仓");
  EXPECT_STREQ(row.szNameSH, "0");
  EXPECT_STREQ(row.szNameSH + 3, "投机");
  EXPECT_STREQ(row.szOrderHands, "3");
  EXPECT_STREQ(row.szOrderPrice, "76500");
  EXPECT_STREQ(row.szDealHands, "0");
  // cu2701 is not in the contracts table, so prices get two decimals: 76510.456 rounds to
  // 76510.46.
  EXPECT_STREQ(row.szDealPrice, "76510.46");
  // Fields 23 to 42 in the row's order; field 22 is not read.
  const char* const carried[] = {row.szSysNo,         row.szMapCode,       row.szAnswerField8,  row.szOrderTime,
                                 row.szDeclareTime,   row.szAnswerField22, row.szAnswerField23, row.szDelOrderTime,
                                 row.szOrderType,     row.szSeatCode,      row.szAnswerField27, row.szOrderSeat,
                                 row.szAnswerField33, row.szOrderFormType, row.szDealAttr,      row.szWinLossPrice,
                                 row.szSpringTime,    row.szAnswerField45, row.szAnswerField46, row.szAnswerField47};
  // Fields 23 to 42 are copied as they came, twenty in all.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(std::string(carried[k]), "f" + std::to_string(23 + k));
  // Field 43 gives 12.345, rounded to 12.35; field 44's -0.0049 rounds to zero and shows without a
  // minus sign.
  EXPECT_STREQ(row.szFrozenCautionMoney, "12.35");
  EXPECT_STREQ(row.szFrozenCharge, "0.00");
  // These fields had no value in the answer, yet they read empty rather than keeping the fill
  // bytes, so the call clears them.
  EXPECT_STREQ(row.szRemark, "");
  EXPECT_STREQ(row.szStateSequence, "");
  EXPECT_STREQ(row.szFrozenPremium, "");
  EXPECT_STREQ(row.szTradeClass, "");

  // The average fill price keeps the decimals of the contract's tick.
  engine.Add(engine::Table::kContracts,
             engine_testing::Contract({.exchange = "J", .code = "T2703", .multiplier = "10000", .tick = "0.005"}));
  // Vector index 7 holds field 8 (the contract) and index 16 holds field 21 (the fill price).
  set[7] = {8, "T2703"};
  set[16] = {21, "108.455"};
  Answer(5011, {AnswerLine(46, set)});
  ASSERT_TRUE(client::SendOrder(kOrder, "20001", row, message, errorCode)) << message;
  // With a 0.005 tick the price keeps three decimals, so 108.455 is not rounded to 108.46.
  EXPECT_STREQ(row.szDealPrice, "108.455");
}

TEST_F(OrderOperations, LongAnswerFieldsStayInTheirPartOfTheRow) {
  MakeReady();
  // The code parts are 4, 32, 2 and 3 bytes wide; the text parts follow them.
  Answer(5011, {AnswerLine(44, {{6, "SHFE"},
                                {7, "上海期货交易所甲乙"},
                                {8, std::string(40, 'c')},
                                {9, "名"},
                                {12, "BUY"},
                                {13, "买入开仓了"},
                                {14, "OPEN"},
                                {15, "x"}})});
  ASSERT_TRUE(client::SendOrder(kOrder, "20001", row, message, errorCode)) << message;
  // A code part keeps one byte for its terminator: 4 bytes give "SHF", 32 give 31 'c's, 2 give "B"
  // and 3 give "OP".
  EXPECT_STREQ(row.szExchangeCode, "SHF");
  EXPECT_STREQ(row.szExchangeCode + 4, "上海期货交易所");
  EXPECT_EQ(std::string(row.szContractCode), std::string(31, 'c'));
  EXPECT_STREQ(row.szContractCode + 32, "名");
  EXPECT_STREQ(row.szNameBS, "B");
  // Seven bytes of room: three whole characters, not half of the fourth.
  EXPECT_STREQ(row.szNameBS + 2, "买入开");
  EXPECT_STREQ(row.szNameEO, "OP");
  EXPECT_STREQ(row.szNameEO + 3, "x");
}

TEST_F(OrderOperations, AFailedOrderGivesItsCodeAndLeavesTheRow) {
  MakeReady();
  const struct {
    const char* name;
    std::vector<std::string> answer;
    bool lostConnection;
    bool answerLost;
    int code;
    const char* message;
  } cases[] = {
      {"refused", {"A|m|1|N|1002|资金不足！|"}, false, false, 1002, "资金不足！"},
      {"no answer", {}, false, false, 99999, "IO返回数据为空！"},
      {"connection lost", {"A|m|1|Y|"}, true, false, 99999, "通讯连接中断！"},
      {"went out, no answer came",
       {"A|m|1|Y|"},
       false,
       true,
       transport::kUnansweredCode,
       "委托发送结果未知（等待请求[功能号5011]的应答超时（15000毫秒）！），后台可能已经执行，请勿重复操作，"
       "恢复应答后将重新下载帐户数据。"},
  };
  // The back end's state, the answer and the transport error flag are set again in each pass, so
  // one case does not carry over into the next.
  for (const auto& test : cases) {
    Answer(5011, test.answer);
    backEnd.transportError = test.lostConnection;
    // The request goes out, but its answer never comes; the message then warns that the back end
    // may already have acted.
    if (test.answerLost) backEnd.LoseAnswers(5011);
    std::memset(&row, 0x5A, sizeof row);
    EXPECT_FALSE(client::SendOrder(kOrder, "20001", row, message, errorCode)) << test.name;
    EXPECT_EQ(errorCode, test.code) << test.name;
    EXPECT_EQ(message, test.message) << test.name;
    // The order number still holds the fill byte, so the row is left unwritten on every failure.
    EXPECT_EQ(row.szOrderNo[0], 0x5A) << test.name;
  }
}

TEST_F(OrderOperations, OrdersWaitForTheEnginesDownload) {
  // MakeReady is not called here, so the engine is still downloading.
  EXPECT_FALSE(client::SendOrder(kOrder, "20001", row, message, errorCode));
  EXPECT_EQ(errorCode, 99999);
  EXPECT_EQ(message, "计算引擎正在处理初始化下载数据。");
  EXPECT_FALSE(client::CancelOrder("20001", "701", "SEAT1", "OS1", list, message, errorCode));
  EXPECT_EQ(message, "计算引擎正在处理初始化下载数据。");
  // The refused calls never reach the back end.
  EXPECT_TRUE(backEnd.Sent().empty());
}

// No MakeReady: unlike orders and cancels, the state query is not held back by the download.
TEST_F(OrderOperations, AnOrderStateIsReadOnlyFromAWholeAnswer) {
  Answer(5010, {"A|m|1|Y|701|OS1|x|d|0|"});
  ASSERT_TRUE(client::QueryOrderState("20001", "701", "S", "OS1", state, message)) << message;
  EXPECT_EQ(state.field5, "701");
  EXPECT_EQ(state.field6, "OS1");
  // Field 7 of the answer is skipped; fields 5, 6, 8 and 9 fill the state.
  EXPECT_EQ(state.field8, "d");
  EXPECT_EQ(state.field9, "0");

  const struct {
    std::vector<std::string> answer;
    bool lostConnection;
    const char* message;
  } failures[] = {
      {{"A|m|1|N|3001|委托不存在！|701|x|d|"}, false, "委托不存在！"},
      {{}, false, "IO返回数据为空！"},
      {{"A|m|1|Y|701|OS1|x|d|0|"}, true, "通讯连接中断！"},
  };
  for (const auto& test : failures) {
    Answer(5010, test.answer);
    backEnd.transportError = test.lostConnection;
    // Cleared each pass, so the state left by the earlier success cannot pass for one read from a
    // failed answer.
    state = {};
    EXPECT_FALSE(client::QueryOrderState("20001", "701", "S", "OS1", state, message));
    EXPECT_EQ(message, test.message);
    EXPECT_EQ(state.field8, "") << "no state read from a failed answer";
  }
}

TEST_F(OrderOperations, CancelAndProfitLossAnswersComeBackAsTrimmedFieldLists) {
  MakeReady();
  transport::CxDataSet stale;
  stale.AddText("left over");
  // A list already holding text shows that the call replaces the list's contents rather than
  // appending to them.
  list = std::move(stale);
  // The spaces and tab around the first two fields are trimmed away, and the list is padded to 12
  // entries with empty texts.
  Answer(5012, {"A|m|1|Y| 701 |\tS|cu2701|"});
  ASSERT_TRUE(client::CancelOrder("20001", "701", "SEAT1", "OS1", list, message, errorCode)) << message;
  std::vector<std::string> expected(12);
  expected[0] = "701";
  expected[1] = "S";
  expected[2] = "cu2701";
  EXPECT_EQ(ListTexts(list.View()), expected);

  Answer(5473, {AnswerLine(40, {{5, "PL9"}})});
  ASSERT_TRUE(client::SendProfitLossOrder("20001", "701", "S", "OS1", {}, list, message, errorCode)) << message;
  const std::vector<std::string> values = ListTexts(list.View());
  // A 40-field answer gives 32 values, from field 5 ("PL9") to field 36 ("f36").
  ASSERT_EQ(values.size(), 32u);
  EXPECT_EQ(values.front(), "PL9");
  EXPECT_EQ(values.back(), "f36");

  Answer(5473, {"A|m|1|N|4001|开仓委托不存在！|"});
  EXPECT_FALSE(client::SendProfitLossOrder("20001", "701", "S", "OS1", {}, list, message, errorCode));
  EXPECT_EQ(message, "开仓委托不存在！");
}

}  // namespace
