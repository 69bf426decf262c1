#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/calculation_engine.h"
#include "engine/testing/fill_push.h"
#include "platform/sync.h"

namespace {

using namespace engine_testing;
using engine::CombinationDetailRow;
using engine::FundRow;
using engine::OrderRow;
using engine::PositionDetailRow;
using engine::PositionSummaryRow;
using engine::SpecialOrderRow;
using engine::Table;
using engine::TableChangeRecord;
using engine::Text;
using engine::TradeRow;

// The positions engine whose back end answers the query for one order as
// the test sets it.
class PushEngine : public CalculationEngine {
 public:
  using COperationEngineBase::AddOrder;
  using COperationEngineBase::OnTradePush;

  // The back end's order, or none that it knows.
  std::optional<TableChangeRecord> backEndOrder;
  std::vector<std::string> askedOrders;  // "order number,exchange,order seat,account"
  bool lockFreeWhileAsked = true;

 protected:
  bool QueryOrderRecord(const engine::OrderSelectors& order, std::string_view customer,
                        TableChangeRecord& record) override {
    askedOrders.push_back(std::string(order.orderNo) + "," + std::string(order.exchangeCode) + "," +
                          std::string(order.orderSeat) + "," + std::string(customer));
    std::thread other([&] {
      const bool free = lock_.try_lock();
      if (free) lock_.unlock();
      lockFreeWhileAsked = lockFreeWhileAsked && free;
    });
    other.join();
    if (!backEndOrder) return false;
    record = *backEndOrder;
    return true;
  }
};

// The fund figures a fill moves.
struct FundFigures {
  std::string usable, equity, buyFrozen, sellFrozen, feeFrozen, totalFrozen, buyMargin, sellMargin, fees;
  bool operator==(const FundFigures&) const = default;
};

FundFigures FiguresOf(const FundRow& fund) {
  return {std::string(Text(fund.szUsableMoney)),
          std::string(Text(fund.szDynamicRights)),
          std::string(Text(fund.szBFreeze)),
          std::string(Text(fund.szSFreeze)),
          std::string(Text(fund.szFreezeCommissionCharge)),
          std::string(Text(fund.szTotalFreeze)),
          std::string(Text(fund.szBCautionMoney)),
          std::string(Text(fund.szSCautionMoney)),
          std::string(Text(fund.szCommissionCharge))};
}

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const FundFigures& f) {
  return out << "usable " << f.usable << ", equity " << f.equity << ", frozen " << f.buyFrozen << "/" << f.sellFrozen
             << "/" << f.feeFrozen << " of " << f.totalFrozen << ", margin " << f.buyMargin << "/" << f.sellMargin
             << ", fees " << f.fees;
}

// 100000.00 and nothing frozen, held or paid.
const FundFigures kFreshFund{"100000.00", "100000.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};

// A fund row of these figures; every other amount 0.00.
FundRow FundOf(const FundFigures& figures) {
  return Fund({.buyFrozen = figures.buyFrozen,
               .sellFrozen = figures.sellFrozen,
               .buyMargin = figures.buyMargin,
               .sellMargin = figures.sellMargin,
               .usable = figures.usable,
               .equity = figures.equity,
               .fees = figures.fees,
               .floatingProfit = "0.00",
               .closingProfit = "0.00",
               .feeFrozen = figures.feeFrozen,
               .totalFrozen = figures.totalFrozen,
               .totalMargin = "0.00",
               .premiumPaid = "0.00",
               .premiumReceived = "0.00",
               .premiumFrozen = "0.00"});
}

// An order of the usual keys with its frozen margin, fee and premium.
OrderRow KeyedOrder(std::string_view buySell, std::string_view openClose, std::string_view lots,
                    std::string_view traded, std::string_view margin, std::string_view fee,
                    std::string_view contract = kContract, std::string_view orderNo = kOrderNo) {
  return Order({.orderNo = orderNo,
                .contract = contract,
                .buySell = buySell,
                .openClose = openClose,
                .lots = lots,
                .traded = traded,
                .seat = kSeat,
                .orderSeat = kOrderSeat,
                .frozenMargin = margin,
                .frozenFee = fee,
                .frozenPremium = "0.00"});
}

class TradePush : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string_view contract : {"cu2609", "cu2612"}) {
      engine::ContractRow row = Contract({.code = contract, .multiplier = "10"});
      SetText(row.szVarietyCode, "cu");
      SetText(row.szAccountDay, contract.substr(2));
      engine.Add(Table::kContracts, row);
      engine.backEndFeeRates.push_back(FeeRates(contract));
    }
  }

  void Push(const FillPush& fill) { engine.OnTradePush(fill.Line()); }

  // "<table id><letter>" of each record told to the GUI since the last call.
  std::vector<std::string> Told() {
    std::vector<std::string> told;
    for (std::size_t index = toldBefore_; index < engine.notified.size(); ++index) {
      const TableChangeRecord& record = engine.notified[index].record;
      told.push_back(std::to_string(record.TableId()) + record.Operation());
    }
    toldBefore_ = engine.notified.size();
    return told;
  }

  FundFigures FundNow() { return FiguresOf(engine.Rows<FundRow>(Table::kFunds).at(0)); }
  OrderRow OrderNow() { return engine.Rows<OrderRow>(Table::kOrders).at(0); }

  PushEngine engine;

 private:
  std::size_t toldBefore_ = 0;
};

struct PartialFill {
  std::string_view dealNo;
  int lotsOpen;
  std::string_view state;
  std::string_view frozenMargin, frozenFee, traded;
  FundFigures fund;
  std::vector<std::string> told;
};

