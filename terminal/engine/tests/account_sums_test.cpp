/*
 * Tests the engine's calculations on a CalculationEngine filled with built rows. The areas are
 * summary rows priced from a listed price or a quote, pending close lots from orders and special
 * orders, frozen, margin and option-value sums per account, and order-kind lookup. The last test
 * runs a Day through several step sequences. After each step it checks that the values kept for
 * the account and those written into its fund row both equal a fresh sum over the summary rows,
 * compared in cents.
 */
#include "engine/account_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/string_map.h"
#include "engine/testing/calculation_engine.h"

namespace {

using namespace engine_testing;
using engine::OrderKindRow;
using engine::PositionSummaryRow;
using engine::Table;
using engine::Text;

// A summary row priced by the refresh: lots, direction, kind, costs and
// holding price.
PositionSummaryRow Held(std::string_view buySell, std::string_view tradeClass, std::string_view lots,
                        std::string_view openCost, std::string_view positionCost, std::string_view positionPrice = "") {
  return Summary({.lots = lots,
                  .positionPrice = positionPrice,
                  .buySell = buySell,
                  .positionCost = positionCost,
                  .openCost = openCost,
                  .tradeClass = tradeClass});
}

// Expected texts in the order ExpectProfit checks them. "-" marks a value the row does not carry
// or cannot price.
struct ProfitTexts {
  std::string_view newPrice, floating, markToMarket, marketValue, floatingMargin;
};

void ExpectProfit(const PositionSummaryRow& row, const ProfitTexts& expected) {
  EXPECT_EQ(Text(row.szNewPrice), expected.newPrice);
  EXPECT_EQ(Text(row.szProfitAndLoss_KC), expected.floating);
  EXPECT_EQ(Text(row.szProfitAndLoss_CC), expected.markToMarket);
  EXPECT_EQ(Text(row.szOptionMarketValue), expected.marketValue);
  EXPECT_EQ(Text(row.szFLOATINGMARGIN), expected.floatingMargin);
}

class ContractProfit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    // Sold and bought futures, bought and sold options (the kind comes from
    // the row), and a row of another contract that stays as it is.
    engine.Add(Table::kPositionSummary, Held("1", "0", "2", "6100", "6000"));
    engine.Add(Table::kPositionSummary, Held("0", "0", "2", "5900", "6000"));
    engine.Add(Table::kPositionSummary, Held("0", "1", "3", "30", "30"));
    engine.Add(Table::kPositionSummary, Held("1", "1", "3", "30", "30", "2980"));
    PositionSummaryRow other = Held("0", "0", "1", "1", "1");
    SetText(other.szContractCode, "cu2612");
    engine.Add(Table::kPositionSummary, other);
  }

  // Prices only cu2609 and returns every summary row in insertion order, so indexes 0 to 4 match
  // the rows added in SetUp.
  std::vector<PositionSummaryRow> Refresh(std::string_view price) {
    const engine::PriceContractRow prices[] = {PriceRow("cu2609", price)};
    engine.ValueSummaryAt(engine.TableAt(Table::kPositionSummary), prices);
    return engine.Rows<PositionSummaryRow>(Table::kPositionSummary);
  }

  CalculationEngine engine;
};

TEST_F(ContractProfit, AListedPriceRefreshesEveryRowOfTheContract) {
  const std::vector<PositionSummaryRow> rows = Refresh("2990");
  // Sold futures: 10 * 6000 - 2 * 10 * 2990 = 200.
  ExpectProfit(rows[0], {"2990", "1200.00", "200.00", "-", "-"});
  // Bought futures flip the sign: 59800 - 10 * 5900 = 800 and 59800 - 10 * 6000 = -200.
  ExpectProfit(rows[1], {"2990", "800.00", "-200.00", "-", "-"});
  // Options: 3 lots * 10 * 2990 of market value; the sold one lies 10 above
  // its holding price.
  ExpectProfit(rows[2], {"2990", "-", "-", "89700.00", "0.00"});
  // The floating margin is 3 * 10 * (2990 - 2980) = 300; the bought option shows 0.00.
  ExpectProfit(rows[3], {"2990", "-", "-", "-89700.00", "300.00"});
  // The cu2612 row gets no price and keeps its empty texts.
  ExpectProfit(rows[4], {"", "", "", "", ""});
  // With a listed price, no quote is asked for.
  EXPECT_EQ(engine.quoteAsks, 0);
}

