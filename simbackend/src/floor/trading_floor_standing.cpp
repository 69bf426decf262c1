// The profit/loss and condition orders that stand at the trading floor.
#include <algorithm>
#include <cmath>

#include "answers/standing_lines.h"
#include "floor/day_clock.h"
#include "floor/trading_floor.h"
#include "platform/gbk.h"

namespace simbackend {
namespace {

using PlState = ProfitLossOrder::State;
using CondState = ConditionOrder::State;

// The terminal keeps a profit/loss order's message in 32 bytes.
constexpr std::size_t kMaxMessage = 31;
// Kinds of the condition orders' questions.
constexpr int kConfirmation = 1;
// The question kind for a refused send, which offers retry or cancel, and also ignore when the
// order's choice is kAbortRetryIgnore.
constexpr int kChoice = 2;
constexpr const char* kAbortRetryIgnore = "2";

// Cuts the text to the length GbkFitLength allows within kMaxMessage bytes, so that it fits the
// terminal's field; the last byte is left for the terminator.
std::string Message(const std::string& text) { return text.substr(0, platform::GbkFitLength(text, kMaxMessage)); }

// Any code other than "0" counts as a sell, so its opposite is "0".
std::string Opposite(const std::string& buySell) { return buySell == "0" ? "1" : "0"; }

// Whether following a condition order in that state may change it: one
// that waits for an answer, or is done, waits for nothing of the floor.
bool Follows(CondState state) {
  return state != CondState::kAsking && state != CondState::kSent && state != CondState::kCancelled;
}

}  // namespace

// The number is taken from lastProfitLossNumber_ before SettleLocked; if the journal refuses the
// change set, UndoLocked puts the number and the appended order back. The answer is read from
// back() only after settling succeeds.
std::optional<Refused> TradingFloor::AddProfitLoss(ProfitLossOrder order, std::vector<std::string>& answer) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  const BookOrder& opening = business_.orders[order.opening];
  const std::string number = std::to_string(opening.order.number);
  // Only a plain opening order can be guarded, since the close reverses its single leg.
  if (opening.order.openClose != "0" || opening.IsSpecial())
    return Refused{kNotTaken, "委托单" + number + "不是开仓委托，不能下盈损单！"};
  // Each opening order carries at most one profit/loss order, whatever that order's state.
  if (std::any_of(business_.profitLossOrders.begin(), business_.profitLossOrders.end(),
                  [&](const ProfitLossOrder& p) { return p.opening == order.opening; }))
    return Refused{kAlreadyDone, "开仓委托" + number + "已有盈损单！"};
  // An unfilled opening order that still works may fill later, so the order waits for it; one that
  // no longer works and filled nothing never will.
  if (!IsWorkingState(opening.order.state) && ProgressOf(data_, business_, order.opening).filled == 0)
    return Refused{kAlreadyDone, "开仓委托" + number + "没有成交，不能下盈损单！"};
  order.number = std::to_string(++lastProfitLossNumber_);
  order.state = PlState::kWaiting;
  order.time = NowText();
  order.message = "盈损单已报入";
  business_.profitLossOrders.push_back(std::move(order));
  if (!SettleLocked()) return NotKept();
  answer = ProfitLossAnswerValues(data_, business_, business_.profitLossOrders.back(), tradingDay_);
  return std::nullopt;
}

// When the condition already holds and the customer did not ask to go on, only a preview answer is
// built: nothing is stored, and no number is given out.
std::optional<Refused> TradingFloor::AddCondition(ConditionOrder order, bool goOnThoughMet,
                                                  std::vector<std::string>& answer) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  if (ConditionMet(order) && !goOnThoughMet) {
    answer = ConditionAnswerValues(data_, business_, order, tradingDay_, true);
    return std::nullopt;
  }
  order.number = std::to_string(++lastConditionNumber_);
  order.state = CondState::kWaiting;
  order.time = NowText();
  business_.conditionOrders.push_back(std::move(order));
  if (!SettleLocked()) return NotKept();
  answer = ConditionAnswerValues(data_, business_, business_.conditionOrders.back(), tradingDay_, false);
  return std::nullopt;
}