TEST_F(TradePush, PartialFillsFreeTheirShareOfTheFrozenAmountsAndTheLastFillFreesTheRest) {
  // A buy of 3 lots froze 9000.00 of margin and 16.00 of fee. Each lot fills
  // at 3000 and costs 3000.00 of margin and 5.00 of fee (0.0001 of 30000
  // and 2 a lot); the frozen fee scales 16.00 -> 10.67 -> 5.34 -> 0.
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  ASSERT_TRUE(engine.AddOrder(KeyedOrder("0", "0", "3", "0", "9000.00", "16.00"), true));
  EXPECT_EQ(FundNow(),
            (FundFigures{"90984.00", "100000.00", "9000.00", "0.00", "16.00", "9016.00", "0.00", "0.00", "0.00"}));
  Told();

  const PartialFill fills[] = {
      {"101",
       2,
       "p",
       "6000.00",
       "10.67",
       "1",
       {"90984.33", "99995.00", "6000.00", "0.00", "10.67", "6010.67", "3000.00", "0.00", "5.00"},
       {"2u", "5i", "1u", "4i"}},
      {"102",
       1,
       "p",
       "3000.00",
       "5.34",
       "2",
       {"90984.66", "99990.00", "3000.00", "0.00", "5.34", "3005.34", "6000.00", "0.00", "10.00"},
       {"2u", "5u", "1u", "4i"}},
      {"103",
       0,
       "c",
       "0.00",
       "0.00",
       "3",
       {"90985.00", "99985.00", "0.00", "0.00", "0.00", "0.00", "9000.00", "0.00", "15.00"},
       {"2u", "5u", "1u", "4i"}},
  };
  for (const PartialFill& fill : fills) {
    SCOPED_TRACE(fill.dealNo);
    Push(FillPush(fill.dealNo, "0", "0", 1, "3000").Order(fill.state, fill.lotsOpen, fill.dealNo));
    const OrderRow order = OrderNow();
    EXPECT_EQ(Text(order.szFrozenCautionMoney), fill.frozenMargin);
    EXPECT_EQ(Text(order.szFrozenCharge), fill.frozenFee);
    EXPECT_EQ(Text(order.szFrozenPremium), "0.00");
    EXPECT_EQ(Text(order.szDealHands), fill.traded);
    EXPECT_EQ(Text(order.szFlagOrderState), fill.state);
    EXPECT_EQ(Text(order.szStateSequence), fill.dealNo);
    EXPECT_EQ(Text(order.szSysNo), "S12");
    EXPECT_EQ(FundNow(), fill.fund);
    EXPECT_EQ(Told(), fill.told);
  }

  const std::vector<TradeRow> trades = engine.Rows<TradeRow>(Table::kTrades);
  ASSERT_EQ(trades.size(), 3u);
  const TradeRow& first = trades[0];
  EXPECT_EQ(Text(first.szTradeAccount), kAccount);
  EXPECT_EQ(Text(first.szOrderNo), kOrderNo);
  EXPECT_EQ(Text(first.szContractCode), "cu2609");
  EXPECT_EQ(Text(first.szDealNo), "101");
  EXPECT_EQ(Text(first.szDealHands), "1");
  EXPECT_EQ(Text(first.szDealPrice), "3000");
  EXPECT_EQ(Text(first.szAccountDay), "2609");
  EXPECT_EQ(Text(first.szSeatCode), kSeat);
  EXPECT_EQ(Text(first.szMargin), "3000.00");
  EXPECT_EQ(Text(first.szCommission), "5.00");
  EXPECT_EQ(Text(first.szRoyalty), "");
  EXPECT_EQ(Text(engine.Rows<PositionSummaryRow>(Table::kPositionSummary).at(0).szPositionVolume), "3");
}

struct RepeatedFill {
  std::string_view name;
  std::string_view dealNo;
  std::string_view buySell;
  std::string_view orderNo;
  bool booked;
};

TEST_F(TradePush, AFillPushedAgainIsBookedOnce) {
  // Order 13 sells what order 12 buys: the account traded with itself.
  const RepeatedFill cases[] = {
      {"the same push again", "101", "0", kOrderNo, false},
      {"its fill number with leading zeros", "000101", "0", kOrderNo, false},
      {"the other side of the same fill number", "101", "1", "13", true},
  };
  for (const RepeatedFill& test : cases) {
    SCOPED_TRACE(test.name);
    PushEngine fresh;
    fresh.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    fresh.backEndFeeRates.push_back(FeeRates("cu2609"));
    fresh.Add(Table::kFunds, FundOf(kFreshFund));
    fresh.Add(Table::kOrders, KeyedOrder("0", "0", "10", "0", "0.00", "0.00"));
    fresh.Add(Table::kOrders, KeyedOrder("1", "0", "10", "0", "0.00", "0.00", kContract, "13"));
    fresh.OnTradePush(FillPush("101", "0", "0", 1, "3000").Line());
    const FundFigures once = FiguresOf(fresh.Rows<FundRow>(Table::kFunds).at(0));
    const std::size_t toldOnce = fresh.notified.size();

    fresh.OnTradePush(FillPush(test.dealNo, test.buySell, "0", 1, "3000").Set(11, test.orderNo).Line());
    EXPECT_EQ(fresh.Rows<TradeRow>(Table::kTrades).size(), test.booked ? 2u : 1u);
    EXPECT_EQ(fresh.Rows<PositionDetailRow>(Table::kPositionDetails).size(), test.booked ? 2u : 1u);
    EXPECT_EQ(fresh.notified.size() == toldOnce, !test.booked);
    EXPECT_EQ(FiguresOf(fresh.Rows<FundRow>(Table::kFunds).at(0)) == once, !test.booked);
  }
}

