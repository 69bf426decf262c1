/*
 * Per-order lot sums kept in one map whose key is the account, a zero byte, the exchange, a zero
 * byte and the order-number key. Each lookup first catches up: CatchUp adds the rows from
 * seen_.Count() up to the table's count, or starts again from row zero after Forget clears both
 * seen_ and the map. KeyOf writes into the shared key_ buffer, so the order of calls matters.
 */
#include "booked_lots.h"

#include <cstdint>
#include <span>

#include "engine/row_field.h"
#include "engine/trading_rows.h"
#include "order_updates.h"
#include "typed_rows.h"

namespace engine {

using typed_rows::FieldIn;

long long BookedLots::Of(const EngineTable& trades, std::string_view account, std::string_view exchangeCode,
                         std::string_view orderNo) {
  CatchUp(trades);
  // Built after CatchUp, because CatchUp overwrites key_ for every row it adds.
  KeyOf(account, exchangeCode, orderNo);
  const auto found = lotsByOrder_.find(key_);
  return found == lotsByOrder_.end() ? 0 : found->second;
}

void BookedLots::Forget() {
  seen_.Forget();
  lotsByOrder_.clear();
}

void BookedLots::Rebuild(const EngineTable& trades) {
  Forget();
  CatchUp(trades);
}

void BookedLots::CatchUp(const EngineTable& trades) {
  // Once rows have been removed, moved or replaced, the old sums no longer match the table, so
  // they are dropped and the walk restarts at row zero.
  if (!seen_.InPlace(trades)) Forget();
  const std::uint32_t count = trades.GetCount();
  for (std::uint32_t row = seen_.Count(); row < count; ++row) {
    const std::span<const std::uint8_t> entry = trades.GetValue(row);
    // A row too short to be a TradeRow adds no lots.
    if (entry.size() < sizeof(TradeRow)) continue;
    KeyOf(FieldIn(entry, &TradeRow::szTradeAccount), FieldIn(entry, &TradeRow::szExchangeCode),
          FieldIn(entry, &TradeRow::szOrderNo));
    lotsByOrder_[key_] += row_field_detail::ReadInt(FieldIn(entry, &TradeRow::szDealHands));
  }
  seen_.ReadAll(trades);
}

void BookedLots::KeyOf(std::string_view account, std::string_view exchangeCode, std::string_view orderNo) {
  // A field's text ends at its first zero byte, so a zero parts the fields.
  key_.assign(account);
  key_.push_back('\0');
  key_.append(exchangeCode);
  key_.push_back('\0');
  order_updates::AppendOrderNoKey(key_, orderNo);
}

}  // namespace engine
