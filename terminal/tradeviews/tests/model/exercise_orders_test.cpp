/*
 * Tests ExerciseOrderRows, which shows exercise and abandon applications in a grid. OnTableChanged
 * reloads every order from the orders source, sorted by application number. It applies inserted
 * and updated records to the row with the same ExerciseOrderKey and leaves the grid unchanged on
 * deletes. MakeRow builds one row and colours its state and kind. IsCancellable and
 * WaitingOrdersFilter read the shown state text to decide which orders may be cancelled and which
 * stay under the filter.
 */
#include "tradeviews/model/exercise_orders.h"

#include <gtest/gtest.h>

#include "engine/row_field.h"
#include "engine/table_catalogue.h"
#include "tradeviews/model/exercise_apply.h"

namespace {

using engine::SetText;
using engine::TableChangeRecord;
namespace order_column = tradeviews::order_column;

// Account, exchange "D", contract and lots are fixed, and only the number, state and kind flag
// vary. Kind "1" shows 执行 and "2" shows 放弃.
transport::ExerciseOrderRow Order(const char* number, const char* state, const char* type = "1") {
  transport::ExerciseOrderRow row{};
  SetText(row.szAccount, "10001");
  SetText(row.szApplicationNo, number);
  SetText(row.szExchangeCode, "D");
  SetText(row.szContractCode, "m2705-C-3000");
  SetText(row.szStateCode, state);
  SetText(row.szTexts10[0], "0");
  SetText(row.szTexts10[1], "0");
  SetText(row.szLots, "2");
  SetText(row.szTexts16A[0], "01000101");
  SetText(row.szTexts16B[0], "D001");
  SetText(row.szKey, "D009");  // the order seat differs from the seat
  SetText(row.szKindFlag, type);
  return row;
}

class ExerciseOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InsertGridColumns(grid_, tradeviews::ExerciseOrderColumns());
    tradeviews::ExerciseOrderSources sources;
    sources.orders = [this](std::vector<transport::ExerciseOrderRow>& rows) {
      rows = orders_;
      return true;
    };
    // Every exchange code gets the same name, so column 13 always reads 大商所.
    sources.exchangeName = [](std::string_view) { return std::string("大商所"); };
    rows_ = std::make_unique<tradeviews::ExerciseOrderRows>(grid_, std::move(sources));
  }

  // The record is a single-row change at index 0 with the default flag, unlike the flagged records
  // the other tables skip.
  void Apply(char operation, const transport::ExerciseOrderRow& row) {
    rows_->OnTableChanged(
        TableChangeRecord::RowChange(engine::table_id::kExerciseOrders, operation, 1, 0, engine::RowBytes(row)));
  }
  std::string Cell(int position, int column) const { return std::string(grid_.ShownText(position, column)); }

  ui::GridModel grid_;
  std::vector<transport::ExerciseOrderRow> orders_;
  std::unique_ptr<tradeviews::ExerciseOrderRows> rows_;
};

TEST_F(ExerciseOrdersTest, AReloadSortsOnTheNumberAndAnUpdateFindsTheReloadedRow) {
  // Number "0" shows as empty and sorts first, and 3 comes before 12 numerically.
  orders_ = {Order("12", "a"), Order("3", "d", "2"), Order("0", "n")};
  rows_->OnTableChanged(TableChangeRecord::Reload(engine::table_id::kExerciseOrders));
  ASSERT_EQ(grid_.RowCount(), 3);
  EXPECT_EQ(Cell(0, order_column::kOrderNo), "");  // no number yet
  EXPECT_EQ(Cell(1, order_column::kOrderNo), "3");
  EXPECT_EQ(Cell(2, order_column::kOrderNo), "12");
  EXPECT_EQ(Cell(2, order_column::kState), "已经报入");
  EXPECT_EQ(Cell(2, order_column::kType), "执行");
  EXPECT_EQ(Cell(1, order_column::kType), "放弃");
  EXPECT_EQ(Cell(2, order_column::kAccount), "10001");
  EXPECT_EQ(Cell(2, order_column::kCustomer), "10001");
  EXPECT_EQ(Cell(2, 7), "0.00");  // frozen margin
  EXPECT_EQ(Cell(2, order_column::kSeat), "D001");
  EXPECT_EQ(Cell(2, order_column::kOrderSeat), "D009");
  EXPECT_EQ(Cell(2, 13), "大商所");  // the exchange

  // The cancel's update lands on the row the reload made.
  Apply(TableChangeRecord::kUpdate, Order("12", "d"));
  EXPECT_EQ(grid_.RowCount(), 3);
  EXPECT_EQ(Cell(2, order_column::kState), "已经撤销");
  // An inserted order is found again the same way.
  Apply(TableChangeRecord::kInsert, Order("15", "a"));
  Apply(TableChangeRecord::kUpdate, Order("15", "d"));
  EXPECT_EQ(grid_.RowCount(), 4);
  // The lookup uses a record with state "a", yet it finds the row that now reads 已经撤销. That
  // confirms again that the key ignores the state.
  EXPECT_EQ(grid_.Row(*grid_.FindRow(tradeviews::ExerciseOrderKey(Order("15", "a"))))->Text(order_column::kState),
            "已经撤销");
  // A deletion is not shown.
  Apply(TableChangeRecord::kDelete, Order("15", "d"));
  EXPECT_EQ(grid_.RowCount(), 4);
}

TEST_F(ExerciseOrdersTest, StatesAreColouredAndOnlyWaitingOrEnteredOnesCancel) {
  // State "c" is red, "n", "a" and "p" are green, and "d" is olive. Only "n" and "a" can be
  // cancelled.
  for (const auto& [state, colour, cancellable] : {std::tuple{"c", tradeviews::kRed, false},
                                                   {"n", tradeviews::kGreen, true},
                                                   {"a", tradeviews::kGreen, true},
                                                   {"p", tradeviews::kGreen, false},
                                                   {"d", tradeviews::kOlive, false}}) {
    const ui::GridRow row = rows_->MakeRow(Order("1", state));
    EXPECT_EQ(row.Colour(order_column::kState), colour) << state;
    EXPECT_EQ(tradeviews::IsCancellable(row.Text(order_column::kState)), cancellable) << state;
  }
  // The kind column is red for kind "1" and green for kind "2".
  EXPECT_EQ(rows_->MakeRow(Order("1", "a", "1")).Colour(order_column::kType), tradeviews::kRed);
  EXPECT_EQ(rows_->MakeRow(Order("1", "a", "2")).Colour(order_column::kType), tradeviews::kGreen);
}

TEST_F(ExerciseOrdersTest, TheWaitingFilterShowsOnlyWaitingAndEnteredOrders) {
  orders_ = {Order("1", "a"), Order("2", "d"), Order("3", "n"), Order("4", "c")};
  rows_->OnTableChanged(TableChangeRecord::Reload(engine::table_id::kExerciseOrders));
  // The filter keeps the "a" and "n" orders, 1 and 3, in reload order. Clearing it shows all four
  // again.
  grid_.SetFilter(tradeviews::WaitingOrdersFilter());
  ASSERT_EQ(grid_.ShownRowCount(), 2);
  EXPECT_EQ(Cell(0, order_column::kOrderNo), "1");
  EXPECT_EQ(Cell(1, order_column::kOrderNo), "3");
  grid_.ClearFilter();
  EXPECT_EQ(grid_.ShownRowCount(), 4);
}

}  // namespace
