// Contracts whose tick has three or four decimals: their prices keep those
// decimals through fills, closes and price refreshes, and every amount of
// money comes out to the cent as figured by hand below.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/testing/calculation_engine.h"
#include "engine/testing/fill_push.h"

namespace {

using namespace engine_testing;
using engine::FundRow;
using engine::PositionSummaryRow;
using engine::Table;
using engine::Text;

// A futures contract of the usual exchange, 10000 units a lot; the usual
// fee rates (0.0001 of the value and 2 a lot to open or close, 0.0002 and 1
// to close today) and a margin rate of its own.
struct FineContract {
  std::string_view code;
  std::string_view tick;
  std::string_view marginRate;
};
constexpr FineContract kBond{"T2703", "0.005", "0.02"};
constexpr FineContract kFourDecimals{"F2703", "0.0001", "0.1"};

// What the position summary row of the contract and the fund row show.
struct Figures {
  // The summary row: lots, holding and open price, holding cost, margin,
  // last price, floating (on the open price) and marked (on the holding
  // price) profit; all empty without a row.
  std::string lots, positionPrice, openPrice, positionCost, margin, lastPrice, floating, marked;
  // The fund row: margin, fees, closing and floating profit, equity and
  // available funds.
  std::string fundMargin, fees, closingProfit, fundFloating, equity, usable;
  bool operator==(const Figures&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << "position " << f.lots << " at " << f.positionPrice << " (open " << f.openPrice << "), cost "
             << f.positionCost << ", margin " << f.margin << ", last " << f.lastPrice << ", floating " << f.floating
             << ", marked " << f.marked << "; fund margin " << f.fundMargin << ", fees " << f.fees << ", closing "
             << f.closingProfit << ", floating " << f.fundFloating << ", equity " << f.equity << ", usable "
             << f.usable;
}

// The usual account trading one contract, with `balance` to start.
class FineTickAccount {
 public:
  FineTickAccount(const FineContract& contract, std::string_view balance) : code_(contract.code) {
    engine::ContractRow row = Contract({.code = contract.code, .multiplier = "10000", .tick = contract.tick});
    engine.Add(Table::kContracts, row);
    engine::FeeRateRow rates = FeeRates(contract.code);
    SetPair(rates.buySpeculationMargin, contract.marginRate, "0");
    SetPair(rates.sellSpeculationMargin, contract.marginRate, "0");
    engine.backEndFeeRates.push_back(rates);
    engine.Add(Table::kFunds, Fund({.previousBalance = balance,
                                    .usable = balance,
                                    .equity = balance,
                                    .fees = "0.00",
                                    .floatingProfit = "0.00",
                                    .closingProfit = "0.00",
                                    .totalMargin = "0.00"}));
  }

  // The back end's last price of the contract from now on.
  void LastPrice(std::string_view price) {
    engine.lastPrices = [answer = std::string(price) + ";"](std::string_view) { return answer; };
  }

  Figures Now() const {
    Figures figures;
    for (const PositionSummaryRow& row : engine.Rows<PositionSummaryRow>(Table::kPositionSummary)) {
      if (Text(row.szContractCode) != code_) continue;
      figures.lots = Text(row.szPositionVolume);
      figures.positionPrice = Text(row.szPositionPrice);
      figures.openPrice = Text(row.szOpenPrice);
      figures.positionCost = Text(row.szPositionCost);
      figures.margin = Text(row.szEngrossCautionMoney);
      figures.lastPrice = Text(row.szNewPrice);
      figures.floating = Text(row.szProfitAndLoss_KC);
      figures.marked = Text(row.szProfitAndLoss_CC);
    }
    const FundRow fund = engine.Rows<FundRow>(Table::kFunds).at(0);
    figures.fundMargin = Text(fund.szTotalCautionMoney);
    figures.fees = Text(fund.szCommissionCharge);
    figures.closingProfit = Text(fund.szOffsetProfitAndLoss);
    figures.fundFloating = Text(fund.szProfitAndLoss);
    figures.equity = Text(fund.szDynamicRights);
    figures.usable = Text(fund.szUsableMoney);
    return figures;
  }

  CalculationEngine engine;