TEST_F(ContractProfit, WithoutAListedPriceTheQuoteGivesTheProfitsOrEveryValueIsUnknown) {
  engine.quotes["F1,cu2609"] = 2990;
  // An empty price and "0" both count as no listed price. The quote then yields the profits while
  // the new price shows "-".
  for (const std::string_view noPrice : {"", "0"}) {
    const std::vector<PositionSummaryRow> rows = Refresh(noPrice);
    ExpectProfit(rows[0], {"-", "1200.00", "200.00", "-", "-"});
    ExpectProfit(rows[2], {"-", "-", "-", "89700.00", "0.00"});
  }
  // The engine's lock was free while the quote was asked for.
  EXPECT_TRUE(engine.lockFreeDuringQuote);

  // With no quote either, every priced text of the four cu2609 rows becomes "-".
  engine.quotes.clear();
  const std::vector<PositionSummaryRow> rows = Refresh("");
  for (const PositionSummaryRow& row : std::span(rows).first(4)) ExpectProfit(row, {"-", "-", "-", "-", "-"});
}

TEST(PendingCloseLots, OnlyPendingCloseOrdersOfTheContractAndDirectionCount) {
  CalculationEngine engine;
  using engine::OrderRow;
  const OrderRow counted[] = {
      Order({.state = "p", .openClose = "1", .lots = "5", .traded = "2"}),  // 3 pending
      Order({.openClose = "2", .lots = "4"}),                               // 4 pending, closing today
  };
  // This order matches in every respect but its trade code. It counts only when the key's trade
  // code is empty, giving 7 + 100 = 107.
  OrderRow otherTradeCode = Order({.state = "n", .openClose = "1", .lots = "100"});
  SetText(otherTradeCode.szMapCode, "T02");
  const OrderRow ignored[] = {
      Order({.state = "c", .openClose = "1", .lots = "5", .traded = "5"}),         // fully traded
      Order({.state = "d", .openClose = "1", .lots = "5"}),                        // cancelled
      Order({.state = "n", .lots = "5"}),                                          // opening
      Order({.state = "n", .buySell = "1", .openClose = "1", .lots = "5"}),        // the other direction
      Order({.contract = "cu2612", .state = "n", .openClose = "1", .lots = "5"}),  // another contract
      otherTradeCode,
  };
  for (const OrderRow& order : counted) engine.Add(Table::kOrders, order);
  for (const OrderRow& order : ignored) engine.Add(Table::kOrders, order);

  engine::PendingCloseKey key{.account = kAccount,
                              .exchangeCode = kExchange,
                              .tradeCode = "T01",
                              .contractCode = "cu2609",
                              .hedge = "0",
                              .buySell = "0"};
  // lots is 3 + 4 = 7; todayLots takes only the close-today order's 4.
  engine::PendingCloseLots lots = engine.SumDirectionVolume(key);
  EXPECT_EQ(lots.lots, 7);
  EXPECT_EQ(lots.todayLots, 4);

  // An empty trade code stands for any.
  key.tradeCode = "";
  EXPECT_EQ(engine.SumDirectionVolume(key).lots, 107);
}

TEST(PendingCloseLots, ASpecialOrderAddsTheRatioTimesItsOpenCombinationsForItsClosingLeg) {
  CalculationEngine engine;
  // "DS" closing ("1" as key 5): buy leg cu2609, sell leg cu2612.
  engine.Add(Table::kSpecialOrders, SpecialOrder({.state = "p",
                                                  .tradeCode = kTradeCode,
                                                  .traded = "2",
                                                  .lots = "6",
                                                  .strategy = "DS",
                                                  .key4 = "0",
                                                  .key5 = "1",
                                                  .legContracts = {"cu2609", "cu2612"}}));

  // 6 lots less 2 traded leave 4 combinations at a ratio of 1. Each leg counts them under its own
  // side: cu2612 as "1" and cu2609 as "0".
  engine::PendingCloseKey key{.account = kAccount,
                              .exchangeCode = kExchange,
                              .tradeCode = "T01",
                              .contractCode = "cu2612",
                              .hedge = "0",
                              .buySell = "1"};
  EXPECT_EQ(engine.SumDirectionVolume(key).lots, 4);
  key.buySell = "0";  // the leg of cu2612 sells
  EXPECT_EQ(engine.SumDirectionVolume(key).lots, 0);
  key.contractCode = "cu2609";
  EXPECT_EQ(engine.SumDirectionVolume(key).lots, 4);
}

