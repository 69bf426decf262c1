/*
 * Checks how the test calculation engine prices one lot: CalcOptionMargin takes a LotCostQuery and
 * fills a LotCosts with margin, fee and premium. It draws fee rates and option parameters from the
 * engine's back-end lists, and prices from the contracts-to-price table, the back end's last
 * prices or the quote table. The fixture lists cu2609 at multiplier 10 with one default back-end
 * rate row for it, so each test adds only what its case needs. The RateLookups tests check the
 * lookups underneath, and counters such as feeRateQueries and backEndQueriesUnderLock show how
 * often the back end was asked and whether any query ran under the engine's lock.
 */
#include "engine/per_lot_costs.h"

#include <gtest/gtest.h>

#include "engine/testing/calculation_engine.h"

namespace {

using namespace engine_testing;
using engine::LotCostQuery;
using engine::LotCosts;
using engine::Table;
using engine::Text;

// The back end's parameters of a "cffex" option of the usual exchange: its
// underlying at `underlying`, a guarantee ratio of 1/2.
engine::OptionParamsRow CffexParams(std::string_view contract, std::string_view underlying) {
  // Value-initialised, so every text field not set below reads as empty.
  engine::OptionParamsRow params{};
  SetText(params.szExchangeCode, kExchange);
  SetText(params.szContractCode, contract);
  SetText(params.szUnderlyingPrice, underlying);
  // A numerator of 1 over a denominator of 2 gives the ratio 0.5 that the B term of the cffex rule
  // uses.
  SetText(params.szGuaranteeNumerator, "1");
  SetText(params.szGuaranteeDenominator, "2");
  return params;
}

// A "cffex" option of multiplier 100 on the usual exchange, with the back
// end's rates and parameters for it.
void ListCffexOption(CalculationEngine& engine, std::string_view contract, const engine::FeeRateRow& rates,
                     std::string_view underlying) {
  // Naming the usual exchange's seat "cffex" is what separates these options from the "dce" put
  // below, which takes the general rule.
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.abbreviation = "cffex"}));
  engine.Add(Table::kContracts, Option(contract, "100"));
  // Rates and parameters go only into the back-end lists, so the first lookup of each is a
  // back-end query.
  engine.backEndFeeRates.push_back(rates);
  engine.backEndOptionParams.push_back(CffexParams(contract, underlying));
}

class PerLotCosts : public ::testing::Test {
 protected:
  void SetUp() override {
    // FeeRates gives the default rates that the worked numbers rest on: a margin ratio of 0.1 per
    // side, and open/close and close-today fees of 0.0001 plus 2 and 0.0002 plus 1.
    engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  }

  // Every query is on the usual exchange, seat and account. The hedge code defaults to speculation
  // ("0"), and the underlying-price choice keeps its default unless a test sets it.
  static LotCostQuery Lot(std::string_view contract, std::string_view buySell, std::string_view openClose, double price,
                          std::string_view hedge = "0") {
    return {.exchangeCode = kExchange,
            .seatCode = kSeat,
            .contractCode = contract,
            .buySell = buySell,
            .openClose = openClose,
            .hedge = hedge,
            .customer = kAccount,
            .price = price};
  }

  // EXPECT rather than ASSERT, so all three amounts are reported even when the first one differs.
  static void ExpectCosts(const LotCosts& costs, double margin, double fee, double premium) {
    EXPECT_DOUBLE_EQ(costs.margin, margin);
    EXPECT_DOUBLE_EQ(costs.fee, fee);
    EXPECT_DOUBLE_EQ(costs.premium, premium);
  }

  CalculationEngine engine;
};

