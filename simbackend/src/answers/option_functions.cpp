// Option exercise and abandon applications: checked for form here, entered
// by the trading floor against the positions, their pushes following the
// answers.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "answers/functions.h"
#include "answers/order_lines.h"
#include "datafiles/record_kinds.h"
#include "floor/free_lots.h"

namespace simbackend {
namespace {

// 5240
constexpr std::size_t kExchangeParameter = 5;
constexpr std::size_t kContractParameter = 6;
constexpr std::size_t kBuySellParameter = 7;
constexpr std::size_t kHedgeParameter = 8;
constexpr std::size_t kLotsParameter = 9;
constexpr std::size_t kTradingCodeParameter = 10;
constexpr std::size_t kSeatParameter = 11;
constexpr std::size_t kTypeParameter = 12;
// 5241
constexpr std::size_t kNumberParameter = 5;
constexpr std::size_t kCancelExchangeParameter = 8;
// 5244
constexpr std::size_t kFirstDayParameter = 5;
constexpr std::size_t kLastDayParameter = 6;
// 5243
constexpr std::size_t kAbandonExchangeParameter = 6;
constexpr std::size_t kAbandonContractParameter = 7;
constexpr std::size_t kAbandonLotsParameter = 8;

// Frozen amounts of an application: exercising freezes lots, not money.
constexpr const char* kNoAmount = "0.00";

// The values of an answer's fields from field 5 to `last`, empty where `fields` has none.
std::vector<std::string> AnswerValues(const std::map<std::size_t, std::string>& fields, std::size_t last) {
  std::vector<std::string> values;
  for (std::size_t field = 5; field <= last; ++field) {
    const auto found = fields.find(field);
    values.push_back(found == fields.end() ? std::string() : found->second);
  }
  return values;
}

// Fields 5 to 15, which the answers of 5240 and 5241 share.
std::map<std::size_t, std::string> ApplicationFields(const ExerciseApplication& a) {
  // Keys are answer field numbers, and SentValues and CancelledValues add their own fields above
  // 15.
  return {{5, a.customer},     {6, a.number},     {7, a.exchange},  {8, a.contract},
          {9, a.state},        {10, a.buySell},   {11, a.hedge},    {12, std::to_string(a.lots)},
          {13, a.tradingCode}, {14, a.orderTime}, {15, a.applyTime}};
}

std::vector<std::string> SentValues(const ExerciseApplication& a) {
  std::map<std::size_t, std::string> fields = ApplicationFields(a);
  // insert keeps any existing key unchanged, so these numbers must not repeat 5 to 15. Both frozen
  // amounts, at 34 and 35, read 0.00.
  fields.insert({{16, a.seat}, {19, a.cancelTime}, {25, a.orderSeat}, {34, kNoAmount}, {35, kNoAmount}, {38, a.type}});
  return AnswerValues(fields, 38);
}

std::vector<std::string> CancelledValues(const ExerciseApplication& a) {
  std::map<std::size_t, std::string> fields = ApplicationFields(a);
  // A cancel answer ends at field 25: the cancel time sits at 16 and the type at 25, unlike the
  // send answer.
  fields.insert({{16, a.cancelTime}, {20, a.orderSeat}, {25, a.type}});
  return AnswerValues(fields, 25);
}

}  // namespace

Answer Functions::SendExercise(const Request& request, Session&) {
  std::string refusal;
  const Contract* const option =
      FindOption(request, Parameter(request, kExchangeParameter), Parameter(request, kContractParameter), refusal);
  // FindOption fills `refusal` when it finds no option, and that refusal is the whole answer.
  if (option == nullptr) return OneLine(std::move(refusal));
  ExerciseApplication application;
  application.type = Parameter(request, kTypeParameter);
  // The type is checked before buy/sell, hedge and lots, so a request with several bad fields is
  // refused for its type.
  if (application.type != kExercise && application.type != kAbandon)
    return Refusal(request, kBadParameter, "执行类型'" + application.type + "'无效！");
  // Only a long position can be exercised.
  application.buySell = Parameter(request, kBuySellParameter);
  if (application.buySell != "0") return Refusal(request, kBadParameter, "只有买入持仓可以申请执行或放弃执行！");
  application.hedge = Parameter(request, kHedgeParameter);
  if (application.hedge != "0" && application.hedge != "1")
    return Refusal(request, kBadParameter, "投机套保标志'" + application.hedge + "'无效！");
  // Lots must be a whole number from 1 to kMaxApplicationLots, and ParseWholeNumber signals
  // failure with a nonempty text.
  if (!ParseWholeNumber("", Parameter(request, kLotsParameter), 1, kMaxApplicationLots, application.lots).empty())
    return Refusal(request, kBadParameter, "委托手数'" + Parameter(request, kLotsParameter) + "'无效！");
  application.customer = request.Field(kCustomerField);
  // Exchange and contract come from the found option, not the parameters, so the application
  // carries their stored forms.
  application.exchange = data_.ExchangeOf(*option).id;
  application.contract = option->code;
  // The account's trade code and seat at the exchange where the request
  // leaves them out, as for an order.
  const TradeCode* code =
      TradeCodeOf(request, option->exchange, application.hedge, Parameter(request, kTradingCodeParameter),
                  Parameter(request, kSeatParameter), refusal);
  if (code == nullptr) return OneLine(std::move(refusal));
  application.tradingCode = code->code;
  application.seat = code->seat;
  application.orderSeat = code->seat;
  // Applied hands the application to the floor, and SentValues turns the entered application into
  // the answer's fields 5 to 38.
  return Applied(request, std::move(application), SentValues);
}

Answer Functions::CancelExercise(const Request& request, Session&) {
  const std::string& number = Parameter(request, kNumberParameter);
  const Exchange* const exchange = data_.FindExchange(Parameter(request, kCancelExchangeParameter));
  // Application numbers are written in one decimal form; a request may pad them.
  std::int64_t value = 0;
  // A missing exchange or a number that is not a positive whole number is answered as a
  // nonexistent application. Parsing and printing again turns 0042 into 42 before the floor looks
  // it up.
  if (exchange == nullptr || !ParseWholeNumber("", number, 1, kMaxNumber, value).empty())
    return Refusal(request, kNoSuchEntry, "期权执行申请" + number + "不存在！");
  const std::string& customer = request.Field(kCustomerField);
  ExerciseApplication cancelled;
  std::string push;
  if (const std::optional<Refused> refused =
          floor_.CancelApplication(customer, std::to_string(value), exchange->id, cancelled, push))
    return Refusal(request, refused->code, refused->text);
  // The answer shows the application as the floor returns it after cancelling.
  Answer answer = OneLine(AcceptedLine(request, CancelledValues(cancelled)));
  // The push is sent through `then`, after the answer. The lambda copies `customer` and `push`
  // because it outlives this function's locals.
  answer.then = [this, customer, push] { floor_.Publish(customer, {push}); };
  return answer;
}

Answer Functions::ApplyAbandon(const Request& request, Session&) {
  std::string refusal;
  const std::string& code = Parameter(request, kAbandonContractParameter);
  const Contract* const option = FindOption(request, Parameter(request, kAbandonExchangeParameter), code, refusal);
  if (option == nullptr) return OneLine(std::move(refusal));
  std::int64_t lots = 0;
  // Same lot range as an exercise application, refused with the abandon quantity in the text.
  if (!ParseWholeNumber("", Parameter(request, kAbandonLotsParameter), 1, kMaxApplicationLots, lots).empty())
    return Refusal(request, kBadParameter, "放弃数量'" + Parameter(request, kAbandonLotsParameter) + "'无效！");
  // The first position of the option that has the lots free, else the first at all.
  const std::string today = floor_.TradingDay();
  // Both day bounds are today's trading day, so only options whose exercise date is today are
  // considered.
  std::vector<AbandonableRow> rows = Abandonable(request.Field(kCustomerField), today, today);
  // Rows of other contracts are dropped by comparing the contract's address with the option
  // FindOption returned.
  std::erase_if(rows, [&](const AbandonableRow& row) { return &data_.contracts[row.position.contract] != option; });
  if (rows.empty()) return Refusal(request, kNoPosition, "合约" + code + "没有可放弃执行的持仓！");
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const AbandonableRow& row) { return row.free >= lots; });
  // With rows of 3 and 10 free lots, a request for 5 picks the second, and a request for 20 falls
  // back to the first.
  const PositionKey position = (found == rows.end() ? rows.front() : *found).position;
  ExerciseApplication application;
  application.customer = position.customer;
  application.exchange = data_.ExchangeOf(*option).id;
  application.contract = option->code;
  application.buySell = "0";
  application.hedge = position.hedge;
  application.lots = lots;
  application.tradingCode = position.tradeCode;
  application.seat = position.seat;
  application.orderSeat = position.seat;
  application.type = kAbandon;
  // The answer is the position's row as the application leaves it.
  return Applied(request, std::move(application), [&](const ExerciseApplication&) {
    for (AbandonableRow& row : Abandonable(position.customer, today, today))
      if (row.position.contract == position.contract && row.position.hedge == position.hedge &&
          row.position.tradeCode == position.tradeCode && row.position.seat == position.seat)
        return std::move(row.values);
    return std::vector<std::string>();
  });
}

