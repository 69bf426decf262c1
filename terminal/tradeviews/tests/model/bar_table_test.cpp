/*
 * Tests QueryBarTable, which keeps a ui::GridModel in step with one engine table through Apply. A
 * Reload record rebuilds the rows from the engine's table, and a single-row record inserts,
 * updates or deletes the row whose key matches. Each bar kind has its own rules. The order bar
 * sorts by number and ignores deletes, and the trade bar only adds unflagged inserts. The fund bar
 * only refreshes its customer's row, and the position bar deletes exactly and skips records
 * flagged 1 with index -1. The Bar helper gives the grid the layout's columns before the table is
 * built over it.
 */
#include "tradeviews/model/bar_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bar_engine.h"
#include "tradeviews/model/query_bar_layout.h"

namespace {

using namespace tradeviews;
using engine::SetText;
using engine::Table;
using engine::TableChangeRecord;
using engine_testing::Order;
using engine_testing::Summary;
using engine_testing::Trade;

template <class Row>
TableChangeRecord Change(int tableId, char operation, const Row& row, std::uint8_t flag = 0, int rowIndex = 0) {
  // The record carries the row's raw bytes with count 1. Flag and row index default to 0; tests
  // pass flag 1 and index -1 for the records a bar should skip.
  return TableChangeRecord::RowChange(tableId, operation, 1, rowIndex, engine::RowBytes(row), flag);
}

// The texts of one column in the order the grid shows its rows.
std::vector<std::string> ShownColumn(const ui::GridModel& grid, int column) {
  std::vector<std::string> texts;
  // This walks the shown positions rather than the stored rows, so the texts follow the grid's
  // sort and filter.
  for (int position = 0; position < grid.ShownRowCount(); ++position) {
    texts.emplace_back(grid.ShownText(position, column));
  }
  return texts;
}

class BarTable : public tradeviews_testing::BarEngine {
 protected:
  // A grid with the bar's columns, following the bar's table.
  QueryBarTable& Bar(BarTableKind kind, const QueryBarLayout& spec) {
    grid_.SetColumns(spec.columns);
    // emplace replaces any earlier table, so one test can build the order bar and then the trade
    // bar over the same grid.
    table_.emplace(kind, grid_, lookups);
    return *table_;
  }

