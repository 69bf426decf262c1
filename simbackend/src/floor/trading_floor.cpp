/*
 * Runs the exchange side of the trading day for every account. It enters orders after checking
 * positions and funds, has the exchange take them, and matches working orders against the quote
 * feed's current quotes. It records fills and cancellations, handles option exercise applications,
 * and publishes push lines to customers. All business lives in business_ behind mutex_: public
 * methods lock it, and the Locked helpers expect it already held. Each customer's day is replayed
 * once, then brought forward trade by trade in DayLocked. Most changes end with SettleLocked; when
 * it returns false, the caller gets NotKept or, for taking, the order is remembered in untaken_.
 */
#include "floor/trading_floor.h"

#include <algorithm>

#include "answers/order_lines.h"
#include "floor/day_clock.h"
#include "floor/fill_rules.h"
#include "floor/free_lots.h"

namespace simbackend {
namespace {

// For example, 3 lots become "3手".
std::string LotsText(std::int64_t lots) { return std::to_string(lots) + "手"; }

// What a close of that scope is called.
std::string ClosableName(CloseScope scope) {
  // kAny leaves the switch and gets the general name after it.
  switch (scope) {
    case CloseScope::kToday: return "可平今";
    case CloseScope::kBeforeToday: return "可平昨";
    case CloseScope::kAny: break;
  }
  return "可平仓";
}

// The frozen amounts shrink with the lots still working, each rounded as
// the terminal rounds what it keeps frozen.
void ShrinkFrozen(PerLot& frozen, std::int64_t before, std::int64_t after) {
  const auto shrink = [&](double amount) {
    // Each amount is rounded, scaled by the share of lots still working, and rounded again. For
    // example, a margin of 1000.00 for 4 working lots becomes 750.00 after 1 lot fills. The last
    // fill sets every amount to 0, so no rounding remainder stays frozen.
    return after == 0 ? 0 : RoundMoney(RoundMoney(amount) * static_cast<double>(after) / static_cast<double>(before));
  };
  frozen = {shrink(frozen.margin), shrink(frozen.fee), shrink(frozen.premium)};
}

// Whether the seat's exercise instructions ("1" exercise only, "2" abandon
// only, "3" both) take an application of that type.
bool InstructionTaken(const std::string& instructions, const std::string& type) {
  // For example, a seat with "1" takes exercise applications (type "1") but refuses abandonments;
  // a seat with "3" takes both.
  return instructions == "3" || instructions == type;
}

}  // namespace

TradingFloor::TradingFloor(const BackendData& data, std::string tradingDay, QuoteFeed& quotes,
                           const AccountBook& accounts, FillBehaviour fills, PushSink push)
    : data_(data),
      names_(data),
      tradingDay_(std::move(tradingDay)),
      quotes_(quotes),
      accounts_(accounts),
      push_(std::move(push)),
      business_(OpeningBusiness(data)),
      fills_(fills),
      random_(fills.seed) {
  // Fill numbers go on from the highest deal number of the data.
  for (const PositionDetail& position : data.positions)
    lastDealNumber_ = std::max(lastDealNumber_, position.dealNumber);
  // Fills use ++lastDealNumber_, so the first fill gets a number one above the highest deal number
  // among the data's positions and trades.
  for (const DayTrade& trade : data.trades) lastDealNumber_ = std::max(lastDealNumber_, trade.dealNumber);
  // Each account's day is kept from the start, as a back end keeps its book:
  // an account's first request costs what changed since, not its whole day.
  for (const Account& account : data.accounts)
    if (account.kind == AccountKind::kTrading) DayLocked(account.customer);
  // Called last, once business_ and every trading account's replayed day are in place.
  BeginReplay();
}

void TradingFloor::SetFillBehaviour(FillBehaviour fills) {
  std::lock_guard lock(mutex_);
  fills_ = fills;
  // Reseeding restarts the random sequence, so the same seed repeats the same fill choices from
  // here on.
  random_.seed(fills.seed);
}

bool TradingFloor::CountRequest(const std::string& customer, const std::string& requestSequence) {
  std::lock_guard lock(mutex_);
  // Repeats of the same customer and sequence raise the same count. The result is whether
  // SettleLocked succeeded.
  ++requestCounts_[{customer, requestSequence}];
  if (journal_ != nullptr) requestsToKeep_.emplace_back(customer, requestSequence);
  return SettleLocked();
}

std::optional<Refused> TradingFloor::Enter(const OrderRequest& request, BookOrder& entered, OrderProgress& progress) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  BookOrder order;
  DayOrder& o = order.order;
  o.customer = request.customer;
  o.contract = request.contract;
  o.buySell = request.buySell;
  o.openClose = request.openClose;
  o.hedge = request.hedge;
  o.lots = request.lots;
  o.price = request.price;
  o.tradeCode = request.tradeCode;
  o.seat = request.seat;
  order.priceType = request.priceType;
  order.validity = request.validity;
  order.trigger = request.trigger;
  order.kind = request.kind;
  order.strategy = request.strategy;
  order.secondLeg = request.secondLeg;
  order.received = true;
  order.requestSequence = request.requestSequence;
  std::size_t index = 0;
  // A refused order leaves business_ unchanged, because EnterLocked adds the order only after
  // CheckOrder passes.
  if (std::optional<Refused> refusal = EnterLocked(std::move(order), index)) return refusal;
  // If settling fails, the order stays added, but the caller gets the NotKept refusal instead of a
  // copy of it.
  if (!SettleLocked()) return NotKept();
  // The index is the one AddOrder returned, and the copy is taken after settling.
  entered = business_.orders[index];
  progress = ProgressOf(data_, business_, index);
  return std::nullopt;
}

