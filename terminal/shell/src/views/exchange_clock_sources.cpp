/*
 * Builds the exchange clock strip's sources as callbacks. The seats are read from a table of the
 * engine, the back end's date and time, the seats' time differences and the market states come
 * from back-end queries, and the local clock comes from the platform. Each callback appends to or
 * fills its output and returns false, with nothing added, when its query fails. Only the seats
 * callback holds the engine, by reference.
 */
#include "exchange_clock_sources.h"

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/account_queries.h"
#include "client/operation_frame.h"
#include "client/settlement_operations.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "entry_text.h"
#include "platform/clock.h"
#include "platform/separated_fields.h"
#include "transport/cx_data_set.h"
#include "transport/field_text.h"

namespace shell {
namespace {

// The texts of a nested row list entry.
std::vector<std::string> RowTexts(std::span<const std::uint8_t> entry) {
  // Each value of the nested list becomes one text, with its trailing zero bytes trimmed.
  const transport::CxDataSetView row(entry);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < row.GetCount(); ++i) texts.emplace_back(EntryText(row.GetValue(i)));
  return texts;
}

}  // namespace

ClockSources MakeClockSources(engine::COperationEngine& engine) {
  ClockSources sources;
  sources.seats = [&engine](std::vector<ClockSeat>& seats) {
    transport::CxDataSet rows;
    std::string error;
    if (!engine::QueryEngineTable(engine, 10, rows, error)) return false;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows.GetCount(); ++i) {
      const std::span<const std::uint8_t> value = rows.GetValue(i);
      // Rows shorter than the seat record are skipped. Copying the bytes into a local reads the
      // struct without relying on how the entry's bytes are aligned.
      if (value.size() < sizeof(engine::ExchangeSeatRow)) continue;
      engine::ExchangeSeatRow row;
      std::memcpy(&row, value.data(), sizeof row);
      const std::string code(engine::Text(row.szExchangeCode));
      // A code seen before is dropped, so each exchange appears once, with the name and flag of
      // its first row. The flag counts as set only for the text "1".
      if (!seen.insert(code).second) continue;
      seats.push_back({std::string(engine::Text(row.szExchangeName)), code, engine::Text(row.szGroupFlag) == "1"});
    }
    return true;
  };
  sources.systemDate = [](std::string& date, std::string& time) {
    client::SystemDate systemDate;
    std::string message;
    if (!client::QuerySystemDate(systemDate, message)) return false;
    date = systemDate.date;
    time = systemDate.time;
    return true;
  };
  sources.seatDifferences = [](std::vector<std::pair<std::string, int>>& differences) {
    std::string message;
    const transport::RequestPtr record = client::QuerySeatTimeDifference(message);
    if (record == nullptr) return false;
    // Answer rows are counted from 1. For each row, field 4 is kept as the key and field 6 is
    // parsed as a decimal; text that does not parse counts as 0.
    for (int row = 1; row <= client::AnswerRowCount(*record); ++row) {
      const std::string_view line = client::AnswerRow(*record, row);
      differences.emplace_back(platform::FieldValue(line, 4),
                               transport::ParseDecimal(platform::FieldValue(line, 6)).value_or(0));
    }
    return true;
  };
  sources.marketStates = [](std::vector<std::pair<std::string, std::string>>& states) {
    transport::CxDataSet rows;
    std::string message;
    if (!client::QuerySettlementParams(rows, message)) return false;
    for (std::size_t i = 0; i < rows.GetCount(); ++i) {
      const std::vector<std::string> texts = RowTexts(rows.GetValue(i));
      // Rows with fewer than three texts are skipped; the first and third texts form the pair.
      if (texts.size() >= 3) states.emplace_back(texts[0], texts[2]);
    }
    return true;
  };
  sources.now = [] { return platform::LocalNow(); };
  return sources;
}

}  // namespace shell
