#include "position_fills.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/contract_kind.h"
#include "fund_balances.h"
#include "lots.h"
#include "position_rows.h"
#include "summary_profit.h"
#include "typed_rows.h"

namespace engine {
namespace {

using position_rows::kBuy;
using typed_rows::RowAt;

constexpr std::string_view kNoValue = "-";

// As position_rows::IsOption: what is not futures is valued as an option.
bool IsOption(const PositionSummaryRow& row) { return KindOf(Text(row.szTradeClass)) != ContractKind::kFutures; }

PositionKey KeyOfFill(const auto& fill, std::string_view buySell) {
  return {.account = std::string(fill.account),
          .exchangeCode = std::string(fill.exchangeCode),
          .seatCode = std::string(fill.seatCode),
          .tradeCode = std::string(fill.tradeCode),
          .contractCode = std::string(fill.contractCode),
          .hedge = std::string(fill.hedge),
          .buySell = std::string(buySell)};
}

PositionSummaryRow NewSummaryRow(const OpeningFill& fill, const ContractRow& contract, double price) {
  PositionSummaryRow row{};
  SetText(row.szTradeAccount, fill.account);
  SetText(row.szExchangeCode, fill.exchangeCode);
  SetText(row.szContractCode, fill.contractCode);
  SetText(row.szFlagSH, fill.hedge);
  SetInt(row.szPositionVolume, fill.lots);
  SetInt(row.szTodayVolume, fill.lots);
  SetText(row.szPositionPrice, fill.price);
  SetText(row.szOpenPrice, fill.price);
  SetText(row.szMapCode, fill.tradeCode);
  SetText(row.szVarietyCode, Text(contract.szVarietyCode));
  SetText(row.szFlagBS, fill.buySell);
  SetText(row.szAccountDay, Text(contract.szAccountDay));
  SetText(row.szSeatCode, fill.seatCode);
  SetMoney(row.szEngrossCautionMoney, fill.margin);
  SetText(row.szTradeClass, Text(contract.szTradeClass));
  const int decimals = PriceDecimalsOf(contract);
  SetPrice(row.szPositionCost, price * fill.lots, decimals);
  SetPrice(row.szOpenCost, price * fill.lots, decimals);
  return row;
}

// The margin of one side.
MarginSums OnSide(std::string_view buySell, double margin) {
  return buySell == kBuy ? MarginSums{.buy = margin} : MarginSums{.sell = margin};
}

// An opening fill's margin, fee and premium booked, and what it used of its
// order's frozen amounts given back. The frozen premium was taken from the
// available funds when the order was placed, so it goes back before the
// premium itself is paid: the premium is charged once.
void FundOpening(fund_balances::FundMoney& fund, const OpeningFill& fill) {
  fund_balances::ShiftFrozen(fund, fill.released, -1);
  fund_balances::HoldMargin(fund, OnSide(fill.buySell, fill.margin), 1);
  fund_balances::TradePremium(fund, fill.buySell, fill.premium);
  fund_balances::ChargeFee(fund, fill.fee);
}

// The premium, margin, fee and closing profit of a closing fill; the value
// of the lots it leaves is booked by Revalue.
void FundClosing(fund_balances::FundMoney& fund, const ClosingFill& fill, const ClosedPosition& closed) {
  fund_balances::HoldMargin(fund, OnSide(position_rows::Opposite(fill.buySell), closed.releasedMargin), -1);
  fund_balances::TradePremium(fund, fill.buySell, closed.premium);
  fund_balances::ChargeFee(fund, fill.fee);
  fund_balances::BookClosingProfit(fund, closed.closingProfit);
}

// The lots of a position at the contract's last price; without one they
// show no floating result.
void PriceLots(PositionSummaryRow& row, int multiplier, double lastPrice, int priceDecimals) {
  if (IsNoPrice(lastPrice)) {
    SetText(row.szNewPrice, kNoValue);
    MarkSummaryUnpriced(row);
    return;
  }
  SetPrice(row.szNewPrice, lastPrice, priceDecimals);
  RefreshSummaryProfit(row, multiplier, lastPrice, RefreshRounding(priceDecimals));
}

}  // namespace

PositionFills::PositionFills(const Parts& parts) : parts_(parts) {}

void PositionFills::BookOpening(const OpeningFill& fill) {
  CheckLocked();
  ContractRow found{};
  if (fill.contract == nullptr) parts_.contracts.Find(fill.exchangeCode, fill.contractCode, found);
  const ContractRow& contract = fill.contract == nullptr ? found : *fill.contract;
  const int decimals = PriceDecimalsOf(contract);
  const double price = row_field_detail::ReadNumber(fill.price);
  // The position is valued at once, as the next price refresh values it, so
  // that the premium an option fill pays or takes is matched by its market
  // value.
  const double valuedAt = IsNoPrice(fill.lastPrice) ? price : fill.lastPrice;

  typed_rows::AppendRow(parts_.details, position_rows::NewDetail({.account = fill.account,
                                                                  .tradingDate = parts_.tradingDate,
                                                                  .dealNo = fill.dealNo,
                                                                  .seatCode = fill.seatCode,
                                                                  .exchangeCode = fill.exchangeCode,
                                                                  .tradeCode = fill.tradeCode,
                                                                  .variety = Text(contract.szVarietyCode),
                                                                  .deliveryPeriod = Text(contract.szAccountDay),
                                                                  .buySell = fill.buySell,
                                                                  .hedge = fill.hedge,
                                                                  .lots = fill.lots,
                                                                  .price = fill.price,
                                                                  .margin = fill.margin,
                                                                  .multiplier = fill.multiplier,
                                                                  .combinationKind = fill.combinationKind,
                                                                  .contractCode = fill.contractCode}));

  EngineTable& summary = parts_.summary;
  const PositionKey key = KeyOfFill(fill, fill.buySell);
  if (const std::optional<std::uint32_t> index = parts_.funds.FindSummary(key)) {
    // The book's sums hold the new detail to the cent, as a re-sum of the
    // details would.
    PositionSummaryRow row = *RowAt<PositionSummaryRow>(summary, *index);
    WriteSummarySums(row, FollowedBook().SumsOf(key), decimals);
    PriceLots(row, fill.multiplier, valuedAt, decimals);
    parts_.funds.RewriteSummary(*index, row);
    RaiseSummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, row);
  } else {
    PositionSummaryRow row = NewSummaryRow(fill, contract, price);
    PriceLots(row, fill.multiplier, valuedAt, decimals);
    if (parts_.funds.AppendSummary(row)) {
      const int count = static_cast<int>(summary.GetCount());
      RaiseSummaryChange(TableChangeRecord::kInsert, count, static_cast<std::uint32_t>(count - 1), row);
    }
  }

