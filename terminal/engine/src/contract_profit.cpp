// The floating profit and option values of the position-summary rows after
// their contracts' prices changed.
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "engine/contract_kind.h"
#include "engine/operation_engine_base.h"
#include "engine/string_map.h"
#include "fund_book.h"
#include "position_rows.h"
#include "summary_profit.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::RowAt;

// What a field holds when its value does not apply or is not known.
constexpr std::string_view kNoValue = "-";

bool HasRowOf(const EngineTable& summary, std::string_view exchangeCode, std::string_view contractCode) {
  return typed_rows::FindContractRow<PositionSummaryRow>(summary, exchangeCode, contractCode).has_value();
}

bool IsBought(const PositionSummaryRow& row) { return Text(row.szFlagBS) == "0"; }
bool IsOption(const PositionSummaryRow& row) { return KindOf(Text(row.szTradeClass)) == ContractKind::kOption; }

// The thousandths the refresh always took prices to.
constexpr int kRefreshDecimals = 3;

}  // namespace

RoundingRule RefreshRounding(int priceDecimals) { return PriceRounding(std::max(kRefreshDecimals, priceDecimals)); }

void RefreshSummaryProfit(PositionSummaryRow& row, int multiplier, double price, RoundingRule rule) {
  const double lotsTimesMultiplier = static_cast<double>(ReadInt(row.szPositionVolume)) * multiplier;
  const double value = lotsTimesMultiplier * Round(price, rule);
  if (IsOption(row)) {
    SetText(row.szProfitAndLoss_KC, kNoValue);
    SetText(row.szProfitAndLoss_CC, kNoValue);
    if (IsBought(row)) {
      SetMoney(row.szOptionMarketValue, value);
      SetMoney(row.szFLOATINGMARGIN, 0.0);
    } else {
      // A sold option's market value is shown negative; what it lies in the
      // money above its holding price is its floating margin.
      SetText(row.szOptionMarketValue, std::string(kNoValue).append(MoneyText(value)));
      const double inTheMoney = std::max(Round(price, rule) - ReadNumber(row.szPositionPrice), 0.0);
      SetMoney(row.szFLOATINGMARGIN, lotsTimesMultiplier * inTheMoney);
    }
    return;
  }
  const double openCost = multiplier * Round(ReadNumber(row.szOpenCost), rule);
  const double positionCost = multiplier * Round(ReadNumber(row.szPositionCost), rule);
  const double side = IsBought(row) ? 1.0 : -1.0;
  SetMoney(row.szProfitAndLoss_KC, side * (value - openCost));
  SetMoney(row.szProfitAndLoss_CC, side * (value - positionCost));
  SetText(row.szOptionMarketValue, kNoValue);
  SetText(row.szFLOATINGMARGIN, kNoValue);
}

void MarkSummaryUnpriced(PositionSummaryRow& row) {
  SetText(row.szProfitAndLoss_KC, kNoValue);
  SetText(row.szProfitAndLoss_CC, kNoValue);
  SetText(row.szOptionMarketValue, kNoValue);
  SetText(row.szFLOATINGMARGIN, kNoValue);
}

void ValueAt(PositionSummaryRow& row, const RefreshPrice& price, int multiplier, int priceDecimals) {
  if (!price.listed.empty()) {
    SetText(row.szNewPrice, price.listed);
    RefreshSummaryProfit(row, multiplier, row_field_detail::ReadNumber(price.listed), RefreshRounding(priceDecimals));
    return;
  }
  SetText(row.szNewPrice, kNoValue);
  if (!price.quoted) {
    MarkSummaryUnpriced(row);
    return;
  }
  // A bought futures position takes a quoted price to the contract's own
  // decimals only.
  const bool boughtFutures = IsBought(row) && !IsOption(row);
  RefreshSummaryProfit(row, multiplier, *price.quoted,
                       boughtFutures ? PriceRounding(priceDecimals) : RefreshRounding(priceDecimals));
}

void COperationEngineBase::ValueSummaryAt(EngineTable& summary, std::span<const PriceContractRow> prices) {
  const bool stored = &summary == &TableAt(Table::kPositionSummary);
  // Each contract's price found first, no quote waited for under the lock.
  StringMap<RefreshPrice> priceOf;
  for (const PriceContractRow& price : prices) {
    const std::string_view exchangeCode = Text(price.szExchangeCode);
    const std::string_view contractCode = Text(price.szContractCode);
    RefreshPrice refresh;
    if (ReadNumber(price.szNewPrice) != 0.0) {
      refresh.listed = Text(price.szNewPrice);
    } else {
      {
        std::lock_guard guard(lock_);
        const bool held =
            stored ? Funds().Holds(exchangeCode, contractCode) : HasRowOf(summary, exchangeCode, contractCode);
        if (!held) continue;
      }
      // Asked without the lock: the quote may come from the back end.
      if (double quote = 0.0; QuoteLastPrice(exchangeCode, contractCode, quote)) refresh.quoted = quote;
    }
    priceOf.insert_or_assign(position_rows::ContractKey(exchangeCode, contractCode), std::move(refresh));
  }
  if (priceOf.empty()) return;

  // Then every row valued at its contract's in one walk.
  std::lock_guard guard(lock_);
  std::string key;
  for (std::uint32_t index = 0; index < summary.GetCount(); ++index) {
    std::optional<PositionSummaryRow> row = RowAt<PositionSummaryRow>(summary, index);
    if (!row) continue;
    key.clear();
    position_rows::AppendContractKey(key, Text(row->szExchangeCode), Text(row->szContractCode));
    const auto price = priceOf.find(key);
    if (price == priceOf.end()) continue;
    ContractRow contract{};
    FindContract(Text(row->szExchangeCode), Text(row->szContractCode), contract);
    ValueAt(*row, price->second, ReadInt(contract.szVolumePerHand), PriceDecimalsOf(contract));
    // The stored summary keeps the values of the positions beside it.
    if (stored) {
      Funds().RewriteSummary(index, *row);
    } else {
      typed_rows::StoreRow(summary, index, *row);
    }
  }
}

}  // namespace engine
