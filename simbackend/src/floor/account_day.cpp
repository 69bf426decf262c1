/*
 * Rebuilds a customer's held details and day totals: it starts from the pre-open positions priced
 * at the previous settlement, then replays that customer's trades in deal-number order. An open
 * appends a detail. A close consumes opposite details by a close strategy and books closing profit
 * from the drop in summed cost. ComputeFunds then reads the replayed AccountDay, adds what working
 * orders freeze, and values each position at a supplied last price to derive available money and
 * equity. A position is the set of details sharing contract, hedge, side, trade code and seat.
 * ReplayDay overwrites `day`, so it runs before ComputeFunds reads it.
 */
#include "floor/account_day.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace simbackend {
namespace {

double Multiplier(const BackendData& data, std::size_t contract) {
  return static_cast<double>(data.VarietyOf(data.contracts[contract]).multiplier);
}

bool IsOption(const BackendData& data, std::size_t contract) {
  return data.contracts[contract].kind == ContractKind::kOption;
}

int PriceDecimalsOf(const BackendData& data, std::size_t contract) {
  return PriceDecimals(data.VarietyOf(data.contracts[contract]));
}

// A price in ticks as the engine takes it for the amounts of a lot.
double LotPrice(const BackendData& data, std::size_t contract, std::int64_t ticks) {
  // The tick count is first read back through the contract's price text, then rounded to the
  // contract's price decimals.
  return RoundPrice(PriceValue(data, contract, ticks), PriceDecimalsOf(data, contract));
}

// The lots and the cost at holding prices of the details of one position.
struct PositionSum {
  std::int64_t lots = 0;
  double cost = 0;    // the price decimals of the contract
  double margin = 0;  // money, two decimals
};

// The details that make up one position: contract, hedge, side, trade code and seat.
bool SamePosition(const HeldDetail& a, const HeldDetail& b) {
  return a.contract == b.contract && a.hedge == b.hedge && a.buySell == b.buySell && a.tradeCode == b.tradeCode &&
         a.seat == b.seat;
}

// Sums over every detail of the same position as `key`; with no matching detail, lots, cost and
// margin all stay 0. Cost is kept in whole ticks and turned into a price only once, so no
// per-detail rounding accumulates. Each detail's margin is money-rounded before it is added, and
// the total is taken to two decimals.
PositionSum SumOf(const BackendData& data, const std::vector<HeldDetail>& details, const HeldDetail& key) {
  PositionSum sum;
  std::int64_t costTicks = 0;
  double margin = 0;
  for (const HeldDetail& d : details) {
    if (!SamePosition(d, key)) continue;
    sum.lots += d.lots;
    // Each detail's holding price times its lots, exactly, as the terminal
    // sums its position details.
    costTicks += d.lots * d.positionPrice;
    margin += RoundMoney(d.margin);
  }
  // The cost passes through text at the contract's price decimals, so it carries exactly the
  // decimals that text shows.
  sum.cost = std::strtod(HeldCostText(data, key.contract, costTicks).c_str(), nullptr);
  sum.margin = Fixed2(margin);
  return sum;
}

// kAny takes every detail; kToday takes only details opened by today's trades, and kBeforeToday
// only those held over night.
bool InScope(CloseScope scope, const HeldDetail& detail) {
  return scope == CloseScope::kAny || detail.today == (scope == CloseScope::kToday);
}

// Whether `a` is closed before `b` under the strategy: 3 the newest first,
// else the oldest; then the smaller deal number. Today's positions are newer
// than those held over night whatever date the replay gives them.
bool ClosedBefore(int strategy, const HeldDetail& a, const HeldDetail& b) {
  if (a.today != b.today) return strategy == 3 ? a.today : b.today;
  if (a.openDate != b.openDate) return strategy == 3 ? a.openDate > b.openDate : a.openDate < b.openDate;
  // Details of the same day and date fall back to the smaller deal number, so equal dates still
  // give one fixed order.
  return a.dealNumber < b.dealNumber;
}

// Takes `lots` out of the details in `scope` that `closing` closes,
// releasing their margin in proportion. False when they hold fewer lots.
bool Consume(std::vector<HeldDetail>& details, const HeldDetail& closing, int strategy, CloseScope scope,
             std::int64_t lots) {
  // Each pass picks the single candidate that closes first: same contract, hedge, trade code and
  // seat, the opposite side, and in scope. It takes at most that detail's lots. Example: closing 3
  // lots against a detail of 5 that holds 1000.00 releases 1000 × 3 / 5 = 600.00, leaving 2 lots
  // with 400.00.
  while (lots > 0) {
    auto best = details.end();
    for (auto d = details.begin(); d != details.end(); ++d) {
      const bool candidate = d->contract == closing.contract && d->hedge == closing.hedge &&
                             d->tradeCode == closing.tradeCode && d->seat == closing.seat &&
                             d->buySell != closing.buySell && InScope(scope, *d);
      if (candidate && (best == details.end() || ClosedBefore(strategy, *d, *best))) best = d;
    }
    // Lots taken in earlier passes stay taken in `details` when this returns false.
    if (best == details.end()) return false;
    const std::int64_t taken = std::min(lots, best->lots);
    const double margin = RoundMoney(best->margin);
    const double released = RoundMoney(margin * static_cast<double>(taken) / static_cast<double>(best->lots));
    if (taken == best->lots) {
      // The search restarts on each pass, so no iterator from before the erase is used again.
      details.erase(best);
    } else {
      best->lots -= taken;
      best->margin = Fixed2(margin - released);
    }
    lots -= taken;
  }
  return true;
}

}  // namespace

