// The recalculation after a download: the day's trades replayed over the
// positions before the open, then the summary, the exercisable quantities,
// the contracts to price, the prices and the fund rows rebuilt from them.
// The back end's own figures for fees, profit, frozen amounts and margins
// are not used.
//
// It runs while the engine downloads, when no answer or push changes the
// tables. Each step holds the engine lock; the lock is let go between them,
// around the calls that may ask the quote table.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/combination_contract_row.h"
#include "engine/contract_kind.h"
#include "engine/operation_engine_base.h"
#include "fill_booking.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "position_rows.h"
#include "priced_contracts.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::AllRows;

constexpr std::string_view kCffex = "cffex";

PositionKey ClosedPositionOf(const TradeRow& trade) {
  return {.account = std::string(Text(trade.szTradeAccount)),
          .exchangeCode = std::string(Text(trade.szExchangeCode)),
          .seatCode = std::string(Text(trade.szSeatCode)),
          .tradeCode = std::string(Text(trade.szMapCode)),
          .contractCode = std::string(Text(trade.szContractCode)),
          .hedge = std::string(Text(trade.szNameSH)),
          .buySell = std::string(position_rows::Opposite(Text(trade.szNameBS)))};
}

// The profit of a futures close: the held cost of the lots it closed against
// its own price, by the contract's multiplier.
double ClosingProfit(const TradeRow& trade, const PositionSummaryRow& before, const PositionSummaryRow& after,
                     const ContractRow& contract) {
  const int multiplier = ReadInt(contract.szVolumePerHand);
  const int decimals = PriceDecimalsOf(contract);
  const int closedLots = ReadInt(before.szPositionVolume) - ReadInt(after.szPositionVolume);
  const double heldCost = ReadPrice(before.szPositionCost, decimals) - ReadPrice(after.szPositionCost, decimals);
  const double tradedCost = ReadNumber(trade.szDealPrice) * closedLots;
  const double profit = Text(trade.szNameBS) == position_rows::kBuy ? heldCost - tradedCost : tradedCost - heldCost;
  return RoundMoney(profit * multiplier);
}

// "持仓<i>:" and the row's contract, direction, hedge, lots, today's lots,
// holding and open price and margin, each followed by "|".
std::string SummaryLogLine(std::size_t index, const PositionSummaryRow& row) {
  std::string line = "持仓" + std::to_string(index) + ":";
  for (const std::string_view text :
       {Text(row.szContractCode), Text(row.szFlagBS), Text(row.szFlagSH), Text(row.szPositionVolume),
        Text(row.szTodayVolume), Text(row.szPositionPrice), Text(row.szOpenPrice), Text(row.szEngrossCautionMoney)}) {
    line.append(text).append("|");
  }
  return line;
}

// "1" for the exchanges that have combination contracts, else "0".
void MarkCombinationExchanges(EngineTable& seats, const EngineTable& combinationContracts) {
  const std::vector<CombinationContractRow> combinations = AllRows<CombinationContractRow>(combinationContracts);
  for (std::uint32_t index = 0; index < seats.GetCount(); ++index) {
    std::optional<ExchangeSeatRow> seat = typed_rows::RowAt<ExchangeSeatRow>(seats, index);
    if (!seat) continue;
    const bool combines = std::ranges::any_of(combinations, [&](const CombinationContractRow& combination) {
      return Text(combination.szExchangeCode) == Text(seat->szExchangeCode);
    });
    SetText(seat->szCombinationFlag, combines ? "1" : "0");
    typed_rows::StoreRow(seats, index, *seat);
  }
}

}  // namespace

void COperationEngineBase::Recalculate() {
  WriteLog("根据开盘前持仓明细和开盘前组合持仓明细，与成交明细计算出当前持仓明细和组合持仓明细。", 3);
  const std::vector<AccountTotals> totals = ReplayTrades();

  WriteLog("根据持仓明细，计算持仓汇总。合约|买卖|投保|持仓手数|今仓手数|持仓均价|开仓均价|占用保证金|", 3);
  EngineTable built;
  BuildPositionSummary(built, PositionKinds::kAll);
  std::vector<PositionSummaryRow> summary;
  {
    std::lock_guard guard(lock_);
    // A table built afresh numbers its rows anew (EngineTable::Numbering): the
    // values of the positions are summed afresh, and the rows found afresh,
    // at their next use.
    TableAt(Table::kPositionSummary) = std::move(built);
    summary = AllRows<PositionSummaryRow>(TableAt(Table::kPositionSummary));
  }
  for (std::size_t index = 0; index < summary.size(); ++index)
    WriteLog(SummaryLogLine(index, summary[index]).c_str(), 3);

  // Long option positions, except on the exchange that takes no applications
  // this way.
  for (const PositionSummaryRow& position : summary) {
    if (KindOf(Text(position.szTradeClass)) != ContractKind::kOption || Text(position.szFlagBS) != position_rows::kBuy)
      continue;
    std::string abbreviation;
    if (FindExchangeAbbreviation(Text(position.szExchangeCode), abbreviation) && abbreviation == kCffex) continue;
    UpsertExercisableQuantity(&position);
  }

  WriteLog("根据持仓汇总确定查询行情最新价的合约。", 3);
  {
    // Each exchange and contract of the summary once, in order of first
    // appearance, without a price yet.
    std::lock_guard guard(lock_);
    TableAt(Table::kPriceContracts).Clear();
    for (const PositionSummaryRow& position : summary) {
      pricedContracts_->List(Text(position.szExchangeCode), Text(position.szContractCode), 0.0, 0);
    }
  }
  RefreshPrices();
  RecomputeFundRows(totals);
  std::lock_guard guard(lock_);
  MarkCombinationExchanges(TableAt(Table::kExchangeSeats), TableAt(Table::kCombinationContracts));
}

