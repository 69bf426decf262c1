/*
 * Computes how many lots of a position a new close may still take. It starts from the lots held,
 * less lots still working in closes of that position, less lots in pending exercise applications.
 * For a scoped close it then takes the tighter of that and the scope's own count, never below
 * zero.
 */
#include "floor/free_lots.h"

#include <algorithm>

namespace simbackend {
namespace {

bool Holds(const HeldDetail& d, const PositionKey& p) {
  return d.contract == p.contract && d.buySell == p.buySell && d.hedge == p.hedge && d.tradeCode == p.tradeCode &&
         d.seat == p.seat;
}

// Whether a leg of the order closes the position.
bool Closes(const BookOrder& book, const PositionKey& p) {
  const DayOrder& o = book.order;
  if (o.customer != p.customer || o.openClose == "0" || o.hedge != p.hedge || o.tradeCode != p.tradeCode ||
      o.seat != p.seat)
    return false;
  const std::vector<OrderLeg> legs = LegsOf(book);
  return std::any_of(legs.begin(), legs.end(),
                     [&](const OrderLeg& leg) { return leg.contract == p.contract && leg.buySell != p.buySell; });
}

bool InScope(CloseScope scope, bool today) {
  return scope == CloseScope::kAny || today == (scope == CloseScope::kToday);
}

// Lots of the position in `scope` less what working closes of that scope take.
std::int64_t HeldLessClosing(const BackendData& data, const DayBusiness& business,
                             const std::vector<HeldDetail>& details, const PositionKey& position, CloseScope scope) {
  std::int64_t free = 0;
  for (const HeldDetail& d : details)
    if (Holds(d, position) && InScope(scope, d.today)) free += d.lots;
  // Only working orders take lots.
  for (const std::size_t order : WorkingOrdersOf(business, position.customer)) {
    const BookOrder& o = business.orders[order];
    // With a scope, only working closes whose own scope matches are subtracted; kAny subtracts
    // them all.
    if (Closes(o, position) && (scope == CloseScope::kAny || ScopeOf(data, o.order) == scope))
      free -= ProgressOf(data, business, order).working;
  }
  return free;
}

}  // namespace

PositionKey ClosedBy(const DayOrder& closing) {
  return {closing.customer, closing.contract,  closing.buySell == "0" ? "1" : "0",
          closing.hedge,    closing.tradeCode, closing.seat};
}

std::int64_t FreeLots(const BackendData& data, const DayBusiness& business, const std::vector<HeldDetail>& details,
                      const PositionKey& position, CloseScope scope) {
  // The whole-position count comes first, so a scoped close is also capped by closes working on
  // the other scope.
  std::int64_t free = HeldLessClosing(data, business, details, position, CloseScope::kAny);
  // Applications take lots of long positions, whenever they were opened.
  const Contract& contract = data.contracts[position.contract];
  for (const ExerciseApplication& a : business.exercises)
    if (a.customer == position.customer && a.state == "a" && position.buySell == "0" &&
        a.exchange == data.ExchangeOf(contract).id && a.contract == contract.code && a.hedge == position.hedge &&
        a.tradingCode == position.tradeCode && a.orderSeat == position.seat)
      free -= a.lots;
  // Example: 5 held, 2 of them today, one working close of today's lots and one lot applied. The
  // whole count is 5 − 1 − 1 = 3 and today's count is 2 − 1 = 1, so a close today may take 1.
  if (scope != CloseScope::kAny) free = std::min(free, HeldLessClosing(data, business, details, position, scope));
  // Working closes and applications can exceed the holding; the result is then 0.
  return std::max<std::int64_t>(free, 0);
}

}  // namespace simbackend