// The ticks become text through PriceText and are parsed back, so the value has exactly the
// decimals the text shows.
double PriceValue(const BackendData& data, std::size_t contract, std::int64_t ticks) {
  return std::strtod(data.PriceText(data.contracts[contract], ticks).c_str(), nullptr);
}

// Formats ticks times the variety's tick size with its price decimals: 10510 ticks at a tick of
// 0.2 with one decimal gives "2102.0".
std::string HeldCostText(const BackendData& data, std::size_t contract, std::int64_t ticks) {
  const Variety& variety = data.VarietyOf(data.contracts[contract]);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", PriceDecimals(variety), static_cast<double>(ticks) * variety.tick);
  return text;
}

PriceSource SettlementPrices(const BackendData& data) {
  // The function holds `data` by reference, so `data` must outlive every copy of it.
  return [&data](std::size_t contract) { return PriceValue(data, contract, data.contracts[contract].preSettlement); };
}

// Any non-option contract maps to itself. An option's underlying is found by its exchange's code
// and the option's underlying code.
std::size_t UnderlyingOf(const BackendData& data, std::size_t contract) {
  const Contract& c = data.contracts[contract];
  if (c.kind != ContractKind::kOption) return contract;
  return data.FindContract(data.ExchangeOf(c).code, c.underlying);
}

// The detail takes the previous settlement as its position price and keeps the position's open
// price. It is marked as not opened today. Its margin is computed with the underlying at its own
// previous settlement, rounded to four decimals.
HeldDetail PreOpenDetail(const BackendData& data, const PositionDetail& position) {
  const std::size_t contract = position.contract;
  HeldDetail detail{contract,
                    position.buySell,
                    position.hedge,
                    position.tradeCode,
                    position.seat,
                    position.openDate,
                    position.dealNumber,
                    position.lots,
                    data.contracts[contract].preSettlement,
                    position.openPrice,
                    0,
                    false};
  const double price = LotPrice(data, contract, detail.positionPrice);
  const double underlying = RoundPrice4(SettlementPrices(data)(UnderlyingOf(data, contract)));
  // Open-close "0" prices the margin as an opening of that side; per-lot margin times lots, to the
  // cent, becomes the detail's margin.
  const PerLot perLot = PerLotAmounts(data, contract, {position.buySell, "0", position.hedge}, price, underlying);
  detail.margin = Fixed2(perLot.margin * static_cast<double>(position.lots));
  return detail;
}