std::optional<Refused> TradingFloor::AnswerQuestion(const std::string& customer, const std::string& number,
                                                    const std::string& question, int kind, const std::string& answer) {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  const auto found =
      std::find_if(business_.conditionOrders.begin(), business_.conditionOrders.end(),
                   [&](const ConditionOrder& c) { return c.customer == customer && c.number == number; });
  if (found == business_.conditionOrders.end()) return Refused{kNoSuchEntry, "条件单" + number + "不存在！"};
  ConditionOrder& order = *found;
  // The question number and kind must both match the pending question, so an answer to an earlier
  // or already answered question is refused.
  if (order.state != CondState::kAsking || order.question != question || order.questionKind != kind)
    return Refused{kAlreadyDone, "条件单" + number + "没有待回答的问题" + question + "！"};
  const bool ignorable = order.choice == kAbortRetryIgnore;
  std::optional<CondState> next;
  // For a confirmation "1" sends and "0" cancels. For a choice "0" retries (kConfirmed sends
  // again), "2" cancels, and "1" ignores only when ignore was offered. Any other answer leaves
  // next empty.
  if (kind == kConfirmation) {
    if (answer == "1") next = CondState::kConfirmed;
    if (answer == "0") next = CondState::kDeclined;
  } else {
    if (answer == "0") next = CondState::kConfirmed;
    if (answer == "2") next = CondState::kDeclined;
    if (answer == "1" && ignorable) next = CondState::kIgnored;
  }
  if (!next) return Refused{kBadParameter, "条件单" + number + "的答复'" + answer + "'无效！"};
  // The change goes through ConditionToChange, so the kept record notes the order before it is
  // altered and UndoLocked can restore it.
  ConditionOrder& answered = ConditionToChange(static_cast<std::size_t>(found - business_.conditionOrders.begin()));
  answered.state = *next;
  answered.question.clear();
  // The new state is acted on by a later FollowStandingLocked, not here.
  if (!SettleLocked()) return NotKept();
  return std::nullopt;
}

void TradingFloor::FollowStanding() {
  std::lock_guard lock(mutex_);
  const Settling settling(*this);
  FollowStandingLocked();
}

// Loops run by index with size() read on every pass, and each element is fetched through the
// ...ToChange call, so the journal sees every standing order that following may alter.
void TradingFloor::FollowStandingLocked() {
  // Sending an order appends to the orders, never to the standing orders.
  for (std::size_t at = 0; at < business_.profitLossOrders.size(); ++at)
    if (business_.profitLossOrders[at].state == PlState::kWaiting) FollowProfitLoss(ProfitLossToChange(at));
  for (std::size_t at = 0; at < business_.conditionOrders.size(); ++at)
    if (Follows(business_.conditionOrders[at].state)) FollowCondition(ConditionToChange(at));
}

// A waiting order turns to watching once its opening order has fills, or it is deleted when the
// opening order stopped working without any.
void TradingFloor::FollowProfitLoss(ProfitLossOrder& p) {
  const BookOrder& opening = business_.orders[p.opening];
  const OrderProgress progress = ProgressOf(data_, business_, p.opening);
  if (progress.filled == 0) {
    if (IsWorkingState(opening.order.state)) return;
    p.state = PlState::kDeleted;
    p.message = "开仓委托没有成交";
    return PushState(p);
  }
  // Distances count from the average price of the opening fills.
  const Variety& variety = data_.VarietyOf(data_.contracts[opening.order.contract]);
  // Open price in ticks, rounded: 3 lots with filledValue 300.6 and tick 0.2 give 300.6 / 3 / 0.2
  // = 501.
  const auto open = static_cast<std::int64_t>(
      std::llround(progress.filledValue / static_cast<double>(progress.filled) / variety.tick));
  const bool bought = opening.order.buySell == "0";
  // A distance of 0 sets no price at all, since 0 means no stop or take. With a buy at 501 and
  // stopLoss 10, the stop is 491 and the take lies above.
  const auto from = [&](std::int64_t distance, bool below) {
    if (distance == 0) return std::int64_t{0};
    return below ? open - distance : open + distance;
  };
  // With any mode other than "1", stopLoss and takeProfit are prices already.
  const bool distances = p.priceMode == "1";
  p.stopPrice = distances ? from(p.stopLoss, bought) : p.stopLoss;
  p.takePrice = distances ? from(p.takeProfit, !bought) : p.takeProfit;
  p.best = open;
  p.state = PlState::kWatching;
  p.message = "开仓已成交，开始监控";
  PushState(p);
}

