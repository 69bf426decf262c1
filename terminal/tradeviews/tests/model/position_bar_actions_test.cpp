/*
 * Tests the position bar's actions on top of the BarEngine fixture, whose fake services and
 * prompts record each submitted list, form and dialog instead of sending it. The free ClosePrice
 * tests pin the price a close goes out at. The fixture tests build a position grid row from
 * summary fields, pair it with a quotation on exchange "S", run one action, and compare what was
 * recorded field by field. The reverse tests go through three steps in order: ReverseOrder fills
 * the dialog record, ReverseTicketOf turns it into a ticket, and SubmitReverse validates the edits
 * and submits.
 */
#include "tradeviews/model/position_bar_actions.h"

#include <gtest/gtest.h>

#include "support/bar_engine.h"
#include "tradeviews/model/bar_rows.h"
#include "tradeviews/model/query_bar_layout.h"

namespace {

using namespace tradeviews;
using engine::SetText;
using engine::Table;
using engine::Text;
using engine_testing::Summary;
using engine_testing::SummaryFields;
using tradeviews_testing::Texts;

// Only the first bid, the first ask and the two limits are set; every other quote field stays
// zero.
transport::QuoteRecord Quote(float bid, float ask, float lower = 0, float upper = 0) {
  transport::QuoteRecord quote{};
  quote.fBuyPrice1 = bid;
  quote.fSellPrice1 = ask;
  quote.fLowerLimitPrice = lower;
  quote.fUpperLimitPrice = upper;
  return quote;
}

class PositionBarActions : public tradeviews_testing::BarEngine {
 protected:
  // RowOf turns summary fields into the grid row the bar shows, using the fixture's lookups.
  // Quotation fixes the exchange at "S", which the submitted lists carry at index 3.
  ui::GridRow RowOf(const SummaryFields& fields) { return PositionGridRow(Summary(fields), lookups); }
  RowQuotation Quotation(transport::QuoteRecord quote) { return {"S", quote}; }
};

// Bid 3500.004 less one level of tick 1 is 3499.004, shown with two decimals as "3499.00". A lower
// limit of 3499.5 lifts the price to that limit. With no bid the result stays "0.00" rather than
// rising to the lower limit of 3400.
TEST(ClosePrice, ALongPositionSellsAtTheBidLessTheLevelNotBelowTheLowerLimit) {
  EXPECT_EQ(ClosePriceOf(Quote(3500.004f, 0), true, 1, 1), "3499.00");
  EXPECT_EQ(ClosePriceOf(Quote(3500, 0, 3499.5f), true, 1, 1), "3499.50");
  EXPECT_EQ(ClosePriceOf(Quote(0, 0, 3400), true, 1, 1), "0.00");
}

// Ask 3000.4 plus two levels of tick 0.2 gives "3000.80". An upper limit of 0 does not cap it,
// while an upper limit of 3000.6 does.
TEST(ClosePrice, AShortPositionBuysAtTheAskPlusTheLevelNotAboveTheUpperLimit) {
  EXPECT_EQ(ClosePriceOf(Quote(0, 3000.4f), false, 2, 0.2), "3000.80");
  EXPECT_EQ(ClosePriceOf(Quote(0, 3000.4f, 0, 3000.6f), false, 2, 0.2), "3000.60");
}

// With tick 0.005 the result keeps three decimals: 101.305 less 0.005 gives "101.300", not
// "101.30".
TEST(ClosePrice, APriceOfATickBelowACentKeepsItsDecimals) {
  EXPECT_EQ(ClosePriceOf(Quote(101.305f, 0), true, 1, 0.005), "101.300");
}

TEST_F(PositionBarActions, AQuickCloseSendsTheOppositeSideAtTheClosePrice) {
  // A long position (buySell "0") closes by selling, so index 5 is "1". Index 6 "1" marks a close
  // and index 9 is one level below the bid 3000.2. Index 16 is the fake's first account "8001".
  services.settings.priceLevel = 1;
  QuickOrder(RowOf({.contract = "m2609", .lots = "4", .buySell = "0"}), "平仓", Quotation(Quote(3000.2f, 3000.4f)),
             false, services);
  ASSERT_EQ(services.orders.size(), 1u);
  EXPECT_EQ(services.orders[0],
            (Texts{"", "", "", "S", "m2609", "1", "1", "0", "4", "3000.00", "T01", "S01", "0", "0", "", "0", "8001"}));

  // A lock opens the other side; a short position buys.
  QuickOrder(RowOf({.contract = "m2609", .hedge = "1", .lots = "2", .buySell = "1"}), "开仓",
             Quotation(Quote(3000.2f, 3000.4f)), false, services);
  // With buySell "1" and "开仓", index 5 becomes buy "0" and index 6 becomes open "0". Index 7
  // carries hedge "1", and the price is the ask 3000.4 plus one level.
  ASSERT_EQ(services.orders.size(), 2u);
  EXPECT_EQ(services.orders[1][5], "0");
  EXPECT_EQ(services.orders[1][6], "0");
  EXPECT_EQ(services.orders[1][7], "1");
  EXPECT_EQ(services.orders[1][9], "3000.60");
}

// A missing bid still sends the order; the close does not stop, it goes out at price 0.
TEST_F(PositionBarActions, WithoutABidTheCloseGoesOutAtZero) {
  QuickOrder(RowOf({.lots = "1"}), "平仓", Quotation(Quote(0, 0)), false, services);
  ASSERT_EQ(services.orders.size(), 1u);
  EXPECT_EQ(services.orders[0][9], "0.00");
}

// A true fourth argument, the double click, sends nothing and fills the order form instead. The
// form carries the opposite side, a close flag, the hedge, the lots and the bid as its price.
TEST_F(PositionBarActions, ADoubleClickFillsTheFormUnlessTheSettingSendsTheClose) {
  const ui::GridRow row = RowOf({.contract = "m2609", .hedge = "1", .lots = "4", .buySell = "0"});
  QuickOrder(row, "平仓", Quotation(Quote(3000.2f, 3000.4f)), true, services);
  EXPECT_TRUE(services.orders.empty());
  ASSERT_EQ(services.forms.size(), 1u);
  const order_module::OrderRecord& form = services.forms[0];
  EXPECT_EQ(Text(form.customerNo), "8001");
  EXPECT_EQ(Text(form.contractCode), "m2609");
  EXPECT_EQ(Text(form.buySell), "1");
  EXPECT_EQ(Text(form.openClose), "1");
  EXPECT_EQ(Text(form.hedge), "1");
  EXPECT_EQ(Text(form.lots), "4");
  EXPECT_EQ(Text(form.price), "3000.20");

  // Once the setting is on, the same double click submits one order and leaves the form count at
  // 1.
  services.settings.doubleClickSendsClose = true;
  QuickOrder(row, "平仓", Quotation(Quote(3000.2f, 3000.4f)), true, services);
  EXPECT_EQ(services.orders.size(), 1u);
  EXPECT_EQ(services.forms.size(), 1u);
}

// The row is a short position on the fixture's default contract. The dialog's price is the ask
// because the close buys. The record shows the position's side as text, and ReverseTicketOf flips
// it into the close side's text and code. The seat, trade code and exchange come from the record's
// info field.
TEST_F(PositionBarActions, AReverseOpensTheDialogWithTheClosePriceAndLots) {
  ReverseOrder(RowOf({.lots = "2", .buySell = "1"}), "平仓", Quotation(Quote(76000, 76010)), prompts, services);
  ASSERT_TRUE(prompts.reverse.has_value());
  const PositionOrderRecord& record = *prompts.reverse;
  EXPECT_EQ(Text(record.contract), "cu2609");
  EXPECT_EQ(Text(record.buySell), "卖出");
  EXPECT_EQ(Text(record.openClose), "平仓");
  EXPECT_EQ(Text(record.lots), "2");
  EXPECT_EQ(Text(record.price), "76010.00");
  const ReverseTicket ticket = ReverseTicketOf(record);
  EXPECT_EQ(ticket.sideText, "买入");
  EXPECT_EQ(ticket.sideCode, "0");
  EXPECT_EQ(ticket.order.seat, "S01");
  EXPECT_EQ(ticket.order.tradeCode, "T01");
  EXPECT_EQ(ticket.order.exchangeCode, "S");
  EXPECT_EQ(ticket.order.OpenCloseCode(), "1");
}

// The info text "S01|T01|S|" splits into seat, trade code and exchange. Each case's inputs are the
// close price, close lots, open price and open lots. Only the first failed check is reported:
// emptiness of the close price, then the close lots' emptiness or zero, their integer form and
// their 99999 cap, then the same for the open side, and the tick checks last. That order is why
// "abc" only fails as off-tick.
TEST_F(PositionBarActions, TheReverseDialogChecksItsEditsInOrder) {
  PositionOrderRecord record{};
  SetText(record.customer, "8001");
  SetText(record.contract, "cu2609");
  SetText(record.info, "S01|T01|S|");
  SetText(record.buySell, "买入");
  SetText(record.openClose, "平仓");
  const ReverseTicket ticket = ReverseTicketOf(record);
  struct Case {
    ReverseInputs inputs;
    const char* message;
  };
  for (const Case& test : {
           Case{{"", "1", "76000", "1"}, "平仓价格不能为空!"},
           Case{{"76000", "0", "76000", "1"}, "平仓手数不能为空或零!"},
           Case{{"76000", "", "76000", "1"}, "平仓手数不能为空或零!"},
           Case{{"76000", " ", "76000", "1"}, "平仓手数不能为空或零!"},
           Case{{"76000", "000", "76000", "1"}, "平仓手数不能为空或零!"},
           Case{{"76000", "-2", "76000", "1"}, "平仓手数必须是大于零的整数!"},
           Case{{"76000", "1.5", "76000", "1"}, "平仓手数必须是大于零的整数!"},
           Case{{"76000", "2x", "76000", "1"}, "平仓手数必须是大于零的整数!"},
           Case{{"76000", "+2", "76000", "1"}, "平仓手数必须是大于零的整数!"},
           Case{{"76000", "1e2", "76000", "1"}, "平仓手数必须是大于零的整数!"},
           Case{{"76000", "9999999999", "76000", "1"}, "平仓手数不能大于99999!"},
           Case{{"76000", "1", "", "1"}, "开仓价格不能为空!"},
           Case{{"76000", "1", "76000", "0"}, "开仓手数不能为空或零!"},
           Case{{"76000", "1", "76000", ""}, "开仓手数不能为空或零!"},
           Case{{"76000", "1", "76000", "-1"}, "开仓手数必须是大于零的整数!"},
           Case{{"76000", "1", "76000", "0.5"}, "开仓手数必须是大于零的整数!"},
           Case{{"76005", "1", "76000", "1"}, "平仓价格不符合最小变动价位!"},
           Case{{"76000", "1", "76003", "1"}, "平仓价格不符合最小变动价位!"},
           Case{{"abc", "1", "76000", "1"}, "平仓价格不符合最小变动价位!"},
       }) {
    // An empty message means the reverse was accepted. None of these cases may submit, as the
    // check after the loop confirms.
    EXPECT_EQ(SubmitReverse(ticket, test.inputs, services), test.message);
  }
  EXPECT_TRUE(services.reverses.empty());

  // A price of 0 is no price: it needs no tick. Lots go out as the whole
  // numbers they read.
  EXPECT_EQ(SubmitReverse(ticket, {"76010", " 2", "0", "03"}, services), "");
  ASSERT_EQ(services.reverses.size(), 1u);
  // Index 9 is the close price 76010 and index 15 the open lots 3. Index 5 is sell "1" because the
  // record's position side is buy.
  EXPECT_EQ(services.reverses[0], (Texts{"",    "",  "",  "S", "cu2609", "1", "1", "0", "2", "76010", "T01",
                                         "S01", "0", "0", "",  "3",      "0", "0", "0", "0", "8001"}));
}

TEST_F(PositionBarActions, AMarketReverseGoesOutAtOnceWithMarketCodes) {
  // A market reverse sends price 0. Indices 12, 13, 17 and 18 carry market codes where the priced
  // reverse sends "0", and index 7 carries the row's hedge "1".
  MarketReverseOrder(RowOf({.hedge = "1", .lots = "3", .buySell = "0"}), "1", services);
  ASSERT_EQ(services.reverses.size(), 1u);
  EXPECT_EQ(services.reverses[0], (Texts{"",    "",  "",  "S", "cu2609", "1", "1", "1", "3", "0",   "T01",
                                         "S01", "1", "2", "",  "3",      "0", "1", "2", "0", "8001"}));
  MarketReverseOrder(RowOf({.buySell = "1"}), "1", services);
  EXPECT_EQ(services.reverses[1][5], "0");
}

// Usable 20000 over 2 lots times multiplier 10 (20 per point) allows 1000 points. A long at 3500
// runs out at 2500; a short runs out at 4500.
TEST_F(PositionBarActions, TheForecastIsThePriceAtWhichTheFundsRunOut) {
  engine.Add(Table::kFunds, engine_testing::Fund({.usable = "20000"}));
  const auto forecast = [&](std::string_view side) {
    ui::GridRow row = RowOf({.lots = "2", .positionPrice = "3500", .buySell = side});
    // cu2609 has 5 per lot: the example's multiplier is 10.
    engine.Replace(Table::kContracts, engine_testing::Contract({.exchange = "S", .multiplier = "10", .tick = "10"}));
    return LiquidationForecast(row, engine);
  };
  EXPECT_EQ(forecast("0"), "合     约：cu2609\n买     卖：买入\n持仓手数：2\n持仓均价：3500.00\n穿仓价格：2500.00\n");
  EXPECT_NE(forecast("1").value_or("").find("穿仓价格：4500.00\n"), std::string::npos);
}

// Funds of another account, or zero lots, still give a text but show "-" as the price. While
// reconnecting there is no text at all.
TEST_F(PositionBarActions, TheForecastShowsNoPriceWhereNoneCanBeTold) {
  engine.Add(Table::kFunds, engine_testing::Fund({.account = "other", .usable = "20000"}));
  EXPECT_NE(LiquidationForecast(RowOf({.lots = "2"}), engine).value_or("").find("穿仓价格：-\n"), std::string::npos);
  engine.Add(Table::kFunds, engine_testing::Fund({.usable = "20000"}));
  EXPECT_NE(LiquidationForecast(RowOf({.lots = "0"}), engine).value_or("").find("穿仓价格：-\n"), std::string::npos);
  MakeReconnecting();
  EXPECT_FALSE(LiquidationForecast(RowOf({.lots = "2"}), engine).has_value());
}

}  // namespace