// Details keep the order of data.positions; all day totals start at zero.
AccountDay OpeningDay(const BackendData& data, const std::string& customer) {
  AccountDay day;
  for (const PositionDetail& position : data.positions)
    if (position.customer == customer) day.details.push_back(PreOpenDetail(data, position));
  return day;
}

// An underlying price is computed only when MarginTakesUnderlying holds for the contract and side;
// otherwise 0 is passed. A positive recorded underlying price on the trade, in ticks, takes
// precedence over the PriceSource.
PerLot TradeLot(const BackendData& data, const DayBusiness& business, const DayTrade& trade,
                const PriceSource& underlying) {
  const BookOrder& book = business.orders[trade.order];
  const OrderLeg leg = LegOf(book, trade.leg);
  const std::size_t contract = leg.contract;
  const Side side{leg.buySell, book.order.openClose, book.order.hedge};
  // The margin of an option sold to open is taken at its underlying's price
  // when it filled, and stays so as the underlying moves.
  double underlyingPrice = 0;
  if (MarginTakesUnderlying(data, contract, side)) {
    const std::size_t future = UnderlyingOf(data, contract);
    underlyingPrice =
        RoundPrice4(trade.underlyingPrice > 0 ? PriceValue(data, future, trade.underlyingPrice) : underlying(future));
  }
  return PerLotAmounts(data, contract, side, LotPrice(data, contract, trade.price), underlyingPrice);
}

double LegMargin(const OrderLeg& leg, const PerLot& lot, std::int64_t lots) {
  // The leg's number selects a MarginFactor that scales the per-lot margin before it is multiplied
  // by lots and rounded to the cent.
  return Fixed2(MarginFactor(leg.number) * lot.margin * static_cast<double>(lots));
}

bool ReplayTrade(const BackendData& data, const DayBusiness& business, const DayTrade& trade,
                 const std::string& tradingDay, const PriceSource& underlying, AccountDay& day, std::string& problem) {
  const BookOrder& book = business.orders[trade.order];
  const DayOrder& order = book.order;
  const OrderLeg leg = LegOf(book, trade.leg);
  const std::size_t contract = leg.contract;
  const double lots = static_cast<double>(trade.lots);
  const double price = PriceValue(data, contract, trade.price);
  const PerLot perLot = TradeLot(data, business, trade, underlying);
  // Each fill is charged its fee to the cent, as its trade row shows it:
  // the day's fees are the sum of the fills' own.
  day.fees += RoundMoney(perLot.fee * lots);
  if (IsOption(data, contract))
    (leg.buySell == "1" ? day.premiumIn : day.premiumOut) += Fixed2(lots * Multiplier(data, contract) * price);
  // The deal price serves as both position and open price, and the detail is dated `tradingDay`,
  // marked today, with the leg's margin.
  const HeldDetail traded{contract,
                          leg.buySell,
                          order.hedge,
                          order.tradeCode,
                          order.seat,
                          tradingDay,
                          trade.dealNumber,
                          trade.lots,
                          trade.price,
                          trade.price,
                          LegMargin(leg, perLot, trade.lots),
                          true};
  // Open-close "0" opens a position, so nothing is consumed and no profit is booked.
  if (order.openClose == "0") {
    day.details.push_back(traded);
    return true;
  }
  HeldDetail closed = traded;
  // The held side this close reduces is the opposite one; `closed` is only the key for the before
  // and after sums.
  closed.buySell = leg.buySell == "0" ? "1" : "0";
  const PositionSum before = SumOf(data, day.details, closed);
  // A close with open-close "2" always takes the newest first (strategy 3); other closes use the
  // exchange's strategy.
  const int strategy = order.openClose == "2" ? 3 : data.CloseStrategyOf(data.contracts[contract].exchange);
  if (!Consume(day.details, traded, strategy, ScopeOf(data, order), trade.lots)) {
    problem = "trade " + std::to_string(trade.dealNumber) + " of '" + trade.customer + "' closes more lots of '" +
              data.contracts[contract].code + "' than are held";
    return false;
  }
  // Option closes book no closing profit; their premium was already booked above.
  if (IsOption(data, contract)) return true;
  const PositionSum after = SumOf(data, day.details, closed);
  const double m = Multiplier(data, contract);
  // Profit uses the drop in summed lots and cost, so it prices exactly the lots consumed at their
  // own holding prices. Example: a buy ("0") closes 2 short lots costing 4200 at 2090 with
  // multiplier 10: 4200 × 10 − 2090 × 2 × 10 = 200.
  const double closedLots = static_cast<double>(before.lots - after.lots);
  const double cost = before.cost - after.cost;
  const double profit = leg.buySell == "0" ? cost * m - price * closedLots * m : price * closedLots * m - cost * m;
  day.closingProfit += RoundMoney(profit);
  return true;
}

