/*
 * Tests how the engine books opening and closing fills into the position detail, position summary,
 * contracts-to-price and fund tables, and what it tells the GUI about them. Opening and Closing
 * build fills on the usual account, exchange, seat and trade code at multiplier 10. Each close
 * test first calls Close to take lots out of the details, then BookClosing at the fill's price,
 * and passes on the leg list Close returns when a combination leg is freed. Fund checks trace
 * money moving between the frozen, margin, fee, premium, usable and equity fields. Many checks
 * compare a summary row with SummaryOf, which sums the row's details again.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/calculation_engine.h"

namespace {

using namespace engine_testing;
using engine::ClosingFill;
using engine::FundRow;
using engine::OpeningFill;
using engine::PositionDetailRow;
using engine::PositionSummaryRow;
using engine::Table;
using engine::Text;

class PositionFills : public ::testing::Test {
 protected:
  void SetUp() override {
    // A future and an option, both at multiplier 10; a test that needs other contracts adds them
    // itself.
    engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    engine.Add(Table::kContracts, Option("m2609C3000", "10"));
  }

  // Sold 2 lots of cu2609 at 3000 and bought 1 at 3010: a detail of each.
  void AddDetailsOfBothSides() {
    // The second detail takes deal number "2" so that the two details stay apart; the first keeps
    // Detail's default.
    engine.Add(Table::kPositionDetails, Detail({.buySell = "1", .lots = "2", .price = "3000", .margin = "6000.00"}));
    engine.Add(Table::kPositionDetails,
               Detail({.dealNo = "2", .buySell = "0", .lots = "1", .price = "3010", .margin = "3010.00"}));
  }
  // at(0) makes a test without a fund row fail by exception rather than read past the end.
  FundRow FundNow() { return engine.Rows<FundRow>(Table::kFunds).at(0); }
  PositionSummaryRow SummaryNow(std::size_t index = 0) {
    return engine.Rows<PositionSummaryRow>(Table::kPositionSummary).at(index);
  }
  // "<table id><letter>" of each record told to the GUI.
  std::vector<std::string> Told() {
    std::vector<std::string> told;
    for (const auto& notified : engine.notified) {
      told.push_back(std::to_string(notified.record.TableId()) + notified.record.Operation());
    }
    return told;
  }

  CalculationEngine engine;
};

// Every opening shares deal number "7" and the ordinary combination kind. Margin, fee, premium,
// released amounts and last price are left for each test to set.
OpeningFill Opening(std::string_view buySell, int lots, std::string_view price, std::string_view contract = "cu2609") {
  return {.price = price,
          .lots = lots,
          .account = kAccount,
          .exchangeCode = kExchange,
          .seatCode = kSeat,
          .tradeCode = kTradeCode,
          .contractCode = contract,
          .buySell = buySell,
          .hedge = "0",
          .dealNo = "7",
          .combinationKind = "ordinary",
          .multiplier = 10};
}

// A closing fill carries no lot count; the lots come from the Close call made before it.
ClosingFill Closing(std::string_view buySell, std::string_view price, std::string_view contract = "cu2609") {
  return {.price = price,
          .account = kAccount,
          .exchangeCode = kExchange,
          .seatCode = kSeat,
          .tradeCode = kTradeCode,
          .contractCode = contract,
          .hedge = "0",
          .buySell = buySell,
          .multiplier = 10};
}

TEST_F(PositionFills, OpeningFillsAddAPositionAndBookItsMarginAndFee) {
  // A buy order of 2 lots froze a margin of 6000.00 and a fee of 10.00.
  engine.Add(Table::kFunds, Fund({.buyFrozen = "6000.00",
                                  .usable = "93990.00",
                                  .equity = "100000.00",
                                  .feeFrozen = "10.00",
                                  .totalFrozen = "6010.00"}));
  // Released amounts leave the frozen fields, and margin and fee are then booked into the held and
  // charged fields.
  OpeningFill first = Opening("0", 2, "3000");
  first.released = {.buy = 6000.0, .fee = 10.0};
  first.margin = 6000.0;
  first.fee = 10.0;
  engine.BookOpening(first);

  const FundRow fund = FundNow();
  // Usable money is unchanged because the order's freeze had already taken it out. Equity loses
  // only the fee: 100000 - 10 = 99990.
  EXPECT_EQ(Text(fund.szUsableMoney), "93990.00");
  EXPECT_EQ(Text(fund.szDynamicRights), "99990.00");
  EXPECT_EQ(Text(fund.szBFreeze), "0.00");
  EXPECT_EQ(Text(fund.szBCautionMoney), "6000.00");
  EXPECT_EQ(Text(fund.szCommissionCharge), "10.00");
  EXPECT_EQ(Text(fund.szFreezeCommissionCharge), "0.00");
  EXPECT_EQ(Text(fund.szTotalFreeze), "0.00");
  EXPECT_EQ(Text(fund.szTotalCautionMoney), "6000.00");
  const PositionSummaryRow opened = SummaryNow();
  EXPECT_EQ(Text(opened.szPositionVolume), "2");
  EXPECT_EQ(Text(opened.szTodayVolume), "2");
  EXPECT_EQ(Text(opened.szOpenCost), "6000.00");
  EXPECT_EQ(Text(opened.szEngrossCautionMoney), "6000.00");
  EXPECT_EQ(Text(engine.Rows<engine::PriceContractRow>(Table::kPriceContracts).at(0).szContractCode), "cu2609");

  // This fill releases nothing, as no freeze is set. The average price is (2 * 3000 + 1 * 3003) /
  // 3 = 3001.00, and the held margin is 6000 + 3003 = 9003.
  OpeningFill second = Opening("0", 1, "3003");
  second.margin = 3003.0;
  engine.BookOpening(second);
  const PositionSummaryRow added = SummaryNow();
  EXPECT_EQ(Text(added.szPositionVolume), "3");
  EXPECT_EQ(Text(added.szOpenPrice), "3001.00");
  EXPECT_EQ(Text(added.szPositionPrice), "3001.00");
  EXPECT_EQ(Text(added.szEngrossCautionMoney), "9003.00");
  EXPECT_EQ(engine.Rows<PositionDetailRow>(Table::kPositionDetails).size(), 2u);
  // Two fills leave two details but one price row for the contract.
  EXPECT_EQ(engine.Rows<engine::PriceContractRow>(Table::kPriceContracts).size(), 1u);
  EXPECT_EQ(Told(), (std::vector<std::string>{"5i", "1u", "5u", "1u"}));
  // The inserted summary row is told as one row at index 0.
  EXPECT_EQ(engine.notified[0].record.RowCount(), 1);
  EXPECT_EQ(engine.notified[0].record.RowIndex(), 0);
}

TEST_F(PositionFills, TheRiskDegreesFollowTheMarginAndTheEquityOfTheFundRow) {
  // The log-in's figures: 919,746.70 of margin over 1,216,623.89 of equity,
  // 75.65 % as the back end gave it then.
  FundRow fund = Fund({.previousBalance = "1216623.89",
                       .buyMargin = "919746.70",
                       .usable = "296877.19",
                       .equity = "1216623.89",
                       .totalMargin = "919746.70"});
  // Both risk fields start at the back end's figure, and both must follow each change.
  SetText(fund.szDynamicRiskLevel, "0.7565");
  SetText(fund.szDynamicRiskLevel2, "0.7565");
  engine.Add(Table::kFunds, fund);
  const auto expectRisk = [&](std::string_view risk) {
    EXPECT_EQ(Text(FundNow().szDynamicRiskLevel), risk);
    EXPECT_EQ(Text(FundNow().szDynamicRiskLevel2), risk);
  };

  // A lot bought at 3000 holds 64.50 more: 919,811.20 / 1,216,623.89.
  OpeningFill fill = Opening("0", 1, "3000");
  fill.margin = 64.5;
  engine.BookOpening(fill);
  // Risk is shown to four places: 919811.20 / 1216623.89 = 0.75604 gives "0.7560". The opening
  // charged no fee, so equity stays put.
  expectRisk("0.7560");
  // At 2900 it floats 1,000.00 down: 919,811.20 / 1,215,623.89.
  engine.backEndLastPrices["F1,cu2609;"] = "2900;";
  engine.RefreshPrices();
  EXPECT_EQ(Text(FundNow().szDynamicRights), "1215623.89");
  expectRisk("0.7567");
}

// One fund row field and its text.
struct FundField {
  // A pointer to a char[16] member, so each case can list the fund fields it checks after booking.
  char (FundRow::*field)[16];
  std::string_view text;
};

struct OptionOpeningCase {
  std::string_view name;
  std::string_view buySell;
  FundRow before;
  OpeningFill fill;
  std::vector<FundField> after;
};

// Bought: the premium and fee had been frozen, so usable money holds at 9497.95 while equity loses
// 500 + 2.05. Sold: usable money gains the 500.00 premium (7997.95 to 8497.95), and equity is
// 10000 + 500 - 2.05 = 10497.95.
TEST_F(PositionFills, AnOptionFillPaysOrTakesItsPremiumOnce) {
  // One lot of the call at 50: a premium of 500.00 and a fee of 2.05. The
  // bought lot's order froze its premium; the sold lot's froze a margin of
  // 2000.00.
  OpeningFill bought = Opening("0", 1, "50", "m2609C3000");
  bought.released = {.fee = 2.05, .premium = 500.0};
  bought.fee = 2.05;
  bought.premium = 500.0;
  OpeningFill sold = Opening("1", 1, "50", "m2609C3000");
  sold.released = {.sell = 2000.0, .fee = 2.05};
  sold.margin = 2000.0;
  sold.fee = 2.05;
  sold.premium = 500.0;
  const OptionOpeningCase cases[] = {
      {"bought: 10000 less the premium and the fee",
       "0",
       Fund({.buyMargin = "0.00",
             .usable = "9497.95",
             .equity = "10000.00",
             .feeFrozen = "2.05",
             .totalFrozen = "502.05",
             .premiumFrozen = "500.00"}),
       bought,
       {{&FundRow::szRoyaltyOut, "500.00"},
        {&FundRow::szRoyaltyIn, ""},
        {&FundRow::szFrozenRoyalty, "0.00"},
        {&FundRow::szTotalFreeze, "0.00"},
        {&FundRow::szBCautionMoney, "0.00"},
        {&FundRow::szCommissionCharge, "2.05"}}},
      {"sold: the premium comes in, the margin is held",
       "1",
       Fund({.sellFrozen = "2000.00",
             .usable = "7997.95",
             .equity = "10000.00",
             .feeFrozen = "2.05",
             .totalFrozen = "2002.05"}),
       sold,
       {{&FundRow::szRoyaltyIn, "500.00"},
        {&FundRow::szRoyaltyOut, ""},
        {&FundRow::szSFreeze, "0.00"},
        {&FundRow::szSCautionMoney, "2000.00"},
        {&FundRow::szTotalFreeze, "0.00"},
        {&FundRow::szTotalCautionMoney, "2000.00"}}},
  };
  // Indexed in step with cases.
  const std::string_view usable[] = {"9497.95", "8497.95"};
  const std::string_view equity[] = {"9497.95", "10497.95"};
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const OptionOpeningCase& test = cases[index];
    SCOPED_TRACE(test.name);
    // A fresh engine per case, with only that case's fund row.
    CalculationEngine fresh;
    fresh.Add(Table::kFunds, test.before);
    fresh.BookOpening(test.fill);
    const FundRow fund = fresh.Rows<FundRow>(Table::kFunds).at(0);
    EXPECT_EQ(Text(fund.szUsableMoney), usable[index]);
    EXPECT_EQ(Text(fund.szDynamicRights), equity[index]);
    // An expected "" shows the field is never written, such as the premium paid on a sale.
    for (const FundField& field : test.after) EXPECT_EQ(Text(fund.*field.field), field.text);
  }
}

// One variant of the same close, differing in the floating profit held before and in whether
// floating profit counts toward available funds.
struct FuturesCloseCase {
  std::string_view name;
  std::string_view oldFloating;  // the position's and the account's floating profit before
  bool floatingProfitCounts;
  std::string_view usable;
  std::string_view equity;
  std::string_view accountFloating;
};

// Equity in every case is 100000 + 1000 closing profit - 5.10 fee + the change in floating profit.
// For example, a change of 1000 - 2000 = -1000 gives 99994.90, and a change of 1000 - (-500) =
// 1500 gives 102494.90.
TEST_F(PositionFills, AFuturesCloseBooksItsProfitAndReleasesItsMargin) {
  // 2 lots bought at 3000 (margin 6000.00); one is sold at 3100, the last
  // price: closing profit (3100 - 3000) * 10 = 1000.00, the lot left floats
  // 1000.00, 3000.00 of margin is freed, the fee of 5.10 was frozen.
  const FuturesCloseCase cases[] = {
      {"a floating profit kept out of the available funds", "2000.00", false, "54000.00", "99994.90", "1000.00"},
      {"a floating profit counted in the available funds", "2000.00", true, "53000.00", "99994.90", "1000.00"},
      {"a floating loss that turns into a profit", "-500.00", false, "54500.00", "102494.90", "1000.00"},
      {"the same counted in the available funds", "-500.00", true, "55500.00", "102494.90", "1000.00"},
  };
  for (const FuturesCloseCase& test : cases) {
    SCOPED_TRACE(test.name);
    CalculationEngine fresh;
    fresh.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    fresh.SetFloatingProfitCounts(test.floatingProfitCounts);
    fresh.Add(Table::kPositionDetails, Detail({.lots = "2", .price = "3000", .margin = "6000.00"}));
    PositionSummaryRow position = fresh.SummaryOf(Position("0"));
    SetText(position.szProfitAndLoss_CC, test.oldFloating);
    fresh.Add(Table::kPositionSummary, position);
    fresh.Add(Table::kPriceContracts, PriceRow("cu2609", "3100"));
    fresh.Add(Table::kFunds, Fund({.buyMargin = "6000.00",
                                   .usable = "50000.00",
                                   .equity = "100000.00",
                                   .floatingProfit = test.oldFloating,
                                   .feeFrozen = "5.10",
                                   .totalFrozen = "5.10",
                                   .totalMargin = "6000.00"}));

    // Close takes one lot out of the details before the fill is booked.
    fresh.Close(engine_testing::Closing("1", 1));
    ClosingFill fill = Closing("1", "3100");
    fill.released = {.fee = 5.10};
    fill.fee = 5.10;
    // The fill's last price values the lot left: (3100 - 3000) * 10 = 1000.00 floating.
    fill.lastPrice = 3100.0;
    fresh.BookClosing(fill);

    const PositionSummaryRow left = fresh.Rows<PositionSummaryRow>(Table::kPositionSummary).at(0);
    EXPECT_EQ(Text(left.szPositionVolume), "1");
    EXPECT_EQ(Text(left.szNewPrice), "3100.00");
    EXPECT_EQ(Text(left.szProfitAndLoss_CC), "1000.00");
    EXPECT_EQ(Text(left.szEngrossCautionMoney), "3000.00");
    const FundRow fund = fresh.Rows<FundRow>(Table::kFunds).at(0);
    EXPECT_EQ(Text(fund.szUsableMoney), test.usable);
    EXPECT_EQ(Text(fund.szDynamicRights), test.equity);
    EXPECT_EQ(Text(fund.szProfitAndLoss), test.accountFloating);
    EXPECT_EQ(Text(fund.szOffsetProfitAndLoss), "1000.00");
    EXPECT_EQ(Text(fund.szBCautionMoney), "3000.00");
    EXPECT_EQ(Text(fund.szTotalCautionMoney), "3000.00");
    EXPECT_EQ(Text(fund.szCommissionCharge), "5.10");
    EXPECT_EQ(Text(fund.szFreezeCommissionCharge), "0.00");
    EXPECT_EQ(Text(fund.szTotalFreeze), "0.00");
  }
}

TEST_F(PositionFills, LotsLeftWithoutAPriceShowNoFloatingResult) {
  engine.Add(Table::kPositionDetails, Detail({.lots = "2", .price = "3000", .margin = "6000.00"}));
  PositionSummaryRow position = engine.SummaryOf(Position("0"));
  SetText(position.szProfitAndLoss_CC, "300.00");
  engine.Add(Table::kPositionSummary, position);
  engine.Add(Table::kFunds, Fund({.usable = "50000.00", .equity = "100000.00", .floatingProfit = "300.00"}));

  engine.Close(engine_testing::Closing("1", 1));
  // No last price is set on this fill, and no price row or back-end answer exists for cu2609.
  engine.BookClosing(Closing("1", "3100"));

  // Neither the contracts to price nor the back end know a price: the lot
  // left is not valued at 0.
  const PositionSummaryRow left = SummaryNow();
  EXPECT_EQ(Text(left.szNewPrice), "-");
  EXPECT_EQ(Text(left.szProfitAndLoss_CC), "-");
  // The account's floating profit drops the 300.00 the row held. The closing profit is still
  // booked: (3100 - 3000) * 10 = 1000.00.
  EXPECT_EQ(Text(FundNow().szProfitAndLoss), "0.00");
  EXPECT_EQ(Text(FundNow().szOffsetProfitAndLoss), "1000.00");
}

TEST_F(PositionFills, AnOpeningFillOfNoLotsAveragesToZero) {
  // Zero lots before and zero filled, so the average price would divide by zero.
  engine.Add(Table::kPositionSummary, Summary({.lots = "0"}));
  engine.BookOpening(Opening("0", 0, "3000"));
  const PositionSummaryRow row = SummaryNow();
  EXPECT_EQ(Text(row.szPositionVolume), "0");
  EXPECT_EQ(Text(row.szOpenPrice), "0.00");
  EXPECT_EQ(Text(row.szPositionPrice), "0.00");
}

TEST_F(PositionFills, TheSummaryRowHoldsWhatItsDetailsSumToThroughOpensAndCloses) {
  const auto expectResummed = [&] {
    const PositionSummaryRow row = SummaryNow();
    const PositionSummaryRow resummed = engine.SummaryOf(Position("0"));
    EXPECT_EQ(Text(row.szPositionVolume), Text(resummed.szPositionVolume));
    EXPECT_EQ(Text(row.szTodayVolume), Text(resummed.szTodayVolume));
    EXPECT_EQ(Text(row.szOpenCost), Text(resummed.szOpenCost));
    EXPECT_EQ(Text(row.szPositionCost), Text(resummed.szPositionCost));
    EXPECT_EQ(Text(row.szEngrossCautionMoney), Text(resummed.szEngrossCautionMoney));
    // A row of one fill shows that fill's price as pushed.
    if (engine::ReadInt(row.szPositionVolume) > 3) {
      EXPECT_EQ(Text(row.szOpenPrice), Text(resummed.szOpenPrice));
      EXPECT_EQ(Text(row.szPositionPrice), Text(resummed.szPositionPrice));
    }
  };
  // Prices whose costs fall between cents, so that each detail's own
  // rounding shows.
  const std::pair<std::string_view, double> opens[] = {
      {"3000.335", 9001.01}, {"3001.125", 6002.25}, {"2999.995", 3000.0}};
  // The fills are of 3, 2 and 1 lots, taken from the post-decrement.
  int lots = 3;
  for (const auto& [price, margin] : opens) {
    SCOPED_TRACE(price);
    OpeningFill fill = Opening("0", lots--, price);
    fill.margin = margin;
    engine.BookOpening(fill);
    expectResummed();
  }
  EXPECT_EQ(Text(SummaryNow().szPositionVolume), "6");
  // The held margins sum to 9001.01 + 6002.25 + 3000.00 = 18003.26.
  EXPECT_EQ(Text(SummaryNow().szEngrossCautionMoney), "18003.26");

  // Four of the six lots close, leaving 2.
  engine.Close(engine_testing::Closing("1", 4));
  engine.BookClosing(Closing("1", "3005"));
  expectResummed();
  EXPECT_EQ(Text(SummaryNow().szPositionVolume), "2");
  EXPECT_EQ(Text(SummaryNow().szOpenPrice), Text(engine.SummaryOf(Position("0")).szOpenPrice));
  // The row keeps the contract's texts it was opened with.
  EXPECT_EQ(Text(SummaryNow().szVarietyCode), Text(engine.SummaryOf(Position("0")).szVarietyCode));
}

TEST_F(PositionFills, AClosedOutPositionIsDeletedAfterTheGuiHearsOfIt) {
  // Sold at 3000 and bought back at 2900: 2 * 100 * 10 = 2000.00.
  engine.Add(Table::kPositionDetails, Detail({.buySell = "1", .lots = "2", .price = "3000", .margin = "6000.00"}));
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1")));
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "2950"));
  engine.Add(Table::kPriceContracts, PriceRow("cu2612", "3100"));
  engine.Add(Table::kFunds,
             Fund({.sellMargin = "6000.00", .usable = "50000.00", .equity = "100000.00", .totalMargin = "6000.00"}));

  engine.Close(engine_testing::Closing("0", 2));
  engine.BookClosing(Closing("0", "2900"));

  // The summary row's deletion is told before the fund update. The record shows no rows, but the
  // summary table still held the row when the GUI heard of it, and it is gone afterwards.
  ASSERT_EQ(Told(), (std::vector<std::string>{"5d", "1u"}));
  EXPECT_EQ(engine.notified[0].record.RowCount(), 0);
  EXPECT_EQ(engine.notified[0].record.RowIndex(), 0);
  EXPECT_EQ(engine.notified[0].summaryRows, 1u);  // the row was still there
  EXPECT_TRUE(engine.Rows<PositionSummaryRow>(Table::kPositionSummary).empty());
  const std::vector<engine::PriceContractRow> prices = engine.Rows<engine::PriceContractRow>(Table::kPriceContracts);
  ASSERT_EQ(prices.size(), 1u);
  // cu2609's price row goes with its last position, and the unrelated cu2612 row stays.
  EXPECT_EQ(Text(prices[0].szContractCode), "cu2612");
  const FundRow fund = FundNow();
  EXPECT_EQ(Text(fund.szOffsetProfitAndLoss), "2000.00");
  EXPECT_EQ(Text(fund.szSCautionMoney), "0.00");
  EXPECT_EQ(Text(fund.szUsableMoney), "58000.00");
  EXPECT_EQ(Text(fund.szDynamicRights), "102000.00");
}

TEST_F(PositionFills, AContractStaysPricedWhileTheOtherSideHoldsIt) {
  // One sold and one bought detail of cu2609, each with its own summary row.
  AddDetailsOfBothSides();
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("0")));
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1")));
  engine.Add(Table::kPriceContracts, PriceRow("cu2609", "2950"));
  engine.Add(Table::kFunds, Fund({.buyMargin = "3010.00", .sellMargin = "6000.00", .usable = "50000.00"}));

  // Closing the sold side's 2 lots leaves the bought row, which keeps cu2609's price row alive.
  engine.Close(engine_testing::Closing("0", 2));
  engine.BookClosing(Closing("0", "2900"));

  const std::vector<PositionSummaryRow> held = engine.Rows<PositionSummaryRow>(Table::kPositionSummary);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(Text(held[0].szFlagBS), "0");
  const std::vector<engine::PriceContractRow> prices = engine.Rows<engine::PriceContractRow>(Table::kPriceContracts);
  ASSERT_EQ(prices.size(), 1u);
  EXPECT_EQ(Text(prices[0].szContractCode), "cu2609");
}

TEST_F(PositionFills, EachFillFindsItsPositionsRowWhereverTheOtherRowsWent) {
  // Two rows, the sold one first.
  AddDetailsOfBothSides();
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1")));
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("0")));
  engine.Add(Table::kFunds, Fund({.usable = "50000.00", .equity = "50000.00"}));
  // Reads the table again each time, since rows move as others are deleted.
  const auto rows = [&] { return engine.Rows<PositionSummaryRow>(Table::kPositionSummary); };

  // The sold position closed out: its row, the first, goes.
  engine.Close(engine_testing::Closing("0", 2));
  engine.BookClosing(Closing("0", "2900"));
  ASSERT_EQ(rows().size(), 1u);

  // The bought position grows in its row, the first now; a sale opens a row
  // of its own.
  engine.BookOpening(Opening("0", 1, "3020"));
  engine.BookOpening(Opening("1", 3, "3030"));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(Text(rows()[0].szFlagBS), "0");
  EXPECT_EQ(Text(rows()[0].szPositionVolume), "2");
  EXPECT_EQ(Text(rows()[1].szFlagBS), "1");
  EXPECT_EQ(Text(rows()[1].szPositionVolume), "3");

  // The sale closed out and opened again: a row of the new lots alone.
  engine.Close(engine_testing::Closing("0", 3));
  engine.BookClosing(Closing("0", "3000"));
  ASSERT_EQ(rows().size(), 1u);
  engine.BookOpening(Opening("1", 1, "3040"));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(Text(rows()[1].szFlagBS), "1");
  EXPECT_EQ(Text(rows()[1].szPositionVolume), "1");
  EXPECT_EQ(Text(rows()[0].szPositionVolume), "2");
}

TEST_F(PositionFills, ASummaryEmptiedAndLoadedAfreshIsSummedAndFoundAfresh) {
  // A row with one lot and a given floating profit, and no details behind it.
  const auto held = [](std::string_view buySell, std::string_view floating) {
    PositionSummaryRow row = Summary({.lots = "1", .buySell = buySell});
    SetText(row.szProfitAndLoss_CC, floating);
    return row;
  };
  engine.Add(Table::kPositionSummary, held("0", "100.00"));
  engine.Add(Table::kPositionSummary, held("1", "20.00"));
  // The sold position's row valued again at the fill's price.
  engine.BookOpening(Opening("1", 1, "3000"));
  // The bought row's 100.00 stands. The sold row, valued at the fill's 3000, adds nothing in place
  // of its 20.00.
  EXPECT_DOUBLE_EQ(engine.ValuesOf(kAccount).floatingProfit, 100);

  // As many rows again, under the same entry ids, and nobody tells the
  // engine's indexes.
  {
    // The table is cleared directly under the engine's own lock, bypassing the engine's updates to
    // its indexes.
    std::lock_guard guard(engine.lock_);
    engine.TableAt(Table::kPositionSummary).Clear();
  }
  engine.Add(Table::kPositionSummary, held("1", "7.00"));
  engine.Add(Table::kPositionSummary, held("0", "-3.00"));
  // The new rows sum to 7 - 3 = 4, so the floating total follows the table as it is now.
  EXPECT_DOUBLE_EQ(engine.ValuesOf(kAccount).floatingProfit, 4);

  // The opening must find the bought row at its new index 1, not the old index 0.
  engine.BookOpening(Opening("0", 1, "3000"));
  const std::vector<PositionSummaryRow> rows = engine.Rows<PositionSummaryRow>(Table::kPositionSummary);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0].szProfitAndLoss_CC), "7.00");
  EXPECT_EQ(Text(rows[1].szProfitAndLoss_CC), "0.00");
  // The row is summed again from its details, and the new fill's detail is the only one, so it
  // shows 1 lot.
  EXPECT_EQ(Text(rows[1].szPositionVolume), "1");
  EXPECT_DOUBLE_EQ(engine.ValuesOf(kAccount).floatingProfit, 7);
}

TEST_F(PositionFills, AContractClosedOutAndOpenedAgainIsPricedAgainAtItsNewPrice) {
  engine.Add(Table::kFunds, Fund({.usable = "50000.00", .equity = "50000.00"}));
  // A price row of another contract, which the close and reopen of cu2609 must leave alone.
  engine.Add(Table::kPriceContracts, PriceRow("cu2612", "3100"));
  OpeningFill first = Opening("0", 1, "3000");
  // The fill's last price seeds the contract's price row, so no back-end query is needed.
  first.lastPrice = 3000;
  engine.BookOpening(first);
  engine.Close(engine_testing::Closing("1", 1));
  ClosingFill close = Closing("1", "3010");
  engine.BookClosing(close);
  EXPECT_EQ(engine.GetLastPrice(kExchange, "cu2612"), 3100);

  OpeningFill again = Opening("0", 1, "3020");
  again.lastPrice = 3020;
  engine.BookOpening(again);

  const std::vector<engine::PriceContractRow> prices = engine.Rows<engine::PriceContractRow>(Table::kPriceContracts);
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(Text(prices[1].szContractCode), "cu2609");
  // The reopened contract's row is appended after cu2612 at the new fill's price.
  EXPECT_EQ(Text(prices[1].szNewPrice), "3020.00");
  EXPECT_EQ(engine.GetLastPrice(kExchange, "cu2609"), 3020);
  // Neither price was asked of the back end.
  EXPECT_TRUE(engine.lastPriceQueries.empty());
}

TEST_F(PositionFills, BuyingBackASoldOptionReleasesThePremiumItsOrderFroze) {
  // One sold call (margin 2000.00) bought back at 60: a premium of 600.00,
  // frozen by the order with a fee of 2.05.
  engine.Add(Table::kPositionDetails,
             Detail({.buySell = "1", .lots = "1", .price = "50", .margin = "2000.00", .contract = "m2609C3000"}));
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("1", "m2609C3000")));
  engine.Add(Table::kFunds, Fund({.sellMargin = "2000.00",
                                  .usable = "7000.00",
                                  .equity = "10000.00",
                                  .closingProfit = "0.00",
                                  .feeFrozen = "2.05",
                                  .totalFrozen = "602.05",
                                  .totalMargin = "2000.00",
                                  .premiumFrozen = "600.00",
                                  .optionValue = "-500.00"}));

  engine.Close(engine_testing::Closing("0", 1, "m2609C3000"));
  ClosingFill fill = Closing("0", "60", "m2609C3000");
  fill.released = {.fee = 2.05, .premium = 600.0};
  fill.fee = 2.05;
  engine.BookClosing(fill);

  const FundRow fund = FundNow();
  // 7000 - 600 paid + 600 unfrozen + 2000 margin freed; the equity loses the
  // premium and the fee, and no longer owes the market value of -500.
  EXPECT_EQ(Text(fund.szUsableMoney), "9000.00");
  // 10000 - 600 - 2.05 + 500 = 9897.95.
  EXPECT_EQ(Text(fund.szDynamicRights), "9897.95");
  EXPECT_EQ(Text(fund.szRoyaltyOut), "600.00");
  EXPECT_EQ(Text(fund.szFrozenRoyalty), "0.00");
  EXPECT_EQ(Text(fund.szTotalFreeze), "0.00");
  EXPECT_EQ(Text(fund.szSCautionMoney), "0.00");
  EXPECT_EQ(Text(fund.szOffsetProfitAndLoss), "0.00");
  EXPECT_EQ(Text(fund.szOptionMarketValue), "0.00");
}

TEST_F(PositionFills, AFreedLegMovesItsNewMarginIntoTheFunds) {
  // A second contract with rates, for the combination's other leg.
  engine.Add(Table::kContracts, Contract({.code = "cu2612", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("cu2612"));
  AddCombinationPosition(engine);
  PositionSummaryRow sold = engine.SummaryOf(Position("1", "cu2612"));
  SetText(sold.szProfitAndLoss_CC, "-100.00");
  engine.Add(Table::kPositionSummary, sold);
  // The closed position has no row here: only the leg's row changes, and the
  // fund row holds the value of the positions already.
  engine.Add(Table::kFunds, Fund({.buyMargin = "6000.00",
                                  .usable = "50000.00",
                                  .equity = "100000.00",
                                  .floatingProfit = "-100.00",
                                  .totalMargin = "6000.00"}));

  // Close frees one leg of the combination, which is then passed to BookClosing.
  const engine::LegList legs = engine.Close(engine_testing::Closing("1", 1));
  ASSERT_EQ(legs.size(), 1u);
  engine.BookClosing(Closing("1", "3000"), legs);

  const PositionSummaryRow row = SummaryNow();
  EXPECT_EQ(Text(row.szPositionVolume), "2");
  // The leg's row takes its new margin of 3100.00, and its floating -100.00 stays.
  EXPECT_EQ(Text(row.szEngrossCautionMoney), "3100.00");
  EXPECT_EQ(Text(row.szProfitAndLoss_CC), "-100.00");
  const FundRow fund = FundNow();
  // The freed leg's 3100.00 joins the sell margin, for a total of 6000 + 3100 = 9100, and leaves
  // usable money: 50000 - 3100 = 46900.
  EXPECT_EQ(Text(fund.szSCautionMoney), "3100.00");
  EXPECT_EQ(Text(fund.szTotalCautionMoney), "9100.00");
  EXPECT_EQ(Text(fund.szUsableMoney), "46900.00");
  // Only updates are told, as the closed position had no summary row to delete.
  EXPECT_EQ(Told(), (std::vector<std::string>{"5u", "1u"}));
}

}  // namespace
