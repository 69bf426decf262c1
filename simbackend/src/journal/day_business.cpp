/*
 * Keeps a day's orders and fills in a DayBusiness and keeps its BookIndex in step with them.
 * AddOrder, AddTrade and NoteState update the index as they go, DropSince takes back the latest
 * additions, and IndexBusiness rebuilds the index from scratch. Orders are referred to everywhere
 * by their position in the deque, so fills, working sets and the number map all hold those
 * positions. OpeningBusiness builds the starting day from the data folder, then freezes each
 * order's unfilled lots and counts its state changes.
 */
#include "journal/day_business.h"

#include <algorithm>

#include "floor/account_day.h"

namespace simbackend {
namespace {

// Takes the order in among the working ones, or out.
void SetWorking(BookIndex& index, std::size_t at, const BookOrder& order, bool working) {
  // Returns at once when the order is already on the side asked for, so a repeated call for an
  // unchanged state changes nothing.
  if (index.working.contains(at) == working) return;
  const std::string& customer = order.order.customer;
  if (working) {
    index.working.insert(at);
    index.workingOf[customer].insert(at);
  } else {
    index.working.erase(at);
    const auto of = index.workingOf.find(customer);
    // The customer's set is dropped once it is empty, so workingOf never keeps an empty set.
    if (of != index.workingOf.end() && of->second.erase(at) > 0 && of->second.empty()) index.workingOf.erase(of);
  }
}

}  // namespace

bool IsWorkingState(const std::string& state) {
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
  // Works out which way the price must move. A buy ("0") stop-loss with trigger 3100 waits for a
  // rise and fires at a last price of 3100 or more; a buy take-profit at that trigger fires at
  // 3100 or less.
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
  // Any number other than 1 gives the second leg: the contract in secondLeg, on the opposite side.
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
  for (const std::size_t fill : book.fills) {
    const DayTrade& trade = business.trades[fill];
    const double value =
        data.Price(data.contracts[LegOf(book, trade.leg).contract], trade.price) * static_cast<double>(trade.lots);
    // A combination fills both legs at once; its price is the first's less the second's.
    if (trade.leg == 1) progress.filled += trade.lots;
    progress.filledValue += trade.leg == 1 ? value : -value;
  }
  // An order whose state no longer works works nothing: a cancelled order with 3 of 5 lots filled
  // works 0, not 2.
  progress.working = IsWorkingState(book.order.state) ? book.order.lots - progress.filled : 0;
  return progress;
}

std::size_t FindOrder(const DayBusiness& business, const std::string& customer, std::int64_t number) {
  const auto of = business.index.orders.find(customer);
  // The deque's size serves as not-found, both for an unknown customer and for an unknown number.
  if (of == business.index.orders.end()) return business.orders.size();
  const auto found = of->second.find(number);
  return found == of->second.end() ? business.orders.size() : found->second;
}

std::int64_t LastOrderNumber(const DayBusiness& business, const std::string& customer) {
  const auto of = business.index.orders.find(customer);
  // The number map is ordered, so its last key is the highest number.
  return of == business.index.orders.end() || of->second.empty() ? 0 : of->second.rbegin()->first;
}

const std::set<std::size_t>& WorkingOrdersOf(const DayBusiness& business, const std::string& customer) {
  // A shared empty set keeps the returned reference valid for a customer with no working orders.
  static const std::set<std::size_t> kNone;
  const auto found = business.index.workingOf.find(customer);
  return found == business.index.workingOf.end() ? kNone : found->second;
}

std::size_t AddOrder(DayBusiness& business, BookOrder order) {
  // The new order's index is the deque's size before the push. If the customer already has an
  // order of that number, emplace keeps the earlier index.
  const std::size_t at = business.orders.size();
  business.index.orders[order.order.customer].emplace(order.order.number, at);
  business.orders.push_back(std::move(order));
  NoteState(business, at);
  return at;
}

void AddTrade(DayBusiness& business, DayTrade trade) {
  // The fill's index is the trades' size before the push; `trade.order` must already index an
  // order.
  business.orders[trade.order].fills.push_back(business.trades.size());
  business.trades.push_back(std::move(trade));
}

void NoteState(DayBusiness& business, std::size_t order) {
  SetWorking(business.index, order, business.orders[order], IsWorkingState(business.orders[order].order.state));
}

void DropSince(DayBusiness& business, std::size_t orders, std::size_t trades) {
  business.trades.resize(std::min(business.trades.size(), trades));
  while (business.orders.size() > orders) {
    const std::size_t at = business.orders.size() - 1;
    const BookOrder& order = business.orders[at];
    SetWorking(business.index, at, order, false);
    std::map<std::int64_t, std::size_t>& numbers = business.index.orders[order.order.customer];
    // Erased only if it points at this index, so an earlier order of the same number, whose entry
    // emplace kept, stays findable.
    if (const auto indexed = numbers.find(order.order.number); indexed != numbers.end() && indexed->second == at)
      numbers.erase(indexed);
    // operator[] above may have created an empty map for this customer; erasing it leaves the
    // index as a rebuild would.
    if (numbers.empty()) business.index.orders.erase(order.order.customer);
    business.orders.pop_back();
  }
}

void IndexBusiness(DayBusiness& business) {
  // Re-adds every order in sequence, so with duplicate numbers the earliest index wins, as with
  // AddOrder.
  business.index = {};
  for (std::size_t at = 0; at < business.orders.size(); ++at) {
    const DayOrder& order = business.orders[at].order;
    business.index.orders[order.customer].emplace(order.number, at);
    NoteState(business, at);
  }
}

DayBusiness OpeningBusiness(const BackendData& data) {
  DayBusiness business;
  // Each order from the data folder takes the BookOrder defaults: limit, good for the day, plain,
  // no strategy, not received, no trigger.
  for (const DayOrder& order : data.orders) {
    BookOrder entered;
    entered.order = order;
    AddOrder(business, std::move(entered));
  }
  business.trades.reserve(data.trades.size());
  for (const DayTrade& trade : data.trades) AddTrade(business, trade);
  const PriceSource settlement = SettlementPrices(data);
  // A second pass, because what an order still freezes depends on its fills, which are booked only
  // above.
  for (std::size_t index = 0; index < business.orders.size(); ++index) {
    BookOrder& entered = business.orders[index];
    const DayOrder& order = entered.order;
    const OrderProgress progress = ProgressOf(data, business, index);
    entered.frozen =
        FrozenAmounts(data, order, progress.working, RoundPrice4(settlement(UnderlyingOf(data, order.contract))));
    // Taken by the exchange, each fill, and a cancel.
    entered.stateSequence = static_cast<int>(1 + entered.fills.size() + (order.cancelTime.empty() ? 0 : 1));
  }
  return business;
}

}  // namespace simbackend
