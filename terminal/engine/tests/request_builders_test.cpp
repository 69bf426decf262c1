/*
 * Tests the engine's request builders and the queries built on them, on a started engine whose
 * back end records each sent request and answers it through a callback. A table of cases checks
 * each builder's title, connection slot, priority, single sub-request, sequence number, answer
 * form and full request text. Helpers build contract lists, echo the listed codes back as prices
 * and count the codes each sent request carried. These check that last-price queries are split by
 * count and by text length and put back together in order. Later tests cover single-row queries
 * for orders, fee rates and exercisable quantities, the rows they fill and the table changes they
 * report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/started_engine.h"
#include "platform/separated_fields.h"

namespace {

using engine::TableChangeRecord;
using engine_testing::Answer;
using engine_testing::DataLine;
using engine_testing::kStatusLine;
using engine_testing::SentRequest;

// Leading fields of every expected request text; its third field matches the sequence number 7
// that each built request is checked for.
const std::string kHead = "R|00-11-22-33-44-55|7|";

// Copies the strings with strcpy into the key's fixed arrays, so callers must pass texts that fit
// them.
transport::AccountKey Key(const char* customer, const char* password, int slot) {
  transport::AccountKey key;
  std::strcpy(key.customerNo, customer);
  std::strcpy(key.password, password);
  key.slot = slot;
  return key;
}

class RequestBuilders : public engine_testing::StartedEngine<> {
 protected:
  // Field 9 of the log-in answer is the trading date.
  RequestBuilders() : StartedEngine({.loginAnswer = "A|||Y|||||20261210|"}) {}

  // An option contract in the contract table.
  void LoadOptionContract() {
    // Sets fields 4, 6 and 22 of one contract line. The fee-rate case for this contract ends its
    // request with a "1" field, while the case for a code not in the table leaves that field
    // empty.
    engine.LoadContracts(Answer({kStatusLine, DataLine(24, {{4, "sfe"}, {6, "cu2702C76000"}, {22, "1"}})}).View());
  }
};

// One row of the builder table: build calls one builder on the engine, and the other fields are
// what its request must carry.
struct BuiltRequest {
  const char* name;
  std::function<transport::RequestPtr(engine_testing::OpenEngine&)> build;
  std::string title;
  int slot;
  bool singlePacket;
  std::string text;
};

TEST_F(RequestBuilders, EachRequestCarriesItsTitleSlotAnswerFormAndText) {
  LoadOptionContract();
  // Slot 2 differs from the default slot 0, so the account-taking cases show that the key's slot
  // becomes the request's connection.
  const transport::AccountKey subAccount = Key("20001", "999999", 2);
  // Builders given no account use slot 0 and the logged-in account's number and password. Those
  // given subAccount write its customer number and password instead. Fund, trade and fee-rate
  // queries also carry the trading date from the log-in answer; trades carry it twice.
  const std::vector<BuiltRequest> cases = {
      {"system date", [](auto& e) { return e.BuildSystemDateRequest(); }, "查询系统日期", 0, true,
       kHead + "5122||Pellora|8001|secret|"},
      {"trading parameter", [](auto& e) { return e.BuildTradingParameterRequest("ACCFRZ"); }, "查询交易(结算)参数", 0,
       false, kHead + "5127||Pellora|8001|secret|2||ACCFRZ|0|"},
      {"order types", [](auto& e) { return e.BuildOrderTypeRequest(); }, "查询定单类型", 0, false,
       kHead + "5323||Pellora|8001|secret||||"},
      {"exchange seats", [](auto& e) { return e.BuildExchangeSeatRequest(); }, "查询交易所席位信息", 0, false,
       kHead + "5454||Pellora|8001|secret||"},
      {"funds", [&](auto& e) { return e.BuildFundRequest(subAccount); }, "查询资金", 2, true,
       kHead + "5002||Pellora|20001|999999|20261210||"},
      {"trades", [&](auto& e) { return e.BuildTradeRequest(subAccount); }, "查询成交", 2, false,
       kHead + "5003||Pellora|20001|999999|20261210|20261210||||||||"},
      {"one order",
       [&](auto& e) {
         // The three key parts appear in the request text in the order given here.
         return e.BuildOrderRequest(subAccount, {"1001", "sfe", "S001"});
       },
       "查询综合委托", 2, false, kHead + "5134||Pellora|20001|999999|1001|sfe|S001|"},
      {"position details", [&](auto& e) { return e.BuildPositionDetailRequest(subAccount); }, "查询持仓明细", 2, false,
       kHead + "5132||Pellora|20001|999999|"},
      {"fee rate of an option",
       [&](auto& e) { return e.BuildFeeRateRequest(subAccount, "sfe", "S001", "cu2702C76000"); }, "查询费率", 2, true,
       kHead + "5016||Pellora|20001|999999|sfe|S001|cu2702C76000|1|20261210|1|"},
      {"fee rate of an unknown contract",
       [&](auto& e) { return e.BuildFeeRateRequest(subAccount, "sfe", "S001", "xx"); }, "查询费率", 2, true,
       kHead + "5016||Pellora|20001|999999|sfe|S001|xx|1|20261210||"},
      {"exercisable quantity",
       [&](auto& e) {
         // The six arguments fill six consecutive request fields in order, the empty ones as empty
         // fields.
         return e.BuildExercisableQuantityRequest(subAccount, {"sfe", "cu2702C76000", "", "", "0", "0"});
       },
       "查询期权可执行/放弃数量", 2, true, kHead + "5242||Pellora|20001|999999|sfe|cu2702C76000|||0|0|"},
      {"last prices", [](auto& e) { return e.BuildLastPriceRequest("sfe,cu2701;dce,m2705;"); }, "查询行情最新价", 0,
       true, kHead + "5128||Pellora|8001|secret|sfe,cu2701;dce,m2705;|"},
  };
  // Each check streams the case name, so a failure names the builder that broke.
  for (const BuiltRequest& expected : cases) {
    const transport::RequestPtr record = expected.build(engine);
    ASSERT_NE(record, nullptr) << expected.name;
    EXPECT_EQ(record->title, expected.title) << expected.name;
    EXPECT_EQ(record->connection, expected.slot) << expected.name;
    EXPECT_EQ(record->priority, 2) << expected.name;
    // ASSERT rather than EXPECT, because At(0) below needs at least one sub-request.
    ASSERT_EQ(record->count, 1) << expected.name;
    EXPECT_EQ(record->At(0)->sequenceNo, 7) << expected.name;
    EXPECT_EQ(record->At(0)->singlePacket != 0, expected.singlePacket) << expected.name;
    EXPECT_EQ(record->At(0)->requestText, expected.text) << expected.name;
  }
}

TEST_F(RequestBuilders, LastPricesGoToTheQuoteConnectionWhenThereIsOne) {
  // Only the last-price builder moves to the quote connection; the system-date request stays on
  // slot 0.
  engine.SetQuoteConnectionIndex(1);
  EXPECT_EQ(engine.BuildLastPriceRequest("sfe,cu2701;")->connection, 1);
  EXPECT_EQ(engine.BuildSystemDateRequest()->connection, 0);
}

// --- The last-price query

// The contract codes of a last-price request's list.
std::vector<std::string> ListedCodes(const std::string& requestText) {
  // Field 9 as read by platform::FieldValue is the contract list of a last-price request.
  const std::string list = platform::FieldValue(requestText, 9);
  std::vector<std::string> codes;
  // Each item ends at a ';' and its code is the text between the item's comma and that ';'. For
  // example, "sfe,cu2701;dce,m2705;" gives {"cu2701", "m2705"}. Text after the last ';' is not
  // counted.
  for (std::size_t start = 0, end; (end = list.find(';', start)) != std::string::npos; start = end + 1) {
    const std::size_t comma = list.find(',', start);
    codes.push_back(list.substr(comma + 1, end - comma - 1));
  }
  return codes;
}

// Answers a last-price request with the first `count` contract codes as
// their prices.
std::string PriceAnswer(const std::vector<std::string>& codes, std::size_t count) {
  std::string prices;
  // Prices are joined by ';' with none after the last one, and count is capped by codes.size().
  // For example, codes {a, b, c} with count 2 give "A|||Y|a;b|".
  for (std::size_t k = 0; k < count && k < codes.size(); ++k) prices += (k == 0 ? "" : ";") + codes[k];
  return "A|||Y|" + prices + "|";
}

// Each contract's price is its own code, so the merged result shows which codes came back and in
// what order.
std::vector<std::string> EchoPrices(const SentRequest& request) {
  const std::vector<std::string> codes = ListedCodes(request.text);
  return {PriceAnswer(codes, codes.size())};
}

// `count` contracts of exchange "x" whose codes are one character each
// (the shortest list items), or `codeLength` characters.
std::vector<std::string> Codes(int count, std::size_t codeLength = 1) {
  static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> codes;
  // Code k is character k of kDigits repeated codeLength times, cycling after 36. For example,
  // Codes(3, 2) gives {"00", "11", "22"}.
  for (int k = 0; k < count; ++k) codes.emplace_back(codeLength, kDigits[static_cast<std::size_t>(k) % kDigits.size()]);
  return codes;
}

std::string ContractList(const std::vector<std::string>& codes) {
  std::string list;
  for (const std::string& code : codes) list += "x," + code + ";";
  return list;
}

std::string ExpectedPrices(const std::vector<std::string>& codes) {
  std::string prices;
  // The merged prices end every contract with ';', unlike a single answer, which has no trailing
  // one.
  for (const std::string& code : codes) prices += code + ";";
  return prices;
}

std::vector<std::size_t> ListedCounts(const std::vector<SentRequest>& requests) {
  std::vector<std::size_t> counts;
  for (const SentRequest& request : requests) {
    // Every split request must also fit the engine's request text limit.
    EXPECT_LE(request.text.size(), engine::kMaxRequestTextLength) << request.text;
    counts.push_back(ListedCodes(request.text).size());
  }
  return counts;
}

TEST_F(RequestBuilders, LastPricesOfALongListComeInRequestsOfAtMostAHundredContracts) {
  backEnd.Otherwise(EchoPrices);
  // 250 one-character codes are split by count alone: 100, 100, then the remaining 50.
  const std::vector<std::string> codes = Codes(250);
  std::string prices;
  ASSERT_TRUE(engine.QueryLastPrice(ContractList(codes), prices));
  EXPECT_EQ(prices, ExpectedPrices(codes));
  EXPECT_EQ(ListedCounts(backEnd.Sent()), (std::vector<std::size_t>{100, 100, 50}));
}

TEST_F(RequestBuilders, LastPricesOfLongContractCodesComeInRequestsThatFitTheirText) {
  backEnd.Otherwise(EchoPrices);
  // 40 codes of 30 characters are split by text length: three requests of 13 and one of the last
  // 1.
  const std::vector<std::string> codes = Codes(40, 30);
  std::string prices;
  ASSERT_TRUE(engine.QueryLastPrice(ContractList(codes), prices));
  EXPECT_EQ(prices, ExpectedPrices(codes));
  // "x," and 30 characters and ";" each: 14 of them would pass 511 bytes.
  EXPECT_EQ(ListedCounts(backEnd.Sent()), (std::vector<std::size_t>{13, 13, 13, 1}));
}

TEST_F(RequestBuilders, AShortPriceAnswerKeepsTheLaterPricesInTheirPlaces) {
  // The first request's answer lacks its last price.
  backEnd.Otherwise([](const SentRequest& request) {
    const std::vector<std::string> codes = ListedCodes(request.text);
    // Only the 100-code request drops its last price; the second request lists one code and
    // answers it in full.
    return std::vector<std::string>{PriceAnswer(codes, codes.size() == 100 ? 99 : codes.size())};
  });
  std::vector<std::string> codes = Codes(101);
  std::string prices;
  ASSERT_TRUE(engine.QueryLastPrice(ContractList(codes), prices));
  // Code 99 is the hundredth contract. It keeps an empty price with its ';', so the 101st price
  // stays in its own place.
  codes[99].clear();
  EXPECT_EQ(prices, ExpectedPrices(codes));
}

TEST_F(RequestBuilders, AFailedPriceRequestFailsTheQuery) {
  // A status of N in the fourth field marks the answer as failed.
  backEnd.Otherwise([](const SentRequest&) { return std::vector<std::string>{"A|||N|2001|合约不存在！|"}; });
  std::string prices = "kept";
  EXPECT_FALSE(engine.QueryLastPrice("sfe,cu2701;", prices));
  // A failed query leaves the output string as it was.
  EXPECT_EQ(prices, "kept");
}

// --- Single-row queries

TEST_F(RequestBuilders, AnOrderQueryAnsweredWithItsStatusLineAloneFindsNothing) {
  // An answer with no data line after the status line means no matching order.
  backEnd.Otherwise([](const SentRequest&) { return std::vector<std::string>{kStatusLine}; });
  TableChangeRecord record;
  EXPECT_FALSE(engine.QueryOrderRecord({"1001", "sfe", "S001"}, "8001", record));
  ASSERT_EQ(backEnd.Sent().size(), 1u);
  // The order query is sent expecting more than one answer packet, as in the builder table.
  EXPECT_FALSE(backEnd.Sent()[0].singlePacket);
}

TEST_F(RequestBuilders, AnOrderQueryGivesAnOrderOrASpecialOrderByTheStrategyCode) {
  // An empty strategy code in field 34 yields an order-table record (2); "SP" yields a
  // special-order record (3).
  for (const auto& [strategyCode, tableId] : {std::pair{"", 2}, std::pair{"SP", 3}}) {
    backEnd.Otherwise([&](const SentRequest&) {
      return std::vector<std::string>{"A|||Y|1|",
                                      DataLine(57, {{5, "1001"}, {6, "sfe"}, {7, "cu2701"}, {34, strategyCode}})};
    });
    TableChangeRecord record;
    ASSERT_TRUE(engine.QueryOrderRecord({"1001", "sfe", ""}, "8001", record));
    EXPECT_EQ(record.TableId(), tableId);
    if (tableId == 2) {
      // The row is read back from the record's bytes. Its trade account is the "8001" passed to
      // the query, since the data line sets no such field.
      const engine::OrderRow row = *engine::RowFromBytes<engine::OrderRow>(record.Row());
      EXPECT_EQ(engine::Text(row.szTradeAccount), "8001");
      EXPECT_EQ(engine::Text(row.szContractCode), "cu2701");
    } else {
      const engine::SpecialOrderRow row = *engine::RowFromBytes<engine::SpecialOrderRow>(record.Row());
      EXPECT_EQ(engine::Text(row.szStrategyCode), "SP");
    }
  }
}

TEST_F(RequestBuilders, AQueryForAnAccountNotLoggedInSendsNothing) {
  TableChangeRecord record;
  // Account 9999 has no login, so the query fails before sending and writes a log line naming the
  // account.
  EXPECT_FALSE(engine.QueryOrderRecord({}, "9999", record));
  EXPECT_TRUE(backEnd.Sent().empty());
  const std::vector<std::string> log = gui.LogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "计算引擎：查询综合委托时，账号9999没有登录！"), log.end());
}

TEST_F(RequestBuilders, AFeeRateRowTakesItsKeysAndTwentyTwoRates) {
  backEnd.Otherwise([](const SentRequest&) {
    // Status fields, then account, exchange, seat and contract, then 22 rates "0.1" to "0.22" in
    // order.
    std::vector<std::string> fields = {"A", "", "", "Y", "", "8001", "sfe", "S001", "cu2701"};
    for (int rate = 1; rate <= 22; ++rate) fields.push_back("0." + std::to_string(rate));
    return std::vector<std::string>{engine_testing::Line(fields)};
  });
  engine::FeeRateRow row{};
  ASSERT_TRUE(engine.QueryFeeRate("sfe", "S001", "cu2701", "8001", row));
  EXPECT_EQ(engine::Text(row.szTradeAccount), "8001");
  EXPECT_EQ(engine::Text(row.szExchangeCode), "sfe");
  EXPECT_EQ(engine::Text(row.szSeatCode), "S001");
  EXPECT_EQ(engine::Text(row.szContractCode), "cu2701");
  // Rates map by position: the 1st to openCloseFees[0], the 7th to closeTodayFees[0], the 14th to
  // szFeeRateField[1] and the 22nd to sellHedgeMargin.
  EXPECT_EQ(engine::Text(row.openCloseFees[0].szRateByAmount), "0.1");
  EXPECT_EQ(engine::Text(row.closeTodayFees[0].szRateByAmount), "0.7");
  EXPECT_EQ(engine::Text(row.szFeeRateField[1]), "0.14");
  EXPECT_EQ(engine::Text(row.sellHedgeMargin.szAmountPerLot), "0.22");
}

TEST_F(RequestBuilders, AnExercisableQuantityIsAddedOnceAndThenUpdated) {
  // Captured by reference, so the second answer reports 5 held.
  int held = 3;
  backEnd.Otherwise([&](const SentRequest&) {
    return std::vector<std::string>{
        engine_testing::Line({"A", "", "", "Y", "8001", "sfe", "铜期权", "cu2702C76000", "81000101", "S001",
                              std::to_string(held), "1", "cu2702", "2"})};
  });
  engine::PositionSummaryRow position{};
  engine::SetText(position.szTradeAccount, "8001");
  engine::SetText(position.szExchangeCode, "sfe");
  engine::SetText(position.szContractCode, "cu2702C76000");
  engine.UpsertExercisableQuantity(&position);
  held = 5;
  engine.UpsertExercisableQuantity(&position);
  // A null position sends nothing; the two real calls send one request each.
  engine.UpsertExercisableQuantity(nullptr);

  EXPECT_EQ(backEnd.Sent().size(), 2u);
  // The request takes the position's account, exchange and contract, and leaves the remaining
  // fields empty.
  EXPECT_EQ(backEnd.Sent()[0].text, kHead + "5242||Pellora|8001|secret|sfe|cu2702C76000|||||");
  const std::vector<engine::ExercisableQuantityRow> rows =
      engine.Rows<engine::ExercisableQuantityRow>(engine::Table::kExercisableQuantities);
  // Both answers name the same contract, so the second call updates the single row in place with
  // the later quantity.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(engine::Text(rows[0].szExerciseKey), "铜期权");
  EXPECT_EQ(engine::Text(rows[0].szFrozenHands), "5");
  EXPECT_EQ(engine::Text(rows[0].szFrozenHandsKind1), "1");
  EXPECT_EQ(engine::Text(rows[0].szAnswerField13), "cu2702");
  EXPECT_EQ(engine::Text(rows[0].szAnswerField14), "2");
  // Both changes, including the first one that adds the row, are reported as one-row updates 'u'
  // of table 20 at row 0.
  ASSERT_EQ(gui.changes.size(), 2u);
  for (const TableChangeRecord& change : gui.changes) {
    EXPECT_EQ(change.TableId(), 20);
    EXPECT_EQ(change.Operation(), 'u');
    EXPECT_EQ(change.RowCount(), 1);
    EXPECT_EQ(change.RowIndex(), 0);
  }
}

}  // namespace
