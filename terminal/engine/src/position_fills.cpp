// The fills of pushed trades: an opening fill adds a position, a closing
// fill shrinks one, and a broken-up combination moves margin; each is booked
// into the account's fund row and told to the GUI at once.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "keyed_rows.h"
#include "lots.h"
#include "position_book.h"
#include "position_rows.h"
#include "summary_profit.h"
#include "typed_rows.h"

namespace engine {
namespace {

using fund_balances::AddMoney;
using position_rows::kBuy;
using typed_rows::RowAt;

constexpr std::string_view kNoValue = "-";

std::optional<std::uint32_t> FindSummaryRow(KeyedRows& rows, const EngineTable& summary, const PositionKey& key) {
  const std::string_view texts[] = {key.contractCode, key.buySell,   key.account, key.exchangeCode,
                                    key.seatCode,     key.tradeCode, key.hedge};
  return rows.Find(summary, texts);
}

std::optional<std::uint32_t> FindFundRow(const EngineTable& funds, std::string_view account) {
  return typed_rows::FindIndex<FundRow>(funds, [&](const FundRow& row) { return Text(row.szTradeAccount) == account; });
}

// The account's fund row changed by `change` and stored; nothing without a
// fund row.
template <typename Change>
std::optional<FundRow> ChangeFund(EngineTable& funds, std::string_view account, Change change) {
  const std::optional<std::uint32_t> index = FindFundRow(funds, account);
  if (!index) return std::nullopt;
  FundRow fund = *RowAt<FundRow>(funds, *index);
  change(fund);
  fund_balances::Store(funds, *index, fund);
  return fund;
}

TableChangeRecord FundChange(const FundRow& fund) {
  return TableChangeRecord::RowChange(table_id::kFunds, TableChangeRecord::kUpdate, 1, 0, RowBytes(fund));
}

TableChangeRecord SummaryChange(char operation, int rowCount, std::uint32_t index, const PositionSummaryRow& row) {
  return TableChangeRecord::RowChange(table_id::kPositionSummary, operation, rowCount, static_cast<int>(index),
                                      RowBytes(row));
}

bool IsOption(const PositionSummaryRow& row) {
  const std::string_view kind = Text(row.szTradeClass);
  return !kind.empty() && kind != "0";
}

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

// An opening fill's margin, fee and premium booked, and what it used of its
// order's frozen amounts released. The frozen premium was taken from the
// available funds when the order was placed, so it goes back before the
// premium itself is paid: the premium is charged once.
void BookOpening(FundRow& fund, const OpeningFill& fill) {
  double available = ReadMoney(fund.szUsableMoney);
  double equity = ReadMoney(fund.szDynamicRights);
  if (fill.buySell == kBuy) {
    AddMoney(fund.szBFreeze, -fill.releasedFrozenMargin);
    AddMoney(fund.szBCautionMoney, fill.margin);
    AddMoney(fund.szRoyaltyOut, fill.premium);
    available -= fill.premium;
    equity -= fill.premium;
  } else {
    AddMoney(fund.szSFreeze, -fill.releasedFrozenMargin);
    AddMoney(fund.szSCautionMoney, fill.margin);
    AddMoney(fund.szRoyaltyIn, fill.premium);
    available += fill.premium;
    equity += fill.premium;
  }
  const double released = fill.releasedFrozenMargin + fill.releasedFrozenFee + fill.releasedFrozenPremium;
  SetMoney(fund.szUsableMoney, available + released - fill.margin - fill.fee);
  SetMoney(fund.szDynamicRights, equity - fill.fee);
  AddMoney(fund.szCommissionCharge, fill.fee);
  AddMoney(fund.szFreezeCommissionCharge, -fill.releasedFrozenFee);
  AddMoney(fund.szFrozenRoyalty, -fill.releasedFrozenPremium);
  AddMoney(fund.szTotalFreeze, -released);
  AddMoney(fund.szTotalCautionMoney, fill.margin);
}

// What a closing fill did to the position it closed.
struct ClosedPosition {
  double releasedMargin = 0.0;
  double closingProfit = 0.0;
  double premium = 0.0;  // of an option's closed lots
};

// The premium, margin, fee and closing profit of a closing fill; the value
// of the lots it leaves is booked by Revalue.
void BookClosing(FundRow& fund, const ClosingFill& fill, const ClosedPosition& closed) {
  double available = ReadMoney(fund.szUsableMoney);
  double equity = ReadMoney(fund.szDynamicRights);
  if (fill.buySell == kBuy) {  // a buy closes sell positions
    AddMoney(fund.szSCautionMoney, -closed.releasedMargin);
    AddMoney(fund.szRoyaltyOut, closed.premium);
    available -= closed.premium;
    equity -= closed.premium;
  } else {
    AddMoney(fund.szBCautionMoney, -closed.releasedMargin);
    AddMoney(fund.szRoyaltyIn, closed.premium);
    available += closed.premium;
    equity += closed.premium;
  }
  AddMoney(fund.szTotalCautionMoney, -closed.releasedMargin);
  AddMoney(fund.szCommissionCharge, fill.fee);
  AddMoney(fund.szFreezeCommissionCharge, -fill.releasedFrozenFee);
  AddMoney(fund.szFrozenRoyalty, -fill.releasedFrozenPremium);
  AddMoney(fund.szTotalFreeze, -(fill.releasedFrozenFee + fill.releasedFrozenPremium));
  SetMoney(fund.szDynamicRights, equity + closed.closingProfit - fill.fee);
  AddMoney(fund.szOffsetProfitAndLoss, closed.closingProfit);
  SetMoney(fund.szUsableMoney, available + fill.releasedFrozenFee + fill.releasedFrozenPremium + closed.closingProfit +
                                   closed.releasedMargin - fill.fee);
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
    typed_rows::StoreRow(summary, *index, row);
    RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, row), true);
  } else {
    PositionSummaryRow row = NewSummaryRow(fill, contract, price);
    PriceLots(row, fill.multiplier, valuedAt, decimals);
    if (typed_rows::AppendRow(summary, row)) {
      const int count = static_cast<int>(summary.GetCount());
      RaiseChange(SummaryChange(TableChangeRecord::kInsert, count, static_cast<std::uint32_t>(count - 1), row), true);
    }
  }

  const OptionValueSums values = SumOptionValues(fill.account);
  if (const std::optional<FundRow> fund = ChangeFund(TableAt(Table::kFunds), fill.account, [&](FundRow& row) {
        BookOpening(row, fill);
        fund_balances::Revalue(row, values, FloatingProfitCounts());
      })) {
    RaiseChange(FundChange(*fund), true);
  }

  EngineTable& prices = TableAt(Table::kPriceContracts);
  if (!typed_rows::FindContractRow<PriceContractRow>(prices, fill.exchangeCode, fill.contractCode)) {
    PriceContractRow row{};
    SetText(row.szExchangeCode, fill.exchangeCode);
    SetText(row.szContractCode, fill.contractCode);
    // A price asked of the back end serves the next lookup too.
    if (!IsNoPrice(fill.lastPrice)) SetPrice(row.szNewPrice, fill.lastPrice, decimals);
    typed_rows::AppendRow(prices, row);
  }
}