  ui::GridModel grid_;
  std::optional<QueryBarTable> table_;
};

TEST_F(BarTable, TheOrderBarReloadsInOrderNumberOrderAndFollowsInsertsAndUpdates) {
  namespace c = order_column;
  QueryBarTable& bar = Bar(BarTableKind::kOrders, OrderBarLayout());
  for (const char* number : {"12", "3", "100"}) engine.Add(Table::kOrders, Order({.orderNo = number}));
  bar.Apply(TableChangeRecord::Reload(kOrderTable));
  // The numbers are inserted as 12, 3, 100 and are expected as 3, 12, 100, which is numeric order;
  // in text order "100" would come before "12".
  EXPECT_EQ(ShownColumn(grid_, c::kOrderNo), (std::vector<std::string>{"3", "12", "100"}));

  // The inserted order 7 lands between 3 and 12. Index 1 below is therefore its row, and the
  // update must find it there by its key.
  bar.Apply(Change(kOrderTable, 'i', Order({.orderNo = "7", .lots = "2"})));
  EXPECT_EQ(ShownColumn(grid_, c::kOrderNo), (std::vector<std::string>{"3", "7", "12", "100"}));
  bar.Apply(Change(kOrderTable, 'u', Order({.orderNo = "7", .state = "p", .lots = "2", .traded = "1"})));
  EXPECT_EQ(ShownColumn(grid_, c::kState)[1], "部分成交");
  EXPECT_EQ(ShownColumn(grid_, c::kTradedLots)[1], "1");

  // An update of an order the bar does not show, a delete and a record of
  // another table change nothing.
  bar.Apply(Change(kOrderTable, 'u', Order({.orderNo = "8", .state = "c"})));
  bar.Apply(Change(kOrderTable, 'd', Order({.orderNo = "7"})));
  bar.Apply(Change(kTradeTable, 'i', Trade({.dealNo = "5"})));
  // The grid still has four rows: the update of unknown order 8 is not added, the delete of 7 is
  // ignored, and the trade record does not belong to this table.
  EXPECT_EQ(grid_.RowCount(), 4);
}

// The sort the bar's saved layout brought back (or the trader chose) is
// kept by the reload; without one the rows come by order number.
TEST_F(BarTable, TheOrderAndTradeBarsKeepASortOfTheTradersOwnThroughAReload) {
  // For each bar kind, this holds the columns that carry the number and the contract, so one loop
  // checks both bars.
  const struct {
    BarTableKind kind;
    QueryBarLayout layout;
    int numberColumn;
    int contractColumn;
  } bars[] = {{BarTableKind::kOrders, OrderBarLayout(), order_column::kOrderNo, order_column::kContract},
              {BarTableKind::kTrades, TradeBarLayout(), trade_column::kOrderNo, trade_column::kContract}};
  const std::pair<const char*, const char*> rows[] = {{"3", "m2705"}, {"12", "cu2701"}, {"100", "al2702"}};
  for (const auto& bar : bars) {
    const bool orders = bar.kind == BarTableKind::kOrders;
    SCOPED_TRACE(orders ? "orders" : "trades");
    QueryBarTable& table = Bar(bar.kind, bar.layout);
    for (const auto& [number, contract] : rows) {
      if (orders) {
        engine.Add(Table::kOrders, Order({.orderNo = number, .contract = contract}));
      } else {
        engine::TradeRow trade = Trade({.contract = contract, .dealNo = number});
        SetText(trade.szOrderNo, number);
        engine.Add(Table::kTrades, trade);
      }
    }
    // With the contract sort set to false, m2705, cu2701, al2702 is the expected order, which is
    // descending. The reload must keep both the sort setting and that order.
    grid_.SetSortColumns({{bar.contractColumn, false}});
    table.Apply(TableChangeRecord::Reload(table.TableId()));
    EXPECT_EQ(grid_.SortColumns(), (std::vector<ui::SortColumn>{{bar.contractColumn, false}}));
    EXPECT_EQ(ShownColumn(grid_, bar.contractColumn), (std::vector<std::string>{"m2705", "cu2701", "al2702"}));
    // Once the sort is cleared, the reload falls back to number order 3, 12, 100.
    grid_.SetSortColumns({});
    table.Apply(TableChangeRecord::Reload(table.TableId()));
    EXPECT_EQ(ShownColumn(grid_, bar.numberColumn), (std::vector<std::string>{"3", "12", "100"}));
  }
}

TEST_F(BarTable, AnUpdateFindsItsOrderBySeatContractAndNumber) {
  namespace c = order_column;
  QueryBarTable& bar = Bar(BarTableKind::kOrders, OrderBarLayout());
  // Two orders with the same number but seats S1 and S2 make two rows. The update for S2 changes
  // only the second, so the first keeps its inserted state.
  bar.Apply(Change(kOrderTable, 'i', Order({.orderNo = "7", .orderSeat = "S1"})));
  bar.Apply(Change(kOrderTable, 'i', Order({.orderNo = "7", .orderSeat = "S2"})));
  bar.Apply(Change(kOrderTable, 'u', Order({.orderNo = "7", .state = "c", .orderSeat = "S2"})));
  EXPECT_EQ(ShownColumn(grid_, c::kState), (std::vector<std::string>{"已经报入", "全部成交"}));
}

TEST_F(BarTable, ARefusedReloadLeavesTheOrderBarAsItWasAndEmptiesTheOthers) {
  QueryBarTable& orders = Bar(BarTableKind::kOrders, OrderBarLayout());
  orders.Apply(Change(kOrderTable, 'i', Order({.orderNo = "1"})));
  ui::GridModel trades;
  trades.SetColumns(TradeBarLayout().columns);
  QueryBarTable tradeBar(BarTableKind::kTrades, trades, lookups);
  tradeBar.Apply(Change(kTradeTable, 'i', Trade({.dealNo = "1"})));

  // Once the engine is reconnecting, a reload is refused: the order bar keeps its one row while
  // the trade bar is emptied.
  MakeReconnecting();
  orders.Apply(TableChangeRecord::Reload(kOrderTable));
  tradeBar.Apply(TableChangeRecord::Reload(kTradeTable));
  EXPECT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(trades.RowCount(), 0);
}

TEST_F(BarTable, TheTradeBarAddsOnlyRecordsWithoutFlagAndNeverChangesARow) {
  namespace c = trade_column;
  QueryBarTable& bar = Bar(BarTableKind::kTrades, TradeBarLayout());
  engine::TradeRow trade = Trade({.lots = "1", .dealNo = "1"});
  SetText(trade.szOrderNo, "5");
  bar.Apply(Change(kTradeTable, 'i', trade));
  // Only the first, unflagged insert adds a row. The flagged insert is skipped, and the update and
  // delete that follow are ignored, so the lots stay "1" even though the record now says 9.
  bar.Apply(Change(kTradeTable, 'i', trade, 1));
  SetText(trade.szDealHands, "9");
  bar.Apply(Change(kTradeTable, 'u', trade));
  bar.Apply(Change(kTradeTable, 'd', trade));
  EXPECT_EQ(ShownColumn(grid_, c::kLots), (std::vector<std::string>{"1"}));
}

TEST_F(BarTable, TheFundBarRefreshesItsCustomersRowOnAnyLetterAndNeverAddsOne) {
  namespace c = fund_column;
  QueryBarTable& bar = Bar(BarTableKind::kFunds, FundBarLayout());
  engine.Add(Table::kFunds, engine_testing::Fund({.usable = "100"}));
  bar.Apply(TableChangeRecord::Reload(kFundTable));
  ASSERT_EQ(grid_.RowCount(), 1);
  // An insert for another account adds nothing. Even a 'd' record for the customer's account
  // refreshes the row, here to 250.00.
  bar.Apply(Change(kFundTable, 'i', engine_testing::Fund({.account = "9999", .usable = "1"})));
  EXPECT_EQ(grid_.RowCount(), 1);
  bar.Apply(Change(kFundTable, 'd', engine_testing::Fund({.usable = "250"})));
  EXPECT_EQ(ShownColumn(grid_, c::kAvailable), (std::vector<std::string>{"250.00"}));
  bar.Apply(Change(kFundTable, 'u', engine_testing::Fund({.usable = "300"})));
  EXPECT_EQ(ShownColumn(grid_, c::kAvailable), (std::vector<std::string>{"300.00"}));
}

TEST_F(BarTable, ThePositionBarRemovesExactlyTheDeletedRowAndSkipsWholeTableRecords) {
  namespace c = position_column;
  QueryBarTable& bar = Bar(BarTableKind::kPositions, PositionBarLayout());
  engine.Add(Table::kPositionSummary, Summary({.lots = "2", .buySell = "0"}));
  engine.Add(Table::kPositionSummary, Summary({.lots = "3", .buySell = "1"}));
  bar.Apply(TableChangeRecord::Reload(kPositionTable));
  ASSERT_EQ(grid_.RowCount(), 2);

  // The update with side "1" finds the sell row and replaces its volume 3 with 5. The two flagged
  // records after it, with index -1, change nothing.
  bar.Apply(Change(kPositionTable, 'u', Summary({.lots = "5", .buySell = "1"})));
  EXPECT_EQ(ShownColumn(grid_, c::kVolume), (std::vector<std::string>{"2", "5"}));
  bar.Apply(Change(kPositionTable, 'u', Summary({.lots = "8", .buySell = "1"}), 1, -1));
  bar.Apply(Change(kPositionTable, 'd', Summary({.buySell = "1"}), 1, -1));
  EXPECT_EQ(ShownColumn(grid_, c::kVolume), (std::vector<std::string>{"2", "5"}));

  // An unflagged delete removes only the sell row. Deleting it again finds nothing, and the insert
  // of m2609 brings the count back to two.
  bar.Apply(Change(kPositionTable, 'd', Summary({.buySell = "1"})));
  EXPECT_EQ(ShownColumn(grid_, c::kBuySell), (std::vector<std::string>{"买入"}));
  bar.Apply(Change(kPositionTable, 'd', Summary({.buySell = "1"})));
  bar.Apply(Change(kPositionTable, 'i', Summary({.contract = "m2609", .lots = "1"})));
  EXPECT_EQ(grid_.RowCount(), 2);
}

// An application for the exercise of a long position's lots takes them out
// of what the position bar says may be closed, as soon as the engine tells
// of the lots applied; the positions of other contracts keep theirs.
TEST_F(BarTable, ThePositionBarTakesLotsAppliedForExerciseOutOfWhatMayBeClosed) {
  namespace c = position_column;
  QueryBarTable& bar = Bar(BarTableKind::kPositions, PositionBarLayout());
  engine.Add(Table::kPositionSummary, Summary({.lots = "7"}));
  engine.Add(Table::kPositionSummary, Summary({.contract = "m2609", .lots = "2"}));
  bar.Apply(TableChangeRecord::Reload(kPositionTable));
  ASSERT_EQ(ShownColumn(grid_, c::kClosable), (std::vector<std::string>{"7", "2"}));

  // The quantity has 2 lots in frozenLotsOfKind1 for kContract at kSeat, and its hedge flag is set
  // to "0".
  engine::ExercisableQuantityRow applied = engine_testing::ExercisableQuantity(
      {.contract = engine_testing::kContract, .key = engine_testing::kSeat, .frozenLotsOfKind1 = "2"});
  SetText(applied.szFlagSH, "0");
  engine.Add(Table::kExercisableQuantities, applied);
  bar.Apply(Change(engine::table_id::kExercisableQuantities, 'i', applied));
  // Closable lots fall from 7 to 5 while the volume stays 7. The m2609 position keeps its 2 lots.
  EXPECT_EQ(ShownColumn(grid_, c::kClosable), (std::vector<std::string>{"5", "2"}));
  EXPECT_EQ(ShownColumn(grid_, c::kVolume), (std::vector<std::string>{"7", "2"}));
}

}  // namespace
