/*
 * Parses the back end's answer into abandonable-option records, one per answer line, each member
 * cut to its fixed width. AbandonableCells turns a record into the grid's cells, and
 * AbandonableRecordFromCells turns the cells back into a record. CheckAbandonQuantity judges a
 * typed abandon quantity against the largest the record allows.
 */
#include "tradeviews/model/option_exercise.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "client/operation_frame.h"
#include "gridctl/model/numeric_rules.h"
#include "platform/gbk.h"

namespace tradeviews {
namespace {

// The answer field of the first member.
constexpr int kFirstField = 4;
// The row's columns after the account, by the member each shows.
constexpr std::size_t kShownMembers[] = {abandon_member::kContract,       abandon_member::kBuyPosition,
                                         abandon_member::kSellPosition,   abandon_member::kSuggested,
                                         abandon_member::kLargest,        abandon_member::kApplied,
                                         abandon_member::kForecastProfit, abandon_member::kSettlementPrice,
                                         abandon_member::kTradingCode,    abandon_member::kExchange};

// Non-numeric text parses as 0. For example "1.5" with 2 decimals gives "1.50".
std::string Fixed(std::string_view number, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::strtod(std::string(number).c_str(), nullptr));
  return text;
}

// Keeps the prefix whose length platform::GbkFitLength gives for width - 1, so the result stays
// within width - 1 bytes.
std::string CutTo(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, platform::GbkFitLength(text, width - 1)));
}

}  // namespace

std::vector<AbandonableOptionRecord> BuildOptionExerciseRows(const transport::RequestRecord& answer) {
  std::vector<AbandonableOptionRecord> records;
  const transport::SubRequest* sub = answer.At(0);
  // With no first sub-request the result is empty.
  if (sub == nullptr) return records;
  for (std::size_t index = 1; index < sub->answer.GetCount(); ++index) {
    const std::string_view line = AnswerLine(sub->answer, index);
    AbandonableOptionRecord record;
    for (std::size_t member = 0; member < record.members.size(); ++member) {
      // Member i comes from answer field kFirstField + i; for example member 0 is field 4 and
      // member 2 is field 6.
      record.members[member] =
          client::FieldOf(line, kFirstField + static_cast<int>(member), kAbandonMemberWidths[member]);
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<ui::ColumnSpec> AbandonableColumns() {
  return {{"交易账号", 80},        {"合约", 110},         {"买持仓量", 100},     {"卖持仓量", 100},
          {"建议放弃量", 110},     {"最大可放弃量", 110}, {"已申请放弃量", 110}, {"预测执行盈亏", 120},
          {"预测交割结算价", 120}, {"交易编码", 100},     {"交易所", 80}};
}

// The account comes first, then one cell per kShownMembers entry in that order. The forecast
// profit is fixed to 2 decimals and the settlement price to priceDecimals.
Cells AbandonableCells(std::string_view account, const AbandonableOptionRecord& record, int priceDecimals) {
  Cells cells{std::string(account)};
  for (const std::size_t member : kShownMembers) {
    const std::string& text = record.members[member];
    if (member == abandon_member::kForecastProfit) {
      cells.push_back(Fixed(text, 2));
    } else if (member == abandon_member::kSettlementPrice) {
      cells.push_back(Fixed(text, priceDecimals));
    } else {
      cells.push_back(text);
    }
  }
  return cells;
}

// The reverse of AbandonableCells, except that the account cell is ignored and members not in
// kShownMembers keep their defaults. A short cells vector stops the fill early instead of reading
// past its end.
AbandonableOptionRecord AbandonableRecordFromCells(const Cells& cells) {
  AbandonableOptionRecord record;
  for (std::size_t shown = 0; shown < std::size(kShownMembers); ++shown) {
    const std::size_t column = shown + abandon_column::kContract;
    if (column >= cells.size()) break;
    const std::size_t member = kShownMembers[shown];
    record.members[member] = CutTo(cells[column], kAbandonMemberWidths[member]);
  }
  return record;
}

AbandonQuantity CheckAbandonQuantity(std::string_view text, std::string_view largest) {
  // Negative or non-numeric text gives a limit of 0, for example "-5" becomes 0; values above
  // LONG_MAX are held at LONG_MAX so that the cast to long fits.
  const long limit = std::clamp(std::atoll(std::string(largest).c_str()), 0LL, static_cast<long long>(LONG_MAX));
  const gridctl::LotsReading reading = gridctl::ReadLots(text, static_cast<long>(limit));
  if (reading.fault == gridctl::LotsFault::kEmpty) return {QuantityEntry::kEmpty, {}};
  if (const std::optional<long> lots = gridctl::LotsFromZero(reading)) {
    // A taken quantity is rewritten from the parsed number, not copied from the typed text.
    return {QuantityEntry::kTaken, std::to_string(*lots)};
  }
  return {QuantityEntry::kRefused, {}};
}

}  // namespace tradeviews
