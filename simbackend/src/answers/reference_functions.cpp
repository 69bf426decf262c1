// What the terminal's engine downloads before any account: the system date,
// the exchange seats, the trading parameters, the close strategies, the
// order types and the contracts.
#include <cstdio>
#include <utility>

#include "answers/functions.h"

namespace simbackend {
namespace {

// 5127
constexpr std::size_t kParameterNameParameter = 7;

// The tick is printed with the variety's decimals: tick 0.2 with 1 decimal gives "0.2", and tick 5
// with 0 decimals gives "5".
std::string TickText(const Variety& variety) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", variety.decimals, variety.tick);
  return text;
}

}  // namespace

// Each row becomes its own line formatted against the request.
void AnswerRows::Add(const std::vector<std::string>& values) { lines_.push_back(RowLine(request_, values)); }

// The head line carries the row count, and the rows are moved out, so Take belongs after the last
// Add. With no rows, the count is "0".
Answer AnswerRows::Take() {
  return {AcceptedLine(request_, {std::to_string(lines_.size())}), std::move(lines_), {}, {}};
}

Answer RowsAnswer(const Request& request, const std::vector<std::vector<std::string>>& rows) {
  AnswerRows answer(request);
  for (const std::vector<std::string>& row : rows) answer.Add(row);
  return answer.Take();
}

Answer Functions::SystemDate(const Request& request, Session&) {
  // The trading day, not the calendar's: a night session's goes on past midnight.
  const std::string& day = floor_.TradingDay();
  // Six values: the trading day twice, three empty fields, then the current time text.
  return OneLine(AcceptedLine(request, {day, day, "", "", "", NowText()}));
}

Answer Functions::ExchangeSeats(const Request& request, Session&) {
  std::vector<std::vector<std::string>> rows;
  for (const Seat& seat : data_.seats) {
    const Exchange& exchange = data_.exchanges[seat.exchange];
    // The sixth value joins the seat's close-today, market-order and grouped flags with commas,
    // e.g. "1,0,1".
    rows.push_back({exchange.id, exchange.name, exchange.code, seat.code, seat.combination,
                    seat.closeToday + "," + seat.marketOrder + "," + seat.grouped});
  }
  return RowsAnswer(request, rows);
}

Answer Functions::TradingParameters(const Request& request, Session&) {
  // Only parameters whose name equals the requested one are kept. An unmatched name answers zero
  // rows rather than a refusal.
  const std::string& name = Parameter(request, kParameterNameParameter);
  std::vector<std::vector<std::string>> rows;
  for (const TradingParameter& parameter : data_.parameters)
    if (parameter.name == name) rows.push_back({parameter.key, parameter.name, parameter.value, parameter.note});
  return RowsAnswer(request, rows);
}

Answer Functions::CloseStrategies(const Request& request, Session&) {
  std::vector<std::vector<std::string>> rows;
  for (const CloseStrategy& strategy : data_.closeStrategies) {
    const std::string number = std::to_string(strategy.number);
    // The label is the fixed word followed by the number, so strategy 2 is labelled with "2"
    // appended.
    rows.push_back({data_.exchanges[strategy.exchange].id, number, "策略" + number});
  }
  return RowsAnswer(request, rows);
}

Answer Functions::OrderTypes(const Request& request, Session&) {
  std::vector<std::vector<std::string>> rows;
  for (const OrderType& type : data_.orderTypes)
    rows.push_back({data_.exchanges[type.exchange].id, type.code, type.attribute, type.flag});
  return RowsAnswer(request, rows);
}

Answer Functions::Contracts(const Request& request, Session&) {
  std::vector<std::vector<std::string>> rows;
  for (const Contract& contract : data_.contracts) {
    const Exchange& exchange = data_.ExchangeOf(contract);
    const Variety& variety = data_.VarietyOf(contract);
    const bool option = contract.kind == ContractKind::kOption;
    // The Set calls below use field numbers 4 to 24. Fields 18 to 21 are never set, and 23 and 24
    // are set only for options.
    FieldValues row(4, 24);
    row.Set(4, exchange.id)
        .Set(5, exchange.name)
        .Set(6, contract.code)
        .Set(7, contract.name)
        .Set(8, std::to_string(variety.multiplier))
        .Set(9, data_.PriceText(contract, contract.upperLimit))
        .Set(10, data_.PriceText(contract, contract.lowerLimit))
        .Set(11, contract.period)
        .Set(12, data_.PriceText(contract, contract.preSettlement))
        .Set(13, contract.underlying)
        .Set(14, variety.code)
        .Set(15, variety.name)
        .Set(16, TickText(variety))
        .Set(17, exchange.code)
        .Set(22, option ? "1" : "0");
    // The option type is one character, and the strike is written as an integer text, not through
    // PriceText.
    if (option) row.Set(23, std::string(1, contract.optionType)).Set(24, std::to_string(contract.strike));
    rows.push_back(row.Take());
  }
  return RowsAnswer(request, rows);
}

}  // namespace simbackend