  parts_.funds.Change(
      fill.account,
      [&](fund_balances::FundMoney& row) {
        FundOpening(row, fill);
        parts_.funds.Revalue(row);
      },
      ChangeSink::kAtOnce);

  parts_.prices.List(fill.exchangeCode, fill.contractCode, fill.lastPrice, decimals);
}

void PositionFills::BookClosing(const ClosingFill& fill, const LegList& legs) {
  CheckLocked();
  const std::optional<ClosedPosition> closed = ShrinkSummary(fill);
  // Each summary row the broken-up legs changed is rebuilt once.
  MarginSums legsFreed;
  std::vector<PositionKey> rebuilt;
  for (const ReleasedLeg& leg : legs) {
    if (leg.position == PositionKey{} || std::ranges::find(rebuilt, leg.position) != rebuilt.end()) continue;
    rebuilt.push_back(leg.position);
    if (const std::optional<MarginSums> freed = RebuildSummaryMargin(leg.position)) {
      legsFreed.buy += freed->buy;
      legsFreed.sell += freed->sell;
    }
  }
  // The lots closed take their value out of the funds with them, and the
  // lots left are valued at the last price. Frozen amounts the fill used up
  // go back even when its position is not found.
  parts_.funds.Change(
      fill.account,
      [&](fund_balances::FundMoney& row) {
        fund_balances::ShiftFrozen(row, fill.released, -1);
        if (closed) FundClosing(row, fill, *closed);
        fund_balances::HoldMargin(row, legsFreed, -1);
        parts_.funds.Revalue(row);
      },
      ChangeSink::kAtOnce);
}

PositionSummaryRow PositionFills::SummaryOf(const PositionKey& position) {
  CheckLocked();
  const PositionBook::Sums sums = FollowedBook().SumsOf(position);
  PositionSummaryRow row{};
  if (sums.lots == 0) return row;
  ContractRow contract{};
  parts_.contracts.Find(position.exchangeCode, position.contractCode, contract);
  SetText(row.szTradeAccount, position.account);
  SetText(row.szExchangeCode, position.exchangeCode);
  SetText(row.szContractCode, position.contractCode);
  SetText(row.szFlagSH, position.hedge);
  SetText(row.szMapCode, position.tradeCode);
  SetText(row.szFlagBS, position.buySell);
  SetText(row.szSeatCode, position.seatCode);
  SetText(row.szVarietyCode, Text(contract.szVarietyCode));
  SetText(row.szAccountDay, Text(contract.szAccountDay));
  SetText(row.szTradeClass, Text(contract.szTradeClass));
  WriteSummarySums(row, sums, PriceDecimalsOf(contract));
  return row;
}

