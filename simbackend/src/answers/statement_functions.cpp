// The settlement statements of the trading day and of its month, and their
// confirmation, which the login of the next day reports.
#include "answers/functions.h"
#include "floor/settlement_statement.h"

namespace simbackend {
namespace {

// 5472
constexpr std::size_t kPeriodParameter = 5;
// Positions of the request parameters read by SettlementStatement: 5 is the period and 6 is the
// date.
constexpr std::size_t kDateParameter = 6;

constexpr const char* kDayStatement = "1";
constexpr const char* kMonthStatement = "2";

}  // namespace

// Period "1" asks for the day statement and "2" for the month statement; anything else is refused.
// A date other than the current day or month is refused too, so only today's statement or this
// month's can be produced. The money history runs from the first day of the period through today.
// For example, trading day YYYYMMDD gives YYYYMM01 through YYYYMMDD for the month, and the day
// itself for the day statement.
Answer Functions::SettlementStatement(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& period = Parameter(request, kPeriodParameter);
  if (period != kDayStatement && period != kMonthStatement)
    return Refusal(request, kBadParameter, "结算单类型'" + period + "'无效！");
  const bool day = period == kDayStatement;
  const std::string today = floor_.TradingDay();
  // A day "YYYYMMDD" or a month "YYYYMM"; empty names the current one.
  const std::string current = day ? today : today.substr(0, 6);
  const std::string& date = Parameter(request, kDateParameter);
  if (!date.empty() && date != current)
    return Refusal(request, kNoSuchEntry,
                   "客户" + account->customer + "没有" + date + (day ? "的日结算单！" : "的月结算单！"));
  const std::string first = day ? today : current + "01";
  // Funds and positions come from the floor's snapshot taken now, so the statement shows the state
  // at the moment of the request.
  TradingFloor::AccountSnapshot snapshot = floor_.Snapshot(*account);
  const StatementBook book{*account, today, snapshot.funds, std::move(snapshot.view),
                           book_.MoneyHistory(account->customer, first, today, std::nullopt)};
  std::vector<std::vector<std::string>> rows;
  // Each statement line becomes a row with one column.
  for (std::string& line : StatementLines(day ? StatementPeriod::kDay : StatementPeriod::kMonth, book))
    rows.push_back({std::move(line)});
  return RowsAnswer(request, rows);
}

// Records the confirmation under the current trading day. Apart from identifying the trader, no
// request parameters are read, and a repeated confirmation is handed to the book like the first.
Answer Functions::ConfirmStatement(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  book_.ConfirmStatement(account->customer, floor_.TradingDay());
  return OneLine(AcceptedLine(request, {}));
}

}  // namespace simbackend