std::optional<Refused> TradingFloor::EnterLocked(BookOrder order, std::size_t& index) {
  DayOrder& o = order.order;
  // A new order stays in "n" until the exchange takes it in TakeLocked.
  o.state = "n";
  o.time = NowText();
  const PriceSource last = LastPrices();
  for (const OrderLeg& leg : LegsOf(order)) {
    DayOrder legOrder = o;
    legOrder.contract = leg.contract;
    legOrder.buySell = leg.buySell;
    // A combination order freezes each leg at that leg's last price instead of the order's own
    // price.
    if (order.IsSpecial()) legOrder.price = quotes_.QuoteOf(leg.contract).last;
    // The amounts are computed for all of the order's lots at the underlying's last price rounded
    // to four places. The margin is then scaled by the factor for the leg's number and fixed to
    // two decimals.
    PerLot frozen = FrozenAmounts(data_, legOrder, o.lots, RoundPrice4(last(UnderlyingOf(data_, leg.contract))));
    frozen.margin = Fixed2(MarginFactor(leg.number) * frozen.margin);
    FrozenOf(order, leg.number) = frozen;
  }
  // The check comes before numbering, so a refused order uses up no order number.
  if (std::optional<Refused> refusal = CheckOrder(order)) return refusal;

  const auto given = orderNumbersGiven_.find(o.customer);
  // The number is one above the larger of the highest number already handed out to this customer
  // and the highest in the book. For example, 7 given and 5 in the book make 8.
  o.number =
      std::max(given == orderNumbersGiven_.end() ? 0 : given->second, LastOrderNumber(business_, o.customer)) + 1;
  index = AddOrder(business_, std::move(order));
  return std::nullopt;
}

std::optional<Refused> TradingFloor::CheckOrder(const BookOrder& order) const {
  // The customer must be an account of the data, because FindAccount's result is used without a
  // check.
  const Account& account = *data_.FindAccount(order.order.customer);
  double needed = 0;
  for (const OrderLeg& leg : LegsOf(order)) {
    const PerLot& frozen = FrozenOf(order, leg.number);
    // The amount needed is the sum of every leg's frozen margin, fee and premium.
    needed += frozen.margin + frozen.fee + frozen.premium;
    if (order.order.openClose == "0") continue;
    DayOrder closing = order.order;
    closing.contract = leg.contract;
    closing.buySell = leg.buySell;
    const CloseScope scope = ScopeOf(data_, closing);
    // Free lots are counted against the replayed day's position details for the position this leg
    // would close. The count is limited to the scope the contract's rules give: today's lots,
    // earlier lots, or any.
    const std::int64_t free = FreeLots(data_, business_, DayLocked(account.customer).details, ClosedBy(closing), scope);
    // For example, closing 5 lots with only 3 free is refused, and the message names the free
    // count of that scope.
    if (order.order.lots > free)
      return Refused{kNoPosition, "持仓不足：合约" + data_.contracts[leg.contract].code + ClosableName(scope) +
                                      "手数为" + LotsText(free) + "！"};
  }
  // Close-only status blocks opening orders alone; closes are checked only against free lots.
  if (order.order.openClose == "0" && accounts_.Status(account.customer) == kCloseOnlyStatus)
    return Refused{kNotTaken, "账户" + account.customer + "只能平仓，不能开仓！"};
  // Both sides are fixed to two decimals before comparing, so an order that costs exactly what is
  // available is not refused over floating-point residue.
  needed = Fixed2(needed);
  const double available = Fixed2(FundsLocked(account).available);
  if (needed > available)
    return Refused{kNotEnoughFunds,
                   "可用资金不足：委托需要" + MoneyText(needed) + "元，可用资金" + MoneyText(available) + "元！"};
  return std::nullopt;
}