std::optional<ClosedPosition> PositionFills::ShrinkSummary(const ClosingFill& fill) {
  const PositionKey key = KeyOfFill(fill, position_rows::Opposite(fill.buySell));
  ContractRow found{};
  if (fill.contract == nullptr) parts_.contracts.Find(fill.exchangeCode, fill.contractCode, found);
  const int decimals = PriceDecimalsOf(fill.contract == nullptr ? found : *fill.contract);
  EngineTable& summary = parts_.summary;
  const std::optional<std::uint32_t> index = parts_.funds.FindSummary(key);
  if (!index) return std::nullopt;
  const PositionSummaryRow old = *RowAt<PositionSummaryRow>(summary, *index);
  // The row keeps its key and contract texts: only the sums and the profits
  // at the last price change.
  PositionBook::Sums remaining = FollowedBook().SumsOf(key);
  if (remaining.lots == 0) remaining = {};  // no lots hold no costs either
  PositionSummaryRow fresh = old;
  WriteSummarySums(fresh, remaining, decimals);

  const int closedLots = ReadInt(old.szPositionVolume) - ReadInt(fresh.szPositionVolume);
  const double closedCost = ReadPrice(old.szPositionCost, decimals) - ReadPrice(fresh.szPositionCost, decimals);
  const double price = row_field_detail::ReadNumber(fill.price);
  const double multiplier = fill.multiplier;
  const double closedValue = price * multiplier * closedLots;
  ClosedPosition closed{.releasedMargin =
                            RoundMoney(ReadMoney(old.szEngrossCautionMoney) - ReadMoney(fresh.szEngrossCautionMoney))};
  if (IsOption(old)) {
    closed.premium = RoundMoney(closedValue);
  } else {
    const double heldValue = multiplier * closedCost;
    closed.closingProfit = RoundMoney(fill.buySell == kBuy ? heldValue - closedValue : closedValue - heldValue);
  }

  if (ReadInt(fresh.szPositionVolume) > 0) {
    PriceLots(fresh, fill.multiplier, fill.lastPrice, decimals);
    parts_.funds.RewriteSummary(*index, fresh);
    RaiseSummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh);
    return closed;
  }
  // The GUI drops its row while the engine still holds it.
  RaiseSummaryChange(TableChangeRecord::kDelete, static_cast<int>(summary.GetCount()) - 1, *index, old);
  parts_.funds.RemoveSummary(*index);
  // The contract's last price is followed while any position holds it.
  if (!parts_.funds.Holds(fill.exchangeCode, fill.contractCode)) {
    parts_.prices.Remove(fill.exchangeCode, fill.contractCode);
  }
  return closed;
}

std::optional<MarginSums> PositionFills::RebuildSummaryMargin(const PositionKey& position) {
  EngineTable& summary = parts_.summary;
  const std::optional<std::uint32_t> index = parts_.funds.FindSummary(position);
  if (!index) return std::nullopt;
  const PositionSummaryRow old = *RowAt<PositionSummaryRow>(summary, *index);
  PositionSummaryRow fresh = SummaryOf(position);
  if (ReadInt(fresh.szPositionVolume) == 0) return std::nullopt;
  // Only the margin changed: the row keeps its price and profits.
  SetText(fresh.szNewPrice, Text(old.szNewPrice));
  SetText(fresh.szProfitAndLoss_KC, Text(old.szProfitAndLoss_KC));
  SetText(fresh.szProfitAndLoss_CC, Text(old.szProfitAndLoss_CC));
  SetText(fresh.szOptionMarketValue, Text(old.szOptionMarketValue));
  SetText(fresh.szFLOATINGMARGIN, Text(old.szFLOATINGMARGIN));
  const double freed = RoundMoney(ReadMoney(old.szEngrossCautionMoney) - ReadMoney(fresh.szEngrossCautionMoney));
  parts_.funds.RewriteSummary(*index, fresh);
  RaiseSummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh);
  return OnSide(position.buySell, freed);
}

PositionBook& PositionFills::FollowedBook() {
  parts_.book.Follow(parts_.details, parts_.tradingDate);
  return parts_.book;
}

void PositionFills::CheckLocked() const {
  assert(parts_.lock.HeldByThisThread() && "a fill is booked under the engine lock");
}

void PositionFills::RaiseSummaryChange(char operation, int rowCount, std::uint32_t index,
                                       const PositionSummaryRow& row) {
  parts_.changes.RaiseChange(TableChangeRecord::RowChange(table_id::kPositionSummary, operation, rowCount,
                                                          static_cast<int>(index), RowBytes(row)),
                             ChangeSink::kAtOnce);
}

}  // namespace engine