TEST(AccountSums, FrozenAmountsCountEveryOrderAndEveryLegOfASpecialOrderOnce) {
  CalculationEngine engine;
  engine::OrderRow buy =
      Order({.state = "n", .lots = "1", .frozenMargin = "3000.00", .frozenFee = "5.00", .frozenPremium = "255.00"});
  engine::OrderRow sell =
      Order({.state = "n", .buySell = "1", .lots = "1", .frozenMargin = "3600.004", .frozenFee = "5.00"});
  engine::OrderRow otherAccount = buy;
  SetText(otherAccount.szTradeAccount, "8002");
  for (const engine::OrderRow& order : {buy, sell, otherAccount}) engine.Add(Table::kOrders, order);

  // "SPD" with key 4 "1": the first leg sells, the second buys.
  engine::SpecialOrderRow spread = SpecialOrder({.strategy = "SPD",
                                                 .key4 = "1",
                                                 .key5 = "0",
                                                 .legFrozenMoney = {"100.00", "50.00"},
                                                 .legFrozenFees = {"1.00", "2.00"}});
  engine.Add(Table::kSpecialOrders, spread);
  // A special order of no known kind freezes nothing here.
  SetText(spread.szStrategyCode, "XYZ");
  engine.Add(Table::kSpecialOrders, spread);

  // A second walk gives the same sums, so nothing carries over between calls.
  for (int pass = 0; pass < 2; ++pass) {
    const engine::StringMap<engine::FrozenSums> frozen = engine.SumFrozenByAccount();
    const engine::FrozenSums& sums = frozen.at(std::string(kAccount));
    // 3000 from the buy order plus 50 from the spread's buying second leg.
    EXPECT_DOUBLE_EQ(sums.buy, 3050);
    // 3600 from the sell order plus 100 from the spread's selling first leg.
    EXPECT_DOUBLE_EQ(sums.sell, 3700);
    // 5 + 5 from the two orders and 1 + 2 from the spread's legs. The other account's order is
    // summed separately.
    EXPECT_DOUBLE_EQ(sums.fee, 13);
    EXPECT_DOUBLE_EQ(sums.premium, 255);
    // The other account's order, summed in the same walk.
    EXPECT_DOUBLE_EQ(frozen.at("8002").buy, 3000);
    EXPECT_DOUBLE_EQ(frozen.at("8002").premium, 255);
  }
}

TEST(AccountSums, MarginsAndOptionValuesSumTheAccountsSummaryRows) {
  CalculationEngine engine;
  PositionSummaryRow buy = Summary({.lots = "1"});
  SetText(buy.szEngrossCautionMoney, "3000.123456");
  SetText(buy.szProfitAndLoss_CC, "200.00");
  SetText(buy.szOptionMarketValue, "-");
  SetText(buy.szFLOATINGMARGIN, "-");
  PositionSummaryRow sold = Summary({.contract = "m2609-C-3000", .lots = "1", .buySell = "1"});
  SetText(sold.szEngrossCautionMoney, "1900");
  SetText(sold.szProfitAndLoss_CC, "-");
  SetText(sold.szOptionMarketValue, "-375.00");
  SetText(sold.szFLOATINGMARGIN, "75.00");
  PositionSummaryRow otherAccount = buy;
  SetText(otherAccount.szTradeAccount, "8002");
  for (const PositionSummaryRow& row : {buy, sold, otherAccount}) engine.Add(Table::kPositionSummary, row);

  const engine::StringMap<engine::MarginSums> margins = engine.SumMarginsByAccount();
  ASSERT_EQ(margins.size(), 2u);
  // 3000.123456 sums as 3000.12346, rounded to five decimals.
  EXPECT_DOUBLE_EQ(margins.at(std::string(kAccount)).buy, 3000.12346);
  EXPECT_DOUBLE_EQ(margins.at(std::string(kAccount)).sell, 1900);
  EXPECT_DOUBLE_EQ(margins.at("8002").buy, 3000.12346);
  EXPECT_DOUBLE_EQ(margins.at("8002").sell, 0);
  // "-" adds nothing. The floating profit is the 200 of the buy row, and the market value and
  // floating margin come only from the sold option.
  const engine::OptionValueSums values = engine.ValuesOf(kAccount);
  EXPECT_DOUBLE_EQ(values.floatingProfit, 200);
  EXPECT_DOUBLE_EQ(values.marketValue, -375);
  EXPECT_DOUBLE_EQ(values.sellersFloatingMargin, 75);
}

