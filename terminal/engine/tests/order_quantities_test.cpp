/*
 * Checks the lots an order can open or close, and the bounds on combination orders. The engine
 * derives them from its fund, contract, fee-rate, price, position, order and exercise tables. Each
 * fixture test fills a CalculationEngine with rows from the testing builders, calls the
 * COperationEngineBase versions directly and reads the results from the returned record. Openable
 * lots are the usable funds over the cost of one lot; closable lots are the other side's held lots
 * less pending closes and lots under exercise applications. The last tests check that the entry
 * points refuse while the initial download runs and answer once the engine is ready.
 */
#include "engine/order_quantities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/testing/calculation_engine.h"
#include "engine/testing/started_engine.h"

namespace {

using namespace engine_testing;
using engine::CombinationQuantities;
using engine::CombinationQuantityQuery;
using engine::QuantityRecord;
using engine::Table;

// The record is zeroed first, so every field not set here reads as empty or zero; an empty trade
// code is used below to take every trade code.
QuantityRecord Query(std::string_view contract, std::string_view price, std::string_view tradeCode = "T01") {
  QuantityRecord record;
  std::memset(&record, 0, sizeof record);
  SetText(record.szTradeAccount, kAccount);
  SetText(record.szExchangeCode, kExchange);
  SetText(record.szContractCode, contract);
  SetText(record.szFlagSH, "0");
  SetText(record.szPrice, price);
  SetText(record.szMapCode, tradeCode);
  SetText(record.szSeatCode, kSeat);
  return record;
}

class OrderQuantities : public ::testing::Test {
 protected:
  // Every test starts with 100000.00 usable, contract cu2609 of multiplier 10 and its fee rates,
  // the basis of the cost traces below.
  void SetUp() override {
    engine.Add(Table::kFunds, Fund({.usable = "100000.00"}));
    engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  }

  QuantityRecord Quantities(QuantityRecord record, bool volumesOnly = false) {
    std::string error;
    // The qualified call runs the base-class version without virtual dispatch, whatever
    // CalculationEngine overrides.
    EXPECT_TRUE(engine.COperationEngineBase::GetPositionQuantities(record, volumesOnly, error));
    return record;
  }

  CalculationEngine engine;
};

TEST_F(OrderQuantities, OpenableLotsAreTheFundsOverTheCostOfOneLot) {
  // One lot at 3000: margin 3000 and fee 5, so 100000 / 3005 gives 33 lots.
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "3000"));
  // The empty and zero prices expect the same 33 lots, so the price row's 3000 is used when the
  // query gives no price.
  for (const std::string_view price : {"3000", "", "0"}) {
    SCOPED_TRACE(price);
    const QuantityRecord record = Quantities(Query("cu2609", price));
    EXPECT_DOUBLE_EQ(record.usableMoney, 100000.0);
    EXPECT_EQ(record.openableBuy, 33);
    EXPECT_EQ(record.openableSell, 33);
  }
  // With volumes only, the funds and openable lots stay at zero.
  const QuantityRecord volumesOnly = Quantities(Query("cu2609", "3000"), true);
  EXPECT_EQ(volumesOnly.usableMoney, 0.0);
  EXPECT_EQ(volumesOnly.openableBuy, 0);
}

TEST_F(OrderQuantities, ALotThatCostsNothingOrFundsBelowZeroOpenNothing) {
  engine::FeeRateRow& rates = engine.backEndFeeRates[0];
  // The row keeps only its keys, with every rate at its default, so a lot costs nothing; the
  // expected result is then 0 lots.
  rates = engine::FeeRateRow{};
  SetText(rates.szTradeAccount, kAccount);
  SetText(rates.szExchangeCode, kExchange);
  SetText(rates.szSeatCode, kSeat);
  SetText(rates.szContractCode, "cu2609");
  QuantityRecord record = Quantities(Query("cu2609", "3000"));
  EXPECT_EQ(record.openableBuy, 0);
  EXPECT_EQ(record.openableSell, 0);

  engine.TableAt(Table::kFunds).Clear();
  // Negative funds give 0 lots, not a negative count.
  engine.Add(Table::kFunds, Fund({.usable = "-500.00"}));
  engine.backEndFeeRates[0] = FeeRates("cu2609");
  record = Quantities(Query("cu2609", "3000"));
  EXPECT_EQ(record.openableBuy, 0);
  EXPECT_EQ(record.openableSell, 0);
}

TEST_F(OrderQuantities, ABoughtOptionPaysItsPremiumOnceAndASoldOneItsMargin) {
  engine.Add(Table::kExchangeSeats, ExchangeSeat({.abbreviation = "dce"}));
  engine.Add(Table::kContracts, Option("m2609-P-2000", "10"));
  engine.backEndFeeRates.push_back(FeeRates("m2609-P-2000"));
  // The underlying's quote sets the sold put's margin; the premium 300 is the price 30 times
  // multiplier 10.
  engine.quotes["F1,m2609"] = 2100;
  // A buy lot costs the premium 300 and the fee 2.03: 100000 / 302.03 = 331.09.
  // A sell lot the margin 1900 and the fee: 100000 / 1902.03 = 52.57.
  const QuantityRecord record = Quantities(Query("m2609-P-2000", "30"));
  EXPECT_EQ(record.openableBuy, 331);
  EXPECT_EQ(record.openableSell, 52);
  // The underlying's quote was asked with the engine lock free.
  EXPECT_EQ(engine.quoteAsks, 1);
  EXPECT_TRUE(engine.lockFreeDuringQuote);
}