bool ReplayDay(const BackendData& data, const DayBusiness& business, const std::string& customer,
               const std::string& tradingDay, const PriceSource& underlying, AccountDay& day, std::string& problem) {
  // `day` is replaced outright, so anything it held before is lost.
  day = OpeningDay(data, customer);
  // These pointers point into business.trades, which must not change while the replay runs.
  std::vector<const DayTrade*> trades;
  for (const DayTrade& trade : business.trades)
    if (trade.customer == customer) trades.push_back(&trade);
  std::sort(trades.begin(), trades.end(),
            [](const DayTrade* a, const DayTrade* b) { return a->dealNumber < b->dealNumber; });
  day.details.reserve(day.details.size() + trades.size());
  for (const DayTrade* trade : trades)
    if (!ReplayTrade(data, business, *trade, tradingDay, underlying, day, problem)) return false;
  return true;
}

CloseScope ScopeOf(const BackendData& data, const DayOrder& closing) {
  const Seat* seat = data.FindSeat(closing.seat);
  // An unknown seat, or one whose closeToday is not "1", lets a close take any detail. Otherwise
  // "2" takes today's lots only and any other close only earlier ones.
  if (seat == nullptr || seat->closeToday != "1") return CloseScope::kAny;
  return closing.openClose == "2" ? CloseScope::kToday : CloseScope::kBeforeToday;
}

PerLot FrozenAmounts(const BackendData& data, const DayOrder& order, std::int64_t lots, double underlying) {
  const auto count = static_cast<double>(lots);
  const PerLot perLot = PerLotAmounts(data, order.contract, {order.buySell, order.openClose, order.hedge},
                                      LotPrice(data, order.contract, order.price), underlying);
  // Only a bought option ("0") freezes premium; a sell freezes 0 premium. Each amount is per-lot
  // times lots, to the cent.
  const bool paysPremium = IsOption(data, order.contract) && order.buySell == "0";
  return {Fixed2(perLot.margin * count), Fixed2(perLot.fee * count), paysPremium ? Fixed2(perLot.premium * count) : 0};
}

std::string RiskDegreeText(double ratio) {
  char text[32];
  // Example: 0.75604 gives "0.7560".
  std::snprintf(text, sizeof text, "%.4f", ratio);
  return text;
}