TEST(OrderKinds, TheBuiltInKindsAnswerWithoutTheTable) {
  CalculationEngine engine;
  struct Case {
    std::string_view strategy, key4;
    bool found;
    std::string_view firstLegSide, secondLegSide;
  };
  // DS with key 4 "1" is not a built-in kind, and SPD with key 4 "1" swaps the two leg sides.
  const Case cases[] = {
      {"DS", "0", true, "0", "1"},  {"DS", "1", false, "", ""},  {"SPD", "0", true, "0", "1"},
      {"SPD", "1", true, "1", "0"}, {"XYZ", "0", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.strategy) + " " + std::string(c.key4));
    OrderKindRow kind{};
    // The stale strategy code shows that a miss empties the row instead of leaving it as it was.
    SetText(kind.szStrategyCode, "stale");
    ASSERT_EQ(engine.FindOrderKind(kExchange, c.strategy, "7", c.key4, "1", kind), c.found);
    EXPECT_EQ(Text(kind.legs[0].szFlagBS), c.firstLegSide);
    EXPECT_EQ(Text(kind.legs[1].szFlagBS), c.secondLegSide);
    if (!c.found) {
      EXPECT_EQ(Text(kind.szStrategyCode), "");
      continue;
    }
    EXPECT_EQ(Text(kind.szKindKey3), "7");
    EXPECT_EQ(Text(kind.szLegCount), "2");
    for (const engine::OrderKindLeg& leg : std::span(kind.legs).first(2)) {
      EXPECT_EQ(Text(leg.szFlagEO), "1");
      EXPECT_EQ(Text(leg.szVolumeRatio), "1");
    }
    EXPECT_EQ(Text(kind.legs[0].szPriceSign), "1");
    EXPECT_EQ(Text(kind.legs[1].szPriceSign), "-1");
    EXPECT_EQ(Text(kind.legs[0].szMarginFactor), "1");
    EXPECT_EQ(Text(kind.legs[1].szMarginFactor), "0");
  }
}

TEST(OrderKinds, AnyOtherStrategyIsTheFirstTableRowOfAllFiveKeys) {
  CalculationEngine engine;
  engine.Add(Table::kOrderKinds, OrderKind({.strategy = "BFLY", .legCount = "3"}));
  engine.Add(Table::kOrderKinds, OrderKind({.strategy = "BFLY", .legCount = "4"}));

  OrderKindRow kind{};
  // Of the two matching rows the first one added wins, giving a leg count of 3.
  ASSERT_TRUE(engine.FindOrderKind(kExchange, "BFLY", "0", "0", "0", kind));
  EXPECT_EQ(Text(kind.szLegCount), "3");
  // A different key 5 or a different exchange finds no row.
  EXPECT_FALSE(engine.FindOrderKind(kExchange, "BFLY", "0", "0", "1", kind));
  EXPECT_FALSE(engine.FindOrderKind("F2", "BFLY", "0", "0", "0", kind));
}

}  // namespace

// --- The value of the account's positions that its funds take, kept as
// the summary's rows are written, against a sum over the rows taken afresh
// after every step of a day.

// The three values summed afresh over the account's summary rows, in cents.
struct Values {
  std::int64_t floatingProfit, marketValue, sellersFloatingMargin;
  bool operator==(const Values&) const = default;
};

// Lets gtest print Values in failure messages.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Values& values) {
  return out << values.floatingProfit << "/" << values.marketValue << "/" << values.sellersFloatingMargin << " cents";
}

Values Cents(const engine::OptionValueSums& sums) {
  return {engine::MoneyCents(sums.floatingProfit), engine::MoneyCents(sums.marketValue),
          engine::MoneyCents(sums.sellersFloatingMargin)};
}