void COperationEngineBase::UpdatePositionSummary(const ClosingFill& fill) {
  const PositionKey key = KeyOfFill(fill, position_rows::Opposite(fill.buySell));
  ContractRow contract{};
  FindContract(fill.exchangeCode, fill.contractCode, contract);
  const int decimals = PriceDecimalsOf(contract);
  std::lock_guard guard(lock_);
  EngineTable& summary = TableAt(Table::kPositionSummary);
  const std::optional<std::uint32_t> index = FindSummaryRow(*summaryRows_, summary, key);
  if (!index) return;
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
    PriceLots(fresh, fill.multiplier, GetLastPrice(fill.exchangeCode, fill.contractCode), decimals);
    typed_rows::StoreRow(summary, *index, fresh);
    RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh), true);
  } else {
    // The GUI drops its row while the engine still holds it.
    RaiseChange(SummaryChange(TableChangeRecord::kDelete, static_cast<int>(summary.GetCount()) - 1, *index, old), true);
    summary.RemoveEntry(*index);
  }

  // The lots closed take their value out of the funds with them, and the
  // lots left are valued at the last price.
  const OptionValueSums values = SumOptionValues(fill.account);
  if (const std::optional<FundRow> fund = ChangeFund(TableAt(Table::kFunds), fill.account, [&](FundRow& row) {
        BookClosing(row, fill, closed);
        fund_balances::Revalue(row, values, FloatingProfitCounts());
      })) {
    RaiseChange(FundChange(*fund), true);
  }

  // The contract's last price is followed while any position holds it.
  if (ReadInt(fresh.szPositionVolume) == 0 &&
      !typed_rows::FindContractRow<PositionSummaryRow>(summary, fill.exchangeCode, fill.contractCode)) {
    EngineTable& prices = TableAt(Table::kPriceContracts);
    while (const std::optional<std::uint32_t> priced =
               typed_rows::FindContractRow<PriceContractRow>(prices, fill.exchangeCode, fill.contractCode)) {
      prices.RemoveEntry(*priced);
    }
  }
}

void COperationEngineBase::RecomputeSummaryMargin(const PositionKey& position) {
  std::lock_guard guard(lock_);
  EngineTable& summary = TableAt(Table::kPositionSummary);
  const std::optional<std::uint32_t> index = FindSummaryRow(*summaryRows_, summary, position);
  if (!index) return;
  const PositionSummaryRow old = *RowAt<PositionSummaryRow>(summary, *index);
  PositionSummaryRow fresh = ApplyTradeToPositions(position);
  if (ReadInt(fresh.szPositionVolume) == 0) return;
  // Only the margin changed: the row keeps its price and profits.
  SetText(fresh.szNewPrice, Text(old.szNewPrice));
  SetText(fresh.szProfitAndLoss_KC, Text(old.szProfitAndLoss_KC));
  SetText(fresh.szProfitAndLoss_CC, Text(old.szProfitAndLoss_CC));
  SetText(fresh.szOptionMarketValue, Text(old.szOptionMarketValue));
  SetText(fresh.szFLOATINGMARGIN, Text(old.szFLOATINGMARGIN));
  const double freed = RoundMoney(ReadMoney(old.szEngrossCautionMoney) - ReadMoney(fresh.szEngrossCautionMoney));
  typed_rows::StoreRow(summary, *index, fresh);
  RaiseChange(SummaryChange(TableChangeRecord::kUpdate, static_cast<int>(summary.GetCount()), *index, fresh), true);

  if (const std::optional<FundRow> fund = ChangeFund(TableAt(Table::kFunds), position.account, [&](FundRow& row) {
        AddMoney(position.buySell == kBuy ? row.szBCautionMoney : row.szSCautionMoney, -freed);
        AddMoney(row.szTotalCautionMoney, -freed);
        AddMoney(row.szUsableMoney, freed);
      })) {
    RaiseChange(FundChange(*fund), true);
  }
}

}  // namespace engine
