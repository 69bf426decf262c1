// The account's book as tests read it (simbackend/account_view.h).
#include <algorithm>

#include "answers/order_lines.h"
#include "floor/trading_floor.h"

namespace simbackend {
namespace {

// Formats every money amount of the funds with MoneyText, field by field in the order FundsView
// declares them, and appends the risk degree taken from the funds' RiskRatio; the aggregate
// initialiser depends on that order, so a field added to either type must go in at the same place.
FundsView FundsViewOf(const Funds& f) {
  return {MoneyText(f.yesterdayBalance), MoneyText(f.depositsToday),
          MoneyText(f.withdrawalsToday), MoneyText(f.buyFrozen),
          MoneyText(f.sellFrozen),       MoneyText(f.frozenFee),
          MoneyText(f.frozenPremium),    MoneyText(f.buyMargin),
          MoneyText(f.sellMargin),       MoneyText(f.fees),
          MoneyText(f.closingProfit),    MoneyText(f.floatingProfit),
          MoneyText(f.premiumOut),       MoneyText(f.premiumIn),
          MoneyText(f.optionValue),      MoneyText(f.credit),
          MoneyText(f.available),        MoneyText(f.equity),
          RiskDegreeText(f.RiskRatio())};
}

// Merges the held details into one position per exchange, contract, side, hedge flag, trade code
// and seat, in the order each key first appears, by a linear search over the positions found so
// far. Three side vectors, indexed like `positions`, gather each position's margin, cost in ticks
// and contract index, and are formatted only once every detail is summed. Example: two details of
// one key, 2 lots at 3000 ticks and 3 lots at 3010, give 5 lots and a cost of 6000 + 9030 = 15030
// ticks.
std::vector<PositionView> PositionsOf(const BackendData& data, const std::vector<HeldDetail>& details) {
  std::vector<PositionView> positions;
  std::vector<double> margins;      // of each position, as the funds sum them
  std::vector<std::int64_t> costs;  // in ticks
  std::vector<std::size_t> contracts;
  for (const HeldDetail& d : details) {
    const Contract& contract = data.contracts[d.contract];
    // The key carries only the fields that identify a position; its counts and texts start empty
    // and are filled in below.
    const PositionView key{
        data.ExchangeOf(contract).id, contract.code, d.buySell, d.hedge, d.tradeCode, d.seat, 0, 0, {}, {}};
    auto found = std::find_if(positions.begin(), positions.end(), [&](const PositionView& p) {
      return p.exchange == key.exchange && p.contract == key.contract && p.buySell == key.buySell &&
             p.hedge == key.hedge && p.tradeCode == key.tradeCode && p.seat == key.seat;
    });
    if (found == positions.end()) {
      found = positions.insert(positions.end(), key);
      margins.push_back(0);
      costs.push_back(0);
      contracts.push_back(d.contract);
    }
    found->lots += d.lots;
    // Every detail adds to the lots, only one marked as today's adds to the today lots.
    found->todayLots += d.today ? d.lots : 0;
    // The position's index also indexes the three side vectors, since each of them grows together
    // with `positions`.
    const auto at = static_cast<std::size_t>(found - positions.begin());
    // Each detail is rounded before it is added, not the total afterwards.
    margins[at] += RoundMoney(d.margin);
    // Kept as whole ticks, so the sum takes no rounding; HeldCostText converts it with the
    // position's contract.
    costs[at] += d.lots * d.positionPrice;
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i].margin = MoneyText(margins[i]);
    positions[i].cost = HeldCostText(data, contracts[i], costs[i]);
  }
  return positions;
}

}  // namespace