void TradingFloor::WatchPrices() {
  for (std::size_t at = 0; at < business_.profitLossOrders.size(); ++at) {
    if (business_.profitLossOrders[at].state != PlState::kWatching) continue;
    ProfitLossOrder& p = ProfitLossToChange(at);
    const DayOrder& opening = business_.orders[p.opening].order;
    const Quote quote = quotes_.QuoteOf(opening.contract);
    const bool bought = opening.buySell == "0";
    // A bought position closes by selling: its price is the best bid.
    const BookLevel& closing = bought ? quote.bids[0] : quote.asks[0];
    // When the chosen side of the book is empty, the price is 0 and the order is skipped this
    // round.
    const std::int64_t price = p.triggerPrice == "0" ? quote.last : closing.volume > 0 ? closing.price : 0;
    if (price == 0) continue;
    // The trailing stop only tightens. For a buy whose best is 520 with floatingStop 10, the trail
    // is 510, which lifts a stop at 491 to 510; a later fall in price never lowers it.
    if (p.floatingStop > 0) {
      p.best = bought ? std::max(p.best, price) : std::min(p.best, price);
      const std::int64_t trailing = bought ? p.best - p.floatingStop : p.best + p.floatingStop;
      p.stopPrice = p.stopPrice == 0 ? trailing
                    : bought         ? std::max(p.stopPrice, trailing)
                                     : std::min(p.stopPrice, trailing);
    }
    // When stop and take both hold, the stop wins.
    const bool stop = p.stopPrice != 0 && (bought ? price <= p.stopPrice : price >= p.stopPrice);
    const bool take = p.takePrice != 0 && (bought ? price >= p.takePrice : price <= p.takePrice);
    // metInARow counts consecutive rounds that met a condition; a single miss resets it, so
    // triggerCount demands an unbroken run.
    if (!stop && !take) {
      p.metInARow = 0;
      continue;
    }
    if (++p.metInARow >= p.triggerCount) CloseGuarded(p, stop ? PlState::kStopLoss : PlState::kTakeProfit);
  }
}

// The close is entered and taken at once; if it is refused, the order fails with the refusal as
// its message, and it is not tried again.
void TradingFloor::CloseGuarded(ProfitLossOrder& p, PlState trigger) {
  // A copy: entering the close adds to the orders.
  const BookOrder opening = business_.orders[p.opening];
  const Contract& contract = data_.contracts[opening.order.contract];
  const Quote quote = quotes_.QuoteOf(opening.order.contract);
  BookOrder closing;
  DayOrder& o = closing.order;
  o.customer = p.customer;
  o.contract = opening.order.contract;
  o.buySell = Opposite(opening.order.buySell);
  // The guarded lots were opened today: where the seat wants closes
  // explicit, they close as today's.
  o.openClose = data_.FindSeat(opening.order.seat)->closeToday == "1" ? "2" : "1";
  o.hedge = opening.order.hedge;
  // The close covers every lot filled so far, read from the opening order's progress.
  o.lots = ProgressOf(data_, business_, p.opening).filled;
  o.tradeCode = opening.order.tradeCode;
  o.seat = opening.order.seat;
  closing.kind = kProfitLossOrderKind;
  closing.received = true;
  const bool sell = o.buySell == "1";
  const std::int64_t limit = sell ? contract.lowerLimit : contract.upperLimit;
  const bool marketTaken = data_.TakesOrderType(contract.exchange, kMarketPrice, kFillAndKill);
  if (p.closeMethod == "0") {
    // At the market: a market order where the exchange takes one, else a
    // limit at the price limit, which fills at the best price there is.
    o.price = limit;
    if (marketTaken) {
      closing.priceType = kMarketPrice;
      closing.validity = kFillAndKill;
    }
  } else {
    // When the customer chose "1", the base is the opposite best price if that level has volume,
    // else the last price. The difference moves the price toward a fill, and it is clamped to the
    // limits: a sell against a bid of 500 with difference 2 is priced 498.
    const BookLevel& other = sell ? quote.bids[0] : quote.asks[0];
    const std::int64_t base = p.closeMethod == "1" && other.volume > 0 ? other.price : quote.last;
    o.price = std::clamp(sell ? base - p.closeDifference : base + p.closeDifference, contract.lowerLimit,
                         contract.upperLimit);
  }
  p.triggerTime = NowText();
  std::size_t index = 0;
  if (const std::optional<Refused> refused = EnterLocked(std::move(closing), index)) {
    p.state = PlState::kFailed;
    p.message = Message(refused->text);
    return PushState(p);
  }
  p.closing = index;
  p.state = trigger;
  p.message = trigger == PlState::kStopLoss ? "止损条件满足，已平仓" : "止盈条件满足，已平仓";
  // The state push is queued before TakeLocked, so the customer hears of the trigger before
  // anything that taking the close queues.
  PushState(p);
  TakeLocked(index);
}

