/*
 * Decides whether one table change record should refresh the panel figures shown for an account:
 * only tables listed in kFigureTables count, and a reload always does.
 */
#include "tradeviews/model/panel_figures.h"

#include <algorithm>

#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "engine/trading_rows.h"

namespace tradeviews {
namespace {

// A row whose bytes do not decode counts as another account's.
template <class Row>
bool RowOfAccount(const engine::TableChangeRecord& record, std::string_view account) {
  const std::optional<Row> row = engine::RowFromBytes<Row>(record.Row());
  return row && engine::Text(row->szTradeAccount) == account;
}

}  // namespace

// A table outside kFigureTables never counts. A reload of a listed table counts whatever the
// account, and any other operation counts only when its row belongs to the account.
bool ChangesFiguresOf(const engine::TableChangeRecord& record, std::string_view account) {
  const int table = record.TableId();
  if (std::find(std::begin(kFigureTables), std::end(kFigureTables), table) == std::end(kFigureTables)) return false;
  if (record.Operation() == engine::TableChangeRecord::kReload) return true;
  switch (table) {
    case engine::table_id::kFunds: return RowOfAccount<engine::FundRow>(record, account);
    case engine::table_id::kOrders: return RowOfAccount<engine::OrderRow>(record, account);
    case engine::table_id::kExercisableQuantities: return RowOfAccount<engine::ExercisableQuantityRow>(record, account);
    // Every other listed table is decoded as a position summary row.
    default: return RowOfAccount<engine::PositionSummaryRow>(record, account);
  }
}

}  // namespace tradeviews