// Sums the three texts of each summary row of kAccount in cents; rows of other accounts are
// skipped.
Values SummedAfresh(const CalculationEngine& engine) {
  Values values{};
  for (const PositionSummaryRow& row : engine.Rows<PositionSummaryRow>(Table::kPositionSummary)) {
    if (Text(row.szTradeAccount) != kAccount) continue;
    values.floatingProfit += engine::MoneyCents(engine::ReadMoney(row.szProfitAndLoss_CC));
    values.marketValue += engine::MoneyCents(engine::ReadMoney(row.szOptionMarketValue));
    values.sellersFloatingMargin += engine::MoneyCents(engine::ReadMoney(row.szFLOATINGMARGIN));
  }
  return values;
}

// The same three values as the fund row holds them, in cents.
Values OfFund(const engine::FundRow& fund) {
  return {engine::MoneyCents(engine::ReadMoney(fund.szProfitAndLoss)),
          engine::MoneyCents(engine::ReadMoney(fund.szOptionMarketValue)),
          engine::MoneyCents(engine::ReadMoney(fund.szFLOATINGMARGIN))};
}

// What a day does to the positions: fills that open and close, refreshes at
// new prices, a download, an exercise application and a combination broken
// up by a close of one of its legs.
enum class Step {
  kBuyFutures,    // 2 lots of cu2609 at 3000
  kSellPuts,      // 3 puts m2609P3000 at 42.5
  kBuyCalls,      // 2 calls m2609C3000 at 50
  kMoveMarket,    // every price up and a refresh
  kCloseFutures,  // 1 lot of cu2609
  kCloseAllPuts,  // the 3 puts bought back: their row goes
  kDownload,      // the summary rebuilt from the details
  kExercise,      // an application to exercise a call
  kBreakUpLegs,   // a close of the combination's bought leg frees its sold one
};

// A named sequence of steps, each run on a fresh Day.
struct DayPath {
  std::string_view name;
  std::vector<Step> steps;
};