 private:
  std::string code_;
};

TEST(FineTick, APositionHeldFromBeforeTheOpenIsValuedToItsTick) {
  // 2 lots bought, held at the previous settlement price with the margin the
  // back end reckoned there. Bond: floating (108.455 - 108.300) x 10000 x 2
  // = 3100.00, marked 0.00. Four decimals: floating (2.8777 - 2.8765) x
  // 20000 = 24.00, marked (2.8777 - 2.8801) x 20000 = -48.00, a loss that
  // the available funds take.
  struct Case {
    FineContract contract;
    std::string_view held, opened, margin, last;
    Figures figures;
  };
  const Case cases[] = {
      {kBond,
       "108.455",
       "108.300",
       "43382.00",
       "108.455",
       {"2", "108.455", "108.300", "216.910", "43382.00", "108.455", "3100.00", "0.00", "43382.00", "0.00", "0.00",
        "0.00", "1000000.00", "956618.00"}},
      {kFourDecimals,
       "2.8801",
       "2.8765",
       "5760.20",
       "2.8777",
       {"2", "2.8801", "2.8765", "5.7602", "5760.20", "2.8777", "24.00", "-48.00", "5760.20", "0.00", "0.00", "-48.00",
        "999952.00", "994191.80"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.contract.code);
    FineTickAccount account(test.contract, "1000000.00");
    engine::PositionDetailRow detail =
        Detail({.lots = "2", .price = test.held, .margin = test.margin, .contract = test.contract.code});
    SetText(detail.szOpenPrice, test.opened);
    account.engine.Add(Table::kPositionDetails, detail);
    account.LastPrice(test.last);
    account.engine.Recalculate();
    EXPECT_EQ(account.Now(), test.figures);
  }
}

// A fill of the buy/sell and open/close codes, or a price refresh.
struct Action {
  std::string_view buySell, openClose;
};
constexpr Action kOpen{"0", "0"};
constexpr Action kCloseToday{"1", "2"};
constexpr Action kClose{"1", "1"};
constexpr Action kRefresh{};

struct Step {
  Action action;
  int lots;  // of a fill
  std::string_view price;
  Figures figures;
};

struct Day {
  FineContract contract;
  std::vector<Step> steps;
};

TEST(FineTick, FillsClosesAndPriceRefreshesKeepTheTicksDecimalsAndTheCents) {
  // 10,000,000.00 to start. Two buys (2 lots, then 1), a price refresh, a
  // sell closing today (the earlier deal first on the same day), a sell
  // closing, a refresh. Bond, lot value 10000 x price:
  //   buy 2 at 108.455: margin 0.02 x 1084550 x 2 = 43382.00, fee (108.455 + 2) x 2 = 220.91;
  //   buy 1 at 108.300: margin 21660.00, fee 110.30; cost 325.210, average 108.40333; with no last
  //     price known each fill values the position at its own price: 30000 x 108.300 - 10000 x 325.210
  //     = -3100.00, a loss the available funds take;
  //   at 108.455: 30000 x 108.455 - 10000 x 325.210 = 1550.00;
  //   close today 1 at 108.500: fee 0.0002 x 1085000 + 1 = 218.00, profit (108.500 - 108.455) x 10000
  //     = 450.00, margin 21691.00 freed; cost 216.755, average 108.3775;
  //   close 1 at 108.250: fee 108.25 + 2 = 110.25, profit -2050.00, margin 21691.00 freed;
  //   at 108.440: (108.440 - 108.300) x 10000 = 1400.00.
  // Four decimals, margin rate 0.1:
  //   buy 2 at 2.8765: margin 5753.00, fee 4.8765 x 2 = 9.75; buy 1 at 2.8712: margin 2871.20, fee 4.87;
  //     cost 8.6242, average 2.874733; at 2.8712: 30000 x 2.8712 - 10000 x 8.6242 = -106.00;
  //   at 2.8801: 30000 x 2.8801 - 10000 x 8.6242 = 161.00;
  //   close today 1 at 2.8834: fee 5.7668 + 1 = 6.77, profit 69.00, margin 2876.50 freed; cost 5.7477,
  //     average 2.87385;
  //   close 1 at 2.8698: fee 4.87, profit -67.00, margin 2876.50 freed;
  //   at 2.8777: (2.8777 - 2.8712) x 10000 = 65.00.
  // A floating profit stays out of the available funds.
  const Day days[] = {
      {kBond,
       {{kOpen,
         2,
         "108.455",
         {"2", "108.455", "108.455", "216.910", "43382.00", "108.455", "0.00", "0.00", "43382.00", "220.91", "0.00",
          "0.00", "9999779.09", "9956397.09"}},
        {kOpen,
         1,
         "108.300",
         {"3", "108.403", "108.403", "325.210", "65042.00", "108.300", "-3100.00", "-3100.00", "65042.00", "331.21",
          "0.00", "-3100.00", "9996568.79", "9931526.79"}},
        {kRefresh,
         0,
         "108.455",
         {"3", "108.403", "108.403", "325.210", "65042.00", "108.455", "1550.00", "1550.00", "65042.00", "331.21",
          "0.00", "1550.00", "10001218.79", "9934626.79"}},
        {kCloseToday,
         1,
         "108.500",
         {"2", "108.378", "108.378", "216.755", "43351.00", "108.455", "1550.00", "1550.00", "43351.00", "549.21",
          "450.00", "1550.00", "10001450.79", "9956549.79"}},
        {kClose,
         1,
         "108.250",
         {"1", "108.300", "108.300", "108.300", "21660.00", "108.455", "1550.00", "1550.00", "21660.00", "659.46",
          "-1600.00", "1550.00", "9999290.54", "9976080.54"}},
        {kRefresh,
         0,
         "108.44",
         {"1", "108.300", "108.300", "108.300", "21660.00", "108.440", "1400.00", "1400.00", "21660.00", "659.46",
          "-1600.00", "1400.00", "9999140.54", "9976080.54"}}}},
      {kFourDecimals,
       {{kOpen,
         2,
         "2.8765",
         {"2", "2.8765", "2.8765", "5.7530", "5753.00", "2.8765", "0.00", "0.00", "5753.00", "9.75", "0.00", "0.00",
          "9999990.25", "9994237.25"}},
        {kOpen,
         1,
         "2.8712",
         {"3", "2.8747", "2.8747", "8.6242", "8624.20", "2.8712", "-106.00", "-106.00", "8624.20", "14.62", "0.00",
          "-106.00", "9999879.38", "9991255.18"}},
        {kRefresh,
         0,
         "2.8801",
         {"3", "2.8747", "2.8747", "8.6242", "8624.20", "2.8801", "161.00", "161.00", "8624.20", "14.62", "0.00",
          "161.00", "10000146.38", "9991361.18"}},
        {kCloseToday,
         1,
         "2.8834",
         {"2", "2.8739", "2.8739", "5.7477", "5747.70", "2.8801", "125.00", "125.00", "5747.70", "21.39", "69.00",
          "125.00", "10000172.61", "9994299.91"}},
        {kClose,
         1,
         "2.8698",
         {"1", "2.8712", "2.8712", "2.8712", "2871.20", "2.8801", "89.00", "89.00", "2871.20", "26.26", "2.00", "89.00",
          "10000064.74", "9997104.54"}},
        {kRefresh,
         0,
         "2.8777",
         {"1", "2.8712", "2.8712", "2.8712", "2871.20", "2.8777", "65.00", "65.00", "2871.20", "26.26", "2.00", "65.00",
          "10000040.74", "9997104.54"}}}},
  };
  for (const Day& day : days) {
    SCOPED_TRACE(day.contract.code);
    FineTickAccount account(day.contract, "10000000.00");
    int dealNo = 11;
    for (const Step& step : day.steps) {
      SCOPED_TRACE(step.price);
      if (step.action.buySell.empty()) {
        account.LastPrice(step.price);
        account.engine.RefreshPrices();
      } else {
        // Each fill fills an order of its own that froze nothing.
        const std::string deal = std::to_string(dealNo++);
        const std::string lots = std::to_string(step.lots);
        account.engine.Add(Table::kOrders, Order({.orderNo = deal,
                                                  .contract = day.contract.code,
                                                  .buySell = step.action.buySell,
                                                  .openClose = step.action.openClose,
                                                  .lots = lots,
                                                  .seat = kSeat,
                                                  .orderSeat = kOrderSeat,
                                                  .frozenMargin = "0.00",
                                                  .frozenFee = "0.00",
                                                  .frozenPremium = "0.00"}));
        account.engine.OnTradePush(
            FillPush(deal, step.action.buySell, step.action.openClose, step.lots, step.price, day.contract.code)
                .Set(11, deal)
                .Order("c", 0, "2")
                .Line());
      }
      EXPECT_EQ(account.Now(), step.figures);
    }
  }
}

}  // namespace
