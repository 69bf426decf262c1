// What an account may still open and close before an order is sent: in one
// contract, or in one combination strategy.
#include "engine/order_quantities.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/operation_engine.h"
#include "fund_book.h"
#include "lots.h"
#include "order_flags.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::AllRows;

using order_flags::kBuy;
using order_flags::kClose;
using order_flags::kOpen;
using order_flags::kSell;

// The positions the quantities count: an empty trade code matches any.
struct PositionFilter {
  // A view into the caller's record or query, so a filter must not outlive it.
  std::string_view account;
  std::string_view exchangeCode;
  std::string_view contractCode;
  std::string_view hedge;
  std::string_view tradeCode;
  // SumHeld compares this with the summary's seat code, and SamePosition compares it with the
  // exercise key of exercise-quantity rows.
  std::string_view seatCode;
};

// Lots of one position summed over the matching summary rows: each side's total, and the part of
// each opened today.
struct HeldLots {
  long long buy = 0;
  long long sell = 0;
  long long todayBuy = 0;
  long long todaySell = 0;
  // Long option lots that waiting exercise and abandon applications hold:
  // the exchange takes them out of what may be closed.
  long long appliedBuy = 0;
};

// The trade code is not compared, so exercise applications of every trade code of the position
// count against it.
bool SamePosition(const ExercisableQuantityRow& row, const PositionFilter& filter) {
  return Text(row.szTradeAccount) == filter.account && Text(row.szExchangeCode) == filter.exchangeCode &&
         Text(row.szContractCode) == filter.contractCode && Text(row.szFlagSH) == filter.hedge &&
         Text(row.szExerciseKey) == filter.seatCode;
}

// Adds both frozen-hands fields of every matching row; for example, rows holding 3 and 2 frozen
// plus 1 of the second kind give 6.
long long AppliedLots(const EngineTable& quantities, const PositionFilter& filter) {
  long long applied = 0;
  for (const ExercisableQuantityRow& row : AllRows<ExercisableQuantityRow>(quantities)) {
    if (SamePosition(row, filter)) applied += ReadInt(row.szFrozenHands) + ReadInt(row.szFrozenHandsKind1);
  }
  return applied;
}

// appliedBuy is summed once from the exercise table, whatever the summary rows hold.
HeldLots SumHeld(const EngineTable& summary, const EngineTable& quantities, const PositionFilter& filter) {
  HeldLots held{.appliedBuy = AppliedLots(quantities, filter)};
  for (const PositionSummaryRow& row : AllRows<PositionSummaryRow>(summary)) {
    if (Text(row.szTradeAccount) != filter.account || Text(row.szExchangeCode) != filter.exchangeCode ||
        Text(row.szSeatCode) != filter.seatCode || Text(row.szContractCode) != filter.contractCode ||
        Text(row.szFlagSH) != filter.hedge || (!filter.tradeCode.empty() && Text(row.szMapCode) != filter.tradeCode)) {
      continue;
    }
    // Any flag other than kBuy is counted on the sell side.
    const bool buy = Text(row.szFlagBS) == kBuy;
    (buy ? held.buy : held.sell) += ReadInt(row.szPositionVolume);
    (buy ? held.todayBuy : held.todaySell) += ReadInt(row.szTodayVolume);
  }
  return held;
}

// Keys the lots that waiting closing orders of one direction hold, for SumDirectionVolume; the
// seat code is not part of it.
PendingCloseKey PendingKey(const PositionFilter& filter, std::string_view buySell) {
  return {.account = filter.account,
          .exchangeCode = filter.exchangeCode,
          .tradeCode = filter.tradeCode,
          .contractCode = filter.contractCode,
          .hedge = filter.hedge,
          .buySell = buySell};
}

// Held lots, and what closing buys and sells may still close of them.
void FillVolumes(QuantityRecord& record, const HeldLots& held, const PendingCloseLots& pendingBuy,
                 const PendingCloseLots& pendingSell) {
  record.heldBuy = ClampLots(held.buy);
  record.heldSell = ClampLots(held.sell);
  record.heldTodayBuy = ClampLots(held.todayBuy);
  record.heldTodaySell = ClampLots(held.todaySell);
  // A buy closes sell positions, a sell closes buy positions.
  record.closableBuy = ClampLots(held.sell - pendingBuy.lots);
  record.closableSell = ClampLots(held.buy - held.appliedBuy - pendingSell.lots);
  // Today's closable lots are capped by the total closable lots, because waiting closes of older
  // lots also shrink what today's lots may close.
  record.closableTodayBuy = std::min(ClampLots(held.todaySell - pendingBuy.todayLots), record.closableBuy);
  record.closableTodaySell = std::min(ClampLots(held.todayBuy - pendingSell.todayLots), record.closableSell);
}

