/*
 * Turns server answers and local records into row text for the miscellaneous query grids: deposit
 * and withdrawal history, bulletins and the about box, plus small code and name conversions used
 * by their query bars. AnswerLine reads raw answer values. InOutMoneyRows reads fields from each
 * line by position and width, and KeepInOutTotalLast then pins any total row among those rows. The
 * functions keep no state.
 */
#include "tradeviews/model/query_rows.h"

#include <cstdio>
#include <cstdlib>

#include "client/code_tables.h"
#include "client/operation_frame.h"
#include "platform/separated_fields.h"

namespace tradeviews {
namespace {

// Date field value that marks the summary row of the deposit and withdrawal answer.
// kInOutDateColumn is the date's cell index, matching its second place in the cells InOutMoneyRows
// builds.
constexpr std::string_view kTotalDate = "合计";
constexpr int kInOutDateColumn = 1;

// Empty or non-numeric text parses as 0.0 here, so it counts as a zero amount.
bool IsZeroAmount(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr) == 0.0; }

}  // namespace

ui::GridRow RowOfCells(const ui::GridModel& grid, const Cells& cells) {
  ui::GridRow row = ui::CreateGridRow(grid);
  for (std::size_t column = 0; column < cells.size(); ++column) row.SetText(static_cast<int>(column), cells[column]);
  return row;
}

// Trailing NUL padding is trimmed, so a value made only of NULs yields an empty view. The view
// points into answer and is valid only while answer is.
std::string_view AnswerLine(const transport::CxDataSet& answer, std::size_t index) {
  const std::span<const std::uint8_t> value = answer.GetValue(index);
  std::string_view line(reinterpret_cast<const char*>(value.data()), value.size());
  while (!line.empty() && line.back() == '\0') line.remove_suffix(1);
  return line;
}

// A grid state name not in the table returns an empty string.
std::string CsvFileName(std::string_view gridStateName) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"OtherQueryNoticeBoardGridState", "NoticeBoardGrid"},
      {"OtherQryInOutMoneyGridState", "InOutMoneyGrid"},
      {"OtherQryReportQryGridState", "StatementGrid"},
      {"OtherQryOptionsExerciseGridState", "ExecQuitGrid"},
      {"OtherQryOptionsExerciseApplyGridState", "ExecApplyGrid"},
      {"OtherQryOptionsExerciseOrdersGridState", "ExecOrderGrid"}};
  for (const auto& [state, file] : kNames) {
    if (state == gridStateName) return std::string(file);
  }
  return {};
}

std::string DateText(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// Returns the twelve months before the current one, newest first, as YYYYMM; the current month is
// never included. From month 2, the list starts with month 01 of the same year, then month 12 of
// the year before.
std::vector<std::string> StatementMonths(const platform::LocalTime& now) {
  std::vector<std::string> months;
  int year = now.year;
  int month = now.month;
  for (int i = 0; i < 12; ++i) {
    if (--month == 0) {
      month = 12;
      --year;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", year, month);
    months.emplace_back(text);
  }
  return months;
}

// Keeps the text before the first '-', so "4-只可平仓" gives "4". Text with no dash gives an empty
// code.
std::string CustomerStatusCode(std::string_view statusText) {
  const std::size_t dash = statusText.find('-');
  std::string code(dash == std::string_view::npos ? std::string_view() : statusText.substr(0, dash));
  platform::UnescapeSeparators(code);
  return code;
}

// Only items 1 and 2 map to a code; any other item gives an empty string.
std::string InOutDirectionCode(int item) {
  switch (item) {
    case 1: return "0";
    case 2: return "1";
    default: return {};
  }
}

std::vector<Cells> InOutMoneyRows(const transport::CxDataSet& answer, std::string_view customerNo) {
  std::vector<Cells> rows;
  // Index 0 is skipped, so rows come only from the second value onward.
  for (std::size_t index = 1; index < answer.GetCount(); ++index) {
    const std::string_view line = AnswerLine(answer, index);
    const std::string date = client::FieldOf(line, 4, 30);
    const std::string withdrawal = client::FieldOf(line, 6, 16);
    // On the total row, the customer number and direction cells are left blank.
    const bool total = date == kTotalDate;
    std::string direction;
    // A zero or unparseable withdrawal amount marks the row as a deposit; any other amount marks
    // it as a withdrawal.
    if (!total) direction = IsZeroAmount(withdrawal) ? "入金" : "出金";
    rows.push_back({total ? std::string() : std::string(customerNo), date, client::FieldOf(line, 5, 16), direction,
                    withdrawal, client::FieldOf(line, 7, 16), client::FieldOf(line, 10, 32),
                    client::MoneyTypeText(client::FieldOf(line, 12, 8)), client::FieldOf(line, 13, 16),
                    client::FieldOf(line, 8, 100)});
  }
  return rows;
}

// Each row whose date cell holds the total marker is passed to KeepLast, so more than one such row
// would each be pinned.
void KeepInOutTotalLast(ui::GridModel& grid) {
  for (const ui::RowId id : grid.RowsInGridOrder()) {
    if (grid.Row(id)->Text(kInOutDateColumn) == kTotalDate) grid.KeepLast(id);
  }
}

// Positive items give their decimal text; zero or negative items give an empty code.
std::string NoticeLevelCode(int item) { return item > 0 ? std::to_string(item) : std::string(); }

std::vector<Cells> NoticeRows(const std::vector<client::BulletinRecord>& bulletins) {
  std::vector<Cells> rows;
  for (const client::BulletinRecord& bulletin : bulletins) {
    rows.push_back({bulletin.sendDate, bulletin.sendTime, client::NoticeLevelText(bulletin.level), bulletin.text});
  }
  return rows;
}

// Ten name/value rows in fixed order. The two ports are converted to decimal text, and the other
// facts are copied as given, empty when never filled in.
std::vector<std::pair<std::string, std::string>> AboutRows(const AboutFacts& facts) {
  return {{"当前版本号", facts.version},         {"客户号", facts.customerNo},
          {"客户姓名", facts.customerName},      {"本机IP", facts.localIp},
          {"本机网卡地址", facts.localMachine},  {"柜台版本号", facts.counterVersion},
          {"交易服务器IP", facts.tradingServer}, {"交易服务器端口", std::to_string(facts.tradingPort)},
          {"行情服务器IP", facts.quoteServer},   {"行情服务器端口", std::to_string(facts.quotePort)}};
}

}  // namespace tradeviews
