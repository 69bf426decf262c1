/*
 * Builds the texts the back end sends about standing profit/loss and condition orders: answer
 * values laid out as numbered fields, and 15003 push lines started by PushHead and ended by Line.
 * Each builder reads one standing order together with the day's business, where the linked book
 * order is found by its index into business.orders, and the back-end data, which supplies the
 * contract, the exchange and price texts. An index of kNoOrder means no linked order and gives an
 * empty field. Nothing is changed: each call only formats the state it is given.
 */
#include "answers/standing_lines.h"

#include "answers/order_lines.h"
#include "floor/day_clock.h"
#include "network/numbered_fields.h"

namespace simbackend {
namespace {

// Turns an index into business.orders into that order's number as text. kNoOrder gives an empty
// string, so an order not yet placed leaves its field blank. Any other index is used without a
// range check, so it must be valid.
std::string OrderNumberOf(const DayBusiness& business, std::size_t order) {
  return order == kNoOrder ? std::string() : std::to_string(business.orders[order].order.number);
}

// A price of the contract, or nothing for 0.
std::string PriceOrNothing(const BackendData& data, const Contract& contract, std::int64_t ticks) {
  return ticks == 0 ? std::string() : data.PriceText(contract, ticks);
}

// Names the price that a condition watches, for the description text. Codes "1" and "2" each have
// their own name, and every other code, including an empty one, gets the third name.
std::string PriceName(const std::string& triggerPrice) {
  return triggerPrice == "1" ? "买一价" : triggerPrice == "2" ? "卖一价" : "最新价";
}

}  // namespace

// Fills 36 numbered fields and returns the fields from 5 on. Contract, exchange, seat, buy/sell
// and hedge come from the opening order at p.opening, which must be a valid index. Filled lots and
// the average price come from ProgressOf over that same order. Stop-loss, take-profit, difference,
// floating-stop, stop and take prices that are 0 ticks leave their fields empty. The opening
// order's seat is written twice, to fields 9 and 33.
std::vector<std::string> ProfitLossAnswerValues(const BackendData& data, const DayBusiness& business,
                                                const ProfitLossOrder& p, const std::string& tradingDay) {
  const BookOrder& opening = business.orders[p.opening];
  const DayOrder& o = opening.order;
  const Contract& contract = data.contracts[o.contract];
  const OrderProgress progress = ProgressOf(data, business, p.opening);
  return NumberedFields(36)
      .Set(5, p.number)
      .Set(6, std::to_string(o.number))
      .Set(7, p.customer)
      .Set(8, contract.code)
      .Set(9, o.seat)
      .Set(10, PriceOrNothing(data, contract, p.stopLoss))
      .Set(11, PriceOrNothing(data, contract, p.takeProfit))
      .Set(12, PriceOrNothing(data, contract, p.closeDifference))
      .Set(13, PriceOrNothing(data, contract, p.floatingStop))
      .Set(14, data.ExchangeOf(contract).id)
      .Set(15, o.tradeCode)
      .Set(16, std::to_string(progress.filled))
      .Set(17, AveragePriceText(progress))
      .Set(18, PriceOrNothing(data, contract, p.stopPrice))
      .Set(19, PriceOrNothing(data, contract, p.takePrice))
      .Set(20, KeptCode(p.state))
      .Set(21, StateText(p.state))
      .Set(22, p.time)
      .Set(23, p.closeMethod)
      .Set(24, OrderNumberOf(business, p.closing))
      .Set(25, p.triggerTime)
      .Set(26, p.message)
      .Set(27, o.buySell)
      .Set(28, o.hedge)
      .Set(29, p.priceMode)
      .Set(30, std::to_string(p.triggerCount))
      .Set(31, tradingDay)
      .Set(32, p.triggerPrice)
      .Set(33, o.seat)
      .From(5);
}

// Field 11 reads the opening order without a kNoOrder check, so p.opening must name a real order.
// The closing order is not part of this push.
std::string ProfitLossPushLine(const DayBusiness& business, const ProfitLossOrder& p) {
  return PushHead(kStandingOrderPush, 14)
      .Set(8, p.customer)
      .Set(9, kStatePushKind)
      .Set(10, p.number)
      .Set(11, std::to_string(business.orders[p.opening].order.number))
      .Set(12, PushedCode(p.state))
      .Set(14, std::string("ZSZY#") + StateText(p.state) + "#")
      .Line();
}

// Unlike the profit/loss answer, the contract is taken from the condition order itself, because
// the order at c.order may not exist yet. Fields 6 and 10 stay empty while c.order is kNoOrder.
// Fields 21, 22, 31 to 38, 40 and 43 are never set here.
std::vector<std::string> ConditionAnswerValues(const BackendData& data, const DayBusiness& business,
                                               const ConditionOrder& c, const std::string& tradingDay,
                                               bool alreadyMet) {
  const Contract& contract = data.contracts[c.contract];
  const std::string order = OrderNumberOf(business, c.order);
  // Joins the condition's parts in a fixed order: price name, comparison, trigger price, a fixed
  // joining text, buy/sell text, open/close text, contract code, lots, a fixed text, then the
  // order price. Both prices go through PriceText, so they carry the variety's decimals.
  const std::string description = PriceName(c.triggerPrice) + c.comparison + data.PriceText(contract, c.trigger) +
                                  "时" + BuySellText(c.buySell) + OpenCloseText(c.openClose) + contract.code +
                                  std::to_string(c.lots) + "手，价格" + data.PriceText(contract, c.price);
  return NumberedFields(45)
      .Set(5, c.number)
      .Set(6, order)
      .Set(7, data.ExchangeOf(contract).id)
      .Set(8, c.seat)
      .Set(9, contract.code)
      .Set(10, c.order == kNoOrder ? std::string() : business.orders[c.order].order.state)
      .Set(11, c.buySell)
      .Set(12, c.openClose)
      .Set(13, c.hedge)
      .Set(14, data.PriceText(contract, c.price))
      .Set(15, std::to_string(c.lots))
      .Set(16, c.customer)
      .Set(17, kLimitPrice)
      .Set(18, c.time)
      .Set(19, c.triggerTime)
      .Set(20, c.tradeCode)
      .Set(23, KeptCode(c.state))
      .Set(24, description)
      .Set(25, c.message)
      .Set(26, StateText(c.state))
      .Set(27, c.triggerPrice)
      .Set(28, c.comparison)
      .Set(29, data.PriceText(contract, c.trigger))
      .Set(30, tradingDay)
      .Set(39, alreadyMet ? "1" : "0")
      .Set(41, c.askFirst)
      .Set(42, c.choice)
      .Set(44, c.carried[0])
      .Set(45, c.carried[1])
      .From(5);
}

// Uses the same layout as the profit/loss push, with two differences. Field 14 carries the bare
// state text with no prefix, and field 11 stays empty until the condition has placed an order.
std::string ConditionStatePushLine(const DayBusiness& business, const ConditionOrder& c) {
  return PushHead(kStandingOrderPush, 14)
      .Set(8, c.customer)
      .Set(9, kStatePushKind)
      .Set(10, c.number)
      .Set(11, OrderNumberOf(business, c.order))
      .Set(12, PushedCode(c.state))
      .Set(14, StateText(c.state))
      .Line();
}

// The kind comes from c.questionKind. A value of 2 makes a choice question, which also carries
// c.choice in field 13. Any other value makes a confirmation question, with field 13 empty. Field
// 11 carries c.question where the state push carries an order number.
std::string ConditionQuestionLine(const ConditionOrder& c, const std::string& text) {
  const bool choice = c.questionKind == 2;
  return PushHead(kStandingOrderPush, 14)
      .Set(8, c.customer)
      .Set(9, choice ? kChoiceQuestion : kConfirmationQuestion)
      .Set(10, c.number)
      .Set(11, c.question)
      .Set(12, PushedCode(c.state))
      .Set(13, choice ? c.choice : std::string())
      .Set(14, text)
      .Line();
}

}  // namespace simbackend