void TradingFloor::Take(const std::string& customer, std::int64_t number) {
  std::lock_guard lock(mutex_);
  const std::size_t index = FindOrder(business_, customer, number);
  // An unknown order number is ignored with no push.
  if (index == business_.orders.size()) return;
  TakeLocked(index);
  FollowStandingLocked();
  // MatchMarket passes untaken_ to TakeLocked again; TakeLocked returns at once for any order no
  // longer in state "n".
  if (!SettleLocked()) untaken_.insert(index);
}

void TradingFloor::TakeUntakenLocked() {
  for (const std::size_t order : untaken_) TakeLocked(order);
}

void TradingFloor::TakeLocked(std::size_t index) {
  // Only new orders can be taken, so taking the same order twice has no effect.
  if (business_.orders[index].order.state != "n") return;
  BookOrder& order = OrderToChange(index);
  const bool waits = IsTriggeredType(order.priceType);
  // An order of a triggered price type waits in "t" until its trigger is reached; every other
  // order becomes active ("a") at once.
  order.order.state = waits ? "t" : "a";
  ++order.stateSequence;
  PushOrder(index, kOrderStatePush, waits ? "交易所已接受委托，等待触发" : "交易所已接受委托");
  // The order is matched straight away, so a marketable order can fill as it is taken.
  Match(index);
}

bool TradingFloor::TriggerLocked(std::size_t index) {
  const BookOrder& waiting = business_.orders[index];
  // Only a waiting order of a triggered type whose trigger the contract's last price reaches moves
  // on; otherwise nothing changes and the result is false.
  if (waiting.order.state != "t" || !IsTriggeredType(waiting.priceType) ||
      !TriggerReached(waiting, quotes_.QuoteOf(waiting.order.contract).last))
    return false;
  BookOrder& order = OrderToChange(index);
  order.order.state = "a";
  ++order.stateSequence;
  PushOrder(index, kOrderStatePush, "已触发");
  return true;
}

std::optional<Refused> TradingFloor::Cancel(const std::string& customer, std::int64_t number,
                                            const std::string& orderSeat, bool special, BookOrder& cancelled,
                                            OrderProgress& progress, std::string& push) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  const std::size_t index = FindOrder(business_, customer, number);
  // When a seat is given, an order of another seat is reported as not existing rather than as
  // refused.
  if (index == business_.orders.size() || (!orderSeat.empty() && business_.orders[index].order.seat != orderSeat))
    return Refused{kNoSuchEntry, "委托单" + std::to_string(number) + "不存在！"};
  BookOrder& order = business_.orders[index];
  // A combination order must be cancelled as one, and an ordinary order must not be; a mismatch is
  // refused.
  if (order.IsSpecial() != special)
    return Refused{kNotTaken,
                   "委托单" + std::to_string(number) + (special ? "不是套利委托！" : "是套利委托，不能这样撤单！")};
  // Finished orders are refused, and the message carries their state text.
  if (!IsWorkingState(order.order.state))
    return Refused{kAlreadyDone,
                   "委托单" + std::to_string(number) + "的状态是" + OrderStateText(order.order.state) + "，不能撤单！"};
  CancelWorking(index);
  if (!SettleLocked()) return NotKept();
  cancelled = business_.orders[index];
  progress = ProgressOf(data_, business_, index);
  // The push line is built after settling, from the order as it now stands.
  push = ChangeLine(index, kOrderCancelPush, "撤单成功");
  return std::nullopt;
}