TEST_F(TradePush, AFillTheEngineHoldsAlreadyStillBringsItsOrderForward) {
  // A download asked for the orders before the fill and for the trades
  // after it: the order has 3 lots open, and the fill is booked.
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  ASSERT_TRUE(engine.AddOrder(KeyedOrder("0", "0", "3", "0", "9000.00", "16.00"), true));
  TradeRow booked{};
  SetText(booked.szTradeAccount, kAccount);
  SetText(booked.szExchangeCode, kExchange);
  SetText(booked.szNameBS, "0");
  SetText(booked.szDealNo, "101");
  engine.Add(Table::kTrades, booked);

  Push(FillPush("101", "0", "0", 1, "3000").Order("p", 2, "101"));
  const OrderRow order = OrderNow();
  EXPECT_EQ(Text(order.szDealHands), "1");
  EXPECT_EQ(Text(order.szFlagOrderState), "p");
  EXPECT_EQ(Text(order.szFrozenCautionMoney), "6000.00");
  EXPECT_EQ(Text(order.szFrozenCharge), "10.67");
  // What the fill used of the frozen amounts goes back; its margin and fee
  // are not booked a second time.
  EXPECT_EQ(FundNow(),
            (FundFigures{"93989.33", "100000.00", "6000.00", "0.00", "10.67", "6010.67", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(engine.Rows<TradeRow>(Table::kTrades).size(), 1u);
  EXPECT_TRUE(engine.Rows<PositionDetailRow>(Table::kPositionDetails).empty());

  // The same fill once more changes nothing.
  Push(FillPush("101", "0", "0", 1, "3000").Order("p", 2, "101"));
  EXPECT_EQ(Text(OrderNow().szFrozenCautionMoney), "6000.00");
  EXPECT_EQ(FundNow().usable, "93989.33");
}

// The day's trades the booked fills are told from, however their rows moved
// between the pushes.
TEST_F(TradePush, AFillIsToldFromTheTradesAsTheyAreNow) {
  PushEngine engine;
  engine.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("cu2609"));
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.Add(Table::kOrders, KeyedOrder("0", "0", "10", "0", "0.00", "0.00"));
  const auto push = [&](std::string_view dealNo) {
    engine.OnTradePush(FillPush(dealNo, "0", "0", 1, "3000").Line());
    std::vector<std::string> numbers;
    for (const TradeRow& trade : engine.Rows<TradeRow>(Table::kTrades)) numbers.emplace_back(Text(trade.szDealNo));
    return numbers;
  };
  const auto removeTrade = [&](std::uint32_t index) {
    std::lock_guard guard(engine.lock_);
    ASSERT_TRUE(engine.TableAt(Table::kTrades).RemoveEntry(index));
  };
  push("101");
  push("102");
  EXPECT_EQ(push("103"), (std::vector<std::string>{"101", "102", "103"}));

  removeTrade(0);  // the later trades move up
  EXPECT_EQ(push("0102"), (std::vector<std::string>{"102", "103"}));
  EXPECT_EQ(push("101"), (std::vector<std::string>{"102", "103", "101"})) << "no longer among the trades";

  removeTrade(2);  // the last trade, and another in its place
  EXPECT_EQ(push("104"), (std::vector<std::string>{"102", "103", "104"}));
  EXPECT_EQ(push("104"), (std::vector<std::string>{"102", "103", "104"}));
  EXPECT_EQ(push("101"), (std::vector<std::string>{"102", "103", "104", "101"}));
}

// A trade row of the lots of an order.
TradeRow TradeOf(std::string_view account, std::string_view exchange, std::string_view orderNo, std::string_view lots) {
  TradeRow trade{};
  SetText(trade.szTradeAccount, account);
  SetText(trade.szExchangeCode, exchange);
  SetText(trade.szOrderNo, orderNo);
  SetText(trade.szDealHands, lots);
  return trade;
}

// The lots an order's fills booked so far are those of the trades as they
// are now: pushed since, downloaded afresh in place of the ones counted,
// and of the order's own account and exchange only.
TEST_F(TradePush, AFillBeyondTheLotsItsOrderBookedIsRefusedByTheTradesAsTheyAreNow) {
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.Add(Table::kOrders, KeyedOrder("0", "0", "4", "0", "0.00", "0.00"));
  // The refusal of the fill, if any.
  const auto fill = [&](std::string_view dealNo, int lots) -> std::string {
    const std::size_t refusedBefore = engine.refusals.size();
    Push(FillPush(dealNo, "0", "0", lots, "3000"));
    return engine.refusals.size() == refusedBefore ? "" : engine.refusals.back();
  };
  const auto refusal = [](int booked, int lots) {
    return "委托已记入成交" + std::to_string(booked) + "手，再成交" + std::to_string(lots) + "手将超过委托手数“4”";
  };

  EXPECT_EQ(fill("101", 1), "");
  EXPECT_EQ(fill("102", 1), "");
  // The download numbers its rows anew: as many rows, the same ids, other
  // lots.
  {
    std::lock_guard guard(engine.lock_);
    engine.TableAt(Table::kTrades).Clear();
  }
  const auto downloaded = [](std::string_view orderNo, std::string_view lots, std::string_view dealNo) {
    return engine_testing::DataLine(24, {{4, std::string(kExchange)},
                                         {6, std::string(orderNo)},
                                         {7, "cu2609"},
                                         {15, std::string(lots)},
                                         {16, "3000"},
                                         {20, std::string(dealNo)}});
  };
  engine.LoadTrades(kAccount, engine_testing::Answer({engine_testing::kStatusLine, downloaded(kOrderNo, "3", "101"),
                                                      downloaded("13", "1", "102")})
                                  .View());
  EXPECT_NE(fill("103", 2).find(refusal(3, 2)), std::string::npos);

  // Order 12 of another account, and of another exchange.
  engine.Add(Table::kTrades, TradeOf("8002", kExchange, kOrderNo, "2"));
  engine.Add(Table::kTrades, TradeOf(kAccount, "F2", "012", "2"));
  EXPECT_EQ(fill("104", 1), "");
  EXPECT_NE(fill("105", 1).find(refusal(4, 1)), std::string::npos);
}

struct StaleFill {
  std::string_view name;
  std::string_view lots, traded;
  int lotsOpen;
  std::string_view frozenMargin;  // afterwards
  bool booked;
};

TEST_F(TradePush, AFillThatLeavesNoFewerLotsOpenAdvancesNothingAndDividesByNothing) {
  const StaleFill cases[] = {
      {"the order is filled already", "3", "3", -1, "90.00", true},
      {"the order has no lots for the fill", "", "", -2, "90.00", false},
      {"as many lots as before stay open", "3", "1", 2, "90.00", true},
      {"a negative count of lots open is none", "3", "1", -1, "0.00", true},
  };
  for (const StaleFill& test : cases) {
    SCOPED_TRACE(test.name);
    PushEngine fresh;
    fresh.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    fresh.Add(Table::kOrders, KeyedOrder("0", "0", test.lots, test.traded, "90.00", "6.00"));
    fresh.OnTradePush(FillPush("101", "0", "0", 1, "3000").Order("c", test.lotsOpen, "9").Line());
    const OrderRow order = fresh.Rows<OrderRow>(Table::kOrders).at(0);
    EXPECT_EQ(Text(order.szFrozenCautionMoney), test.frozenMargin);
    EXPECT_EQ(Text(order.szFrozenCharge), test.frozenMargin == "0.00" ? "0.00" : "6.00");
    EXPECT_EQ(fresh.Rows<TradeRow>(Table::kTrades).size(), test.booked ? 1u : 0u);
    EXPECT_EQ(fresh.refusals.size(), test.booked ? 0u : 1u);
  }
}

struct ClosingCase {
  std::string_view name;
  std::string_view strategyText;  // the exchange's close strategy
  std::string_view openClose;
  std::string_view frozenFee;           // of the 2-lot close order
  std::vector<std::string> detailLots;  // of the details opened yesterday and today, afterwards
  FundFigures before, after;
  std::string_view closingProfit, floating;
};

TEST_F(TradePush, AClosingFillTakesLotsByItsStrategyAndCloseTodayTakesTheNewest) {
  // 2 lots bought yesterday at 2900 (margin 5800.00) and 2 today at 3000
  // (6000.00), all floating at the last price 3100: 6000.00. One lot is sold
  // at 3100. Close today takes today's lot: profit 1000.00, 3000.00 of
  // margin freed, fee 7.20 (0.0002 of 31000 and 1). The oldest-first
  // strategy takes yesterday's: profit 2000.00, 2900.00 freed, fee 5.10.
  // The close order froze 10.00 of margin besides its fee; the fill frees
  // half of both.
  const ClosingCase cases[] = {
      {"close today under the oldest-first strategy",
       "策略1",
       "2",
       "14.40",
       {"2", "1"},
       {"88175.60", "106000.00", "0.00", "10.00", "14.40", "24.40", "11800.00", "0.00", "0.00"},
       {"92180.60", "105992.80", "0.00", "5.00", "7.20", "12.20", "8800.00", "0.00", "7.20"},
       "1000.00",
       "5000.00"},
      {"a close under the oldest-first strategy",
       "策略1",
       "1",
       "10.20",
       {"1", "2"},
       {"88179.80", "106000.00", "0.00", "10.00", "10.20", "20.20", "11800.00", "0.00", "0.00"},
       {"93084.80", "105994.90", "0.00", "5.00", "5.10", "10.10", "8900.00", "0.00", "5.10"},
       "2000.00",
       "4000.00"},
  };
  for (const ClosingCase& test : cases) {
    SCOPED_TRACE(test.name);
    PushEngine fresh;
    fresh.Add(Table::kContracts, Contract({.code = "cu2609", .multiplier = "10"}));
    fresh.backEndFeeRates.push_back(FeeRates("cu2609"));
    engine::CloseStrategyRow strategy{};
    SetText(strategy.szExchangeCode, kExchange);
    SetText(strategy.szCloseStrategy, test.strategyText);
    fresh.Add(Table::kCloseStrategies, strategy);
    fresh.Add(Table::kPositionDetails, Detail({.lots = "2", .price = "2900", .margin = "5800.00"}));
    fresh.Add(Table::kPositionDetails,
              Detail({.openDate = kToday, .dealNo = "5", .lots = "2", .price = "3000", .margin = "6000.00"}));
    PositionSummaryRow position = fresh.SummaryOf(Position("0"));
    SetText(position.szNewPrice, "3100.00");
    SetText(position.szProfitAndLoss_CC, "6000.00");
    fresh.Add(Table::kPositionSummary, position);
    fresh.Add(Table::kPriceContracts, PriceRow("cu2609", "3100"));
    FundRow fund = FundOf(test.before);
    SetText(fund.szProfitAndLoss, "6000.00");
    SetText(fund.szTotalCautionMoney, "11800.00");
    fresh.Add(Table::kFunds, fund);
    fresh.Add(Table::kOrders, KeyedOrder("1", test.openClose, "2", "0", "10.00", test.frozenFee));

    fresh.notified.clear();
    fresh.OnTradePush(FillPush("101", "1", test.openClose, 1, "3100").Order("p", 1, "3").Line());

    // The order, its position and the funds are each told once: the margin
    // the order freed is booked with the close, so no view sees the one
    // without the other.
    std::vector<std::string> told;
    for (const auto& notified : fresh.notified) {
      told.push_back(std::to_string(notified.record.TableId()) + notified.record.Operation());
    }
    EXPECT_EQ(told, (std::vector<std::string>{"2u", "5u", "1u", "4i"}));
    std::vector<std::string> detailLots;
    for (const PositionDetailRow& detail : fresh.Rows<PositionDetailRow>(Table::kPositionDetails)) {
      detailLots.emplace_back(Text(detail.szPositionVolume));
    }
    EXPECT_EQ(detailLots, test.detailLots);
    const FundRow after = fresh.Rows<FundRow>(Table::kFunds).at(0);
    EXPECT_EQ(FiguresOf(after), test.after);
    EXPECT_EQ(Text(after.szOffsetProfitAndLoss), test.closingProfit);
    EXPECT_EQ(Text(after.szProfitAndLoss), test.floating);
    EXPECT_EQ(Text(after.szTotalCautionMoney), test.after.buyMargin);
    EXPECT_EQ(Text(fresh.Rows<OrderRow>(Table::kOrders).at(0).szDealHands), "1");
    const TradeRow trade = fresh.Rows<TradeRow>(Table::kTrades).at(0);
    EXPECT_EQ(Text(trade.szCommission), test.after.fees);
    EXPECT_EQ(Text(trade.szMargin), "");
  }
}

TEST_F(TradePush, AClosingFillAsksForTheLastPriceItLacksWhileOtherThreadsTakeTheTables) {
  // 2 lots bought at 3000 and no price held: the lot the close leaves is
  // valued at the price the back end is asked, and it answers only once
  // the test lets it.
  engine.Add(Table::kPositionDetails, Detail({.lots = "2", .price = "3000", .margin = "6000.00"}));
  engine.Add(Table::kPositionSummary, engine.SummaryOf(Position("0")));
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.Add(Table::kOrders, KeyedOrder("1", "1", "1", "0", "0.00", "0.00"));
  platform::Event asked(platform::ResetMode::kManual);
  platform::Event answer(platform::ResetMode::kManual);
  engine.lastPrices = [&](std::string_view) -> std::optional<std::string> {
    asked.Set();
    answer.Wait();
    return "3100;";
  };

  std::thread fill([&] { Push(FillPush("101", "1", "1", 1, "3050").Order("c", 0, "2")); });
  asked.Wait();
  const bool othersGetTheTables = engine.LockFreeForOtherThreads();
  answer.Set();
  fill.join();

  EXPECT_TRUE(othersGetTheTables);
  const PositionSummaryRow left = engine.Rows<PositionSummaryRow>(Table::kPositionSummary).at(0);
  EXPECT_EQ(Text(left.szPositionVolume), "1");
  EXPECT_EQ(Text(left.szNewPrice), "3100.00");
  EXPECT_EQ(Text(left.szProfitAndLoss_CC), "1000.00");
  EXPECT_EQ(Text(engine.Rows<FundRow>(Table::kFunds).at(0).szOffsetProfitAndLoss), "500.00");
}

TEST_F(TradePush, ASoldOptionsMarginIsReckonedWithTheLockFreeForTheQuoteTable) {
  // One call sold at 50 against the underlying's quote of 3100: margin
  // max(0.1 * 31000 + 500, 500 + 0.5 * 3100) = 3600.00, fee 0.0001 * 500 +
  // 2 = 2.05, and the premium of 500.00 comes in.
  engine.Add(Table::kContracts, Option("m2609C3000", "10"));
  engine.backEndFeeRates.push_back(FeeRates("m2609C3000"));
  engine.quotes["F1,m2609"] = 3100;
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.Add(Table::kOrders, KeyedOrder("1", "0", "1", "0", "0.00", "0.00", "m2609C3000"));

  Push(FillPush("101", "1", "0", 1, "50", "m2609C3000").Order("c", 0, "2"));

  EXPECT_EQ(engine.quoteAsks, 1);
  EXPECT_TRUE(engine.lockFreeDuringQuote);
  const TradeRow trade = engine.Rows<TradeRow>(Table::kTrades).at(0);
  EXPECT_EQ(Text(trade.szMargin), "3600.00");
  EXPECT_EQ(Text(trade.szCommission), "2.05");
  EXPECT_EQ(Text(trade.szRoyalty), "500.00");
  EXPECT_EQ(FundNow(),
            (FundFigures{"96897.95", "99997.95", "0.00", "0.00", "0.00", "0.00", "0.00", "3600.00", "2.05"}));
  EXPECT_EQ(Text(engine.Rows<FundRow>(Table::kFunds).at(0).szRoyaltyIn), "500.00");
}

TEST_F(TradePush, ASoldOptionIsMarginedAtItsUnderlyingsPriceAskedOfTheBackEndAtTheFill) {
  // One call of strike 3000 sold at 50, premium 500.00: with m2609 at 3100,
  // as the back end answers now, the margin is max(0.1 * 31000 + 500,
  // 500 + 0.5 * 3100) = 3600.00; at the 3000 the engine last priced it, it
  // would be 3500.00.
  engine.Add(Table::kContracts, Option("m2609C3000", "10"));
  engine.Add(Table::kContracts, Contract({.code = "m2609", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("m2609C3000"));
  engine.Add(Table::kPriceContracts, PriceRow("m2609", "3000"));
  engine.backEndLastPrices["F1,m2609;"] = "3100;";
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.Add(Table::kOrders, KeyedOrder("1", "0", "1", "0", "0.00", "0.00", "m2609C3000"));

  Push(FillPush("101", "1", "0", 1, "50", "m2609C3000").Order("c", 0, "2"));

  EXPECT_EQ(Text(engine.Rows<TradeRow>(Table::kTrades).at(0).szMargin), "3600.00");
  EXPECT_EQ(FundNow().sellMargin, "3600.00");
  EXPECT_EQ(engine.backEndQueriesUnderLock, 0);
}

// A two-leg kind of the table: leg 1 buys cu2609 and holds its whole
// margin, leg 2 sells cu2612 and holds half of it; one lot of each a
// combination.
engine::OrderKindRow TwoLegKind() {
  return OrderKind({.strategy = "SP",
                    .legs = {{.buySell = "0", .openClose = "0", .ratio = "1", .marginFactor = "1"},
                             {.buySell = "1", .openClose = "0", .ratio = "1", .marginFactor = "0.5"}}});
}

// A special order of 2 combinations on the two-leg kind, as its answer
// froze them: leg 1 6000.00 and 10.00, leg 2 3000.00 and 10.00.
SpecialOrderRow TwoLegOrder(std::string_view strategy = "SP") {
  return SpecialOrder({.orderNo = "30",
                       .state = "a",
                       .sequence = "1",
                       .orderSeat = kOrderSeat,
                       .traded = "0",
                       .lots = "2",
                       .strategy = strategy,
                       .key3 = "0",
                       .key4 = "0",
                       .key5 = "0",
                       .legContracts = {"cu2609", "cu2612"},
                       .legFrozenMoney = {"6000.00", "3000.00"},
                       .legFrozenFees = {"10.00", "10.00"}});
}

// The push of one leg's fill of special order 30: the combinations filled
// and still open after it.
FillPush LegFill(std::string_view dealNo, int leg, int filled, int open) {
  FillPush fill(dealNo, leg == 1 ? "0" : "1", "0", 1, "3000", leg == 1 ? "cu2609" : "cu2612");
  return fill.Set(11, "30")
      .Set(28, "S30")
      .Set(35, std::to_string(filled + 1))
      .Set(23, std::to_string(open))
      .Set(44, std::to_string(filled))
      .Set(45, std::to_string(open))
      .Set(46, "0");
}

struct CombinationFill {
  std::string_view name;
  std::string_view firstDeal, secondDeal;
  int filled, open;
  std::string_view state;
  std::string_view legFrozen1, legFrozen2, legFee;
  FundFigures fund;
};

TEST_F(TradePush, ASpecialOrdersLegsFreeTheirFrozenAmountsByLegAndHoldTheirKindsShareOfTheMargin) {
  engine.Add(Table::kOrderKinds, TwoLegKind());
  engine.Add(Table::kSpecialOrders, TwoLegOrder());
  engine.Add(Table::kFunds,
             FundOf({"90980.00", "100000.00", "6000.00", "3000.00", "20.00", "9020.00", "0.00", "0.00", "0.00"}));

  // Each leg costs 5.00 of fee and 3000.00 of margin, of which leg 2 holds
  // half; the first leg's push frees both legs' share of the combination.
  const CombinationFill fills[] = {
      {"one of two combinations",
       "201",
       "202",
       1,
       1,
       "p",
       "3000.00",
       "1500.00",
       "5.00",
       {"90980.00", "99990.00", "3000.00", "1500.00", "10.00", "4510.00", "3000.00", "1500.00", "10.00"}},
      {"the last combination",
       "203",
       "204",
       2,
       0,
       "c",
       "0.00",
       "0.00",
       "0.00",
       {"90980.00", "99980.00", "0.00", "0.00", "0.00", "0.00", "6000.00", "3000.00", "20.00"}},
  };
  for (const CombinationFill& fill : fills) {
    SCOPED_TRACE(fill.name);
    Push(LegFill(fill.firstDeal, 1, fill.filled, fill.open));
    // The order frees its legs' amounts in the same write of the fund row
    // that books the fill.
    EXPECT_EQ(Told(), (std::vector<std::string>{"3u", fill.filled == 1 ? "5i" : "5u", "1u", "4i"}));
    Push(LegFill(fill.secondDeal, 2, fill.filled, fill.open));
    EXPECT_EQ(Told(), (std::vector<std::string>{fill.filled == 1 ? "5i" : "5u", "1u", "4i"}));

    const SpecialOrderRow order = engine.Rows<SpecialOrderRow>(Table::kSpecialOrders).at(0);
    EXPECT_EQ(Text(order.szDealHands), std::to_string(fill.filled));
    EXPECT_EQ(Text(order.szFlagOrderState), fill.state);
    EXPECT_EQ(Text(order.szStateSequence), std::to_string(fill.filled + 1));
    EXPECT_EQ(Text(order.szSysNo), "S30");
    EXPECT_EQ(Text(order.szLegFrozenMoney1), fill.legFrozen1);
    EXPECT_EQ(Text(order.szLegFrozenMoney2), fill.legFrozen2);
    EXPECT_EQ(Text(order.szLegFrozenCharge1), fill.legFee);
    EXPECT_EQ(Text(order.szLegFrozenCharge2), fill.legFee);
    EXPECT_EQ(FundNow(), fill.fund);
  }

  const std::vector<CombinationDetailRow> legs = engine.Rows<CombinationDetailRow>(Table::kCombinationDetails);
  ASSERT_EQ(legs.size(), 4u);
  const std::string_view legNumbers[] = {"1", "2", "1", "2"};
  const std::string_view margins[] = {"3000.00", "1500.00", "3000.00", "1500.00"};
  for (std::size_t index = 0; index < legs.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Text(legs[index].szLegNo), legNumbers[index]);
    EXPECT_EQ(Text(legs[index].szCombinationNo), "S30");
    EXPECT_EQ(Text(legs[index].szOpenDate), kToday);
    EXPECT_EQ(Text(legs[index].szPosKind), "0");
    EXPECT_EQ(Text(legs[index].szPositionVolume), "1");
    EXPECT_EQ(Text(legs[index].szEngrossCautionMoney), margins[index]);
    EXPECT_EQ(Text(legs[index].szStrategyCode), "SP");
  }
  const std::vector<PositionDetailRow> details = engine.Rows<PositionDetailRow>(Table::kPositionDetails);
  ASSERT_EQ(details.size(), 4u);
  EXPECT_EQ(Text(details[1].szPosKind), "0");
  EXPECT_EQ(Text(details[1].szEngrossCautionMoney), "1500.00");
  EXPECT_EQ(Text(engine.Rows<TradeRow>(Table::kTrades).at(1).szMargin), "1500.00");
}

TEST_F(TradePush, ASpecialOrderOfAnUnknownKindIsLeftAndItsFillBookedAsASingleContractOne) {
  engine.Add(Table::kSpecialOrders, TwoLegOrder("XX"));
  Push(LegFill("201", 2, 1, 1));
  EXPECT_EQ(Told(), (std::vector<std::string>{"5i", "4i"}));
  EXPECT_EQ(Text(engine.Rows<SpecialOrderRow>(Table::kSpecialOrders).at(0).szDealHands), "0");
  EXPECT_TRUE(engine.Rows<CombinationDetailRow>(Table::kCombinationDetails).empty());
  const PositionDetailRow detail = engine.Rows<PositionDetailRow>(Table::kPositionDetails).at(0);
  EXPECT_EQ(Text(detail.szPosKind), "ordinary");
  EXPECT_EQ(Text(detail.szEngrossCautionMoney), "3000.00");
}

TEST_F(TradePush, AFillOnNoneOfASpecialOrdersLegsAdvancesItAndIsBookedAsASingleContractOne) {
  engine.Add(Table::kOrderKinds, TwoLegKind());
  engine.Add(Table::kSpecialOrders, TwoLegOrder());
  engine.Add(Table::kContracts, Contract({.code = "cu2701", .multiplier = "10"}));
  engine.backEndFeeRates.push_back(FeeRates("cu2701"));
  Push(LegFill("201", 1, 1, 1).Set(14, "cu2701"));
  EXPECT_EQ(Text(engine.Rows<SpecialOrderRow>(Table::kSpecialOrders).at(0).szDealHands), "1");
  EXPECT_TRUE(engine.Rows<CombinationDetailRow>(Table::kCombinationDetails).empty());
  const PositionDetailRow detail = engine.Rows<PositionDetailRow>(Table::kPositionDetails).at(0);
  EXPECT_EQ(Text(detail.szPosKind), "ordinary");
  EXPECT_EQ(Text(detail.szEngrossCautionMoney), "3000.00");
}

TEST_F(TradePush, AFillOfAnOrderTheEngineLacksAsksTheBackEndWithoutTheLock) {
  // The back end's order: a buy of 2 lots that froze 6000.00 and 10.00.
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  OrderRow backEnd = KeyedOrder("0", "0", "2", "0", "6000.00", "10.00");
  SetText(backEnd.szOrderNo, "00012");
  engine.backEndOrder = TableChangeRecord::RowChange(engine::table_id::kOrders, TableChangeRecord::kInsert, 1, 0,
                                                     engine::RowBytes(backEnd));

  Push(FillPush("101", "0", "0", 1, "3000").Order("p", 1, "3"));

  EXPECT_EQ(engine.askedOrders, (std::vector<std::string>{"12,F1,OS1,8001"}));
  EXPECT_TRUE(engine.lockFreeWhileAsked);
  EXPECT_EQ(Told(), (std::vector<std::string>{"2i", "1u", "2u", "5i", "1u", "4i"}));
  const OrderRow order = OrderNow();
  EXPECT_EQ(Text(order.szDealHands), "1");
  EXPECT_EQ(Text(order.szFrozenCautionMoney), "3000.00");
  EXPECT_EQ(Text(order.szFrozenCharge), "5.00");
  EXPECT_EQ(FundNow(),
            (FundFigures{"93990.00", "99995.00", "3000.00", "0.00", "5.00", "3005.00", "3000.00", "0.00", "5.00"}));
}

TEST_F(TradePush, AFillOfASpecialOrderTheEngineLacksAddsItWithItsLegsFrozenFirst) {
  engine.Add(Table::kOrderKinds, TwoLegKind());
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  engine.backEndOrder = TableChangeRecord::RowChange(engine::table_id::kSpecialOrders, TableChangeRecord::kInsert, 1, 0,
                                                     engine::RowBytes(TwoLegOrder()));

  Push(LegFill("201", 1, 1, 1));

  EXPECT_EQ(engine.askedOrders, (std::vector<std::string>{"30,F1,OS1,8001"}));
  EXPECT_EQ(Told(), (std::vector<std::string>{"3i", "1u", "3u", "5i", "1u", "4i"}));
  EXPECT_EQ(Text(engine.Rows<SpecialOrderRow>(Table::kSpecialOrders).at(0).szDealHands), "1");
  EXPECT_EQ(FundNow(),
            (FundFigures{"92485.00", "99995.00", "3000.00", "1500.00", "10.00", "4510.00", "3000.00", "0.00", "5.00"}));
}

// The back end knows no such order either: the fill is refused, with a line
// for the user.
TEST_F(TradePush, AFillOfAnOrderNobodyKnowsIsRefused) {
  engine.Add(Table::kFunds, FundOf(kFreshFund));
  Push(FillPush("101", "0", "0", 1, "3000").Order("p", 1, "3"));
  EXPECT_EQ(engine.askedOrders.size(), 1u);
  EXPECT_TRUE(engine.Rows<OrderRow>(Table::kOrders).empty());
  EXPECT_TRUE(engine.Rows<TradeRow>(Table::kTrades).empty());
  EXPECT_TRUE(Told().empty());
  EXPECT_EQ(FundNow(), kFreshFund);
  ASSERT_EQ(engine.refusals.size(), 1u);
  EXPECT_NE(engine.refusals[0].find("委托单号12"), std::string::npos);
}

// --- Option fills and the money of the day, every figure worked out by hand
// from a balance of 200,000.00: options of multiplier 10 at a fee of 1.00 a
// lot, their underlying m2609 at 3000.

// The usual account's rates of an option: 1.00 a lot to open, close or close
// today, and a sold option's margin of 0.1 of its underlying's value.
engine::FeeRateRow LotFees(std::string_view contract) {
  engine::FeeRateRow rates = FeeRates(contract);
  for (engine::RatePair* fee : {&rates.openCloseFees[0], &rates.closeTodayFees[0]}) SetPair(*fee, "0", "0");
  for (engine::RatePair* fee : {&rates.openCloseFees[1], &rates.closeTodayFees[1]}) SetPair(*fee, "0", "1");
  return rates;
}

// A fill of an order of its own, or (without a side) a price refresh at
// `price`; the fund's figures right after it.
struct MoneyStep {
  std::string_view contract;
  std::string_view buySell, openClose;
  int lots;
  std::string_view price;
  std::string_view equity, usable, optionValue;
};

struct MoneyDay {
  std::string_view name;
  std::vector<MoneyStep> steps;
};

TEST(OptionFills, EquityAndAvailableFundsAreRightAtEveryFillAndRefresh) {
  // Sold puts: 3 at 42.5 take in 1,275.00 and are worth -1,275.00 at once;
  // the margin of a lot is max(0.1 * 10 * 3000 + 425, 425 + 0.5 * 3000) =
  // 3,425.00. At 66 they are worth -1,980.00 and lie 3 * 10 * (66 - 42.5) =
  // 705.00 in the money, which the available funds hold back. Bought back at
  // 66: 200,000 - 6 fees + 1,275 - 1,980 = 199,289.00, nothing held.
  // Bought calls: 2 at 50 pay 1,000.00 and are worth as much; at 55 they
  // are worth 1,100.00. Both sold at 55: 200,000 - 4 - 1,000 + 1,100 =
  // 200,096.00. One sold at 60: 200,000 - 3 - 1,000 + 600 = 199,597.00
  // available, and the lot left is worth 550.00 at 55.
  const MoneyDay days[] = {
      {"sold puts bought back whole",
       {{"m2609P3000", "1", "0", 3, "42.5", "199997.00", "190997.00", "-1275.00"},
        {"m2609P3000", "", "", 0, "42.5", "199997.00", "190997.00", "-1275.00"},
        {"m2609P3000", "", "", 0, "66", "199292.00", "190292.00", "-1980.00"},
        {"m2609P3000", "0", "1", 3, "66", "199289.00", "199289.00", "0.00"},
        {"m2609P3000", "", "", 0, "66", "199289.00", "199289.00", "0.00"}}},
      {"bought calls sold whole",
       {{"m2609C3000", "0", "0", 2, "50", "199998.00", "198998.00", "1000.00"},
        {"m2609C3000", "", "", 0, "55", "200098.00", "198998.00", "1100.00"},
        {"m2609C3000", "1", "1", 2, "55", "200096.00", "200096.00", "0.00"},
        {"m2609C3000", "", "", 0, "55", "200096.00", "200096.00", "0.00"}}},
      {"bought calls sold in part",
       {{"m2609C3000", "0", "0", 2, "50", "199998.00", "198998.00", "1000.00"},
        {"m2609C3000", "", "", 0, "55", "200098.00", "198998.00", "1100.00"},
        {"m2609C3000", "1", "1", 1, "60", "200147.00", "199597.00", "550.00"},
        {"m2609C3000", "", "", 0, "55", "200147.00", "199597.00", "550.00"}}},
  };
  for (const MoneyDay& day : days) {
    SCOPED_TRACE(day.name);
    PushEngine engine;
    for (std::string_view contract : {"m2609C3000", "m2609P3000"}) {
      engine.Add(Table::kContracts, Option(contract, "10"));
      engine.backEndFeeRates.push_back(LotFees(contract));
    }
    engine.Add(Table::kContracts, Contract({.code = "m2609", .multiplier = "10"}));
    engine.backEndLastPrices["F1,m2609;"] = "3000;";
    engine.Add(Table::kFunds, Fund({.previousBalance = "200000.00",
                                    .usable = "200000.00",
                                    .equity = "200000.00",
                                    .fees = "0.00",
                                    .floatingProfit = "0.00",
                                    .closingProfit = "0.00",
                                    .totalMargin = "0.00",
                                    .premiumPaid = "0.00",
                                    .premiumReceived = "0.00",
                                    .optionValue = "0.00",
                                    .optionFloatingMargin = "0.00"}));
    int orderNo = 20;
    for (const MoneyStep& step : day.steps) {
      const std::string what =
          std::string(step.buySell.empty() ? "refresh" : "fill") + " at " + std::string(step.price);
      SCOPED_TRACE(what);
      if (step.buySell.empty()) {
        engine.backEndLastPrices["F1," + std::string(step.contract) + ";"] = std::string(step.price) + ";";
        engine.RefreshPrices();
      } else {
        const std::string order = std::to_string(++orderNo);
        engine.Add(Table::kOrders, KeyedOrder(step.buySell, step.openClose, std::to_string(step.lots), "0", "0.00",
                                              "0.00", step.contract, order));
        engine.OnTradePush(FillPush(order, step.buySell, step.openClose, step.lots, step.price, step.contract)
                               .Set(11, order)
                               .Order("c", 0, "2")
                               .Line());
        ASSERT_TRUE(engine.refusals.empty()) << engine.refusals.front();
      }
      const FundRow fund = engine.Rows<FundRow>(Table::kFunds).at(0);
      EXPECT_EQ(Text(fund.szDynamicRights), step.equity);
      EXPECT_EQ(Text(fund.szUsableMoney), step.usable);
      EXPECT_EQ(Text(fund.szOptionMarketValue), step.optionValue);
    }
  }
}

}  // namespace