// An account of 500,000.00 and the engine that holds it; the back end
// answers the last prices of the day.
class Day {
 public:
  // Every contract gets a multiplier of 10 and a fee row that the back end will answer.
  Day() {
    for (std::string_view futures : {"cu2609", "cu2612", "m2609"}) {
      engine.Add(Table::kContracts, Contract({.code = futures, .multiplier = "10"}));
      engine.backEndFeeRates.push_back(FeeRates(futures));
    }
    for (std::string_view option : {"m2609C3000", "m2609P3000"}) {
      engine.Add(Table::kContracts, Option(option, "10"));
      engine.backEndFeeRates.push_back(FeeRates(option));
    }
    engine.Add(Table::kFunds, Fund({.previousBalance = "500000.00", .usable = "500000.00", .equity = "500000.00"}));
    // The list is ';'-separated entries whose contract follows the first ','. Each entry is
    // answered with its price text, or an empty text for an unknown contract, and a ';'. A list of
    // cu2609 and an unknown contract gives cu2609's price text, ';', then ';' alone.
    engine.lastPrices = [this](std::string_view list) -> std::optional<std::string> {
      std::string answer;
      for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find(';', start);
        const std::string contract(list.substr(list.find(',', start) + 1, end - list.find(',', start) - 1));
        const auto price = prices_.find(contract);
        answer.append(price == prices_.end() ? "" : PriceText(price->second)).append(";");
        start = end + 1;
      }
      return answer;
    };
  }

  void Run(Step step) {
    switch (step) {
      case Step::kBuyFutures: Open("cu2609", "0", 2, 3000, 6000); break;
      case Step::kSellPuts: Open("m2609P3000", "1", 3, 42.5, 10275); break;
      case Step::kBuyCalls: Open("m2609C3000", "0", 2, 50, 0); break;
      case Step::kMoveMarket:
        // Every known price rises by 10% before the refresh, so cu2609 goes from 3000 to 3300.
        for (auto& [contract, price] : prices_) price *= 1.1;
        engine.RefreshPrices();
        break;
      case Step::kCloseFutures: Close("cu2609", "1", 1); break;
      case Step::kCloseAllPuts: Close("m2609P3000", "0", 3); break;
      case Step::kDownload: engine.Recalculate(); break;
      case Step::kExercise:
        engine.AddExerciseOrder(
            Application({.applicationNo = "E1", .contract = "m2609C3000", .state = "a", .lots = "1", .kind = "1"}),
            true);
        break;
      case Step::kBreakUpLegs: {
        // Adds a combination position and copies the engine's summary for Position("1", "cu2612")
        // into the summary table. It then closes one lot through Closing("1", 1) and books a
        // cu2609 fill at 3000 with the legs that close returned.
        AddCombinationPosition(engine);
        engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1", "cu2612")));
        const engine::LegList legs = engine.Close(Closing("1", 1));
        engine.BookClosing(Fill<engine::ClosingFill>("cu2609", "1", 3000), legs);
        break;
      }
    }
  }

  CalculationEngine engine;

 private:
  static std::string PriceText(double price) { return engine::PriceText(price, 2); }

  template <typename FillKind>
  FillKind Fill(std::string_view contract, std::string_view buySell, double price) {
    // Price texts live in a deque, so the text each fill refers to stays in place as later fills
    // are added; push_back on a deque does not move earlier elements.
    priceTexts_.push_back(PriceText(price));
    FillKind fill{.price = priceTexts_.back(),
                  .account = kAccount,
                  .exchangeCode = kExchange,
                  .seatCode = kSeat,
                  .tradeCode = kTradeCode,
                  .contractCode = contract,
                  .multiplier = 10};
    fill.buySell = buySell;
    fill.hedge = "0";
    // The last price comes from prices_, which Open fills before its first fill of a contract.
    fill.lastPrice = prices_.at(std::string(contract));
    return fill;
  }

  void Open(std::string_view contract, std::string_view buySell, int lots, double price, double margin) {
    // try_emplace keeps an existing price, so a later opening of a contract after a market move
    // uses the moved price as its last price.
    prices_.try_emplace(std::string(contract), price);
    engine::OpeningFill fill = Fill<engine::OpeningFill>(contract, buySell, price);
    fill.lots = lots;
    // Deal numbers count up from 100: the first opening gets "100", the next "101".
    fill.dealNo = dealNos_.emplace_back(std::to_string(dealNos_.size() + 100));
    fill.combinationKind = "ordinary";
    fill.margin = margin;
    engine.BookOpening(fill);
  }

  void Close(std::string_view contract, std::string_view buySell, int lots) {
    engine.Close(Closing(buySell, lots, contract));
    // The close is filled at the contract's current price.
    engine.BookClosing(Fill<engine::ClosingFill>(contract, buySell, prices_.at(std::string(contract))));
  }

  std::map<std::string, double> prices_{{"cu2609", 3000}, {"cu2612", 3100}, {"m2609", 3000}};
  std::deque<std::string> priceTexts_;
  std::deque<std::string> dealNos_;
};

TEST(PositionValues, KeptAsTheSummaryIsWrittenTheyAreWhatTheRowsSumToAfterEveryStepOfADay) {
  using enum Step;
  const DayPath paths[] = {
      {"fills and refreshes",
       {kBuyFutures, kSellPuts, kBuyCalls, kMoveMarket, kCloseFutures, kMoveMarket, kCloseAllPuts, kMoveMarket}},
      {"a download between fills",
       {kSellPuts, kBuyCalls, kMoveMarket, kDownload, kBuyFutures, kCloseAllPuts, kMoveMarket, kDownload,
        kCloseFutures}},
      {"an exercise and a combination broken up",
       {kBuyCalls, kExercise, kBreakUpLegs, kMoveMarket, kSellPuts, kBreakUpLegs, kDownload, kCloseAllPuts}},
  };
  for (const DayPath& path : paths) {
    SCOPED_TRACE(path.name);
    Day day;
    for (std::size_t index = 0; index < path.steps.size(); ++index) {
      SCOPED_TRACE("step " + std::to_string(index + 1));
      day.Run(path.steps[index]);
      // The engine's kept values and the fund row must both match the fresh sum after every step,
      // compared in cents.
      const Values afresh = SummedAfresh(day.engine);
      EXPECT_EQ(Cents(day.engine.ValuesOf(kAccount)), afresh);
      EXPECT_EQ(OfFund(day.engine.Rows<engine::FundRow>(Table::kFunds).at(0)), afresh);
    }
  }
}