Funds ComputeFunds(const BackendData& data, const Account& account, const DayBusiness& business, const AccountDay& day,
                   const PriceSource& last, double depositsToday, double withdrawalsToday,
                   bool floatingProfitAvailable) {
  Funds funds;
  // The account holds its balance and credit in cents.
  funds.yesterdayBalance = static_cast<double>(account.yesterdayBalance) / 100;
  funds.credit = static_cast<double>(account.credit) / 100;
  funds.depositsToday = depositsToday;
  funds.withdrawalsToday = withdrawalsToday;
  funds.fees = day.fees;
  funds.closingProfit = day.closingProfit;
  funds.premiumIn = Fixed2(day.premiumIn);
  funds.premiumOut = Fixed2(day.premiumOut);

  // Frozen amounts are read per leg of each working order: margin goes to buyFrozen for buy legs,
  // to sellFrozen otherwise.
  for (const std::size_t working : WorkingOrdersOf(business, account.customer)) {
    const BookOrder& o = business.orders[working];
    for (const OrderLeg& leg : LegsOf(o)) {
      const PerLot& frozen = FrozenOf(o, leg.number);
      (leg.buySell == "0" ? funds.buyFrozen : funds.sellFrozen) += RoundMoney(frozen.margin);
      funds.frozenFee += RoundMoney(frozen.fee);
      funds.frozenPremium += RoundMoney(frozen.premium);
    }
  }

  // One position of each set of details, as the engine's summary holds them.
  std::vector<const HeldDetail*> positions;
  // Keeps the first detail of each position, in detail order; SumOf then totals the whole set for
  // it.
  for (const HeldDetail& d : day.details)
    if (std::none_of(positions.begin(), positions.end(), [&](const HeldDetail* p) { return SamePosition(*p, d); }))
      positions.push_back(&d);
  for (const HeldDetail* position : positions) {
    const std::size_t contract = position->contract;
    const PositionSum sum = SumOf(data, day.details, *position);
    const bool bought = position->buySell == "0";
    (bought ? funds.buyMargin : funds.sellMargin) += RoundPerLot(sum.margin);
    const double m = Multiplier(data, contract);
    const double lots = static_cast<double>(sum.lots);
    // Read as the terminal's profit refresh takes a last price and a cost.
    const int refresh = RefreshDecimals(data.VarietyOf(data.contracts[contract]));
    const double price = RoundPrice(last(contract), refresh);
    const double cost = RoundPrice(sum.cost, refresh);
    if (!IsOption(data, contract)) {
      // Cost is already lots times price. Example: a long of 2 lots with multiplier 10, last 2110
      // and cost 4200 gives 42200 − 42000 = 200.
      funds.floatingProfit += RoundMoney(Fixed2(bought ? lots * m * price - m * cost : m * cost - lots * m * price));
    } else if (bought) {
      // Options add nothing to floating profit: a long adds its market value to optionValue, and a
      // short subtracts it.
      funds.optionValue += RoundMoney(Fixed2(lots * m * price));
    } else {
      funds.optionValue -= RoundMoney(Fixed2(lots * m * price));
      // The average holding price as the summary row holds it.
      const double held = RoundPrice(sum.cost / lots, PriceDecimalsOf(data, contract));
      // A short option also adds any rise of the last price above its average holding price, never
      // a fall.
      funds.optionFloatingMargin += RoundMoney(Fixed2(lots * m * std::max(price - held, 0.0)));
    }
  }

  // Yesterday's balance plus net cash, closing profit and net premium, less fees.
  const double common = funds.MoneyToday() + funds.yesterdayBalance + funds.closingProfit - funds.fees +
                        funds.premiumIn - funds.premiumOut;
  funds.available = common - funds.TotalFrozen() - funds.TotalMargin() + funds.credit - funds.optionFloatingMargin;
  // A floating loss always lowers available money; a gain raises it only when
  // floatingProfitAvailable is set.
  if (floatingProfitAvailable || funds.floatingProfit < 0) funds.available += funds.floatingProfit;
  // Equity takes the floating profit whatever the flag, plus the options' market value.
  funds.equity = common + funds.floatingProfit + funds.optionValue;
  return funds;
}

}  // namespace simbackend
