// Orders and their cancels: checked for form here, entered and followed by
// the trading floor (trading_floor.h), whose pushes follow the answers.
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "answers/functions.h"
#include "answers/order_lines.h"
#include "datafiles/record_kinds.h"

namespace simbackend {
namespace {

// 5011
constexpr std::size_t kExchangeParameter = 5;
// Positions read with Parameter(request, index) for an order; the kind sits at 20, and positions
// 17 to 19 are not read by this code.
constexpr std::size_t kContractParameter = 6;
constexpr std::size_t kBuySellParameter = 7;
constexpr std::size_t kOpenCloseParameter = 8;
constexpr std::size_t kHedgeParameter = 9;
constexpr std::size_t kLotsParameter = 10;
constexpr std::size_t kPriceParameter = 11;
constexpr std::size_t kTradeCodeParameter = 12;
constexpr std::size_t kSeatParameter = 13;
constexpr std::size_t kPriceTypeParameter = 14;
constexpr std::size_t kValidityParameter = 15;
constexpr std::size_t kTriggerParameter = 16;
constexpr std::size_t kKindParameter = 20;
// 5010
constexpr std::size_t kQueriedNumberParameter = 5;
// OrderState puts no condition on seat or exchange when these parameters are empty.
constexpr std::size_t kQueriedSeatParameter = 6;
constexpr std::size_t kQueriedExchangeParameter = 7;
// 5012
constexpr std::size_t kOrderNumberParameter = 12;
// CancelOrder reads the seat from position 16 and falls back on position 15 only when 16 is empty.
constexpr std::size_t kCancelSeatParameter = 15;
constexpr std::size_t kOrderSeatParameter = 16;

// The order's codes and lots.
std::optional<Refused> ReadSides(const Request& request, TradingFloor::OrderRequest& order) {
  order.buySell = Parameter(request, kBuySellParameter);
  order.openClose = Parameter(request, kOpenCloseParameter);
  order.hedge = Parameter(request, kHedgeParameter);
  // All three BadCode checks are built before the loop runs, but the first refusal in list order
  // is returned, so a bad buy/sell code is reported ahead of a bad hedge code.
  for (auto& bad :
       {BadCode("买卖方向", order.buySell, {"0", "1"}), BadCode("开平标志", order.openClose, {"0", "1", "2"}),
        BadCode("投机套保标志", order.hedge, {"0", "1"})})
    if (bad) return bad;
  // BadOrderLots both checks the lots text and stores the lots in order.lots; its result is the
  // function's result.
  return BadOrderLots(Parameter(request, kLotsParameter), order.lots);
}

// The order's kind: a plain order (also when empty) or the opening order of
// a profit/loss order.
std::optional<Refused> ReadKind(const Request& request, TradingFloor::OrderRequest& order) {
  const std::string& kind = Parameter(request, kKindParameter);
  // An absent kind becomes kPlainOrder before the check, so only a non-empty unknown kind is
  // refused.
  order.kind = kind.empty() ? kPlainOrder : kind;
  return BadCode("委托类型", order.kind, {kPlainOrder, kProfitLossOrderKind});
}

// The order's price type and validity, which must make an order type of
// its exchange; empty ones stand for a limit order of the day.
std::optional<Refused> ReadOrderType(const BackendData& data, const Contract& contract, const Request& request,
                                     TradingFloor::OrderRequest& order) {
  const std::string& priceType = Parameter(request, kPriceTypeParameter);
  const std::string& validity = Parameter(request, kValidityParameter);
  order.priceType = priceType.empty() ? kLimitPrice : priceType;
  order.validity = validity.empty() ? kGoodForDay : validity;
  // Only the exchange's accepted pairs of price type and validity decide; the defaults filled in
  // above stay in the order even when it is refused.
  if (data.TakesOrderType(contract.exchange, order.priceType, order.validity)) return std::nullopt;
  return Refused{kNotTaken, data.ExchangeOf(contract).name + "不接受价格类型为" + order.priceType + "、成交属性为" +
                                order.validity + "的委托！"};
}

// A price of the request, on the tick grid within the price limits; `name`
// says which in a refusal.
std::optional<Refused> ReadLimitedPrice(const BackendData& data, const Contract& contract, const std::string& price,
                                        const std::string& name, std::int64_t& ticks) {
  // ParsePrice signals failure with a non-empty text, which is dropped here for a refusal that
  // carries `name` and the raw text.
  if (!ParsePrice("", price, data.VarietyOf(contract), ticks).empty())
    return Refused{kBadParameter, name + "'" + price + "'无效！"};
  // Both limits are inclusive, so a price exactly at the upper or lower limit is accepted.
  if (ticks < contract.lowerLimit || ticks > contract.upperLimit)
    return Refused{kPriceBeyondLimits, name + price + "超出涨跌停板（" + data.PriceText(contract, contract.lowerLimit) +
                                           "至" + data.PriceText(contract, contract.upperLimit) + "）！"};
  return std::nullopt;
}

// A limit order's price (a limit stop's too). A market order may fill up to
// the price limit in its direction, and is priced there.
std::optional<Refused> ReadPrice(const BackendData& data, const Contract& contract, const Request& request,
                                 TradingFloor::OrderRequest& order) {
  if (!IsLimitType(order.priceType)) {
    // Buy code "0" takes the upper limit and sell the lower: with limits 4800 and 5200, a market
    // sell is priced at 4800; the price parameter is not read.
    order.price = order.buySell == "0" ? contract.upperLimit : contract.lowerLimit;
    return std::nullopt;
  }
  return ReadLimitedPrice(data, contract, Parameter(request, kPriceParameter), "委托价格", order.price);
}

// A stop or take-profit order's trigger price; the other types have none.
std::optional<Refused> ReadTrigger(const BackendData& data, const Contract& contract, const Request& request,
                                   TradingFloor::OrderRequest& order) {
  // For other price types order.trigger is left as it was.
  if (!IsTriggeredType(order.priceType)) return std::nullopt;
  return ReadLimitedPrice(data, contract, Parameter(request, kTriggerParameter), "触发价格", order.trigger);
}

// The answer's field 5 on: 5 customer, 6 order number, 7 contract, 8 state,
// 9 state text, 10 buy/sell, 11 lots, 12 lots filled, 13 average fill
// price, 14 cancel time, 15 exchange id, 16 order seat.
std::vector<std::string> CancelValues(const BackendData& data, const BookOrder& book, const OrderProgress& progress) {
  const DayOrder& o = book.order;
  const Contract& contract = data.contracts[o.contract];
  return {o.customer,
          std::to_string(o.number),
          contract.code,
          o.state,
          OrderStateText(o.state),
          o.buySell,
          std::to_string(o.lots),
          std::to_string(progress.filled),
          AveragePriceText(progress),
          o.cancelTime,
          data.ExchangeOf(contract).id,
          o.seat};
}

// The order number of a parameter, which may come padded with zeros.
std::optional<std::int64_t> OrderNumberOf(const std::string& text) {
  std::int64_t number = 0;
  // Only whole numbers from 1 to kMaxNumber pass, so "000123" gives 123 while "0" or text that
  // does not parse gives nullopt.
  if (!ParseWholeNumber("", text, 1, kMaxNumber, number).empty()) return std::nullopt;
  return number;
}

}  // namespace

Answer Functions::OrderState(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& numberText = Parameter(request, kQueriedNumberParameter);
  const std::optional<std::int64_t> number = OrderNumberOf(numberText);
  if (!number) return Refusal(request, kBadParameter, "委托单号'" + numberText + "'无效！");
  const std::string& seat = Parameter(request, kQueriedSeatParameter);
  const std::string& exchange = Parameter(request, kQueriedExchangeParameter);
  // The values are built inside the ReadBusiness callback and only copied strings leave it, so no
  // reference into `business` is used after the call.
  const std::optional<std::vector<std::string>> values =
      floor_.ReadBusiness([&](const DayBusiness& business) -> std::optional<std::vector<std::string>> {
        // An index not below orders.size() means FindOrder found no such order for this customer;
        // the first test of `found` catches it.
        const std::size_t index = FindOrder(business, account->customer, *number);
        const bool found =
            index < business.orders.size() && (seat.empty() || business.orders[index].order.seat == seat) &&
            (exchange.empty() ||
             data_.FindExchange(exchange) == &data_.ExchangeOf(data_.contracts[business.orders[index].order.contract]));
        if (!found) return std::nullopt;
        const BookOrder& book = business.orders[index];
        const DayOrder& o = book.order;
        const OrderProgress progress = ProgressOf(data_, business, index);
        return std::vector<std::string>{std::to_string(o.number),
                                        o.seat,
                                        data_.ExchangeOf(data_.contracts[o.contract]).id,
                                        o.state,
                                        std::to_string(progress.filled),
                                        std::to_string(progress.working),
                                        OrderStateText(o.state),
                                        data_.contracts[o.contract].code,
                                        std::to_string(o.lots),
                                        o.cancelTime,
                                        std::to_string(book.stateSequence)};
      });
  // A seat or exchange that does not match gives the same no-such-entry refusal as an unknown
  // number.
  if (!values) return Refusal(request, kNoSuchEntry, "委托单" + std::to_string(*number) + "不存在！");
  return OneLine(AcceptedLine(request, *values));
}

Answer Functions::SendOrder(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  // CountRequest is asked before any order parameter is read; when it refuses, the request is
  // refused with NotKept().
  if (!floor_.CountRequest(account->customer, request.Sequence())) return Refusal(request, NotKept());
  const std::size_t index = FindContractOf(request, kExchangeParameter, kContractParameter, refusal);
  if (index == BackendData::kNoContract) return OneLine(std::move(refusal));
  const Contract& contract = data_.contracts[index];

  TradingFloor::OrderRequest order;
  order.customer = account->customer;
  order.contract = index;
  order.requestSequence = request.Sequence();
  // The readers run in this order and stop at the first refusal: ReadPrice and ReadTrigger need
  // order.priceType from ReadOrderType, and ReadPrice needs order.buySell from ReadSides.
  std::optional<Refused> refused = ReadSides(request, order);
  if (!refused) refused = ReadKind(request, order);
  if (!refused) refused = ReadOrderType(data_, contract, request, order);
  if (!refused) refused = ReadPrice(data_, contract, request, order);
  if (!refused) refused = ReadTrigger(data_, contract, request, order);
  if (refused) return Refusal(request, refused->code, refused->text);
  // TradeCodeOf needs order.hedge, so it can run only after ReadSides has succeeded.
  const TradeCode* code = TradeCodeOf(request, contract.exchange, order.hedge, Parameter(request, kTradeCodeParameter),
                                      Parameter(request, kSeatParameter), refusal);
  if (code == nullptr) return OneLine(std::move(refusal));
  // The close-today check needs the seat of the resolved trade code, so it follows TradeCodeOf.
  if ((refused = CloseTodayRefused(contract, *code, order.openClose)))
    return Refusal(request, refused->code, refused->text);
  order.tradeCode = code->code;
  order.seat = code->seat;

  BookOrder entered;
  OrderProgress progress;
  // Enter fills `entered` and `progress`, which feed the accepted line; on refusal neither is
  // used.
  if ((refused = floor_.Enter(order, entered, progress))) return Refusal(request, refused->code, refused->text);
  Answer answer = OneLine(AcceptedLine(request, OrderAnswerValues(data_, entered, progress)));
  // Taking the order is deferred to answer.then, with customer and number copied into the lambda;
  // it also captures `this`, so this Functions object must outlive the answer.
  answer.then = [this, customer = entered.order.customer, number = entered.order.number] {
    floor_.Take(customer, number);
  };
  return answer;
}

Answer Functions::CancelOrder(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& numberText = Parameter(request, kOrderNumberParameter);
  const std::optional<std::int64_t> number = OrderNumberOf(numberText);
  if (!number) return Refusal(request, kBadParameter, "委托单号'" + numberText + "'无效！");
  // The seat given to Cancel is position 16 when filled, otherwise position 15, which may be empty
  // too.
  const std::string& orderSeat = Parameter(request, kOrderSeatParameter).empty()
                                     ? Parameter(request, kCancelSeatParameter)
                                     : Parameter(request, kOrderSeatParameter);
  BookOrder cancelled;
  OrderProgress progress;
  std::string push;
  // Cancel fills `cancelled`, `progress` and `push` only for use on success; a refusal returns
  // before any of them is read.
  if (const std::optional<Refused> refused =
          floor_.Cancel(account->customer, *number, orderSeat, false, cancelled, progress, push))
    return Refusal(request, refused->code, refused->text);
  Answer answer = OneLine(AcceptedLine(request, CancelValues(data_, cancelled, progress)));
  // `push` is captured by copy because the local string ends with this call; the deferred step
  // publishes it to the customer and then calls FollowStanding.
  answer.then = [this, customer = account->customer, push] {
    floor_.Publish(customer, {push});
    floor_.FollowStanding();
  };
  return answer;
}

std::optional<Refused> Functions::CloseTodayRefused(const Contract& contract, const TradeCode& code,
                                                    const std::string& openClose) const {
  // Only open/close code "2" is checked, and it passes when the code's seat has closeToday "1";
  // every other code passes untouched.
  if (openClose != "2" || data_.FindSeat(code.seat)->closeToday == "1") return std::nullopt;
  return Refused{kNotTaken, data_.ExchangeOf(contract).name + "不接受平今委托，请以平仓委托平仓！"};
}

const TradeCode* Functions::TradeCodeOf(const Request& request, std::size_t exchange, const std::string& hedge,
                                        const std::string& tradeCode, const std::string& seat,
                                        std::string& refusal) const {
  // The customer here is the request's customer field, not the account found by Trader.
  const std::string& customer = request.Field(kCustomerField);
  const std::string& exchangeName = data_.exchanges[exchange].name;
  const TradeCode* code = nullptr;
  if (tradeCode.empty()) {
    // With no code given, the customer's code for this exchange and hedge is taken, and having
    // none is a refusal.
    code = data_.TradeCodeFor(customer, exchange, hedge);
    if (code == nullptr) {
      refusal = RefusedLine(&request, kNotTaken, "客户" + customer + "在" + exchangeName + "没有可用的交易编码！");
      return nullptr;
    }
  } else {
    // A given code must belong to this customer on this exchange; a code of another customer or
    // exchange is a bad parameter.
    const auto found = std::find_if(data_.tradeCodes.begin(), data_.tradeCodes.end(), [&](const TradeCode& c) {
      return c.customer == customer && c.exchange == exchange && c.code == tradeCode;
    });
    if (found == data_.tradeCodes.end()) {
      refusal = RefusedLine(&request, kBadParameter,
                            "交易编码" + tradeCode + "不是客户" + customer + "在" + exchangeName + "的交易编码！");
      return nullptr;
    }
    if (!found->Takes(hedge)) {
      refusal = RefusedLine(&request, kNotTaken, "交易编码" + tradeCode + "不能做" + HedgeText(hedge) + "交易！");
      return nullptr;
    }
    // The pointer points into data_.tradeCodes and stays valid only while that vector is
    // unchanged.
    code = &*found;
  }
  // An empty seat parameter accepts the code's own seat; a given one must equal it exactly.
  if (!seat.empty() && seat != code->seat) {
    refusal = RefusedLine(&request, kBadParameter, "席位" + seat + "不是交易编码" + code->code + "的席位！");
    return nullptr;
  }
  return code;
}

}  // namespace simbackend