void TradingFloor::MatchMarket() {
  std::lock_guard lock(mutex_);
  // Orders whose taking was not kept are taken again before matching.
  TakeUntakenLocked();
  // Matching takes filled and cancelled orders out of the working ones.
  const std::vector<std::size_t> working(business_.index.working.begin(), business_.index.working.end());
  for (const std::size_t index : working) Match(index);
  WatchPrices();
  FollowStandingLocked();
  // untaken_ is cleared only when this pass could be settled; otherwise the next pass takes those
  // orders again.
  if (SettleLocked()) untaken_.clear();
}

void TradingFloor::Match(std::size_t index) {
  const std::string& state = business_.orders[index].order.state;
  // Only orders that the exchange took into the market meet it.
  if (state == "t" && !TriggerLocked(index)) return;
  // Only active ("a") and partly filled ("p") orders meet the market.
  if (state != "a" && state != "p") return;
  if (business_.orders[index].IsSpecial()) return MatchSpecial(index);
  // Only the lots still working can fill.
  const std::int64_t working = ProgressOf(data_, business_, index).working;
  const Crossing crossing = Cross(business_.orders[index], working,
                                  quotes_.QuoteOf(business_.orders[index].order.contract), fills_.mode, random_);
  for (const std::int64_t lots : crossing.fills) Fill(index, lots, crossing.price);
  if (crossing.cancelRest) CancelRest(index, "未成交部分已被交易所撤销");
}

void TradingFloor::MatchSpecial(std::size_t index) {
  const BookOrder& order = business_.orders[index];
  const bool buy = order.order.buySell == "0";
  const Quote first = quotes_.QuoteOf(order.order.contract);
  const Quote second = quotes_.QuoteOf(order.secondLeg);
  // Buying the combination buys the first leg at its best offer and sells
  // the second at its best bid; selling it does the opposite.
  const BookLevel& firstLevel = buy ? first.asks[0] : first.bids[0];
  const BookLevel& secondLevel = buy ? second.bids[0] : second.asks[0];
  Quote combination;
  BookLevel& other = buy ? combination.asks[0] : combination.bids[0];
  // The combination's level is the first leg's price less the second's, with the smaller of the
  // two volumes. For example, buying with a first-leg offer of 5000 at 8 lots and a second-leg bid
  // of 4800 at 3 lots gives a combination offer of 200 at 3 lots.
  other.price = firstLevel.price - secondLevel.price;
  other.volume = std::min(firstLevel.volume, secondLevel.volume);
  const std::int64_t working = ProgressOf(data_, business_, index).working;
  const Crossing crossing = Cross(order, working, combination, fills_.mode, random_);
  // Each fill of the combination records each leg at its own level's price, not at the combination
  // price.
  for (const std::int64_t lots : crossing.fills) FillSpecial(index, lots, firstLevel.price, secondLevel.price);
}

void TradingFloor::Fill(std::size_t index, std::int64_t lots, std::int64_t price) {
  BookOrder& order = OrderToChange(index);
  const std::int64_t before = ProgressOf(data_, business_, index).working;
  // Trades are recorded as leg 1; the underlying's last price is recorded only for options.
  AddTrade(business_, {order.order.customer, index, ++lastDealNumber_, lots, price, NowText(), 1,
                       UnderlyingPriceOf(order.order.contract)});
  const std::int64_t after = before - lots;
  ShrinkFrozen(order.frozen, before, after);
  // "c" means fully filled and "p" means partly filled.
  order.order.state = after == 0 ? "c" : "p";
  ++order.stateSequence;
  NoteState(business_, index);
  const OrderProgress progress = ProgressOf(data_, business_, index);
  const std::string message = "成交" + LotsText(lots);
  // The order's state push goes before its trade push, both in one publish.
  PublishLocked(order.order.customer,
                {OrderPushLine(kOrderStatePush, data_, order, progress, message),
                 TradePushLine(data_, order, progress, business_.trades.back(), tradingDay_, message)});
}