Answer Functions::AbandonableOptions(const Request& request, Session&) {
  std::vector<std::vector<std::string>> rows;
  // Here the day bounds come from the request, and an empty bound means no bound.
  for (AbandonableRow& row : Abandonable(request.Field(kCustomerField), Parameter(request, kFirstDayParameter),
                                         Parameter(request, kLastDayParameter)))
    rows.push_back(std::move(row.values));
  return RowsAnswer(request, rows);
}

Answer Functions::Applied(const Request& request, ExerciseApplication application,
                          const std::function<std::vector<std::string>(const ExerciseApplication&)>& values) {
  ExerciseApplication entered;
  std::string push;
  // On refusal nothing is published. On success the entered application, not the one requested,
  // drives both the answer and the push's customer.
  if (const std::optional<Refused> refused = floor_.Apply(std::move(application), entered, push))
    return Refusal(request, refused->code, refused->text);
  Answer answer = OneLine(AcceptedLine(request, values(entered)));
  // `entered` ends with this call, so its customer is copied into the lambda.
  answer.then = [this, customer = entered.customer, push] { floor_.Publish(customer, {push}); };
  return answer;
}

std::vector<Functions::AbandonableRow> Functions::Abandonable(const std::string& customer, const std::string& first,
                                                              const std::string& last) const {
  // ReadDay supplies the customer's day business and account day, and the rows are built inside
  // the callback and returned through it.
  return floor_.ReadDay(customer, [&](const DayBusiness& business, const AccountDay& day) {
    return AbandonableRows(business, day, customer, first, last);
  });
}

