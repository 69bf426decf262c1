/*
 * Tests the price refresh of the test CalculationEngine and its local fee-rate answer.
 * RefreshPrices sends the contracts of the price-contract table in batches to the lastPrices
 * callback, which each test scripts. It writes the answered prices back and carries the floating
 * result into the position summary and fund rows. The engine keeps what it was asked
 * (lastPriceQueries, quoteAsks, feeRateQueries, logLines) so the tests can check the queries as
 * well as the tables. A failed query, a short answer and tables emptied while a query runs are
 * each checked separately.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/testing/calculation_engine.h"

namespace {

using namespace engine_testing;
using engine::FundRow;
using engine::PositionSummaryRow;
using engine::PriceContractRow;
using engine::Table;
using engine::TableChangeRecord;
using engine::Text;

// The items of a contract list or a price answer ("a;b;c;").
std::vector<std::string> Items(std::string_view list) {
  // Each item is taken to end in ';', as every list and answer here does; "a;b;" gives "a" and
  // "b", and an empty list gives no items.
  std::vector<std::string> items;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find(';', start);
    items.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// 250 four-character codes need three batches, because 100 is the cap. With 35 bytes an item, the
// 100 long codes split as 29+29+29+13, since 29*35 = 1015 fits under 1024 and 30*35 = 1050 does
// not.
TEST(PriceRefresh, ContractsArePricedInBatchesThatFitTheirListText) {
  struct BatchCase {
    std::string_view name;
    std::size_t contracts;
    std::size_t codeLength;
    std::vector<std::size_t> batches;
  };
  const BatchCase cases[] = {
      {"at most 100 contracts a batch", 250, 4, {100, 100, 50}},
      // "F1," and 31 characters and ";" are 35 bytes: 29 fit 1023.
      {"long codes end a batch early", 100, 31, {29, 29, 29, 13}},
  };
  for (const BatchCase& test : cases) {
    SCOPED_TRACE(test.name);
    CalculationEngine engine;
    std::vector<std::string> codes;
    for (std::size_t index = 0; index < test.contracts; ++index) {
      // For index 7, "1007" becomes "007", so every code stays distinct while index stays below
      // 1000.
      const std::string number = std::to_string(1000 + index).substr(1);  // three digits
      // The 'x' padding brings each code to exactly codeLength characters, for example "x007" when
      // the length is 4.
      codes.push_back(std::string(test.codeLength - 3, 'x') + number);
      engine.Add(Table::kPriceContracts, PriceRow(codes.back(), ""));
    }
    // The answer holds one "7;" for each item in the list, so each batch is priced in full and
    // every contract gets 7.
    engine.lastPrices = [](std::string_view list) -> std::optional<std::string> {
      std::string answer;
      for (std::size_t item = 0; item < Items(list).size(); ++item) answer.append("7;");
      return answer;
    };
    engine.RefreshPrices();

    std::vector<std::size_t> batches;
    std::vector<std::string> listed;
    for (const std::string& list : engine.lastPriceQueries) {
      // Each list sent must stay under 1024 bytes, which is the limit the batch sizes above are
      // derived from.
      EXPECT_LT(list.size(), 1024u);
      const std::vector<std::string> items = Items(list);
      batches.push_back(items.size());
      // Dropping the three-character "F1," prefix and comparing with codes in order checks that
      // each contract is asked exactly once, in table order.
      for (const std::string& item : items) listed.push_back(item.substr(3));
    }
    EXPECT_EQ(batches, test.batches);
    EXPECT_EQ(listed, codes);
    for (const PriceContractRow& row : engine.Rows<PriceContractRow>(Table::kPriceContracts)) {
      EXPECT_EQ(Text(row.szNewPrice), "7.00");
    }
  }
}

// Only one price comes back for two contracts, so the second contract gets 0.00. A nullopt answer
// afterwards must leave both stored prices as they were.
TEST(PriceRefresh, AShortAnswerPricesTheRestAtZeroAndAFailedQueryChangesNoPrice) {
  CalculationEngine engine;
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "2900.00"));
  engine.Add(Table::kPriceContracts, PriceRow("cu2612", "2900.00"));
  engine.Add(Table::kPositionSummary, Summary({.contract = "cu2612", .lots = "1"}));
  // The quote is keyed by the same "F1,"-prefixed form that the price lists use.
  engine.quotes["F1,cu2612"] = 3050.0;
  engine.lastPrices = [](std::string_view) -> std::optional<std::string> { return "3000;"; };
  engine.RefreshPrices();
  std::vector<PriceContractRow> rows = engine.Rows<PriceContractRow>(Table::kPriceContracts);
  EXPECT_EQ(Text(rows[0].szNewPrice), "3000.00");
  EXPECT_EQ(Text(rows[1].szNewPrice), "0.00");
  // The position without a price takes the quote, asked without the lock.
  EXPECT_EQ(Text(engine.Rows<PositionSummaryRow>(Table::kPositionSummary).at(0).szNewPrice), "-");
  // The position's contract cu2612 got no answered price, so the engine asks for one quote, and it
  // must not hold its lock while asking.
  EXPECT_EQ(engine.quoteAsks, 1);
  EXPECT_TRUE(engine.lockFreeDuringQuote);

  engine.lastPrices = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  engine.RefreshPrices();
  rows = engine.Rows<PriceContractRow>(Table::kPriceContracts);
  EXPECT_EQ(Text(rows[0].szNewPrice), "3000.00");
  EXPECT_EQ(Text(rows[1].szNewPrice), "0.00");
}

// price is the last price answered; floating, usable and equity are the expected texts of the
// position's floating result and of the first fund row's available funds and equity.
struct FloatingCase {
  std::string_view name;
  std::string_view price;
  bool floatingProfitCounts;
  std::string_view floating;
  std::string_view usable;
  std::string_view equity;
};

TEST(PriceRefresh, TheFloatingResultReachesTheFundsByTheFloatingProfitRule) {
  // 2 lots sold for 6000 in all, multiplier 10; the day's fees 10.00, a
  // margin of 6000.00. 10 * 6000 - 2 * 10 * 2990 = 200.00.
  const FloatingCase cases[] = {
      {"a profit kept out of the available funds", "2990", false, "200.00", "93990.00", "100190.00"},
      {"a profit counted in them", "2990", true, "200.00", "94190.00", "100190.00"},
      {"a loss always taken from them", "3010", false, "-200.00", "93790.00", "99790.00"},
  };
  for (const FloatingCase& test : cases) {
    SCOPED_TRACE(test.name);
    CalculationEngine engine;
    engine.SetFloatingProfitCounts(test.floatingProfitCounts);
    engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    engine.Add(Table::kPositionDetails, Detail({.buySell = "1", .lots = "2", .price = "3000", .margin = "6000.00"}));
    engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1")));
    engine.Add(Table::kPriceContracts, PriceRow("cu2609", ""));
    // Usable and equity start at 1.00, so matching the expected figures shows that both were
    // recomputed and not kept.
    engine.Add(Table::kFunds, Fund({.previousBalance = "100000.00",
                                    .usable = "1.00",
                                    .equity = "1.00",
                                    .fees = "10.00",
                                    .totalMargin = "6000.00"}));
    // An account without positions keeps its balances; the option floating
    // margin it held went with its positions.
    FundRow idle =
        Fund({.previousBalance = "500.00", .usable = "1.00", .equity = "1.00", .optionFloatingMargin = "300.00"});
    SetText(idle.szTradeAccount, "8002");
    engine.Add(Table::kFunds, idle);
    const std::string answer = std::string(test.price) + ";";
    // The lambda captures answer by reference, which is valid because answer outlives
    // RefreshPrices within this loop pass.
    engine.lastPrices = [&answer](std::string_view) -> std::optional<std::string> { return answer; };

    engine.RefreshPrices();

    const PositionSummaryRow position = engine.Rows<PositionSummaryRow>(Table::kPositionSummary).at(0);
    EXPECT_EQ(Text(position.szProfitAndLoss_CC), test.floating);
    const std::vector<FundRow> funds = engine.Rows<FundRow>(Table::kFunds);
    EXPECT_EQ(Text(funds[0].szProfitAndLoss), test.floating);
    EXPECT_EQ(Text(funds[0].szUsableMoney), test.usable);
    EXPECT_EQ(Text(funds[0].szDynamicRights), test.equity);
    // The option market value of the account with positions also comes out 0.00.
    EXPECT_EQ(Text(funds[0].szOptionMarketValue), "0.00");
    EXPECT_EQ(Text(funds[1].szUsableMoney), "500.00");
    EXPECT_EQ(Text(funds[1].szDynamicRights), "500.00");
    EXPECT_EQ(Text(funds[1].szProfitAndLoss), "0.00");
    EXPECT_EQ(Text(funds[1].szFLOATINGMARGIN), "0.00");
  }
}

// The refresh queues its records for the GUI and does not notify it directly. Each of the two
// summary rows gives one record at its index and one at -1, even the cu2612 row with no price, and
// then one record follows for the single fund row.
TEST(PriceRefresh, TheGuiHearsOfEachSummaryRowAndEachFundRowAtTheNextBatchClose) {
  CalculationEngine engine;
  engine.Add(Table::kPositionSummary, Summary({.lots = "1"}));
  engine.Add(Table::kPositionSummary, Summary({.contract = "cu2612", .lots = "1"}));
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", ""));
  engine.Add(Table::kFunds, Fund({.usable = "1.00"}));
  engine.lastPrices = [](std::string_view) -> std::optional<std::string> { return "3000;"; };

  engine.RefreshPrices();

  std::vector<std::string> queued;
  for (const TableChangeRecord& record : engine.TakeChangeQueue()) {
    queued.push_back(std::to_string(record.TableId()) + record.Operation() + std::to_string(record.RowCount()) + "/" +
                     std::to_string(record.RowIndex()) + "/" + std::to_string(record.Flag()));
  }
  // Each entry reads table id, operation, row count / row index / flag.
  EXPECT_EQ(queued, (std::vector<std::string>{"5u2/0/1", "5u2/-1/1", "5u2/1/1", "5u2/-1/1", "1u1/0/0"}));
  EXPECT_TRUE(engine.notified.empty());
}

// Also when the contracts went while their prices were asked (the tables
// reset and filled again by another thread): the funds are those of the new
// tables, which hold nothing to price.
TEST(PriceRefresh, NothingToPriceLeavesEverythingAsItIs) {
  // The fund starts at usable 1.00, and with floating profit counting switched on any
  // recomputation would change that value. Staying at 1.00 therefore shows that no funds were
  // touched.
  const FundRow fund = Fund({.previousBalance = "500.00", .usable = "1.00", .equity = "2.00"});
  for (const bool pricedAtFirst : {false, true}) {
    SCOPED_TRACE(pricedAtFirst ? "emptied while asked" : "empty");
    CalculationEngine engine;
    engine.SetFloatingProfitCounts(true);
    engine.Add(Table::kFunds, fund);
    if (pricedAtFirst) engine.Add(Table::kPriceContracts, PriceRow("cu2609", ""));
    // The callback captures engine by reference so it can reset and refill the tables in the
    // middle of the query.
    engine.lastPrices = [&](std::string_view) -> std::optional<std::string> {
      engine.ResetTables();
      engine.Add(Table::kFunds, fund);
      return "3000;";
    };
    engine.RefreshPrices();
    // With no contracts nothing is sent at all; in the other case one query goes out, but its
    // answer finds nothing left to price.
    EXPECT_EQ(engine.lastPriceQueries.size(), pricedAtFirst ? 1u : 0u);
    EXPECT_TRUE(engine.TakeChangeQueue().empty());
    EXPECT_EQ(Text(engine.Rows<FundRow>(Table::kFunds).at(0).szUsableMoney), "1.00");
  }
}

// A fee rate that is already in the table is answered locally as one text line, and the back end
// is not asked (feeRateQueries stays 0).
TEST(LocalFeeRateAnswer, AnswersFromTheCacheInTheBackEndsLayout) {
  CalculationEngine engine;
  engine.Add(Table::kFeeRates, FeeRates("cu2609"));
  transport::CxDataSet answer;
  engine.LocalFeeRateAnswer(kExchange, kSeat, "cu2609", kAccount, answer);

  const std::string expected = "A|||Y||8001|F1|S01|cu2609|0.0001|0|0|2|0|0|0.0002|0|0|1|0|0|||0.1|0|0.1|0|0.1|0|0.1|0|";
  ASSERT_EQ(answer.GetCount(), 1u);
  // The stored value is one byte longer than the text because the terminating NUL is kept, which
  // is what lets EXPECT_STREQ read it as a C string.
  EXPECT_EQ(answer.GetValue(0).size(), expected.size() + 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(answer.GetDataPtr(0)), expected.c_str());
  EXPECT_EQ(engine.feeRateQueries, 0);
  // The answer line is also logged once, behind the engine's log prefix.
  EXPECT_EQ(engine.logLines, (std::vector<std::string>{"计算引擎：" + expected}));
}

// A cache miss asks the back end and stores the rate it returns. A contract that the back end also
// lacks gets an "N" answer, and each of the two misses counts as one back-end query.
TEST(LocalFeeRateAnswer, AsksTheBackEndOnAMissAndSaysNWhenItHasNoRate) {
  CalculationEngine engine;
  engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  transport::CxDataSet found;
  engine.LocalFeeRateAnswer(kExchange, kSeat, "cu2609", kAccount, found);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.GetDataPtr(0))).substr(0, 7), "A|||Y||");
  EXPECT_EQ(engine.Rows<engine::FeeRateRow>(Table::kFeeRates).size(), 1u);

  transport::CxDataSet missing;
  engine.LocalFeeRateAnswer(kExchange, kSeat, "cu2612", kAccount, missing);
  ASSERT_EQ(missing.GetCount(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(missing.GetDataPtr(0)), "A|||N||查询费率失败！|");
  EXPECT_EQ(engine.feeRateQueries, 2);
}

}  // namespace