void TradingFloor::FollowCondition(ConditionOrder& c) {
  switch (c.state) {
    case CondState::kWaiting: {
      const bool met = ConditionMet(c);
      // After an ignored refusal the condition must pass before it counts again.
      if (c.waitsForChange) {
        c.waitsForChange = met;
        return;
      }
      if (!met) return;
      c.triggerTime = NowText();
      if (c.askFirst == "1") return Ask(c, kConfirmation, "条件单" + c.number + "的触发条件已满足，是否发出委托？");
      return SendCondition(c);
    }
    case CondState::kConfirmed: return SendCondition(c);
    case CondState::kDeclined:
      c.state = CondState::kCancelled;
      c.message = "客户取消";
      return PushState(c);
    case CondState::kIgnored:
      c.state = CondState::kWaiting;
      c.waitsForChange = true;
      c.message = "客户忽略，等待再次触发";
      return PushState(c);
    case CondState::kAsking:
    case CondState::kSent:
    case CondState::kCancelled: return;
  }
}

void TradingFloor::SendCondition(ConditionOrder& c) {
  BookOrder order;
  DayOrder& o = order.order;
  o.customer = c.customer;
  o.contract = c.contract;
  o.buySell = c.buySell;
  o.openClose = c.openClose;
  o.hedge = c.hedge;
  o.lots = c.lots;
  o.price = c.price;
  o.tradeCode = c.tradeCode;
  o.seat = c.seat;
  order.kind = kConditionOrderKind;
  order.received = true;
  std::size_t index = 0;
  if (const std::optional<Refused> refused = EnterLocked(std::move(order), index)) {
    // The message keeps the refusal uncut, unlike the profit/loss message.
    c.message = refused->text;
    const char* offered = c.choice == kAbortRetryIgnore ? "中止、重试还是忽略？" : "重试还是取消？";
    return Ask(c, kChoice, "条件单" + c.number + "的委托被拒绝：" + refused->text + offered);
  }
  c.order = index;
  c.state = CondState::kSent;
  c.message = "委托已发出";
  PushState(c);
  TakeLocked(index);
}

// The question number counts up through lastQuestionNumber_, one of the numbers the journal keeps.
// The line is only queued in pushes_, and it is sent after SettleLocked succeeds or dropped by
// UndoLocked.
void TradingFloor::Ask(ConditionOrder& c, int kind, const std::string& text) {
  c.state = CondState::kAsking;
  c.question = std::to_string(++lastQuestionNumber_);
  c.questionKind = kind;
  PublishLocked(c.customer, {ConditionQuestionLine(c, text)});
}

bool TradingFloor::ConditionMet(const ConditionOrder& c) const {
  const Quote quote = quotes_.QuoteOf(c.contract);
  // A triggerPrice of "1" reads the best bid, and any other value the best ask; "0" overrides both
  // with the last price.
  const BookLevel& level = c.triggerPrice == "1" ? quote.bids[0] : quote.asks[0];
  const std::int64_t price = c.triggerPrice == "0" ? quote.last : level.volume > 0 ? level.price : 0;
  if (price == 0) return false;
  // Any comparison other than ">=" is taken as "<=".
  return c.comparison == ">=" ? price >= c.trigger : price <= c.trigger;
}

void TradingFloor::PushState(const ProfitLossOrder& order) const {
  PublishLocked(order.customer, {ProfitLossPushLine(business_, order)});
}

void TradingFloor::PushState(const ConditionOrder& order) const {
  PublishLocked(order.customer, {ConditionStatePushLine(business_, order)});
}

}  // namespace simbackend