TEST_F(PerLotCosts, FuturesTakeTheMarginPairOfTheirSideAndHedgeAndTheFeeSetOfTheirOpenCloseCode) {
  engine::FeeRateRow& rates = engine.backEndFeeRates[0];
  SetPair(rates.sellSpeculationMargin, "0.12", "0");
  SetPair(rates.buyHedgeMargin, "0.08", "0");
  SetPair(rates.sellHedgeMargin, "0.09", "5");
  struct Case {
    std::string_view buySell, openClose, hedge;
    double margin, fee;
  };
  // One lot at 3000 with multiplier 10 is worth 30000: open/close fee
  // 0.0001 * 30000 + 2 = 5, close-today fee 0.0002 * 30000 + 1 = 7.
  const Case cases[] = {
      {"0", "0", "0", 3000, 5}, {"1", "0", "0", 3600, 5}, {"0", "0", "1", 2400, 5},
      {"1", "0", "1", 2705, 5}, {"0", "1", "0", 0, 5},    {"0", "2", "0", 0, 7},
  };
  for (const Case& c : cases) {
    // Margin starts at -1 so that the close cases, which expect 0, prove the call wrote it.
    LotCosts costs{.margin = -1};
    ASSERT_TRUE(engine.CalcOptionMargin(Lot("cu2609", c.buySell, c.openClose, 3000, c.hedge), costs));
    // The trace names the case by its three codes, such as "101" for a sold hedge open.
    SCOPED_TRACE(std::string(c.buySell).append(c.openClose).append(c.hedge));
    ExpectCosts(costs, c.margin, c.fee, 0);
  }
}

TEST_F(PerLotCosts, AnOptionBoughtToOpenPaysItsPremiumAndNoMargin) {
  // A bought option's cost is its premium, so the expected margin is 0.
  engine.Add(Table::kContracts, Option("m2609-C-3000", "10"));
  engine.backEndFeeRates.push_back(FeeRates("m2609-C-3000"));
  LotCosts costs;
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("m2609-C-3000", "0", "0", 25.5), costs));
  // Premium 25.5 * 10 = 255; fee 0.0001 * 255 + 2.
  ExpectCosts(costs, 0, 2.0255, 255);
}

TEST_F(PerLotCosts, ASoldCffexCallTakesTheExchangesRuleWithItsParameters) {
  ListCffexOption(engine, "IO2609-C-3000", FeeRates("IO2609-C-3000"), "2900");

  // Premium 50 * 100 = 5000; out of the money (3000 - 2900) * 100 = 10000;
  // A = 0.1 * 2900 * 100 - 10000 = 19000 beats B = 0.1 * 0.5 * 2900 * 100 =
  // 14500; C = 0: margin 19000 + 5000.
  LotCosts costs;
  // Sold ("1") to open ("0"): the premium is added to the larger of A and B.
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("IO2609-C-3000", "1", "0", 50), costs));
  ExpectCosts(costs, 24000, 0.0001 * 5000 + 2, 5000);

  // A guarantee denominator that reads as integer 0 has no ratio.
  SetText(engine.backEndOptionParams[0].szContractCode, "IO2609-P-3000");
  // The parameter row is moved to the put, and its denominator text "0.5" reads as integer 0.
  SetText(engine.backEndOptionParams[0].szGuaranteeDenominator, "0.5");
  engine.Add(Table::kContracts, Option("IO2609-P-3000", "100"));
  engine.backEndFeeRates.push_back(FeeRates("IO2609-P-3000"));
  // The lookup fails, and all three amounts are reset to 0 even though costs still held the call's
  // result.
  EXPECT_FALSE(engine.CalcOptionMargin(Lot("IO2609-P-3000", "1", "0", 50), costs));
  ExpectCosts(costs, 0, 0, 0);
}

// One way the index can move between two sales. The then member says what happens after the move,
// parameterQueries is the expected count of option-parameter queries over both sales, and margin
// is the second sale's expected margin.
struct IndexMove {
  std::string_view name;
  std::string_view indexNow;
  enum class Then { kRefresh, kDownload, kFill } then;
  int parameterQueries;
  double margin;
};

