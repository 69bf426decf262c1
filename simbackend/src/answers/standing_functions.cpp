// Profit/loss and condition orders, and the answers to the condition orders'
// questions: checked for form here, kept and followed by the trading floor
// (trading_floor.h), whose pushes follow the answers.
#include <optional>
#include <utility>

#include "answers/functions.h"
#include "datafiles/record_kinds.h"

namespace simbackend {
namespace {

// 5473
constexpr std::size_t kOpeningNumberParameter = 5;
// Parameters of 5473, the profit/loss order placed against an existing opening order.
constexpr std::size_t kStopLossParameter = 6;
constexpr std::size_t kTakeProfitParameter = 7;
constexpr std::size_t kCloseMethodParameter = 8;
constexpr std::size_t kCloseDifferenceParameter = 9;
constexpr std::size_t kOpeningExchangeParameter = 11;
constexpr std::size_t kOpeningSeatParameter = 12;
constexpr std::size_t kPriceModeParameter = 13;
constexpr std::size_t kTriggerPriceCodeParameter = 14;
constexpr std::size_t kTriggerCountParameter = 15;
constexpr std::size_t kFloatingStopParameter = 16;
// 5477
constexpr std::size_t kContractParameter = 5;
constexpr std::size_t kExchangeParameter = 6;
constexpr std::size_t kSeatParameter = 7;
constexpr std::size_t kTradeCodeParameter = 8;
constexpr std::size_t kHedgeParameter = 9;
constexpr std::size_t kBuySellParameter = 10;
constexpr std::size_t kOpenCloseParameter = 11;
constexpr std::size_t kLotsParameter = 12;
constexpr std::size_t kPriceParameter = 13;
constexpr std::size_t kTriggerKindParameter = 14;
constexpr std::size_t kComparisonParameter = 15;
constexpr std::size_t kTriggerParameter = 16;
constexpr std::size_t kPriceTypeParameter = 17;
constexpr std::size_t kValidityParameter = 20;
constexpr std::size_t kGoOnParameter = 22;
constexpr std::size_t kAskFirstParameter = 23;
constexpr std::size_t kChoiceParameter = 24;
constexpr std::size_t kFirstCarriedParameter = 25;
constexpr std::size_t kSecondCarriedParameter = 26;
// 5482, 5483
constexpr std::size_t kConditionNumberParameter = 5;
constexpr std::size_t kQuestionParameter = 6;
constexpr std::size_t kReplyParameter = 7;

// A trigger count must lie in 1 to 99. An empty one is taken as "1".
constexpr std::int64_t kMaxTriggerCount = 99;

// A price or distance of the variety in ticks; empty or zero: 0.
std::optional<std::int64_t> TicksOrNone(const std::string& text, const Variety& variety) {
  // Any text made only of '0' and '.', including the empty text, "0" and "0.00", is zero ticks
  // without going through ParsePrice.
  if (text.find_first_not_of("0.") == std::string::npos) return 0;
  std::int64_t ticks = 0;
  // ParsePrice answers empty text on success, so any message means the text is not a price of the
  // variety.
  if (!ParsePrice("", text, variety, ticks).empty()) return std::nullopt;
  return ticks;
}

// A value of the profit/loss order in ticks, or its refusal.
std::optional<Refused> ReadTicks(const Request& request, std::size_t parameter, const Variety& variety,
                                 const std::string& what, std::int64_t& ticks) {
  // `ticks` is written only on success. The refusal quotes the text as given.
  const std::string& text = Parameter(request, parameter);
  const std::optional<std::int64_t> read = TicksOrNone(text, variety);
  if (!read) return Refused{kBadParameter, what + "'" + text + "'无效！"};
  ticks = *read;
  return std::nullopt;
}

// A code that may be empty, standing for `empty`.
std::optional<Refused> ReadCode(const Request& request, std::size_t parameter, const std::string& what,
                                const char* empty, std::initializer_list<const char*> codes, std::string& code) {
  // An empty parameter is replaced by `empty` before BadCode checks it against `codes`. Where
  // `empty` is "" (buy/sell, open/close, hedge, comparison), an empty parameter is checked as ""
  // itself.
  code = Parameter(request, parameter).empty() ? empty : Parameter(request, parameter);
  return BadCode(what, code, codes);
}

}  // namespace

// 5473. The opening order must exist for this customer and sit on the given exchange and, if one
// is given, seat. The four tick values and three codes are read in order, and the order is handed
// to the floor, which fills the answer's values.
Answer Functions::PlaceProfitLoss(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& numberText = Parameter(request, kOpeningNumberParameter);
  std::int64_t number = 0;
  // The opening order number must lie in 1 to kMaxNumber.
  if (!ParseWholeNumber("", numberText, 1, kMaxNumber, number).empty())
    return Refusal(request, kBadParameter, "开仓委托号'" + numberText + "'无效！");
  const std::string& exchange = Parameter(request, kOpeningExchangeParameter);
  const std::string& seat = Parameter(request, kOpeningSeatParameter);
  // The opening order's index and contract.
  const std::optional<std::pair<std::size_t, std::size_t>> opened =
      floor_.ReadBusiness([&](const DayBusiness& business) -> std::optional<std::pair<std::size_t, std::size_t>> {
        // FindOrder answers business.orders.size() when the customer has no order of that number.
        const std::size_t index = FindOrder(business, account->customer, number);
        if (index == business.orders.size()) return std::nullopt;
        const DayOrder& o = business.orders[index].order;
        // An empty seat matches any seat. The exchange is compared as the pointer FindExchange
        // returns against the contract's exchange, so an unknown exchange id never matches.
        if ((!seat.empty() && o.seat != seat) ||
            data_.FindExchange(exchange) != &data_.ExchangeOf(data_.contracts[o.contract]))
          return std::nullopt;
        return std::pair{index, o.contract};
      });
  // An unknown number, another seat and another exchange all get this same refusal.
  if (!opened) return Refusal(request, kNoSuchEntry, "开仓委托" + std::to_string(number) + "不存在！");
  const auto [opening, contract] = *opened;

  const Variety& variety = data_.VarietyOf(data_.contracts[contract]);
  ProfitLossOrder order;
  order.customer = account->customer;
  order.opening = opening;
  // Each read runs only while nothing has been refused, so the first bad value, in this order, is
  // the one reported.
  std::optional<Refused> refused = ReadTicks(request, kStopLossParameter, variety, "止损价", order.stopLoss);
  if (!refused) refused = ReadTicks(request, kTakeProfitParameter, variety, "止盈价", order.takeProfit);
  if (!refused) refused = ReadTicks(request, kCloseDifferenceParameter, variety, "平仓价差", order.closeDifference);
  if (!refused) refused = ReadTicks(request, kFloatingStopParameter, variety, "浮动止损", order.floatingStop);
  if (!refused) refused = ReadCode(request, kCloseMethodParameter, "平仓方式", "0", {"0", "1", "2"}, order.closeMethod);
  if (!refused) refused = ReadCode(request, kPriceModeParameter, "价格方式", "0", {"0", "1"}, order.priceMode);
  if (!refused)
    refused = ReadCode(request, kTriggerPriceCodeParameter, "触发价格", "0", {"0", "1"}, order.triggerPrice);
  if (refused) return Refusal(request, refused->code, refused->text);
  const std::string count =
      Parameter(request, kTriggerCountParameter).empty() ? "1" : Parameter(request, kTriggerCountParameter);
  if (!ParseWholeNumber("", count, 1, kMaxTriggerCount, order.triggerCount).empty())
    return Refusal(request, kBadParameter, "触发次数'" + count + "'无效！");
  // At least one of stop loss, take profit and floating stop must be non-zero. An empty text
  // counts as zero, as TicksOrNone reads it.
  if (order.stopLoss == 0 && order.takeProfit == 0 && order.floatingStop == 0)
    return Refusal(request, kBadParameter, "止损、止盈和浮动止损不能都为空！");

  std::vector<std::string> values;
  if ((refused = floor_.AddProfitLoss(std::move(order), values))) return Refusal(request, refused->code, refused->text);
  Answer answer = OneLine(AcceptedLine(request, values));
  // FollowStanding runs through answer.then rather than here, so it comes after the answer is
  // built.
  answer.then = [this] { floor_.FollowStanding(); };
  return answer;
}

// 5477. The contract, codes, lots, price and trigger are checked in turn. The trade code and seat
// come from TradeCodeOf, and close-today is checked against that code before the floor takes the
// order.
Answer Functions::PlaceCondition(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::size_t index = FindContractOf(request, kExchangeParameter, kContractParameter, refusal);
  if (index == BackendData::kNoContract) return OneLine(std::move(refusal));
  const Contract& contract = data_.contracts[index];
  const Variety& variety = data_.VarietyOf(contract);

  ConditionOrder order;
  order.customer = account->customer;
  order.contract = index;
  std::string ignored;
  std::string goOn;
  std::optional<Refused> refused = ReadCode(request, kBuySellParameter, "买卖方向", "", {"0", "1"}, order.buySell);
  if (!refused) refused = ReadCode(request, kOpenCloseParameter, "开平标志", "", {"0", "1", "2"}, order.openClose);
  if (!refused) refused = ReadCode(request, kHedgeParameter, "投机套保标志", "", {"0", "1"}, order.hedge);
  if (!refused)
    refused = ReadCode(request, kTriggerKindParameter, "触发价格", "0", {"0", "1", "2"}, order.triggerPrice);
  if (!refused) refused = ReadCode(request, kComparisonParameter, "触发条件", "", {">=", "<="}, order.comparison);
  // Price type and validity accept only "0" (or empty) and are read into `ignored`, so the order
  // does not keep them.
  if (!refused) refused = ReadCode(request, kPriceTypeParameter, "价格类型", "0", {"0"}, ignored);
  if (!refused) refused = ReadCode(request, kValidityParameter, "成交属性", "0", {"0"}, ignored);
  // goOn is kept only for the AddCondition call, as a bool that is true for "1".
  if (!refused) refused = ReadCode(request, kGoOnParameter, "条件满足确认", "0", {"0", "1"}, goOn);
  if (!refused) refused = ReadCode(request, kAskFirstParameter, "触发确认", "0", {"0", "1"}, order.askFirst);
  if (!refused) refused = ReadCode(request, kChoiceParameter, "拒绝处理", "1", {"1", "2"}, order.choice);
  if (refused) return Refusal(request, refused->code, refused->text);
  if (const std::optional<Refused> bad = BadOrderLots(Parameter(request, kLotsParameter), order.lots))
    return Refusal(request, bad->code, bad->text);
  // Price and trigger must both parse as prices of the variety and lie within the limits. Example:
  // limits of 3400 to 3600 ticks refuse a trigger of 3700, and the refusal names both limits.
  for (const auto& [parameter, ticks] :
       {std::pair{kPriceParameter, &order.price}, std::pair{kTriggerParameter, &order.trigger}}) {
    const std::string& text = Parameter(request, parameter);
    if (!ParsePrice("", text, variety, *ticks).empty() || *ticks < contract.lowerLimit || *ticks > contract.upperLimit)
      return Refusal(request, kBadParameter,
                     "价格'" + text + "'无效，应在涨跌停板（" + data_.PriceText(contract, contract.lowerLimit) + "至" +
                         data_.PriceText(contract, contract.upperLimit) + "）以内！");
  }
  const TradeCode* code = TradeCodeOf(request, contract.exchange, order.hedge, Parameter(request, kTradeCodeParameter),
                                      Parameter(request, kSeatParameter), refusal);
  if (code == nullptr) return OneLine(std::move(refusal));
  // Checked only after the trade code is known, since the check needs the code found above.
  if ((refused = CloseTodayRefused(contract, *code, order.openClose)))
    return Refusal(request, refused->code, refused->text);
  order.tradeCode = code->code;
  order.seat = code->seat;
  // The two carried values are stored as given, without any check.
  order.carried[0] = Parameter(request, kFirstCarriedParameter);
  order.carried[1] = Parameter(request, kSecondCarriedParameter);

  std::vector<std::string> values;
  if ((refused = floor_.AddCondition(std::move(order), goOn == "1", values)))
    return Refusal(request, refused->code, refused->text);
  Answer answer = OneLine(AcceptedLine(request, values));
  answer.then = [this] { floor_.FollowStanding(); };
  return answer;
}

// 5482 answers a question of kind 1; 5483 below uses kind 2. Both go through AnswerQuestion.
Answer Functions::ConfirmCondition(const Request& request, Session&) { return AnswerQuestion(request, 1); }

Answer Functions::ChooseConditionAction(const Request& request, Session&) { return AnswerQuestion(request, 2); }

Answer Functions::AnswerQuestion(const Request& request, int kind) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& number = Parameter(request, kConditionNumberParameter);
  const std::string& question = Parameter(request, kQuestionParameter);
  const std::string& reply = Parameter(request, kReplyParameter);
  // The floor judges the number, question and reply, so an unknown condition order or question is
  // refused there.
  if (const std::optional<Refused> refused = floor_.AnswerQuestion(account->customer, number, question, kind, reply))
    return Refusal(request, refused->code, refused->text);
  // The answer echoes the condition number, the question and the reply.
  Answer answer = OneLine(AcceptedLine(request, {number, question, reply}));
  answer.then = [this] { floor_.FollowStanding(); };
  return answer;
}

}  // namespace simbackend