// Builds the view of the order at `index`; both callers shown lock mutex_ first. A special order
// shows its combination code in place of its first leg's contract. Frozen margin and fee add both
// legs, while the frozen premium is the first leg's alone. The received count is looked up by
// customer and request sequence and shown only for an order that came in as a request, otherwise
// 0.
OrderView TradingFloor::OrderViewLocked(std::size_t index) const {
  const BookOrder& book = business_.orders[index];
  const DayOrder& o = book.order;
  const Contract& contract = data_.contracts[o.contract];
  const OrderProgress progress = ProgressOf(data_, business_, index);
  const auto received = requestCounts_.find({o.customer, book.requestSequence});
  return {std::to_string(o.number),
          data_.ExchangeOf(contract).id,
          book.IsSpecial() ? CombinationCode(data_, book) : contract.code,
          o.buySell,
          o.openClose,
          o.hedge,
          book.priceType,
          book.validity,
          data_.PriceText(contract, o.price),
          TriggerText(data_, book),
          o.lots,
          progress.filled,
          AveragePriceText(progress),
          o.state,
          book.stateSequence,
          o.time,
          o.cancelTime,
          o.tradeCode,
          o.seat,
          MoneyText(book.frozen.margin + book.secondFrozen.margin),
          MoneyText(book.frozen.fee + book.secondFrozen.fee),
          MoneyText(book.frozen.premium),
          book.received && received != requestCounts_.end() ? received->second : 0,
          book.kind,
          book.strategy};
}

std::vector<PositionView> TradingFloor::Positions(const Account& account) const {
  std::lock_guard lock(mutex_);
  return PositionsOf(data_, DayLocked(account.customer).details);
}

std::vector<OrderView> TradingFloor::WorkingOrders(const Account& account) const {
  std::lock_guard lock(mutex_);
  std::vector<OrderView> working;
  // In ascending book index, which is the order the orders came in.
  for (const std::size_t index : WorkingOrdersOf(business_, account.customer))
    working.push_back(OrderViewLocked(index));
  return working;
}

// Copies the whole account under one lock, so funds, orders, trades, positions, applications and
// standing orders all describe the same moment. Orders and trades are found by walking the whole
// day and filtering by customer, so the cost grows with the day, not with the account.
TradingFloor::AccountSnapshot TradingFloor::Snapshot(const Account& account) const {
  std::lock_guard lock(mutex_);
  AccountSnapshot snapshot{FundsLocked(account), {}};
  AccountView& view = snapshot.view;
  view.funds = FundsViewOf(snapshot.funds);
  for (std::size_t index = 0; index < business_.orders.size(); ++index)
    if (business_.orders[index].order.customer == account.customer) view.orders.push_back(OrderViewLocked(index));
  for (const DayTrade& trade : business_.trades) {
    if (trade.customer != account.customer) continue;
    const DayOrder& o = business_.orders[trade.order].order;
    // A fill shows its own leg: a second-leg fill of a special order gets the second contract and
    // the opposite side, while open/close, hedge, trade code and seat come from the order.
    const OrderLeg leg = LegOf(business_.orders[trade.order], trade.leg);
    const Contract& contract = data_.contracts[leg.contract];
    view.trades.push_back({std::to_string(trade.dealNumber), std::to_string(o.number), data_.ExchangeOf(contract).id,
                           contract.code, leg.buySell, o.openClose, o.hedge, trade.lots,
                           data_.PriceText(contract, trade.price), trade.time, o.tradeCode, o.seat});
  }
  view.positions = PositionsOf(data_, DayLocked(account.customer).details);
  for (const ExerciseApplication& a : business_.exercises)
    if (a.customer == account.customer)
      view.applications.push_back({a.number, a.exchange, a.contract, a.state, a.lots, a.type});
  // Standing orders refer to book orders by index; kNoOrder shows as empty text, any other index
  // as that order's number.
  const auto number = [&](std::size_t order) {
    return order == kNoOrder ? std::string() : std::to_string(business_.orders[order].order.number);
  };
  for (const ProfitLossOrder& p : business_.profitLossOrders)
    if (p.customer == account.customer)
      view.profitLossOrders.push_back({p.number, KeptCode(p.state), number(p.opening), number(p.closing)});
  for (const ConditionOrder& c : business_.conditionOrders)
    if (c.customer == account.customer)
      view.conditionOrders.push_back({c.number, KeptCode(c.state), {}, number(c.order)});
  return snapshot;
}

}  // namespace simbackend