// Each case starts a fresh engine, so the query and price counters count that case alone.
TEST_F(PerLotCosts, ASoldIndexOptionIsMarginedAtTheIndexTheBackEndPricesItOnNow) {
  // One IO2612 call of strike 3900 sold at 52: premium 52 * 100 = 5200;
  // rate 0.12, guarantee 1/2, in the money. The back end prices the option
  // on IF2612, the index future: at 3912.0, A = 0.12 * 3912 * 100 = 46944
  // beats B = 23472, margin 52144.00; at 3910.6, 46927.20 + 5200 = 52127.20.
  const IndexMove cases[] = {
      {"a refresh that finds the index where it was", "3912.0", IndexMove::Then::kRefresh, 1, 52144},
      {"a refresh that finds it moved", "3910.6", IndexMove::Then::kRefresh, 2, 52127.2},
      {"a download", "3910.6", IndexMove::Then::kDownload, 2, 52127.2},
      {"a fill, which asks for the parameters of now", "3910.6", IndexMove::Then::kFill, 2, 52127.2},
  };
  for (const IndexMove& test : cases) {
    SCOPED_TRACE(test.name);
    CalculationEngine fresh;
    engine::FeeRateRow rates = FeeRates("IO2612-C-3900");
    SetPair(rates.sellSpeculationMargin, "0.12", "0");
    ListCffexOption(fresh, "IO2612-C-3900", rates, "3912.0");
    // The listed option is copied out, pointed at IF2612 as its underlying, and written back in
    // place with Replace.
    engine::ContractRow option = fresh.Rows<engine::ContractRow>(Table::kContracts).back();
    SetText(option.szUnderlyingCode, "IF2612");
    fresh.Replace(Table::kContracts, option);
    fresh.Add(Table::kContracts, Contract({.code = "IF2612", .multiplier = "300"}));
    LotCostQuery sale = Lot("IO2612-C-3900", "1", "0", 52);
    LotCosts costs;
    ASSERT_TRUE(fresh.CalcOptionMargin(sale, costs));
    EXPECT_DOUBLE_EQ(costs.margin, 52144);

    // The back end's parameters and the index future follow the index.
    SetText(fresh.backEndOptionParams[0].szUnderlyingPrice, test.indexNow);
    fresh.backEndLastPrices["F1,IF2612;"] = std::string(test.indexNow) + ";";
    switch (test.then) {
      // A refresh that finds the same index needs no second parameter query (1 in all); a moved
      // index brings a second one (2).
      case IndexMove::Then::kRefresh: fresh.RefreshPrices(); break;
      case IndexMove::Then::kDownload:
        fresh.RunInitialDownload();  // it ends at its first step: nothing is connected
        break;
      // Asking for the underlying as of now makes the second sale query the parameters again,
      // without any refresh.
      case IndexMove::Then::kFill: sale.underlying = engine::UnderlyingPrice::kAskedNow; break;
    }
    ASSERT_TRUE(fresh.CalcOptionMargin(sale, costs));
    EXPECT_DOUBLE_EQ(costs.margin, test.margin);
    EXPECT_EQ(fresh.optionParamQueries, test.parameterQueries);
    // The option's own variety names no contract, and is never asked for.
    for (const std::string& asked : fresh.lastPriceQueries) EXPECT_EQ(asked, "F1,IF2612;");
    EXPECT_EQ(fresh.backEndQueriesUnderLock, 0);
  }
}

// With a "dce" seat the option falls to the general rule. The underlying price is read from the
// contracts-to-price row of the variety m2609.
TEST_F(PerLotCosts, ASoldPutOfAnyOtherExchangeTakesTheGeneralRuleAtTheUnderlyingsPrice) {
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.abbreviation = "dce"}));
  engine.Add(Table::kContracts, Option("m2609-P-2000", "10"));
  engine.backEndFeeRates.push_back(FeeRates("m2609-P-2000"));
  engine.Add(Table::kPriceContracts, PriceRow("m2609", "2100"));

  // Premium 30 * 10 = 300; out of the money (2100 - 2000) * 10 = 1000;
  // N = 0.1 * 10 * 2100 = 2100; Q = 2100 + 300 - 500 = 1900 beats
  // 300 + 0.5 * 2100 = 1350.
  LotCosts costs;
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("m2609-P-2000", "1", "0", 30), costs));
  ExpectCosts(costs, 1900, 0.0001 * 300 + 2, 300);
  // The price row answered, so the quote table is never asked.
  EXPECT_EQ(engine.quoteAsks, 0);
}

// Neither the back end's answers nor the quote table are awaited under the
// engine's lock: a stalled back end holds up no other thread of the engine.
TEST_F(PerLotCosts, RatesAndPricesAreAskedForOutsideTheEngineLock) {
  // No price row is added here. The back end has no last price for "F1,m2609;" either, so the 2100
  // has to come from the quote table.
  engine.Add(Table::kContracts, Option("m2609-P-2000", "10"));
  engine.Add(Table::kContracts, Contract({.code = "m2609", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("m2609-P-2000"));
  engine.quotes["F1,m2609"] = 2100;

  LotCosts costs;
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("m2609-P-2000", "1", "0", 30), costs));
  EXPECT_DOUBLE_EQ(costs.margin, 1900);
  EXPECT_EQ(engine.lastPriceQueries, std::vector<std::string>{"F1,m2609;"});
  EXPECT_EQ(engine.quoteAsks, 1);
  // The engine's lock was free while the quote table was asked.
  EXPECT_TRUE(engine.lockFreeDuringQuote);
  EXPECT_EQ(engine.feeRateQueries, 1);
  EXPECT_EQ(engine.backEndQueriesUnderLock, 0);
}

