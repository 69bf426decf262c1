#include "fund_balances.h"

#include <algorithm>

#include "platform/format.h"
#include "typed_rows.h"

namespace engine::fund_balances {
namespace {

// What a floating result adds to the available funds.
double AvailableFloating(double floating, bool floatingProfitCounts) {
  return floatingProfitCounts ? floating : std::min(floating, 0.0);
}

}  // namespace

Balances ComputeBalances(const FundRow& fund, const DayFigures& day, const OptionValueSums& positions,
                         bool floatingProfitCounts) {
  const double balance = ReadMoney(fund.szIOMoneyToday) + ReadMoney(fund.szDepositYesterday) + day.closingProfit -
                         day.fees + ReadMoney(fund.szRoyaltyIn) - ReadMoney(fund.szRoyaltyOut);
  const double floating = positions.floatingProfit;
  Balances balances;
  balances.usable = balance - day.totalFrozen - day.totalMargin + ReadMoney(fund.szCreditMoney) - positions.inTheMoney +
                    AvailableFloating(floating, floatingProfitCounts);
  balances.equity = balance + floating + positions.marketValue;
  return balances;
}

void Revalue(FundRow& fund, const OptionValueSums& now, bool floatingProfitCounts) {
  const double floatingBefore = ReadMoney(fund.szProfitAndLoss);
  const double valueBefore = ReadMoney(fund.szOptionMarketValue);
  const double inTheMoneyBefore = ReadMoney(fund.szFLOATINGMARGIN);
  AddMoney(fund.szDynamicRights, (now.floatingProfit - floatingBefore) + (now.marketValue - valueBefore));
  AddMoney(fund.szUsableMoney, AvailableFloating(now.floatingProfit, floatingProfitCounts) -
                                   AvailableFloating(floatingBefore, floatingProfitCounts) -
                                   (now.inTheMoney - inTheMoneyBefore));
  SetMoney(fund.szProfitAndLoss, now.floatingProfit);
  SetMoney(fund.szOptionMarketValue, now.marketValue);
  SetMoney(fund.szFLOATINGMARGIN, now.inTheMoney);
}

void Store(EngineTable& funds, std::uint32_t index, FundRow& fund) {
  const double equity = ReadMoney(fund.szDynamicRights);
  const double risk = equity > 0.0 ? ReadMoney(fund.szTotalCautionMoney) / equity : 0.0;
  const std::string text = platform::Format("%.4f", risk);
  SetText(fund.szDynamicRiskLevel, text);
  SetText(fund.szDynamicRiskLevel2, text);
  typed_rows::StoreRow(funds, index, fund);
}

}  // namespace engine::fund_balances