std::vector<AccountTotals> COperationEngineBase::ReplayTrades() {
  std::vector<AccountTotals> totals;
  // Where each account's totals are: the first of its fund rows'.
  StringMap<std::size_t> totalsOf;
  std::uint32_t tradeCount = 0;
  {
    std::lock_guard guard(lock_);
    for (const FundRow& fund : AllRows<FundRow>(TableAt(Table::kFunds))) {
      totals.push_back({.account = std::string(Text(fund.szTradeAccount))});
      totalsOf.try_emplace(totals.back().account, totals.size() - 1);
    }
    tradeCount = TableAt(Table::kTrades).GetCount();
  }
  for (std::uint32_t index = 0; index < tradeCount; ++index) {
    std::optional<TradeRow> trade;
    {
      std::lock_guard guard(lock_);
      trade = typed_rows::RowAt<TradeRow>(TableAt(Table::kTrades), index);
    }
    if (!trade) continue;
    ContractRow contract{};  // an unknown contract closes as futures with multiplier 0
    FindContract(Text(trade->szExchangeCode), Text(trade->szContractCode), contract);
    const bool futuresClose = Text(trade->szNameEO) != position_rows::kOpen && !position_rows::IsOption(contract);

    const PositionKey closed = ClosedPositionOf(*trade);
    // The closed position as its details sum up, taken under the lock; the
    // trade's fee is reckoned without it.
    const auto closedSummary = [&] {
      std::lock_guard guard(lock_);
      return Fills().Positions().SummaryOf(closed);
    };
    const std::optional<PositionSummaryRow> before = futuresClose ? std::optional(closedSummary()) : std::nullopt;
    const double fee = CalcTradeFee(*trade);
    const double closingProfit = before ? ClosingProfit(*trade, *before, closedSummary(), contract) : 0.0;
    {
      std::lock_guard guard(lock_);
      typed_rows::StoreRow(TableAt(Table::kTrades), index, *trade);
    }
    // A trade of an account without a fund row still changes the positions.
    const auto found = totalsOf.find(Text(trade->szTradeAccount));
    if (found == totalsOf.end()) continue;
    AccountTotals& account = totals[found->second];
    account.fees += fee;
    account.closingProfit += closingProfit;
    (Text(trade->szNameBS) == position_rows::kBuy ? account.premiumPaid : account.premiumReceived) +=
        ReadMoney(trade->szRoyalty);
  }
  return totals;
}

void COperationEngineBase::RecomputeFundRows(const std::vector<AccountTotals>& totals) {
  using fund_balances::Money;
  StringMap<const AccountTotals*> totalsOf;
  for (const AccountTotals& day : totals) totalsOf.try_emplace(day.account, &day);
  const auto sumsOf = [](const auto& byAccount, std::string_view account) {
    const auto found = byAccount.find(account);
    return found == byAccount.end() ? typename std::decay_t<decltype(byAccount)>::mapped_type{} : found->second;
  };
  std::lock_guard guard(lock_);
  // Each table is summed once for every account.
  const StringMap<FrozenSums> frozenOf = SumFrozenByAccount();
  const StringMap<MarginSums> marginsOf = SumMarginsByAccount();
  FundBook& funds = Funds();
  funds.RebuildEach([&](fund_balances::FundMoney& money) {
    const std::string_view account = Text(money.Row().szTradeAccount);
    const auto found = totalsOf.find(account);
    const AccountTotals day = found == totalsOf.end() ? AccountTotals{} : *found->second;
    const FrozenSums frozen = sumsOf(frozenOf, account);
    const MarginSums margins = sumsOf(marginsOf, account);
    const OptionValueSums positions = funds.ValuesOf(account);
    const double totalFrozen = frozen.Total();
    const double totalMargin = margins.sell + margins.buy;
    // The premiums of the trades replayed: the back end's figures may date
    // from before a fill that the trades downloaded after them hold.
    money.Set(Money::kPremiumPaid, day.premiumPaid);
    money.Set(Money::kPremiumReceived, day.premiumReceived);
    const fund_balances::Balances balances = fund_balances::ComputeBalances(
        money,
        {.closingProfit = day.closingProfit, .fees = day.fees, .totalFrozen = totalFrozen, .totalMargin = totalMargin},
        positions, funds.FloatingProfitCounts());
    money.Set(Money::kBuyFrozen, frozen.buy);
    money.Set(Money::kSellFrozen, frozen.sell);
    money.Set(Money::kBuyMargin, margins.buy);
    money.Set(Money::kSellMargin, margins.sell);
    money.Set(Money::kFees, day.fees);
    money.Set(Money::kClosingProfit, day.closingProfit);
    money.Set(Money::kFrozenFee, frozen.fee);
    money.Set(Money::kTotalFrozen, totalFrozen);
    money.Set(Money::kTotalMargin, totalMargin);
    money.Set(Money::kFrozenPremium, frozen.premium);
    fund_balances::WriteBalances(money, balances, positions);
  });
}

}  // namespace engine