TEST_F(PerLotCosts, AnUnknownContractKindCostsNothingAndAMissingFeeRateFails) {
  // Trade class "2" is neither a future nor an option in these tests. The call succeeds and writes
  // 0 over the three amounts, which started at 1.
  engine.Add(Table::kContracts, Contract({.code = "x2609", .multiplier = "10", .tradeClass = "2"}));
  engine.backEndFeeRates.push_back(FeeRates("x2609"));
  LotCosts costs{.margin = 1, .fee = 1, .premium = 1};
  EXPECT_TRUE(engine.CalcOptionMargin(Lot("x2609", "0", "0", 3000), costs));
  ExpectCosts(costs, 0, 0, 0);

  costs = {.margin = 1, .fee = 1, .premium = 1};
  // cu2612 has no rate row anywhere, so the call fails and the amounts are still zeroed.
  EXPECT_FALSE(engine.CalcOptionMargin(Lot("cu2612", "0", "0", 3000), costs));
  ExpectCosts(costs, 0, 0, 0);
}

TEST_F(PerLotCosts, EachAmountIsRoundedByThePerLotRule) {
  // In these rows openCloseFees[0] carries the rate on value and openCloseFees[1] the per-lot
  // amount (2 by default), and the two add. Here only the rate shrinks.
  SetPair(engine.backEndFeeRates[0].openCloseFees[0], "0.0000045", "0");
  LotCosts costs;
  // 0.0000045 * 10 * 0.1 + 2 = 2.0000045 rounds up to 2.00001 under the
  // 0.55555 bias.
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("cu2609", "0", "1", 0.1), costs));
  EXPECT_DOUBLE_EQ(costs.fee, 2.00001);
  // At 0.01 the value term is 0.00000045, and 2.00000045 rounds down to 2.
  ASSERT_TRUE(engine.CalcOptionMargin(Lot("cu2609", "0", "1", 0.01), costs));
  EXPECT_DOUBLE_EQ(costs.fee, 2.0);
}