void TradingFloor::FillSpecial(std::size_t index, std::int64_t lots, std::int64_t firstPrice,
                               std::int64_t secondPrice) {
  BookOrder& order = OrderToChange(index);
  const std::int64_t before = ProgressOf(data_, business_, index).working;
  const std::string time = NowText();
  AddTrade(business_, {order.order.customer, index, ++lastDealNumber_, lots, firstPrice, time, 1,
                       UnderlyingPriceOf(order.order.contract)});
  // The second leg's trade follows the first with the next deal number and the same time.
  AddTrade(business_, {order.order.customer, index, ++lastDealNumber_, lots, secondPrice, time, 2,
                       UnderlyingPriceOf(order.secondLeg)});
  const std::int64_t after = before - lots;
  ShrinkFrozen(order.frozen, before, after);
  ShrinkFrozen(order.secondFrozen, before, after);
  order.order.state = after == 0 ? "c" : "p";
  ++order.stateSequence;
  NoteState(business_, index);
  const OrderProgress progress = ProgressOf(data_, business_, index);
  const std::string message = "成交" + LotsText(lots);
  // The fills of both legs first, then the order's new state: a trade push
  // finds the order as it stood before the fill.
  const std::size_t firstTrade = business_.trades.size() - 2;
  PublishLocked(order.order.customer,
                {TradePushLine(data_, order, progress, business_.trades[firstTrade], tradingDay_, message),
                 TradePushLine(data_, order, progress, business_.trades[firstTrade + 1], tradingDay_, message),
                 SpecialOrderPushLine(kSpecialStatePush, data_, order, progress, message)});
}

void TradingFloor::CancelRest(std::size_t index, const std::string& message) {
  // An order that is no longer working is left alone and gets no push.
  if (!IsWorkingState(business_.orders[index].order.state)) return;
  CancelWorking(index);
  PushOrder(index, kOrderCancelPush, message);
}

void TradingFloor::CancelWorking(std::size_t index) {
  const bool filled = ProgressOf(data_, business_, index).filled > 0;
  BookOrder& order = OrderToChange(index);
  // "b" marks a cancel after some fills and "d" a cancel before any fill; all frozen amounts are
  // released.
  order.order.state = filled ? "b" : "d";
  order.order.cancelTime = NowText();
  order.frozen = {};
  order.secondFrozen = {};
  ++order.stateSequence;
  NoteState(business_, index);
}

std::string TradingFloor::ChangeLine(std::size_t index, int code, const std::string& message) const {
  const BookOrder& order = business_.orders[index];
  const OrderProgress progress = ProgressOf(data_, business_, index);
  if (!order.IsSpecial()) return OrderPushLine(code, data_, order, progress, message);
  // For a combination order, an ordinary state push code becomes kSpecialOrderPush and any other
  // code becomes kSpecialStatePush.
  return SpecialOrderPushLine(code == kOrderStatePush ? kSpecialOrderPush : kSpecialStatePush, data_, order, progress,
                              message);
}

void TradingFloor::PushOrder(std::size_t index, int code, const std::string& message) const {
  PublishLocked(business_.orders[index].order.customer, {ChangeLine(index, code, message)});
}

std::optional<Refused> TradingFloor::Apply(ExerciseApplication application, ExerciseApplication& entered,
                                           std::string& push) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  const bool exercise = application.type == "1";
  const std::string instruction = exercise ? "执行" : "放弃执行";
  // The seat's instructions are checked before anything else, so a seat that does not take this
  // type refuses even with ample position.
  if (!InstructionTaken(data_.ExerciseInstructions(application.orderSeat), application.type))
    return Refused{kNotTaken, "席位" + application.orderSeat + "不接受" + instruction + "申请！"};
  // The position checked is the customer's buy position ("0") in the contract, with the
  // application's hedge, trading code and seat.
  const PositionKey position{application.customer,
                             data_.FindContract(application.exchange, application.contract),
                             "0",
                             application.hedge,
                             application.tradingCode,
                             application.orderSeat};
  const std::int64_t free =
      FreeLots(data_, business_, DayLocked(application.customer).details, position, CloseScope::kAny);
  if (application.lots > free)
    return Refused{kNoPosition,
                   "合约" + application.contract + "可申请" + instruction + "的买入持仓为" + LotsText(free) + "！"};
  // Application numbers come from one counter shared by all customers.
  application.number = std::to_string(++lastApplicationNumber_);
  application.state = "a";
  // Taken by the exchange as it came in.
  application.orderTime = NowText();
  // The application is taken as it comes in, so its apply time is its order time.
  application.applyTime = application.orderTime;
  business_.exercises.push_back(application);
  if (!SettleLocked()) return NotKept();
  entered = application;
  push = ExercisePushLine(kExerciseStatePush, application, instruction + "申请已报入");
  return std::nullopt;
}

