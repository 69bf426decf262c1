/*
 * Helpers over a day's order book: which states still work, how triggered orders fire, the legs of
 * combination orders, how much an order has filled, and the opening DayBusiness built from the
 * data's orders and trades. Orders and trades link by index: a trade names its order, and the
 * order lists its trades in fills, which AddTrade keeps in step.
 */
#include "day_business.h"

#include <algorithm>

#include "account_day.h"

namespace simbackend {

bool IsWorkingState(const std::string& state) {
  // States not in this list have no working lots in ProgressOf.
  static const std::vector<std::string> kWorking = {"a", "n", "p", "f", "g", "s", "t"};
  return std::find(kWorking.begin(), kWorking.end(), state) != kWorking.end();
}

bool IsTriggeredType(const std::string& priceType) {
  return priceType == kMarketStopLoss || priceType == kMarketTakeProfit || priceType == kLimitStopLoss ||
         priceType == kLimitTakeProfit;
}

bool IsLimitType(const std::string& priceType) {
  return priceType == kLimitPrice || priceType == kLimitStopLoss || priceType == kLimitTakeProfit;
}

bool TriggerReached(const BookOrder& order, std::int64_t lastPrice) {
  // No price yet: nothing traded that could reach it.
  if (lastPrice <= 0) return false;
  const bool stopLoss = order.priceType == kMarketStopLoss || order.priceType == kLimitStopLoss;
  // A buy stop-loss and a sell take-profit fire on a rising price, the other two on a falling one.
  // A buy stop-loss at 100 fires once the last price is 100 or more.
  const bool rising = (order.order.buySell == "0") == stopLoss;
  return rising ? lastPrice >= order.trigger : lastPrice <= order.trigger;
}

std::vector<OrderLeg> LegsOf(const BookOrder& order) {
  std::vector<OrderLeg> legs = {LegOf(order, 1)};
  if (order.IsSpecial()) legs.push_back(LegOf(order, 2));
  return legs;
}

OrderLeg LegOf(const BookOrder& order, int number) {
  const DayOrder& o = order.order;
  if (number == 1) return {1, o.contract, o.buySell};
  // The second leg trades the opposite side of the same order.
  return {2, order.secondLeg, o.buySell == "0" ? "1" : "0"};
}

PerLot& FrozenOf(BookOrder& order, int leg) { return leg == 1 ? order.frozen : order.secondFrozen; }
const PerLot& FrozenOf(const BookOrder& order, int leg) { return leg == 1 ? order.frozen : order.secondFrozen; }

double MarginFactor(int leg) { return leg == 1 ? 1 : 0; }

std::string CombinationCode(const BackendData& data, const BookOrder& order) {
  return order.strategy + " " + data.contracts[order.order.contract].code + "&" + data.contracts[order.secondLeg].code;
}

OrderProgress ProgressOf(const BackendData& data, const DayBusiness& business, std::size_t order) {
  const BookOrder& book = business.orders[order];
  OrderProgress progress;
  // Example: 2 lots filled on leg 1 at a value of 20 and on leg 2 at 16 give filled 2 and
  // filledValue 4.
  for (const std::size_t fill : book.fills) {
    const DayTrade& trade = business.trades[fill];
    const double value =
        data.Price(data.contracts[LegOf(book, trade.leg).contract], trade.price) * static_cast<double>(trade.lots);
    // A combination fills both legs at once; its price is the first's less the second's.
    if (trade.leg == 1) progress.filled += trade.lots;
    progress.filledValue += trade.leg == 1 ? value : -value;
  }
  // Lots still working are the ordered lots less the first-leg fills, and 0 in any other state.
  progress.working = IsWorkingState(book.order.state) ? book.order.lots - progress.filled : 0;
  return progress;
}

std::size_t FindOrder(const DayBusiness& business, const std::string& customer, std::int64_t number) {
  const auto found = std::find_if(business.orders.begin(), business.orders.end(), [&](const BookOrder& o) {
    return o.order.customer == customer && o.order.number == number;
  });
  // Gives orders.size() when no order matches.
  return static_cast<std::size_t>(found - business.orders.begin());
}

void AddTrade(DayBusiness& business, DayTrade trade) {
  // The trade's index is taken before the push, so it is the trade's own place; trade.order must
  // index an existing order.
  business.orders[trade.order].fills.push_back(business.trades.size());
  business.trades.push_back(std::move(trade));
}

DayBusiness OpeningBusiness(const BackendData& data) {
  DayBusiness business;
  business.orders.reserve(data.orders.size());
  // All orders are copied before any trade, since AddTrade attaches each trade to its order.
  for (const DayOrder& order : data.orders) business.orders.emplace_back().order = order;
  business.trades.reserve(data.trades.size());
  for (const DayTrade& trade : data.trades) AddTrade(business, trade);
  const PriceSource settlement = SettlementPrices(data);
  for (std::size_t index = 0; index < business.orders.size(); ++index) {
    BookOrder& entered = business.orders[index];
    const DayOrder& order = entered.order;
    const OrderProgress progress = ProgressOf(data, business, index);
    // The frozen amounts cover only the working lots, priced at the settlement price of the
    // contract's underlying.
    entered.frozen =
        FrozenAmounts(data, order, progress.working, RoundPrice4(settlement(UnderlyingOf(data, order.contract))));
    // Taken by the exchange, each fill, and a cancel.
    entered.stateSequence = static_cast<int>(1 + entered.fills.size() + (order.cancelTime.empty() ? 0 : 1));
  }
  return business;
}

}  // namespace simbackend
