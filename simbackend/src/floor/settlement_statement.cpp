/*
 * Formats a trading account's day or month settlement statement as text lines. The lines are a
 * heading, a funds summary of labelled amounts set side by side, and then sections for money
 * movements, trades and positions. Each section has a column header row and a placeholder line
 * when it has no entries. The summary's opening and closing balances are derived from the book's
 * funds and money entries rather than read from it. The file also turns a risk ratio into the
 * fraction text that matches the statement's rounded percentage.
 */
#include "floor/settlement_statement.h"

#include <cstdlib>

#include "answers/order_lines.h"
#include "floor/per_lot.h"
#include "platform/format.h"

namespace simbackend {
namespace {

constexpr const char* kCompanyName = "模拟期货有限公司";
// Shown under a section's column headers when the section has no entries.
constexpr const char* kNothing = "（无）";

// A section title framed by eight dashes on each side.
std::string Section(const char* title) { return platform::Format("%s%s%s", "--------", title, "--------"); }

// Two labelled amounts side by side.
std::string Pair(const char* leftLabel, const std::string& left, const char* rightLabel, const std::string& right) {
  // Each label is left-justified in 14 columns and each amount right-justified in 16, with four
  // blanks between the two pairs.
  return platform::Format("%-14s%16s    %-14s%16s", leftLabel, left.c_str(), rightLabel, right.c_str());
}

double SignedMoney(const MoneyEntry& entry) {
  // Cents become units with two decimals, for example 12345 cents becomes 123.45. Any direction
  // other than kDeposit counts as money going out and is made negative.
  const double amount = static_cast<double>(entry.cents) / 100;
  return entry.direction == MoneyDirection::kDeposit ? amount : -amount;
}

std::vector<std::string> MoneyLines(const std::vector<MoneyEntry>& money) {
  std::vector<std::string> lines = {
      platform::Format("%-10s%-10s%14s%14s  %s", "日期", "流水号", "入金", "出金", "摘要")};
  for (const MoneyEntry& e : money) {
    // Each entry fills only one of the in and out columns; the other column shows MoneyText(0).
    const bool deposit = e.direction == MoneyDirection::kDeposit;
    const double amount = static_cast<double>(e.cents) / 100;
    lines.push_back(platform::Format("%-10s%-10s%14s%14s  %s", e.date.c_str(), e.serial.c_str(),
                                     MoneyText(deposit ? amount : 0).c_str(), MoneyText(deposit ? 0 : amount).c_str(),
                                     e.summary.c_str()));
  }
  // The placeholder follows the header row, so the section always has at least two lines.
  if (money.empty()) lines.push_back(kNothing);
  return lines;
}

std::vector<std::string> TradeLines(const std::string& tradingDay, const std::vector<TradeView>& trades) {
  std::vector<std::string> lines = {platform::Format("%-10s%-8s%-8s%-16s%-6s%-6s%-6s%6s%12s  %s", "成交日期", "成交号",
                                                     "委托号", "合约", "买卖", "开平", "投保", "手数", "成交价",
                                                     "成交时间")};
  // Every trade row is dated with the given trading day, and lots are cast to long long to match
  // %lld.
  for (const TradeView& t : trades)
    lines.push_back(platform::Format(
        "%-10s%-8s%-8s%-16s%-6s%-6s%-6s%6lld%12s  %s", tradingDay.c_str(), t.fillNumber.c_str(), t.orderNumber.c_str(),
        t.contract.c_str(), BuySellText(t.buySell).c_str(), OpenCloseText(t.openClose).c_str(),
        HedgeText(t.hedge).c_str(), static_cast<long long>(t.lots), t.price.c_str(), t.time.c_str()));
  // The placeholder follows the header row when the day has no trades.
  if (trades.empty()) lines.push_back(kNothing);
  return lines;
}

std::vector<std::string> PositionLines(const std::vector<PositionView>& positions) {
  std::vector<std::string> lines = {
      platform::Format("%-16s%-6s%-6s%6s%6s%16s  %s", "合约", "买卖", "投保", "持仓", "今仓", "保证金", "交易编码")};
  for (const PositionView& p : positions)
    lines.push_back(platform::Format("%-16s%-6s%-6s%6lld%6lld%16s  %s", p.contract.c_str(),
                                     BuySellText(p.buySell).c_str(), HedgeText(p.hedge).c_str(),
                                     static_cast<long long>(p.lots), static_cast<long long>(p.todayLots),
                                     p.margin.c_str(), p.tradeCode.c_str()));
  // The placeholder follows the header row when the account holds no positions.
  if (positions.empty()) lines.push_back(kNothing);
  return lines;
}

void Append(std::vector<std::string>& lines, std::vector<std::string> more) {
  // The moved lines are appended in order at the end.
  lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The risk degree (margin over equity) as the statement shows it: "75.05%".
std::string RiskText(double ratio) { return platform::Format("%.2f%%", ratio * 100); }

}  // namespace

std::string RiskFractionText(double ratio) {
  // The statement's rounded hundredths of a per cent, written as a fraction.
  std::string percent = platform::Format("%.2f", ratio * 100);
  // Removing the point turns the two-decimal percent into a whole number of hundredths of a per
  // cent. For example, 0.750512 gives "75.05", which becomes "7505".
  std::erase(percent, '.');
  // Parsing the digits after the rounding keeps the fraction equal to what the statement's
  // percentage shows, not to the unrounded ratio.
  const long long hundredths = std::atoll(percent.c_str());
  // Ten thousand hundredths of a per cent make a ratio of 1, so 7505 prints as "0.7505" and 12000
  // prints as "1.2000".
  return platform::Format("%lld.%04lld", hundredths / 10000, hundredths % 10000);
}

std::vector<std::string> StatementLines(StatementPeriod period, const StatementBook& book) {
  // The period changes only the labels and the date line; the figures are computed the same way
  // for both periods.
  const bool day = period == StatementPeriod::kDay;
  const Funds& f = book.funds;
  // What came in and went out in the period, and before today within it.
  double moneyOfPeriod = 0;
  double moneyBeforeToday = 0;
  for (const MoneyEntry& entry : book.money) {
    moneyOfPeriod += SignedMoney(entry);
    // Comparing "YYYYMMDD" strings orders them by date. An entry dated on the trading day counts
    // only in the period's total, not in the amount taken off the opening balance.
    if (entry.date < book.tradingDay) moneyBeforeToday += SignedMoney(entry);
  }
  // Yesterday's balance already includes the money of earlier days in the period, so removing that
  // money gives the balance at the period's start. When every entry is dated on the trading day,
  // nothing is removed. For example, with yesterday's balance at 10000 and 500 deposited earlier
  // in the month, the month's opening balance is 9500.
  const double opening = f.yesterdayBalance - moneyBeforeToday;
  const double premium = f.premiumIn - f.premiumOut;
  // For example, an opening of 9500, 500 of money in the period, a closing profit of 200, fees of
  // 15 and no premium give a closing balance of 10185. Floating profit is shown beside it but is
  // not part of it.
  const double closing = opening + moneyOfPeriod + f.closingProfit - f.fees + premium;

  // The day statement shows the full trading day; the month statement shows its first six
  // characters, the "YYYYMM" month.
  std::vector<std::string> lines = {
      platform::Format("%s  交易结算单（%s）", kCompanyName, day ? "日结" : "月结"),
      platform::Format("客户号：%-16s客户名称：%s", book.account.customer.c_str(), book.account.name.c_str()),
      day ? "结算日期：" + book.tradingDay : "结算月份：" + book.tradingDay.substr(0, 6),
      Section("资金状况"),
      Pair(day ? "上日结存：" : "期初结存：", MoneyText(opening), "客户权益：", MoneyText(f.equity)),
      Pair(day ? "当日出入金：" : "本月出入金：", MoneyText(moneyOfPeriod), "保证金占用：", MoneyText(f.TotalMargin())),
      Pair("平仓盈亏：", MoneyText(f.closingProfit), "冻结资金：", MoneyText(f.TotalFrozen())),
      Pair("手续费：", MoneyText(f.fees), "可用资金：", MoneyText(f.available)),
      Pair("权利金收支：", MoneyText(premium), "风险度：", RiskText(f.RiskRatio())),
      Pair(day ? "当日结存：" : "期末结存：", MoneyText(closing), "浮动盈亏：", MoneyText(f.floatingProfit)),
      Section("出入金明细"),
  };
  // The sections follow the funds summary in a fixed order: money, then trades, then positions.
  Append(lines, MoneyLines(book.money));
  lines.push_back(Section("成交明细"));
  Append(lines, TradeLines(book.tradingDay, book.view.trades));
  lines.push_back(Section("持仓汇总"));
  Append(lines, PositionLines(book.view.positions));
  return lines;
}

}  // namespace simbackend