TEST_F(OrderQuantities, ClosableLotsAreTheOtherSidesHeldLotsLessPendingCloses) {
  engine.Add(Table::kPositionSummary, Summary({.lots = "5", .todayLots = "2"}));
  engine.Add(Table::kPositionSummary, Summary({.lots = "3", .todayLots = "1", .buySell = "1"}));
  engine.Add(Table::kPositionSummary, Summary({.contract = "cu2612", .lots = "9", .todayLots = "9", .buySell = "1"}));
  engine::PositionSummaryRow otherSeat = Summary({.lots = "7", .todayLots = "7"});
  SetText(otherSeat.szSeatCode, "S02");
  engine.Add(Table::kPositionSummary, otherSeat);
  // This row differs only by trade code T02, so it counts only when the query's trade code is
  // empty: 5 + 4 = 9 held buy lots. The seat S02 row and the cu2612 row never count.
  engine::PositionSummaryRow otherTradeCode = Summary({.lots = "4"});
  SetText(otherTradeCode.szMapCode, "T02");
  engine.Add(Table::kPositionSummary, otherTradeCode);
  // A sell closing one of the buy lots is pending.
  engine.Add(Table::kOrders, Order({.state = "n", .buySell = "1", .openClose = "1", .lots = "1"}));

  QuantityRecord record = Quantities(Query("cu2609", "3000"));
  EXPECT_EQ(record.heldBuy, 5);
  EXPECT_EQ(record.heldSell, 3);
  EXPECT_EQ(record.heldTodayBuy, 2);
  EXPECT_EQ(record.heldTodaySell, 1);
  // The closable lots of a side are the other side's held lots: closableBuy closes the 3 sell
  // lots, closableSell the 5 buy lots less the pending 1. The pending close of kind "1" leaves
  // today's 2 buy lots closable, and closableTodayBuy is the 1 sell lot held today.
  EXPECT_EQ(record.closableBuy, 3);
  EXPECT_EQ(record.closableSell, 4);
  EXPECT_EQ(record.closableTodayBuy, 1);
  EXPECT_EQ(record.closableTodaySell, 2);

  // An empty trade code takes every trade code.
  record = Quantities(Query("cu2609", "3000", ""));
  EXPECT_EQ(record.heldBuy, 9);

  // Pending closes above the held lots close nothing more.
  engine.Add(Table::kOrders, Order({.state = "n", .openClose = "2", .lots = "5"}));
  record = Quantities(Query("cu2609", "3000"));
  EXPECT_EQ(record.closableBuy, 0);
  EXPECT_EQ(record.closableTodayBuy, 0);
}

// Lots of a long option applied for exercise or abandonment are held by the
// exchange until the application is cancelled: a sell closes only the rest,
// as the back end counts them. The applications of another position (seat,
// hedge, contract) take nothing.
TEST_F(OrderQuantities, LotsUnderAnExerciseOrAbandonApplicationAreNotClosable) {
  engine.Add(Table::kPositionSummary, Summary({.lots = "7", .todayLots = "6"}));
  const auto applied = [&](std::string_view frozen, std::string_view frozenOfKind1, std::string_view hedge = "0",
                           std::string_view seat = kSeat) {
    engine::ExercisableQuantityRow row = ExercisableQuantity(
        {.contract = kContract, .key = seat, .frozenLots = frozen, .frozenLotsOfKind1 = frozenOfKind1});
    SetText(row.szFlagBS, "0");
    SetText(row.szFlagSH, hedge);
    engine.Add(Table::kExercisableQuantities, row);
  };
  // Only the first row matches the position: its 1 + 2 frozen lots leave 7 - 3 = 4 closable, while
  // the hedge "1" row and the seat S02 row take nothing. Today's 6 lots are also capped at those
  // 4.
  applied("1", "2");
  applied("3", "", "1");
  applied("4", "", "0", "S02");
  QuantityRecord record = Quantities(Query(kContract, "3000"));
  EXPECT_EQ(record.heldBuy, 7);
  EXPECT_EQ(record.closableSell, 4);
  EXPECT_EQ(record.closableTodaySell, 4);
  // A pending close takes its lots from the rest.
  engine.Add(Table::kOrders, Order({.state = "n", .buySell = "1", .openClose = "1", .lots = "3"}));
  record = Quantities(Query(kContract, "3000"));
  // The pending close of 3 lots leaves 4 - 3 = 1.
  EXPECT_EQ(record.closableSell, 1);
  EXPECT_EQ(record.closableBuy, 0);
}