// An account without a fund row has no usable money, so it can open nothing.
double UsableMoney(const std::optional<FundRow>& fund) { return fund ? ReadMoney(fund->szUsableMoney) : 0.0; }

// What one lot of an order takes from the funds: its margin (by the margin
// factor of a combination leg) and fee, and, once, the premium a buyer pays.
double CostPerLot(const LotCosts& costs, std::string_view buySell, double marginFactor = 1.0) {
  // Example: margin 1000 at factor 0.5, fee 5 and premium 200 give 705 for a buy and 505 for a
  // sell.
  return costs.margin * marginFactor + costs.fee + (buySell == kBuy ? costs.premium : 0.0);
}

// Whole lots the funds pay for; none when a lot costs nothing or the funds
// are not above 0.
int AffordableLots(double funds, double costPerLot) {
  // The negated comparisons also send a NaN cost or NaN funds to 0.
  if (!(costPerLot > 0.0) || !(funds > 0.0)) return 0;
  const double lots = std::floor(funds / costPerLot);
  // Example: funds 10000 at 3000 per lot give floor(3.33), so 3; quotients at or above INT_MAX
  // stay at INT_MAX.
  return lots >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(lots);
}

// Lots a combination leg may still close, per leg of a kind; nothing for an
// opening leg.
using LegClosableLots = std::array<std::optional<long long>, 4>;

// Combinations of one kind the funds and the closing legs allow; -1 where
// neither sets a bound.
int CombinationVolume(COperationEngineBase& engine, const CombinationQuantityQuery& query, const OrderKindRow& kind,
                      const LegClosableLots& closable, double funds) {
  double cost = 0.0;
  // Stays empty until a closing leg with a positive ratio sets a bound.
  std::optional<long long> bound;
  const std::span<const OrderKindLeg> legs = DefinedLegs(kind);
  for (std::size_t leg = 0; leg < legs.size(); ++leg) {
    const std::string_view contractCode = query.legContracts[leg];
    const int ratio = ReadInt(legs[leg].szVolumeRatio);
    // An opening leg (no closable value) or a ratio not above 0 leaves the bound as it is.
    if (closable[leg] && ratio > 0) {
      // Negative closable lots count as 0; for example, 7 closable lots at ratio 2 allow 3
      // combinations, and the smallest such value over the legs wins.
      const long long legBound = std::max(*closable[leg], 0LL) / ratio;
      bound = bound ? std::min(*bound, legBound) : legBound;
    }
    ContractRow contract{};
    // A leg whose contract is unknown adds no cost, but the bound it set above still holds.
    if (!engine.FindContract(query.exchangeCode, contractCode, contract)) continue;
    LotCosts costs;
    engine.CalcOptionMargin({.exchangeCode = query.exchangeCode,
                             .seatCode = query.seatCode,
                             .contractCode = contractCode,
                             .buySell = Text(legs[leg].szFlagBS),
                             .openClose = Text(legs[leg].szFlagEO),
                             .hedge = query.hedge,
                             .customer = query.account,
                             .price = engine.GetLastPrice(query.exchangeCode, contractCode)},
                            costs);
    // The premium is counted only on buy legs, and each leg's cost is multiplied by its ratio.
    cost += CostPerLot(costs, Text(legs[leg].szFlagBS), ReadMoney(legs[leg].szMarginFactor)) * ratio;
  }
  // Example: funds 10000 at 705 per combination afford 14; with a closing bound of 3 the result is
  // 3.
  if (cost > 0.0) {
    const int affordable = AffordableLots(funds, cost);
    return bound ? static_cast<int>(std::min<long long>(affordable, *bound)) : affordable;
  }
  // With no cost only the closing bound limits; with neither a cost nor a bound, -1 means
  // unbounded.
  return bound ? ClampLots(*bound) : -1;
}

}  // namespace

