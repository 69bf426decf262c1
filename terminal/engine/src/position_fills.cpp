// The fills of pushed trades: an opening fill adds a position, a closing
// fill shrinks one and rebuilds the positions of the combination legs it
// broke up; each books into the account's fund row once and tells the GUI at
// once.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/contract_kind.h"
#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "keyed_rows.h"
#include "lots.h"
#include "position_book.h"
#include "position_rows.h"
#include "summary_profit.h"
#include "typed_rows.h"

namespace engine {
namespace {

using position_rows::kBuy;
using typed_rows::RowAt;

constexpr std::string_view kNoValue = "-";

std::optional<std::uint32_t> FindSummaryRow(KeyedRows& rows, const EngineTable& summary, const PositionKey& key) {
  const std::string_view texts[] = {key.contractCode, key.buySell,   key.account, key.exchangeCode,
                                    key.seatCode,     key.tradeCode, key.hedge};
  return rows.Find(summary, texts);
}

TableChangeRecord SummaryChange(char operation, int rowCount, std::uint32_t index, const PositionSummaryRow& row) {
  return TableChangeRecord::RowChange(table_id::kPositionSummary, operation, rowCount, static_cast<int>(index),
                                      RowBytes(row));
}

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
void BookOpening(fund_balances::FundMoney& fund, const OpeningFill& fill) {
  fund_balances::ShiftFrozen(fund, fill.released, -1);
  fund_balances::HoldMargin(fund, OnSide(fill.buySell, fill.margin), 1);
  fund_balances::TradePremium(fund, fill.buySell, fill.premium);
  fund_balances::ChargeFee(fund, fill.fee);
}

// The premium, margin, fee and closing profit of a closing fill; the value
// of the lots it leaves is booked by Revalue.
void BookClosing(fund_balances::FundMoney& fund, const ClosingFill& fill, const ClosedPosition& closed) {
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

void COperationEngineBase::AddTradePosition(const OpeningFill& fill) {
  ContractRow found{};
  if (fill.contract == nullptr) FindContract(fill.exchangeCode, fill.contractCode, found);
  const ContractRow& contract = fill.contract == nullptr ? found : *fill.contract;
  const int decimals = PriceDecimalsOf(contract);
  const std::string tradingDate = TradingDate();
  const double price = row_field_detail::ReadNumber(fill.price);
  // The position is valued at once, as the next price refresh values it, so
  // that the premium an option fill pays or takes is matched by its market
  // value.
  const double valuedAt = IsNoPrice(fill.lastPrice) ? price : fill.lastPrice;

  std::lock_guard guard(lock_);
  typed_rows::AppendRow(TableAt(Table::kPositionDetails),
                        position_rows::NewDetail({.account = fill.account,
                                                  .tradingDate = tradingDate,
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

  EngineTable& summary = TableAt(Table::kPositionSummary);
  const PositionKey key = KeyOfFill(fill, fill.buySell);
  if (const std::optional<std::uint32_t> index = FindSummaryRow(*summaryRows_, summary, key)) {
    // The book's sums hold the new detail to the cent, as a re-sum of the
    // details would.
    PositionSummaryRow row = *RowAt<PositionSummaryRow>(summary, *index);
    WriteSummarySums(row, FollowedPositions().SumsOf(key), decimals);
    PriceLots(row, fill.multiplier, valuedAt, decimals);
    fundBook_->Rewrite(summary, *index, row);
    RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, row), kAtOnce);
  } else {
    PositionSummaryRow row = NewSummaryRow(fill, contract, price);
    PriceLots(row, fill.multiplier, valuedAt, decimals);
    if (fundBook_->Append(summary, row)) {
      const int count = static_cast<int>(summary.GetCount());
      RaiseChange(SummaryChange(TableChangeRecord::kInsert, count, static_cast<std::uint32_t>(count - 1), row),
                  kAtOnce);
    }
  }

  ChangeFund(
      fill.account,
      [&](fund_balances::FundMoney& row) {
        BookOpening(row, fill);
        RevalueFund(row);
      },
      kAtOnce);

  if (!FindPriceRow(fill.exchangeCode, fill.contractCode)) {
    PriceContractRow row{};
    SetText(row.szExchangeCode, fill.exchangeCode);
    SetText(row.szContractCode, fill.contractCode);
    // A price asked of the back end serves the next lookup too.
    if (!IsNoPrice(fill.lastPrice)) SetPrice(row.szNewPrice, fill.lastPrice, decimals);
    typed_rows::AppendRow(TableAt(Table::kPriceContracts), row);
  }
}

void COperationEngineBase::UpdatePositionSummary(const ClosingFill& fill) { BookClose(fill, {}); }

void COperationEngineBase::BookClose(const ClosingFill& fill, const LegList& legs) {
  std::lock_guard guard(lock_);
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
  ChangeFund(
      fill.account,
      [&](fund_balances::FundMoney& row) {
        fund_balances::ShiftFrozen(row, fill.released, -1);
        if (closed) BookClosing(row, fill, *closed);
        fund_balances::HoldMargin(row, legsFreed, -1);
        RevalueFund(row);
      },
      kAtOnce);
}

std::optional<ClosedPosition> COperationEngineBase::ShrinkSummary(const ClosingFill& fill) {
  const PositionKey key = KeyOfFill(fill, position_rows::Opposite(fill.buySell));
  ContractRow contract{};
  FindContract(fill.exchangeCode, fill.contractCode, contract);
  const int decimals = PriceDecimalsOf(contract);
  std::lock_guard guard(lock_);
  EngineTable& summary = TableAt(Table::kPositionSummary);
  const std::optional<std::uint32_t> index = FindSummaryRow(*summaryRows_, summary, key);
  if (!index) return std::nullopt;
  const PositionSummaryRow old = *RowAt<PositionSummaryRow>(summary, *index);
  // The row keeps its key and contract texts: only the sums and the profits
  // at the last price change.
  PositionBook::Sums remaining = FollowedPositions().SumsOf(key);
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
    fundBook_->Rewrite(summary, *index, fresh);
    RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh),
                kAtOnce);
    return closed;
  }
  // The GUI drops its row while the engine still holds it.
  RaiseChange(SummaryChange(TableChangeRecord::kDelete, static_cast<int>(summary.GetCount()) - 1, *index, old),
              kAtOnce);
  fundBook_->Remove(summary, *index);
  // The contract's last price is followed while any position holds it.
  if (!fundBook_->Holds(summary, fill.exchangeCode, fill.contractCode)) {
    RemovePriceRow(fill.exchangeCode, fill.contractCode);
  }
  return closed;
}

void COperationEngineBase::RecomputeSummaryMargin(const PositionKey& position) {
  std::lock_guard guard(lock_);
  const std::optional<MarginSums> freed = RebuildSummaryMargin(position);
  if (!freed) return;
  ChangeFund(
      position.account, [&](fund_balances::FundMoney& row) { fund_balances::HoldMargin(row, *freed, -1); }, kAtOnce);
}

std::optional<MarginSums> COperationEngineBase::RebuildSummaryMargin(const PositionKey& position) {
  std::lock_guard guard(lock_);
  EngineTable& summary = TableAt(Table::kPositionSummary);
  const std::optional<std::uint32_t> index = FindSummaryRow(*summaryRows_, summary, position);
  if (!index) return std::nullopt;
  const PositionSummaryRow old = *RowAt<PositionSummaryRow>(summary, *index);
  PositionSummaryRow fresh = ApplyTradeToPositions(position);
  if (ReadInt(fresh.szPositionVolume) == 0) return std::nullopt;
  // Only the margin changed: the row keeps its price and profits.
  SetText(fresh.szNewPrice, Text(old.szNewPrice));
  SetText(fresh.szProfitAndLoss_KC, Text(old.szProfitAndLoss_KC));
  SetText(fresh.szProfitAndLoss_CC, Text(old.szProfitAndLoss_CC));
  SetText(fresh.szOptionMarketValue, Text(old.szOptionMarketValue));
  SetText(fresh.szFLOATINGMARGIN, Text(old.szFLOATINGMARGIN));
  const double freed = RoundMoney(ReadMoney(old.szEngrossCautionMoney) - ReadMoney(fresh.szEngrossCautionMoney));
  fundBook_->Rewrite(summary, *index, fresh);
  RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh), kAtOnce);
  return OnSide(position.buySell, freed);
}

}  // namespace engine
