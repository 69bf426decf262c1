/*
 * Books a pushed fill under the engine lock. IsBooked and MisfitOf decide whether the fill may be
 * booked. AdvanceOrder or AdvanceSpecialOrder then scale the order's frozen amounts to the lots
 * still open and return what they free, and AppendTrade adds the trade row. Two indexes beside the
 * trade table, one of trades by fill number and one of booked lots by order, answer IsBooked and
 * MisfitOf; Rebuild brings them up to the table and Forget drops them. Each changed row is raised
 * to the change sink at once, and most methods first assert that this thread holds the engine
 * lock.
 */
#include "fill_booking.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "combination_order_legs.h"
#include "line_checks.h"
#include "lots.h"
#include "order_updates.h"
#include "position_rows.h"
#include "trade_push_fields.h"
#include "transport/field_text.h"
#include "typed_rows.h"

namespace engine {
namespace {

namespace field = trade_push_field;
using order_updates::LeadingInteger;
using typed_rows::RowAt;

// The fill number of a trade as OrderNoKey reads it; read in place.
bool FillNumberOfTrade(std::span<const std::uint8_t> entry, std::string& key) {
  // The trade index's key function: an entry too short to hold a TradeRow returns false and
  // appends no key.
  if (entry.size() < sizeof(TradeRow)) return false;
  order_updates::AppendOrderNoKey(key, typed_rows::FieldIn(entry, &TradeRow::szDealNo));
  return true;
}

// The lots of an order (or of combinations of a special order) still open
// before and after a fill: never negative.
int LotsOpenBefore(const auto& order) {
  // Ordered lots minus filled lots, worked out in long long before clamping; 10 ordered with 4
  // filled gives 6.
  return ClampLots(static_cast<long long>(ReadInt(order.szOrderHands)) - ReadInt(order.szDealHands));
}
// Read from the push's count of lots still open, e.g. "4" gives 4, then clamped the same way.
int LotsOpenAfter(const LineFields& line, int fieldNo) { return ClampLots(LeadingInteger(line.Field(fieldNo))); }

// What stays frozen of an amount once `after` of the `before` lots of an
// order are still open (before > after >= 0).
double StillFrozen(double frozen, int before, int after) {
  // Callers return before this when after >= before, so before is at least 1 here and the division
  // is defined. With 300.00 frozen, 3 open before and 1 after, 100.00 stays frozen; after 0 frees
  // everything without rounding.
  return after == 0 ? 0.0 : RoundMoney(frozen * after / before);
}

// Frees the part of a frozen amount field that the lots filled used up and
// returns it.
template <std::size_t Width>
double FreeFilledPart(char (&frozenField)[Width], int before, int after) {
  // The field is rewritten to what stays frozen, and the difference is returned as freed: 300.00
  // going from 3 open lots to 1 leaves 100.00 in the field and returns 200.00.
  const double frozen = ReadMoney(frozenField);
  const double still = StillFrozen(frozen, before, after);
  SetMoney(frozenField, still);
  return frozen - still;
}

bool IsBuy(std::string_view buySell) { return buySell == position_rows::kBuy; }

// A fill can take no more lots than its order has, nor leave more open.
std::optional<std::string> LotsBeyondOrder(const OrderRow& order, const LineFields& line) {
  const long long orderLots = ReadInt(order.szOrderHands);
  // Both the fill's lot count and the count the push leaves open are checked against the order's
  // own lots. The first one that exceeds them gives the message, which names the field and its
  // number.
  const std::pair<int, const char*> counts[] = {{field::kLots, "成交手数"}, {field::kOrderLotsOpen, "剩余手数"}};
  for (const auto& [fieldNo, name] : counts) {
    if (LeadingInteger(line.Field(fieldNo)) <= orderLots) continue;
    return std::string(name) + "（第" + std::to_string(fieldNo) + "项）“" + line_checks::Shown(line.Field(fieldNo)) +
           "”超过委托手数“" + line_checks::Shown(Text(order.szOrderHands)) + "”";
  }
  return std::nullopt;
}

// A fill of another contract, side or open/close code than its order's.
std::optional<std::string> OtherThanOrder(const OrderRow& order, const TradeRow& fill) {
  // Only the order's contract is trimmed of blanks before comparing; the fill's texts must match
  // as they stand. The first unequal term gives the message.
  const struct {
    const char* name;
    std::string_view filled;
    std::string_view ordered;
  } terms[] = {
      {"合约", Text(fill.szContractCode), transport::TrimBlanks(Text(order.szContractCode))},
      {"买卖方向", Text(fill.szNameBS), Text(order.szNameBS)},
      {"开平标志", Text(fill.szNameEO), Text(order.szNameEO)},
  };
  for (const auto& term : terms) {
    if (term.filled == term.ordered) continue;
    return std::string("成交的") + term.name + "“" + line_checks::Shown(term.filled) + "”与委托的“" +
           line_checks::Shown(term.ordered) + "”不符";
  }
  return std::nullopt;
}

}  // namespace

// The trade index takes its keys from FillNumberOfTrade.
FillBooking::FillBooking(const Parts& parts, const PositionFills::Parts& positions)
    : parts_(parts), positions_(positions), tradeIndex_(FillNumberOfTrade) {}

bool FillBooking::IsBooked(const TradeRow& fill) {
  CheckLocked();
  // A fill whose number names no order returns false at once, so such fills are never taken for
  // duplicates.
  if (!order_updates::NamesAnOrder(Text(fill.szDealNo))) return false;
  // The index narrows the trades to those with the fill's number key. Each of them is then
  // compared in full by account, exchange, side and SameOrderNo.
  const std::vector<std::uint32_t>& sameNumber =
      tradeIndex_.RowsOf(parts_.trades, order_updates::OrderNoKey(Text(fill.szDealNo)));
  return std::ranges::any_of(sameNumber, [&](std::uint32_t index) {
    const std::optional<TradeRow> trade = RowAt<TradeRow>(parts_.trades, index);
    return trade && Text(trade->szTradeAccount) == Text(fill.szTradeAccount) &&
           Text(trade->szExchangeCode) == Text(fill.szExchangeCode) && Text(trade->szNameBS) == Text(fill.szNameBS) &&
           order_updates::SameOrderNo(Text(trade->szDealNo), Text(fill.szDealNo));
  });
}

std::optional<std::string> FillBooking::MisfitOf(const std::optional<FillOrder>& order, const TradeRow& fill,
                                                 const LineFields& line, bool booked) {
  CheckLocked();
  if (!order) return "找不到这笔委托（本地没有，向后台查询也未得到）";
  // A special order's legs are of other contracts and sides than the order
  // row names.
  if (order->table != Table::kOrders) return std::nullopt;
  const OrderRow row = *RowAt<OrderRow>(parts_.orders, order->index);
  // The checks run in this order: contract, side and open/close code first, then the pushed counts
  // against the order, and last the lots already booked.
  if (std::optional<std::string> problem = OtherThanOrder(row, fill)) return problem;
  if (std::optional<std::string> problem = LotsBeyondOrder(row, line)) return problem;
  // A fill that is already booked is counted in LotsBookedTo, so adding its lots again would count
  // them twice.
  if (booked) return std::nullopt;
  const long long before = LotsBookedTo(row);
  const int lots = ReadInt(fill.szDealHands);
  // With 5 lots ordered and 3 already booked, a fill of 2 reaches 5 and fits; a fill of 3 would
  // make 6 and gets the message.
  if (before + lots <= ReadInt(row.szOrderHands)) return std::nullopt;
  return "委托已记入成交" + std::to_string(before) + "手，再成交" + std::to_string(lots) + "手将超过委托手数“" +
         line_checks::Shown(Text(row.szOrderHands)) + "”";
}

FrozenSums FillBooking::AdvanceOrder(std::uint32_t index, const LineFields& line) {
  CheckLocked();
  EngineTable& orders = parts_.orders;
  OrderRow order = *RowAt<OrderRow>(orders, index);
  const int lots = ReadInt(order.szOrderHands);
  const int before = LotsOpenBefore(order);
  const int after = LotsOpenAfter(line, field::kOrderLotsOpen);
  // Such a push returns zero sums without storing the row or raising a change.
  if (after >= before) return {};  // a repeated or late fill

  // Margin, fee and premium are each scaled to the lots still open. Only the margin is split by
  // side, and it goes wholly to buy or to sell by the order's side.
  const double margin = FreeFilledPart(order.szFrozenCautionMoney, before, after);
  FrozenSums released{.fee = FreeFilledPart(order.szFrozenCharge, before, after),
                      .premium = FreeFilledPart(order.szFrozenPremium, before, after)};
  (IsBuy(Text(order.szNameBS)) ? released.buy : released.sell) = margin;
  SetText(order.szFlagOrderState, line.Field(field::kOrderState));
  SetText(order.szOrderStateText, line.Field(field::kOrderStateText));
  // The filled lots come from the push rather than from adding this fill: 10 ordered with 4 left
  // open gives 6, whatever was filled before.
  SetInt(order.szDealHands, SaturateLots(static_cast<long long>(lots) - after));
  SetText(order.szDealPrice, line.Field(field::kOrderAveragePrice));
  SetText(order.szStateSequence, line.Field(field::kStateSequence));
  SetText(order.szSysNo, line.Field(field::kSystemNo));
  typed_rows::StoreRow(orders, index, order);
  parts_.changes.RaiseChange(order_updates::RowUpdate(table_id::kOrders, orders, index, RowBytes(order)),
                             ChangeSink::kAtOnce);
  return released;
}

FrozenSums FillBooking::AdvanceSpecialOrder(std::uint32_t index, const LineFields& line, const OrderKindRow& kind) {
  CheckLocked();
  EngineTable& specialOrders = parts_.specialOrders;
  SpecialOrderRow order = *RowAt<SpecialOrderRow>(specialOrders, index);
  // Open combinations before come from the special order's own counts; open combinations after
  // come from the pushed count of combinations open.
  const int before = LotsOpenBefore(order);
  const int after = LotsOpenAfter(line, field::kCombinationsOpen);
  // Every leg's fill tells the combinations filled: the first one advances
  // the order.
  if (after >= before) return {};

  FrozenSums released;
  const std::span<const OrderKindLeg> legs = DefinedLegs(kind);
  // Each leg that the order kind defines frees its own frozen margin and fee fields, reached
  // through member pointers by the leg's position. Margins add into buy or sell by the leg's side,
  // so two legs on one side sum. No premium is freed here.
  for (std::size_t leg = 0; leg < legs.size(); ++leg) {
    const double margin = FreeFilledPart(order.*combination_order_legs::kFrozenMoney[leg], before, after);
    (IsBuy(Text(legs[leg].szFlagBS)) ? released.buy : released.sell) += margin;
    released.fee += FreeFilledPart(order.*combination_order_legs::kFrozenCharge[leg], before, after);
  }
  SetText(order.szStateSequence, line.Field(field::kStateSequence));
  // The filled count is copied from the push before the state is chosen, so the test below reads
  // the pushed count.
  SetText(order.szDealHands, line.Field(field::kCombinationsFilled));
  SetText(order.szDealPrice, line.Field(field::kCombinationAveragePrice));
  // All combinations filled gives "c". Some still open with some filled gives "p". With none
  // filled, the state stays as it was.
  if (after == 0) {
    SetText(order.szFlagOrderState, "c");
  } else if (ReadInt(order.szDealHands) > 0) {
    SetText(order.szFlagOrderState, "p");
  }
  SetText(order.szSysNo, line.Field(field::kSystemNo));
  typed_rows::StoreRow(specialOrders, index, order);
  parts_.changes.RaiseChange(order_updates::RowUpdate(table_id::kSpecialOrders, specialOrders, index, RowBytes(order)),
                             ChangeSink::kAtOnce);
  return released;
}

void FillBooking::AppendTrade(const TradeRow& trade) {
  CheckLocked();
  EngineTable& trades = parts_.trades;
  // A row the table refuses ends the call here, with no record raised.
  if (!typed_rows::AppendRow(trades, trade)) return;
  // The insert record carries the new row count and the index of the row just appended, which is
  // the last one: appending to 7 rows gives count 8 and index 7.
  const int count = static_cast<int>(trades.GetCount());
  parts_.changes.RaiseChange(
      TableChangeRecord::RowChange(table_id::kTrades, TableChangeRecord::kInsert, count, count - 1, RowBytes(trade)),
      ChangeSink::kAtOnce);
}

// Drops both indexes; unlike the other table methods, it does not check the lock.
void FillBooking::Forget() {
  tradeIndex_.Forget();
  lotsBooked_.Forget();
}

void FillBooking::Rebuild() {
  CheckLocked();
  // Both indexes are walked from the trade table as it stands now.
  tradeIndex_.Rebuild(parts_.trades);
  lotsBooked_.Rebuild(parts_.trades);
}

long long FillBooking::LotsBookedTo(const OrderRow& order) {
  // The booked lots are looked up by the order's account, exchange and order number.
  return lotsBooked_.Of(parts_.trades, Text(order.szTradeAccount), Text(order.szExchangeCode), Text(order.szOrderNo));
}

void FillBooking::CheckLocked() const {
  // Only an assertion: with assertions off, nothing is checked.
  assert(parts_.lock.HeldByThisThread() && "a fill is booked under the engine lock");
}

}  // namespace engine
