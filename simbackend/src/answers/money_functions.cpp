// Deposits and withdrawals, and the management account's care of its
// sub-accounts: their status and their money.
#include <cmath>
#include <cstdio>
#include <optional>

#include "answers/functions.h"
#include "datafiles/record_kinds.h"
#include "platform/gbk.h"

namespace simbackend {
namespace {

// 5006
constexpr std::size_t kFirstDateParameter = 5;
constexpr std::size_t kLastDateParameter = 6;
constexpr std::size_t kDirectionFilterParameter = 9;
// 5057, 5058
constexpr std::size_t kSubAccountParameter = 6;
constexpr std::size_t kStatusParameter = 7;
// 5058
constexpr std::size_t kMoneyOperationParameter = 7;
constexpr std::size_t kMoneyDateParameter = 8;
constexpr std::size_t kMoneyDirectionParameter = 13;
constexpr std::size_t kAmountParameter = 14;
constexpr std::size_t kSummaryParameter = 15;
// 5059
constexpr std::size_t kSerialParameter = 7;

constexpr const char* kCurrencyName = "人民币";
constexpr const char* kTotalDate = "合计";
constexpr const char* kTransferMoneyType = "1";
constexpr const char* kAddOperation = "1";
constexpr std::size_t kMaxSummary = 99;

// Splits whole cents into units and two decimals: 12345 gives "123.45" and 5 gives "0.05".
std::string MoneyText(std::int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return text;
}

// CheckDate reports a problem as text, so an empty result means the text passed as a date.
bool IsDate(const std::string& text) { return CheckDate("", text).empty(); }

// Deposits are coded 1 and withdrawals 2, the same codes EditMoney accepts as its direction
// parameter.
std::string DirectionCode(MoneyDirection direction) { return direction == MoneyDirection::kDeposit ? "1" : "2"; }

// A broker pays out no more than the account has available: the refusal of
// a withdrawal beyond it, else nothing.
std::optional<std::string> Overdraws(const TradingFloor& floor, const Account& account, std::int64_t cents) {
  // Available funds go through Fixed2, are scaled by 100 and rounded, so the comparison is in
  // whole cents. With 50.00 available, 5000 cents passes and 5001 is refused.
  const std::int64_t available = std::llround(Fixed2(floor.FundsOf(account).available) * 100);
  if (cents <= available) return std::nullopt;
  return "可用资金不足：出金" + MoneyText(cents) + "元，可用资金" + MoneyText(available) + "元！";
}

}  // namespace

Answer Functions::MoneyHistory(const Request& request, Session&) {
  const std::string& first = Parameter(request, kFirstDateParameter);
  const std::string& last = Parameter(request, kLastDateParameter);
  // Both bounds are checked before the direction filter, and a failing one refuses the whole
  // query.
  if (!IsDate(first) || !IsDate(last)) return Refusal(request, kBadParameter, "查询日期应为八位的年月日！");
  const std::string& filter = Parameter(request, kDirectionFilterParameter);
  std::optional<MoneyDirection> direction;
  // Filter 0 keeps withdrawals and 1 keeps deposits. An empty filter leaves `direction` unset and
  // passes no direction to the book, and any other value is refused.
  if (filter == "0")
    direction = MoneyDirection::kWithdrawal;
  else if (filter == "1")
    direction = MoneyDirection::kDeposit;
  else if (!filter.empty())
    return Refusal(request, kBadParameter, "出入金方向'" + filter + "'无效！");

  Answer answer;
  // Running totals in cents for the closing total row, one per direction.
  std::int64_t withdrawals = 0;
  std::int64_t deposits = 0;
  for (const MoneyEntry& entry : book_.MoneyHistory(request.Field(kCustomerField), first, last, direction)) {
    const bool deposit = entry.direction == MoneyDirection::kDeposit;
    (deposit ? deposits : withdrawals) += entry.cents;
    // Each row puts the amount in its own direction's column and zero in the other, so a deposit
    // of 500 cents shows 0.00 and 5.00.
    answer.rows.push_back(
        RowLine(request, {entry.date, entry.serial, MoneyText(deposit ? 0 : entry.cents),
                          MoneyText(deposit ? entry.cents : 0), entry.summary, entry.customer, kCurrencyName,
                          DirectionCode(entry.direction), entry.moneyType, entry.bank, "1"}));
  }
  // The total row is added only when there are entries, so an empty query answers with a count of
  // 0 and no rows.
  if (!answer.rows.empty())
    answer.rows.push_back(
        RowLine(request, {kTotalDate, "", MoneyText(withdrawals), MoneyText(deposits), "", "", "", "", "", "", ""}));
  // The count includes the total row: three entries give 4.
  answer.line = AcceptedLine(request, {std::to_string(answer.rows.size())});
  return answer;
}

Answer Functions::CustomerStatus(const Request& request, Session& session) {
  const std::string& customer = Parameter(request, kSubAccountParameter);
  std::string refusal;
  // ManagerOf fills `refusal` when this session may not manage the sub-account, and that refusal
  // becomes the whole answer.
  if (ManagerOf(request, session, customer, refusal) == nullptr) return OneLine(std::move(refusal));
  // The statuses that the terminal offers: normal and close only.
  const std::string& status = Parameter(request, kStatusParameter);
  if (status != "0" && status != "4") return Refusal(request, kBadParameter, "客户状态'" + status + "'无效！");
  book_.SetStatus(customer, status);
  // The answer echoes the status as the book reports it after the change, not the parameter as
  // sent.
  return OneLine(AcceptedLine(request, {customer, book_.Status(customer)}));
}

Answer Functions::EditMoney(const Request& request, Session& session) {
  const std::string& customer = Parameter(request, kSubAccountParameter);
  std::string refusal;
  if (ManagerOf(request, session, customer, refusal) == nullptr) return OneLine(std::move(refusal));
  // Only the add operation is handled, and any other is refused before the date, direction or
  // amount are read.
  if (Parameter(request, kMoneyOperationParameter) != kAddOperation)
    return Refusal(request, kBadParameter, "出入金操作'" + Parameter(request, kMoneyOperationParameter) + "'无效！");
  const std::string& date = Parameter(request, kMoneyDateParameter);
  if (!IsDate(date)) return Refusal(request, kBadParameter, "出入金日期'" + date + "'无效！");
  const std::string& direction = Parameter(request, kMoneyDirectionParameter);
  if (direction != "1" && direction != "2")
    return Refusal(request, kBadParameter, "出入金方向'" + direction + "'无效！");
  std::int64_t cents = 0;
  const std::string& amountText = Parameter(request, kAmountParameter);
  // ParseMoney returns an empty text on success and leaves the amount in `cents`.
  if (!ParseMoney("", amountText, cents).empty())
    return Refusal(request, kBadParameter, "金额'" + amountText + "'无效，应为大于零、最多两位小数的数！");
  // Only withdrawals are checked against available funds, and ReviewMoney checks them again when
  // the entry is reviewed.
  if (direction == "2")
    if (std::optional<std::string> refusal = Overdraws(floor_, *data_.FindAccount(customer), cents))
      return Refusal(request, kNotEnoughFunds, *refusal);
  // The summary is trimmed, then cut to the length GbkFitLength allows within kMaxSummary.
  const std::string summary = TrimBlanks(Parameter(request, kSummaryParameter));
  MoneyEntry entry{customer, date,
                   {},       direction == "1" ? MoneyDirection::kDeposit : MoneyDirection::kWithdrawal,
                   cents,    kTransferMoneyType,
                   {},       summary.substr(0, platform::GbkFitLength(summary, kMaxSummary))};
  // The accepted line carries only the value AddMoneyEntry returns.
  return OneLine(AcceptedLine(request, {book_.AddMoneyEntry(std::move(entry))}));
}

Answer Functions::ReviewMoney(const Request& request, Session& session) {
  // Only a management session may review, and its managed list bounds which entries Unreviewed and
  // Review can reach.
  if (session.kind != SessionKind::kManagement)
    return Refusal(request, kNotManagement, "只有管理账号可以管理交易账号！");
  const std::string& serial = Parameter(request, kSerialParameter);
  const std::vector<std::string>& managed = data_.FindAccount(session.customer)->managed;
  // A withdrawal counts once reviewed: the money must still be there then.
  if (const std::optional<MoneyEntry> entry = book_.Unreviewed(serial, managed);
      entry && entry->direction == MoneyDirection::kWithdrawal)
    if (std::optional<std::string> refusal = Overdraws(floor_, *data_.FindAccount(entry->customer), entry->cents))
      return Refusal(request, kNotEnoughFunds, *refusal);
  // The funds check runs before Review, so a refused withdrawal stays unreviewed. Deposits and
  // unknown or already reviewed serials go straight to Review, whose result picks the answer.
  switch (book_.Review(serial, managed)) {
    case AccountBook::ReviewResult::kUnknown:
      return Refusal(request, kNoSuchEntry, "出入金流水号" + serial + "不存在！");
    case AccountBook::ReviewResult::kAlreadyReviewed:
      return Refusal(request, kAlreadyDone, "出入金流水号" + serial + "已经复核！");
    case AccountBook::ReviewResult::kReviewed: break;
  }
  return OneLine(AcceptedLine(request, {serial}));
}

}  // namespace simbackend