std::vector<Functions::AbandonableRow> Functions::AbandonableRows(const DayBusiness& business, const AccountDay& day,
                                                                  const std::string& customer, const std::string& first,
                                                                  const std::string& last) const {
  const std::string today = floor_.TradingDay();
  std::vector<AbandonableRow> rows;
  // One row per distinct position key of a long option detail. Later details of the same key are
  // skipped, but the held and sold sums below cover them all.
  for (const HeldDetail& d : day.details) {
    const Contract& option = data_.contracts[d.contract];
    // Dates of eight digits compare as texts; an empty bound is no bound.
    if (option.kind != ContractKind::kOption || d.buySell != "0" || option.exerciseDate.empty() ||
        (!first.empty() && option.exerciseDate < first) || (!last.empty() && option.exerciseDate > last))
      continue;
    // Only seats whose exercise instructions are kAbandon or "3" give rows.
    const std::string instructions = data_.ExerciseInstructions(d.seat);
    if (instructions != kAbandon && instructions != "3") continue;
    const PositionKey position{customer, d.contract, "0", d.hedge, d.tradeCode, d.seat};
    if (std::any_of(rows.begin(), rows.end(), [&](const AbandonableRow& r) {
          return r.position.contract == d.contract && r.position.hedge == d.hedge &&
                 r.position.tradeCode == d.tradeCode && r.position.seat == d.seat;
        }))
      continue;
    // Long lots add to `held` and the rest to `sold`, across every detail of the same key.
    std::int64_t held = 0;
    std::int64_t sold = 0;
    for (const HeldDetail& other : day.details)
      if (other.contract == d.contract && other.hedge == d.hedge && other.tradeCode == d.tradeCode &&
          other.seat == d.seat)
        (other.buySell == "0" ? held : sold) += other.lots;
    std::int64_t applied = 0;
    // `applied` sums this position's abandon applications in state "a", matching the application's
    // order seat against the detail's seat.
    for (const ExerciseApplication& a : business.exercises)
      if (a.customer == customer && a.state == "a" && a.type == kAbandon && a.contract == option.code &&
          a.exchange == data_.ExchangeOf(option).id && a.tradingCode == d.tradeCode && a.orderSeat == d.seat &&
          a.hedge == d.hedge)
        applied += a.lots;
    // `free` feeds both the row's `free` member, which ApplyAbandon uses, and the twelfth shown
    // value.
    const std::int64_t free = FreeLots(data_, business, day.details, position, CloseScope::kAny);
    const std::string underlying = UnderlyingPriceText(d.contract);
    // strtod yields 0 for a text that is not a number.
    const double u = std::strtod(underlying.c_str(), nullptr);
    const auto strike = static_cast<double>(option.strike);
    // A call with strike 3000 and underlying 3100 is 100 in the money. A put with the same figures
    // gives -100, which max clips to 0.
    const double inTheMoney = std::max(option.optionType == 'C' ? u - strike : strike - u, 0.0);
    // With 100 in the money, multiplier 10 and 2 held lots, profit is 2000.
    const double profit =
        inTheMoney * static_cast<double>(data_.VarietyOf(option).multiplier) * static_cast<double>(held);
    // Exercising an option out of the money would only cost: abandon it all.
    const std::int64_t suggested = inTheMoney > 0 ? 0 : free;
    rows.push_back({position,
                    free,
                    {today, customer, d.seat, d.tradeCode, data_.ExchangeOf(option).id, d.hedge, option.code,
                     std::to_string(held), std::to_string(sold), MoneyText(profit), std::to_string(suggested),
                     std::to_string(free), std::to_string(applied), underlying}});
  }
  return rows;
}

}  // namespace simbackend