TEST_F(PerLotCosts, ACostFollowsTheRateRowAsItIsNow) {
  // Costs are first reckoned from the rate the back end gave (open/close
  // fee 0.0001 * 30000 + 2 = 5), then the rate table changes under them.
  engine::FeeRateRow raised = FeeRates("cu2609");
  SetPair(raised.openCloseFees[1], "0", "4");
  engine::FeeRateRow otherContract = FeeRates("al2609");
  SetPair(otherContract.openCloseFees[1], "0", "9");
  struct Case {
    std::string_view name;
    engine::FeeRateRow now;  // the table's only row
    double fee;
  };
  // Each case replaces the table's only rate row after two lookups have put the original rate into
  // use.
  const Case cases[] = {
      {"the row written over with a new rate", raised, 7},
      {"the table reloaded with another contract's rate in the row's place", otherContract, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalculationEngine fresh;
    fresh.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    fresh.backEndFeeRates.push_back(FeeRates("cu2609"));
    LotCosts costs;
    for (int asked = 0; asked < 2; ++asked) {  // asked of the back end, then found in the table
      ASSERT_TRUE(fresh.CalcOptionMargin(Lot("cu2609", "0", "1", 3000), costs));
      EXPECT_DOUBLE_EQ(costs.fee, 5.0);
    }

    // Replace writes over the cached row in the rate table itself, not the back-end list.
    fresh.Replace(Table::kFeeRates, c.now);
    ASSERT_TRUE(fresh.CalcOptionMargin(Lot("cu2609", "0", "1", 3000), costs));
    // An overwrite raises the fee to 0.0001 * 30000 + 4 = 7. A row now holding another contract's
    // rates leaves the fee at 5.
    EXPECT_DOUBLE_EQ(costs.fee, c.fee);
  }
}

TEST(RateLookups, ASecondLookupOfAKeyIsAnsweredFromTheCache) {
  CalculationEngine engine;
  engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  engine::OptionParamsRow params{};
  SetText(params.szExchangeCode, kExchange);
  SetText(params.szContractCode, "IO2609-C-3000");
  SetText(params.szUnderlyingPrice, "2900");
  engine.backEndOptionParams.push_back(params);

  for (int lookup = 0; lookup < 2; ++lookup) {
    engine::FeeRateRow rates{};
    // The second pass must be answered from the rate and parameter tables; the counters below stay
    // at one query each.
    ASSERT_TRUE(engine.FindFeeRate(kExchange, kSeat, "cu2609", kAccount, rates));
    EXPECT_EQ(Text(rates.openCloseFees[1].szAmountPerLot), "2");
    engine::OptionParamsRow found{};
    ASSERT_TRUE(engine.FindOptionParams(kExchange, "IO2609-C-3000", kAccount, found));
    EXPECT_EQ(Text(found.szUnderlyingPrice), "2900");
  }
  EXPECT_EQ(engine.feeRateQueries, 1);
  EXPECT_EQ(engine.optionParamQueries, 1);
  // A repeated lookup adds no second row to the rate table.
  EXPECT_EQ(engine.Rows<engine::FeeRateRow>(Table::kFeeRates).size(), 1u);

  // A key the back end does not know is asked each time.
  engine::FeeRateRow rates{};
  // Seat S02 has no back-end row, and a failed lookup caches nothing, so both calls query again: 1
  // + 2 = 3.
  EXPECT_FALSE(engine.FindFeeRate(kExchange, "S02", "cu2609", kAccount, rates));
  EXPECT_FALSE(engine.FindFeeRate(kExchange, "S02", "cu2609", kAccount, rates));
  EXPECT_EQ(engine.feeRateQueries, 3);
}

TEST(RateLookups, ALastPriceComesFromTheContractsToPriceElseFromTheBackEnd) {
  CalculationEngine engine;
  // The stored text is read to four decimals (3001.23456 gives 3001.2346). A price row of "0.00"
  // counts as no price, so cu2612 goes to the back end.
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "3001.23456"));
  engine.Add(Table::kPriceContracts, PriceRow("cu2612", "0.00"));
  engine.backEndLastPrices["F1,cu2612;"] = "2990.5;";
  engine.backEndLastPrices["F1,cu2701;"] = "2990.5";

  EXPECT_DOUBLE_EQ(engine.GetLastPrice(kExchange, "cu2609"), 3001.2346);
  EXPECT_TRUE(engine.lastPriceQueries.empty());
  EXPECT_DOUBLE_EQ(engine.GetLastPrice(kExchange, "cu2612"), 2990.5);
  EXPECT_DOUBLE_EQ(engine.GetLastPrice(kExchange, "cu2701"), 0.0);  // an answer without ";"
  EXPECT_DOUBLE_EQ(engine.GetLastPrice(kExchange, "cu2702"), 0.0);  // a failed query
  // Only the three contracts without a usable price row were asked of the back end, in call order.
  EXPECT_EQ(engine.lastPriceQueries, (std::vector<std::string>{"F1,cu2612;", "F1,cu2701;", "F1,cu2702;"}));
}

TEST(RateLookups, ExchangeSeatTextsComeFromTheFirstRowOfTheExchange) {
  CalculationEngine engine;
  // The first row is of exchange F2 and is skipped. Of the two rows of the usual exchange, the
  // earlier one answers.
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.exchange = "F2", .name = "大商所", .abbreviation = "dce"}));
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.name = "中金所", .abbreviation = "cffex"}));
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.name = "second", .abbreviation = "sfe"}));
  std::string text = "untouched";
  ASSERT_TRUE(engine.FindExchangeAbbreviation(kExchange, text));
  EXPECT_EQ(text, "cffex");
  ASSERT_TRUE(engine.FindExchangeSeat(kExchange, text));
  EXPECT_EQ(text, "中金所");
  text = "untouched";
  // An exchange with no seat row fails both lookups and leaves the output text as it was.
  EXPECT_FALSE(engine.FindExchangeAbbreviation("F3", text));
  EXPECT_FALSE(engine.FindExchangeSeat("F3", text));
  EXPECT_EQ(text, "untouched");
}

}  // namespace
