/*
 * Checks ChangesFiguresOf, which decides whether a table change concerns the funds, orders,
 * positions and applied-lot figures of one account. Each case pairs a change record with the
 * expected answer for account "20002", and the loop runs every case against that account.
 * Single-row updates come from ChangeOf; reloads come from TableChangeRecord::Reload, which
 * carries no row to read an account from.
 */
#include "tradeviews/model/panel_figures.h"

#include <gtest/gtest.h>

#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "engine/trading_rows.h"

namespace {

using engine::TableChangeRecord;
namespace table_id = engine::table_id;

// Builds an update record of one zero-filled Row whose only set field is the trade account. The
// row's bytes travel in the record, so ChangesFiguresOf can read the account back out of them.
template <class Row>
TableChangeRecord ChangeOf(int table, const char* account) {
  Row row{};
  engine::SetText(row.szTradeAccount, account);
  return TableChangeRecord::RowChange(table, TableChangeRecord::kUpdate, 1, 0, engine::RowBytes(row));
}

// "200021" expects false, so the account must match in full and not just as a prefix. Trades are
// refused both as a row and as a reload.
TEST(PanelFigures, FollowTheAccountsFundsOrdersPositionsAndAppliedLotsOnly) {
  const std::pair<TableChangeRecord, bool> cases[] = {
      {ChangeOf<engine::FundRow>(table_id::kFunds, "20002"), true},
      {ChangeOf<engine::OrderRow>(table_id::kOrders, "20002"), true},
      {ChangeOf<engine::PositionSummaryRow>(table_id::kPositionSummary, "20002"), true},
      {ChangeOf<engine::ExercisableQuantityRow>(table_id::kExercisableQuantities, "20002"), true},
      {ChangeOf<engine::ExercisableQuantityRow>(table_id::kExercisableQuantities, "20001"), false},
      // Another account's rows, and a table that holds no such figures.
      {ChangeOf<engine::FundRow>(table_id::kFunds, "20001"), false},
      {ChangeOf<engine::OrderRow>(table_id::kOrders, "200021"), false},
      {ChangeOf<engine::PositionSummaryRow>(table_id::kPositionSummary, "20001"), false},
      {ChangeOf<engine::TradeRow>(table_id::kTrades, "20002"), false},
      // A reload may hold every account's rows.
      {TableChangeRecord::Reload(table_id::kFunds), true},
      {TableChangeRecord::Reload(table_id::kPositionSummary), true},
      {TableChangeRecord::Reload(table_id::kTrades), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The case index in the failure message names which row of the table failed.
    EXPECT_EQ(tradeviews::ChangesFiguresOf(cases[i].first, "20002"), cases[i].second) << "case " << i;
  }
}

}  // namespace
