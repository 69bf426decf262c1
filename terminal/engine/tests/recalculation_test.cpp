/*
 * Checks the engine's recalculation, which turns a downloaded trading day into derived figures.
 * LoadDownload fills a CalculationEngine with contracts, fee rates, seats, positions held before
 * the open, the day's trades, a pending order, fund rows and a last-price callback. Each test then
 * calls Recalculate and reads the tables back: trade fees and margins, position details and
 * summaries, the contracts to price, seat flags, log lines and the recomputed funds. Every test
 * starts from a fresh engine, some adding trades or contracts between LoadDownload and
 * Recalculate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/combination_contract_row.h"
#include "engine/testing/calculation_engine.h"

namespace {

using namespace engine_testing;
using engine::FundRow;
using engine::PositionDetailRow;
using engine::PositionSummaryRow;
using engine::PriceContractRow;
using engine::Table;
using engine::Text;
using engine::TradeRow;

// A download as the recalculation finds it.
//
// Account 8001 held 2 lots of cu2609 bought at 3000 before the open (margin
// 6000.00), sold 1 lot at 3100 and bought 1 lot at 3050 today, and has a
// buy order pending with 3050.00 and 5.05 frozen; cu2609 is at 3080 now.
// Account 8002 holds a call on F1 and one on F2, the "cffex" exchange, and
// the call is at 60. The fund rows hold the back end's own figures, which
// the recalculation replaces.
void LoadDownload(CalculationEngine& engine) {
  // The futures contract with multiplier 10 that every figure in the tests below scales by.
  engine::ContractRow futures = Contract({.code = "cu2609", .multiplier = "10"});
  SetText(futures.szVarietyCode, "cu");
  engine.Add(Table::kContracts, futures);
  engine.Add(Table::kContracts, Option("m2609C3000", "10"));
  // The second call is moved to F2, so the price list and the seat flags cover two exchanges.
  engine::ContractRow index = Option("io2609C4000", "100");
  SetText(index.szExchangeCode, "F2");
  engine.Add(Table::kContracts, index);
  // Fee rates exist only for cu2609 here; the trade commissions checked below come from them.
  engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.abbreviation = "sfe"}));
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.exchange = "F2", .abbreviation = "cffex"}));
  // A combination row with only its exchange set; it is what gives that exchange's seat a
  // combination flag of "1".
  engine::CombinationContractRow combination{};
  SetText(combination.szExchangeCode, kExchange);
  engine.Add(Table::kCombinationContracts, combination);

  engine.Add(Table::kPositionDetails, Detail({.lots = "2", .price = "3000", .margin = "6000.00"}));
  // Both calls are held by account 8002, one lot each at 50, so they fall in the second fund row.
  const std::pair<std::string_view, std::string_view> calls[] = {{kExchange, "m2609C3000"}, {"F2", "io2609C4000"}};
  for (const auto& [exchange, contract] : calls) {
    PositionDetailRow option =
        Detail({.dealNo = "2", .lots = "1", .price = "50", .margin = "0.00", .contract = contract});
    SetText(option.szTradeAccount, "8002");
    SetText(option.szExchangeCode, exchange);
    engine.Add(Table::kPositionDetails, option);
  }
  // A sell closing 1 lot at 3100 against the 3000 position: 100 * 10 = 1000 closed profit.
  engine.Add(Table::kTrades, Trade({.buySell = "1", .openClose = "1", .lots = "1", .price = "3100", .dealNo = "5"}));
  engine.Add(Table::kTrades, Trade({.lots = "1", .price = "3050", .dealNo = "6"}));
  // The pending order's frozen margin and fee feed the fund's buy freeze and total freeze.
  engine::OrderRow order = Order({.lots = "1"});
  SetText(order.szFrozenCautionMoney, "3050.00");
  SetText(order.szFrozenCharge, "5.05");
  engine.Add(Table::kOrders, order);

  // The placeholder figures (1.00, 99.00) differ from every expected result, so a figure left
  // unreplaced would show.
  engine.Add(Table::kFunds, Fund({.previousBalance = "100000.00",
                                  .usable = "1.00",
                                  .equity = "1.00",
                                  .fees = "99.00",
                                  .totalMargin = "99.00"}));
  FundRow options = Fund({.previousBalance = "10000.00", .usable = "1.00", .equity = "1.00"});
  SetText(options.szTradeAccount, "8002");
  engine.Add(Table::kFunds, options);

  // Splits the list at ';', answers each "exchange,contract" entry with its price or an empty
  // field, each followed by ';'. io2609C4000 gets no price, so only the F1 call has a market
  // value.
  engine.lastPrices = [](std::string_view list) -> std::optional<std::string> {
    const std::map<std::string, std::string> prices{{"F1,cu2609", "3080"}, {"F1,m2609C3000", "60"}};
    std::string answer;
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = list.find(';', start);
      const auto price = prices.find(std::string(list.substr(start, end - start)));
      answer.append(price == prices.end() ? "" : price->second).append(";");
      start = end + 1;
    }
    return answer;
  };
}

class Recalculation : public ::testing::Test {
 protected:
  // Every test of the fixture starts from the same download.
  void SetUp() override { LoadDownload(engine); }

  CalculationEngine engine;
};

TEST_F(Recalculation, ReplaysTheDaysTradesOverThePositionsBeforeTheOpen) {
  engine.Recalculate();

  const std::vector<TradeRow> trades = engine.Rows<TradeRow>(Table::kTrades);
  // Closed: 0.0001 * 31000 + 2; opened: 0.0001 * 30500 + 2, margin 0.1 * 30500.
  EXPECT_EQ(Text(trades[0].szCommission), "5.10");
  // The closing trade takes no margin, and a futures trade takes a royalty of 0.00.
  EXPECT_EQ(Text(trades[0].szMargin), "");
  EXPECT_EQ(Text(trades[0].szRoyalty), "0.00");
  EXPECT_EQ(Text(trades[1].szCommission), "5.05");
  EXPECT_EQ(Text(trades[1].szMargin), "3050.00");

  const std::vector<PositionDetailRow> details = engine.Rows<PositionDetailRow>(Table::kPositionDetails);
  // Four details: the 2-lot detail cut to 1 lot with its margin halved from 6000 to 3000, the two
  // call details, and the day's opening trade appended last.
  ASSERT_EQ(details.size(), 4u);
  EXPECT_EQ(Text(details[0].szPositionVolume), "1");
  EXPECT_EQ(Text(details[0].szEngrossCautionMoney), "3000.00");
  EXPECT_EQ(Text(details[3].szDealNo), "6");
  EXPECT_EQ(Text(details[3].szOpenDate), kToday);

  const std::vector<PositionSummaryRow> summary = engine.Rows<PositionSummaryRow>(Table::kPositionSummary);
  ASSERT_EQ(summary.size(), 3u);
  const PositionSummaryRow& held = summary[0];
  EXPECT_EQ(Text(held.szPositionVolume), "2");
  EXPECT_EQ(Text(held.szTodayVolume), "1");
  // (3000 + 3050) / 2 = 3025 per lot, and 3000 + 3050 = 6050 margin over the two remaining lots.
  EXPECT_EQ(Text(held.szPositionPrice), "3025.00");
  EXPECT_EQ(Text(held.szEngrossCautionMoney), "6050.00");
  EXPECT_EQ(Text(held.szNewPrice), "3080.00");
  // 2 * 10 * 3080 - 10 * 6050.
  EXPECT_EQ(Text(held.szProfitAndLoss_CC), "1100.00");
  // The priced call: 60 * 10 * 1 lot = 600.
  EXPECT_EQ(Text(summary[1].szOptionMarketValue), "600.00");

  std::vector<std::string> priced;
  for (const PriceContractRow& row : engine.Rows<PriceContractRow>(Table::kPriceContracts)) {
    priced.push_back(std::string(Text(row.szExchangeCode)) + "," + std::string(Text(row.szContractCode)));
  }
  // Every held contract is listed for pricing, in order, the unpriced call included.
  EXPECT_EQ(priced, (std::vector<std::string>{"F1,cu2609", "F1,m2609C3000", "F2,io2609C4000"}));
  EXPECT_EQ(engine.exercisableUpdates, (std::vector<std::string>{"m2609C3000"}));

  const std::vector<engine::ExchangeSeatRow> seats = engine.Rows<engine::ExchangeSeatRow>(Table::kExchangeSeats);
  // The first exchange holds a combination contract and the second does not.
  EXPECT_EQ(Text(seats[0].szCombinationFlag), "1");
  EXPECT_EQ(Text(seats[1].szCombinationFlag), "0");

  EXPECT_NE(std::ranges::find(engine.logLines, "计算引擎：持仓0:cu2609|0|0|2|1|3025.00|3025.00|6050.00|"),
            engine.logLines.end());
}

TEST(RecalculatedFunds, HoldTheMarginTheBackEndListsWithAnOptionSoldToday) {
  // The back end margined the call sold this morning at its underlying's
  // price of then, 3456.78 for the lot; the engine's own reckoning at the
  // price of now would differ.
  CalculationEngine engine;
  LoadDownload(engine);
  // The call's underlying contract and fee rates are added so a sold call can be reckoned.
  engine.Add(Table::kContracts, Contract({.code = "m2609", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("m2609C3000"));
  TradeRow sold = Trade({.contract = "m2609C3000", .buySell = "1", .lots = "1", .price = "50", .dealNo = "8"});
  // The back end's margin is written on the trade row itself; the checks below expect this figure
  // on the trade, the short summary and the fund.
  SetText(sold.szMargin, "3456.78");
  engine.Add(Table::kTrades, sold);
  engine.Recalculate();

  EXPECT_EQ(Text(engine.Rows<TradeRow>(Table::kTrades).back().szMargin), "3456.78");
  const std::vector<PositionSummaryRow> summary = engine.Rows<PositionSummaryRow>(Table::kPositionSummary);
  const auto position = std::ranges::find_if(summary, [](const PositionSummaryRow& row) {
    return Text(row.szContractCode) == "m2609C3000" && Text(row.szFlagBS) == "1";
  });
  ASSERT_NE(position, summary.end());
  // The short side is the summary whose FlagBS is "1".
  EXPECT_EQ(Text(position->szEngrossCautionMoney), "3456.78");
  EXPECT_EQ(Text(engine.Rows<FundRow>(Table::kFunds)[0].szSCautionMoney), "3456.78");
}

// One fund scenario: a traced name, whether floating profit counts toward available funds, and the
// usable figure expected.
struct FundCase {
  std::string_view name;
  bool floatingProfitCounts;
  std::string_view usable;
};

TEST(RecalculatedFunds, AreRecomputedFromTheDaysFiguresAndThePositions) {
  // 100000 + 1000 closed - 10.15 fees - 3055.05 frozen - 6050 margin, and
  // the floating profit of 1100 when it counts.
  const FundCase cases[] = {
      {"a floating profit kept out of the available funds", false, "91884.80"},
      {"a floating profit counted in them", true, "92984.80"},
  };
  for (const FundCase& test : cases) {
    SCOPED_TRACE(test.name);
    CalculationEngine engine;
    LoadDownload(engine);
    // The setting must be made before Recalculate, which reads it.
    engine.SetFloatingProfitCounts(test.floatingProfitCounts);
    engine.Recalculate();

    const std::vector<FundRow> funds = engine.Rows<FundRow>(Table::kFunds);
    const FundRow& fund = funds[0];
    EXPECT_EQ(Text(fund.szUsableMoney), test.usable);
    // 100000 + 1000 closed + 1100 floating - 10.15 fees = 102089.85, the same in both cases.
    EXPECT_EQ(Text(fund.szDynamicRights), "102089.85");
    EXPECT_EQ(Text(fund.szBFreeze), "3050.00");
    EXPECT_EQ(Text(fund.szSFreeze), "0.00");
    EXPECT_EQ(Text(fund.szBCautionMoney), "6050.00");
    EXPECT_EQ(Text(fund.szSCautionMoney), "0.00");
    // 5.10 for the close plus 5.05 for the open.
    EXPECT_EQ(Text(fund.szCommissionCharge), "10.15");
    EXPECT_EQ(Text(fund.szProfitAndLoss), "1100.00");
    EXPECT_EQ(Text(fund.szOffsetProfitAndLoss), "1000.00");
    EXPECT_EQ(Text(fund.szFreezeCommissionCharge), "5.05");
    // 3050.00 frozen margin plus 5.05 frozen fee.
    EXPECT_EQ(Text(fund.szTotalFreeze), "3055.05");
    EXPECT_EQ(Text(fund.szTotalCautionMoney), "6050.00");
    EXPECT_EQ(Text(fund.szFrozenRoyalty), "0.00");
    EXPECT_EQ(Text(fund.szOptionMarketValue), "0.00");
    EXPECT_EQ(Text(fund.szFLOATINGMARGIN), "0.00");
    // The bought calls: 10000 available, and the market value of the priced
    // one in the equity.
    EXPECT_EQ(Text(funds[1].szUsableMoney), "10000.00");
    EXPECT_EQ(Text(funds[1].szDynamicRights), "10600.00");
    EXPECT_EQ(Text(funds[1].szOptionMarketValue), "600.00");
  }
}

TEST(RecalculatedFunds, TakeThePremiumsOfTheDaysOptionTrades) {
  // The back end's figures (none) were taken before the fills that the
  // trades, downloaded after them, hold: 2 calls bought at 50 and 1 sold at
  // 55, multiplier 10.
  CalculationEngine engine;
  LoadDownload(engine);
  engine.Add(Table::kTrades, Trade({.contract = "m2609C3000", .lots = "2", .price = "50", .dealNo = "8"}));
  engine.Add(
      Table::kTrades,
      Trade({.contract = "m2609C3000", .buySell = "1", .openClose = "1", .lots = "1", .price = "55", .dealNo = "9"}));
  engine.Recalculate();

  const FundRow recomputed = engine.Rows<FundRow>(Table::kFunds)[0];
  // Bought: 2 * 50 * 10 = 1000 paid out; sold: 1 * 55 * 10 = 550 taken in.
  EXPECT_EQ(Text(recomputed.szRoyaltyOut), "1000.00");
  EXPECT_EQ(Text(recomputed.szRoyaltyIn), "550.00");
}

}  // namespace