std::optional<Refused> TradingFloor::CancelApplication(const std::string& customer, const std::string& number,
                                                       const std::string& exchange, ExerciseApplication& cancelled,
                                                       std::string& push) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  const auto found =
      std::find_if(business_.exercises.begin(), business_.exercises.end(), [&](const ExerciseApplication& a) {
        return a.customer == customer && a.number == number && a.exchange == exchange;
      });
  if (found == business_.exercises.end()) return Refused{kNoSuchEntry, "期权执行申请" + number + "不存在！"};
  // Only state "d" counts as done, so a second cancel of the same application is refused.
  if (found->state == "d") return Refused{kAlreadyDone, "期权执行申请" + number + "已经撤销！"};
  ExerciseApplication& application = ApplicationToChange(static_cast<std::size_t>(found - business_.exercises.begin()));
  application.state = "d";
  application.cancelTime = NowText();
  cancelled = application;
  // The copy is taken before settling; if settling fails, the caller gets NotKept instead.
  if (!SettleLocked()) return NotKept();
  push = ExercisePushLine(kExerciseCancelPush, cancelled, "撤销申请成功");
  return std::nullopt;
}

void TradingFloor::Publish(const std::string& customer, const std::vector<std::string>& lines) const {
  // Without a sink, push lines are dropped.
  if (push_) push_(customer, lines);
}

DayBusiness TradingFloor::Business() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller's view does not change with later business.
  return business_;
}

std::int64_t TradingFloor::UnderlyingPriceOf(std::size_t contract) const {
  // Non-options, and options whose underlying cannot be found, record 0.
  if (data_.contracts[contract].kind != ContractKind::kOption) return 0;
  const std::size_t underlying = UnderlyingOf(data_, contract);
  return underlying == BackendData::kNoContract ? 0 : quotes_.QuoteOf(underlying).last;
}

PriceSource TradingFloor::OpeningPrices() const {
  // The source reads each contract's opening price. It captures this, so it must not be used after
  // the floor is gone.
  return [this](std::size_t contract) { return PriceValue(data_, contract, quotes_.QuoteOf(contract).open); };
}

PriceSource TradingFloor::LastPrices() const {
  // The source reads each contract's last price and, like the opening source, holds this.
  return [this](std::size_t contract) { return PriceValue(data_, contract, quotes_.QuoteOf(contract).last); };
}

Funds TradingFloor::FundsOf(const Account& account) const {
  std::lock_guard lock(mutex_);
  return FundsLocked(account);
}

AccountDay TradingFloor::DayOf(const std::string& customer) const {
  std::lock_guard lock(mutex_);
  return DayLocked(customer);
}

const AccountDay& TradingFloor::DayLocked(const std::string& customer) const {
  // operator[] creates the customer's entry on first use.
  ReplayedDay& replayed = replayedDays_[customer];
  const PriceSource opening = OpeningPrices();
  // Every close was checked against the positions it closes when it came in.
  std::string problem;
  // The first call replays the customer's whole day; later calls apply only the trades added since
  // the last call, and only those of this customer.
  if (!replayed.replayed) {
    replayed.replayed = true;
    // Once a replay fails, stopped stays true and no later trade of the customer is applied.
    replayed.stopped = !ReplayDay(data_, business_, customer, tradingDay_, opening, replayed.day, problem);
  } else {
    for (std::size_t trade = replayed.trades; trade < business_.trades.size() && !replayed.stopped; ++trade)
      if (business_.trades[trade].customer == customer)
        replayed.stopped =
            !ReplayTrade(data_, business_, business_.trades[trade], tradingDay_, opening, replayed.day, problem);
  }
  // The marker moves to the end even when replay has stopped, so no trade is looked at twice.
  replayed.trades = business_.trades.size();
  return replayed.day;
}

Funds TradingFloor::FundsLocked(const Account& account) const {
  double deposits = 0;
  double withdrawals = 0;
  // Only the money of the trading day itself counts; any direction other than kDeposit is added to
  // withdrawals.
  for (const MoneyEntry& entry : accounts_.MoneyHistory(account.customer, tradingDay_, tradingDay_, std::nullopt))
    (entry.direction == MoneyDirection::kDeposit ? deposits : withdrawals) += static_cast<double>(entry.cents) / 100;
  // Funds are computed from the replayed day at the last prices, together with the day's deposits
  // and withdrawals.
  return ComputeFunds(data_, account, business_, DayLocked(account.customer), LastPrices(), deposits, withdrawals,
                      data_.FloatingProfitAvailable());
}

}  // namespace simbackend