// Every path returns true, and error is not written; with volumesOnly only the volume fields are
// filled.
bool COperationEngineBase::GetPositionQuantities(QuantityRecord& record, bool volumesOnly, std::string& /*error*/) {
  const PositionFilter filter{.account = Text(record.szTradeAccount),
                              .exchangeCode = Text(record.szExchangeCode),
                              .contractCode = Text(record.szContractCode),
                              .hedge = Text(record.szFlagSH),
                              .tradeCode = Text(record.szMapCode),
                              .seatCode = Text(record.szSeatCode)};
  // Reset first, so the early returns leave zeros rather than values from an earlier call.
  record.usableMoney = 0.0;
  record.openableBuy = record.openableSell = 0;
  double funds = 0.0;
  {
    // Positions, waiting orders and funds are read in one locked step so that they agree with each
    // other.
    std::lock_guard guard(lock_);
    FillVolumes(record, SumHeld(TableAt(Table::kPositionSummary), TableAt(Table::kExercisableQuantities), filter),
                SumDirectionVolume(PendingKey(filter, kBuy)), SumDirectionVolume(PendingKey(filter, kSell)));
    // Returns with usableMoney and both openable counts left at 0.
    if (volumesOnly) return true;
    funds = UsableMoney(Funds().Of(filter.account));
  }
  record.usableMoney = funds;
  ContractRow contract{};
  // An unknown contract leaves openable lots at 0 while usable money is filled.
  if (!FindContract(filter.exchangeCode, filter.contractCode, contract)) return true;
  // The costs are worked out without the lock: a missing price may be asked
  // from the quotes.
  const double price = ReadNumber(record.szPrice) == 0.0 ? GetLastPrice(filter.exchangeCode, filter.contractCode)
                                                         : ReadNumber(record.szPrice);
  // Prices one opening lot at the record's price, or at the last price when that price reads 0.
  const auto openingCostPerLot = [&](std::string_view buySell) {
    LotCosts costs;
    CalcOptionMargin({.exchangeCode = filter.exchangeCode,
                      .seatCode = filter.seatCode,
                      .contractCode = filter.contractCode,
                      .buySell = buySell,
                      .openClose = kOpen,
                      .hedge = filter.hedge,
                      .customer = filter.account,
                      .price = price},
                     costs);
    return CostPerLot(costs, buySell);
  };
  // Each side is measured against the whole of the funds on its own, so the two counts do not add
  // up.
  record.openableBuy = AffordableLots(funds, openingCostPerLot(kBuy));
  record.openableSell = AffordableLots(funds, openingCostPerLot(kSell));
  return true;
}

// Fails with kStrategyNotFoundText unless the strategy has both a closing and an opening kind;
// quantities are cleared first in either case.
bool COperationEngineBase::GetCombinationQuantities(const CombinationQuantityQuery& query,
                                                    CombinationQuantities& quantities, std::string& error) {
  quantities = {};
  // The strategy's kind once for closing and once for opening.
  std::array<OrderKindRow, 2> kinds{};
  if (!FindOrderKind(query.exchangeCode, query.strategyCode, query.key3, query.key4, kClose, kinds[0]) ||
      !FindOrderKind(query.exchangeCode, query.strategyCode, query.key3, query.key4, kOpen, kinds[1])) {
    error = kStrategyNotFoundText;
    return false;
  }
  // Every leg starts without a value; only closing legs get one below.
  std::array<LegClosableLots, 2> closable{};
  {
    std::lock_guard guard(lock_);
    quantities.usableMoney = UsableMoney(Funds().Of(query.account));
    // Each kind's legs take their contracts from query.legContracts by leg position.
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
      const std::span<const OrderKindLeg> legs = DefinedLegs(kinds[kind]);
      for (std::size_t leg = 0; leg < legs.size(); ++leg) {
        const std::string_view buySell = Text(legs[leg].szFlagBS);
        if (Text(legs[leg].szFlagEO) == kOpen) continue;
        const PositionFilter filter{.account = query.account,
                                    .exchangeCode = query.exchangeCode,
                                    .contractCode = query.legContracts[leg],
                                    .hedge = query.hedge,
                                    .tradeCode = query.tradeCode,
                                    .seatCode = query.seatCode};
        const HeldLots held = SumHeld(TableAt(Table::kPositionSummary), TableAt(Table::kExercisableQuantities), filter);
        // The same rule as FillVolumes without the today split; when waiting closes exceed what is
        // held the value goes negative, and CombinationVolume counts that as 0.
        closable[kind][leg] = (buySell == kBuy ? held.sell : held.buy - held.appliedBuy) -
                              SumDirectionVolume(PendingKey(filter, buySell)).lots;
      }
    }
  }
  // Worked out after the lock is released; each direction uses the whole of the usable money.
  quantities.closable = CombinationVolume(*this, query, kinds[0], closable[0], quantities.usableMoney);
  quantities.openable = CombinationVolume(*this, query, kinds[1], closable[1], quantities.usableMoney);
  return true;
}

bool COperationEngine::GetPositionQuantities(QuantityRecord& record, bool volumesOnly, std::string& error) {
  // The base query runs only when CheckBusy passes.
  return CheckBusy(error) && COperationEngineBase::GetPositionQuantities(record, volumesOnly, error);
}

bool COperationEngine::GetCombinationQuantities(const CombinationQuantityQuery& query,
                                                CombinationQuantities& quantities, std::string& error) {
  return CheckBusy(error) && COperationEngineBase::GetCombinationQuantities(query, quantities, error);
}

// Free-function entry for callers that hold only the engine.
bool GetClosableVolume(COperationEngine& engine, QuantityRecord& record, bool volumesOnly, std::string& error) {
  return engine.GetPositionQuantities(record, volumesOnly, error);
}

}  // namespace engine