TEST_F(OrderQuantities, CombinationsAreBoundByTheFundsAndTheLegsTheyClose) {
  engine.Add(Table::kContracts, Contract({.code = "cu2612", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("cu2612"));
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "3000"));
  engine.Add(Table::kPriceContracts, PriceRow("cu2612", "3000"));
  // "SPD" with key 4 "0": buy cu2609, sell cu2612; only the first leg is
  // margined. Held: 4 sell lots of cu2609 and 6 buy lots of cu2612, of
  // which a pending order closes 1.
  engine.Add(Table::kPositionSummary, Summary({.lots = "4", .buySell = "1"}));
  engine.Add(Table::kPositionSummary, Summary({.contract = "cu2612", .lots = "6"}));
  engine.Add(Table::kOrders,
             Order({.contract = "cu2612", .state = "n", .buySell = "1", .openClose = "1", .lots = "1"}));

  const CombinationQuantityQuery query{.account = kAccount,
                                       .exchangeCode = kExchange,
                                       .strategyCode = "SPD",
                                       .key4 = "0",
                                       .legContracts = {"cu2609", "cu2612"},
                                       .hedge = "0",
                                       .tradeCode = "T01",
                                       .seatCode = kSeat};
  CombinationQuantities quantities;
  std::string error;
  ASSERT_TRUE(engine.COperationEngineBase::GetCombinationQuantities(query, quantities, error));
  EXPECT_DOUBLE_EQ(quantities.usableMoney, 100000.0);
  // Closing: the legs bound it to min(4, 6 - 1) = 4; a combination costs
  // two close fees of 5.
  EXPECT_EQ(quantities.closable, 4);
  // Opening: margin 3000 of the first leg and two fees: 100000 / 3010.
  EXPECT_EQ(quantities.openable, 33);

  const CombinationQuantityQuery unknown{.exchangeCode = kExchange, .strategyCode = "XYZ"};
  // An unknown strategy fails with the not-found text rather than giving zero quantities.
  EXPECT_FALSE(engine.COperationEngineBase::GetCombinationQuantities(unknown, quantities, error));
  EXPECT_EQ(error, engine::kStrategyNotFoundText);
}

TEST_F(OrderQuantities, ACombinationLegOfRatioZeroSetsNoBound) {
  engine::OrderKindRow kind{};
  SetText(kind.szExchangeCode, kExchange);
  SetText(kind.szStrategyCode, "ZR");
  // One leg of volume ratio 0, added twice with key 5 and the leg's flag set to "1" and then to
  // "0". A ratio of 0 bounds nothing, and both results read -1.
  SetText(kind.szLegCount, "1");
  SetText(kind.legs[0].szFlagBS, "0");
  SetText(kind.legs[0].szVolumeRatio, "0");
  for (const std::string_view openClose : {"1", "0"}) {
    SetText(kind.szKindKey5, openClose);
    SetText(kind.legs[0].szFlagEO, openClose);
    engine.Add(Table::kOrderKinds, kind);
  }
  const CombinationQuantityQuery query{.account = kAccount,
                                       .exchangeCode = kExchange,
                                       .strategyCode = "ZR",
                                       .legContracts = {"cu2609"},
                                       .hedge = "0",
                                       .seatCode = kSeat};
  CombinationQuantities quantities;
  std::string error;
  ASSERT_TRUE(engine.COperationEngineBase::GetCombinationQuantities(query, quantities, error));
  EXPECT_EQ(quantities.closable, -1);
  EXPECT_EQ(quantities.openable, -1);
}

TEST(ClosableVolume, IsRefusedWhileTheEngineDownloads) {
  CalculationEngine engine;
  QuantityRecord record = Query("cu2609", "3000");
  record.heldBuy = 42;
  std::string error;
  // This engine is never started, so it is still in its initial download: the call fails with the
  // busy text and leaves the record as it was.
  EXPECT_FALSE(engine::GetClosableVolume(engine, record, false, error));
  EXPECT_EQ(error, engine::kInitialDownloadBusyText);
  EXPECT_EQ(record.heldBuy, 42);
  CombinationQuantities quantities;
  error.clear();
  // This unqualified call goes through the engine's own entry point, which refuses in the same
  // way.
  EXPECT_FALSE(engine.GetCombinationQuantities({.strategyCode = "SPD"}, quantities, error));
  EXPECT_EQ(error, engine::kInitialDownloadBusyText);
}

class ClosableVolumeWhenReady : public engine_testing::StartedEngine<> {};

TEST_F(ClosableVolumeWhenReady, AnswersFromTheEnginesTables) {
  // MakeReady ends the download so the entry point answers; the position row is added to the table
  // as raw row bytes through AddEntry.
  MakeReady();
  const engine::PositionSummaryRow held = Summary({.lots = "5"});
  const auto bytes = engine::RowBytes(held);
  ASSERT_TRUE(engine.TableAt(Table::kPositionSummary)
                  .AddEntry(bytes.data(), bytes.size(), transport::data_set_block::kRawType));
  QuantityRecord record = Query("cu2609", "3000");
  std::string error;
  ASSERT_TRUE(engine::GetClosableVolume(engine, record, true, error)) << error;
  // 5 buy lots are held and none is pending, so a sell can close all 5.
  EXPECT_EQ(record.closableSell, 5);
}

}  // namespace
