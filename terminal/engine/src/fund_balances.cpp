#include "fund_balances.h"

#include <algorithm>

#include "engine/table_catalogue.h"
#include "order_flags.h"
#include "platform/format.h"
#include "typed_rows.h"

namespace engine::fund_balances {
namespace {

// What a floating result adds to the available funds.
double AvailableFloating(double floating, bool floatingProfitCounts) {
  return floatingProfitCounts ? floating : std::min(floating, 0.0);
}

}  // namespace

void ShiftFrozen(FundRow& fund, const FrozenSums& frozen, int sign) {
  const double total = frozen.Total();
  AddMoney(fund.szBFreeze, sign * frozen.buy);
  AddMoney(fund.szSFreeze, sign * frozen.sell);
  AddMoney(fund.szFreezeCommissionCharge, sign * frozen.fee);
  AddMoney(fund.szFrozenRoyalty, sign * frozen.premium);
  AddMoney(fund.szTotalFreeze, sign * total);
  AddMoney(fund.szUsableMoney, -sign * total);
}

void HoldMargin(FundRow& fund, const MarginSums& margin, int sign) {
  const double total = margin.buy + margin.sell;
  AddMoney(fund.szBCautionMoney, sign * margin.buy);
  AddMoney(fund.szSCautionMoney, sign * margin.sell);
  AddMoney(fund.szTotalCautionMoney, sign * total);
  AddMoney(fund.szUsableMoney, -sign * total);
}

void TradePremium(FundRow& fund, std::string_view buySell, double premium) {
  const bool paid = buySell == order_flags::kBuy;
  AddMoney(paid ? fund.szRoyaltyOut : fund.szRoyaltyIn, premium);
  const double change = paid ? -premium : premium;
  AddMoney(fund.szUsableMoney, change);
  AddMoney(fund.szDynamicRights, change);
}

void ChargeFee(FundRow& fund, double fee) {
  AddMoney(fund.szCommissionCharge, fee);
  AddMoney(fund.szUsableMoney, -fee);
  AddMoney(fund.szDynamicRights, -fee);
}

void BookClosingProfit(FundRow& fund, double profit) {
  AddMoney(fund.szOffsetProfitAndLoss, profit);
  AddMoney(fund.szUsableMoney, profit);
  AddMoney(fund.szDynamicRights, profit);
}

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

void WriteBalances(FundRow& fund, const Balances& balances, const OptionValueSums& positions) {
  SetMoney(fund.szProfitAndLoss, positions.floatingProfit);
  SetMoney(fund.szDynamicRights, balances.equity);
  SetMoney(fund.szUsableMoney, balances.usable);
  SetMoney(fund.szOptionMarketValue, positions.marketValue);
  SetMoney(fund.szFLOATINGMARGIN, positions.inTheMoney);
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

TableChangeRecord Change(const FundRow& fund) {
  return TableChangeRecord::RowChange(table_id::kFunds, TableChangeRecord::kUpdate, 1, 0, RowBytes(fund));
}

}  // namespace engine::fund_balances
