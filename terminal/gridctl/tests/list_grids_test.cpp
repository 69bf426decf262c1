/*
 * Tests the contract list grid and the variety grid against a RecordingOwner that records each
 * notification the grids send it. A contract grid is created on the owner, given a data set of
 * contract rows and shown active. The tests then check its sorting, prefix selection and
 * completion, the press notice, and column widths for long option codes. The variety grid places
 * its varieties three to a row as image buttons, and only a press on an image notifies the owner.
 */
#include "gridctl/views/list_grids.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <string>

#include "contract_rows_support.h"
#include "grid_test_support.h"
#include "ui/gbk_text.h"

namespace {

using gridctl::CxContractGrid;
using gridctl::CxVarietyGrid;
using gridctl::testing::Mouse;
using gridctl::testing::RecordingOwner;

// A null parent makes CreateGrid fail for both kinds, and no columns are set up.
TEST(ListGrids, WithoutAParentNoGridIsCreated) {
  CxContractGrid contracts;
  EXPECT_FALSE(contracts.CreateGrid(nullptr, QRect(0, 0, 100, 100), false));
  EXPECT_EQ(contracts.Model().ColumnCount(), 0);
  CxVarietyGrid varieties;
  EXPECT_FALSE(varieties.CreateGrid(nullptr, QRect(0, 0, 100, 100), false));
  EXPECT_EQ(varieties.Model().ColumnCount(), 0);
}

class CxContractGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new CxContractGrid;
    // The grid is created on the owner before contracts are set. The variety test below adds its
    // varieties before CreateGrid instead.
    ASSERT_TRUE(grid->CreateGrid(&owner, QRect(10, 10, 176, 108), false));
    list = gridctl::testing::DemoContracts();
    grid->SetContracts(list);
    ASSERT_TRUE(gridctl::testing::ShowActive(owner));
  }
  // Column 0 holds the code; wrapping it in std::string makes EXPECT_EQ compare contents.
  std::string CodeAt(int row) const { return std::string(grid->Model().GetCellText(row, 0)); }

  RecordingOwner owner;
  CxContractGrid* grid = nullptr;
  transport::CxDataSet list;
};

TEST_F(CxContractGridTest, ListsContractsByVarietyThenCode) {
  EXPECT_EQ(grid->ControlId(), 2);
  // The demo list gives twelve rows; the indices below depend on that sorted order.
  ASSERT_EQ(grid->Model().GetRowCount(), 12);
  EXPECT_EQ(CodeAt(0), "IF2101");  // upper case sorts first
  EXPECT_EQ(CodeAt(2), "al2101");
  EXPECT_EQ(CodeAt(5), "cu2101");
  EXPECT_EQ(grid->Model().GetCellText(5, 1), "铜2101");
  // The caller's list is sorted too.
  EXPECT_EQ(gridctl::FieldText(gridctl::ContractRowsOf(list)[2].szContractCode), "al2101");
  ui::testing::SaveScreenshot(grid, "contract_grid");
}

TEST_F(CxContractGridTest, TypedTextsFindTheFirstCodeWithoutCaseForLetters) {
  // Letters match without regard to case, so "CU21" finds cu2101 at row 5, and the grid scrolls so
  // that row is on top.
  EXPECT_TRUE(grid->SelectByPrefix("CU21"));
  EXPECT_EQ(grid->Model().CurrentRow(), 5);
  EXPECT_EQ(grid->Model().TopRow(), 5);
  EXPECT_EQ(grid->GetCurrentCode(), "cu2101");
  // A prefix that matches nothing returns false and scrolls back to the top row.
  EXPECT_FALSE(grid->SelectByPrefix("cu-"));
  EXPECT_EQ(grid->Model().TopRow(), 0);
  EXPECT_EQ(grid->CompleteCode("Rb"), std::optional<std::string>("rb2105"));
  EXPECT_EQ(grid->CompleteCode("x"), std::nullopt);
  // An empty prefix matches every code, so the first row becomes current.
  EXPECT_TRUE(grid->SelectByPrefix(""));
  EXPECT_EQ(grid->GetCurrentCode(), "IF2101");
  ui::testing::SaveScreenshot(grid, "contract_grid_selected");
}

TEST_F(CxContractGridTest, APressOnAContractTellsTheOwner) {
  const QRect cell = grid->CellRectOf(3, 1);
  // CellRectOf is in viewport coordinates, so the point is mapped through the viewport to reach
  // the global position Mouse expects.
  Mouse(QTest::MouseClick, &owner, grid->viewport()->mapToGlobal(cell.center()));
  const gridctl::CxGridNotify* pressed = owner.Last(gridctl::notify::kCellPressed);
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->kind, -1);
  EXPECT_EQ(pressed->row, 3);
  EXPECT_EQ(pressed->column, 1);
  // Besides notifying, the press makes row 3 the current row.
  EXPECT_EQ(grid->GetCurrentCode(), "al2102");
}

// Options' codes and names are far longer than futures': each shows whole.
TEST(CxContractGridOptions, EveryCodeAndNameShowsWhole) {
  RecordingOwner owner;
  auto* grid = new CxContractGrid;
  ASSERT_TRUE(grid->CreateGrid(&owner, QRect(10, 10, 176, 108), false));
  // Cells hold GBK text, which is read back with FromGbk below.
  const std::string name = ui::ToGbk(QStringLiteral("铜期权2702C73000"));
  transport::CxDataSet list;
  const engine::ReducedContractRow rows[] = {gridctl::testing::ContractRow("cu2702C73000", name, "cu", "铜"),
                                             gridctl::testing::ContractRow("cu2702", "cu", "cu", "cu")};
  // Each row goes in as the raw bytes of its struct.
  for (const auto& row : rows) list.AddEntry(nullptr, &row, sizeof(row), 0);
  grid->SetContracts(list);
  ASSERT_TRUE(gridctl::testing::ShowActive(owner));
  const QFontMetrics metrics(grid->RowFont());
  for (int row = 0; row < grid->Model().GetRowCount(); ++row) {
    for (int column = 0; column < 2; ++column) {
      // A display column is mapped to its field before the text is read, so the two indices need
      // not match.
      const QString text = ui::FromGbk(grid->Model().GetCellText(row, grid->Model().GetFieldOfColumn(column)));
      // Strictly wider leaves a margin. The streamed text names the cell that fails.
      EXPECT_GT(grid->Model().ColumnRecord(column)->width, metrics.horizontalAdvance(text)) << text.toStdString();
    }
  }
  // As wide as the drop-down panel makes it.
  grid->resize(grid->Model().ContentWidth() + 2, grid->height());
  ui::testing::SaveScreenshot(grid, "contract_grid_options");
}

TEST(CxVarietyGridTest, ThreeVarietiesARowAsImageButtons) {
  RecordingOwner owner;
  auto* grid = new CxVarietyGrid;
  const char* varieties[][2] = {{"cu", "铜"},     {"al", "铝"},  {"zn", "锌"},     {"au", "黄金"},
                                {"rb", "螺纹钢"}, {"m", "豆粕"}, {"IF", "沪深300"}};
  for (const auto& variety : varieties) grid->AddVariety(variety[0], variety[1]);
  // A repeated code adds no variety: the count below stays seven.
  grid->AddVariety("cu", "again");
  ASSERT_TRUE(grid->CreateGrid(&owner, QRect(10, 10, 176, 108), false));
  ASSERT_TRUE(gridctl::testing::ShowActive(owner));
  EXPECT_EQ(grid->GetVarietyCount(), 7);
  // Seven varieties at three a row fill two rows and put only the seventh in a third.
  EXPECT_EQ(grid->Model().GetRowCount(), 3);
  std::string code;
  // GetVarietyAt takes column then row, so (0, 2) is the third row's first cell, which holds the
  // seventh variety.
  EXPECT_TRUE(grid->GetVarietyAt(0, 2, code));
  EXPECT_EQ(code, "IF");
  // The third row's second cell is empty; GetCellKind, which takes row then column, reports -1 for
  // it.
  EXPECT_FALSE(grid->GetVarietyAt(1, 2, code));
  EXPECT_EQ(grid->Model().GetCellKind(2, 1), -1);
  ui::testing::SaveScreenshot(grid, "variety_grid");

  // A press on an image tells the owner; beside it, nothing.
  const QRect cell = grid->CellRectOf(1, 1);
  // A point 48 px right and 10 px down from the cell's corner misses the image, so nothing is
  // recorded.
  Mouse(QTest::MouseClick, &owner, grid->viewport()->mapToGlobal(cell.topLeft() + QPoint(48, 10)));
  EXPECT_EQ(owner.Last(gridctl::notify::kCellPressed), nullptr);
  Mouse(QTest::MouseClick, &owner, grid->viewport()->mapToGlobal(cell.center()));
  const gridctl::CxGridNotify* pressed = owner.Last(gridctl::notify::kCellPressed);
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->kind, 2);
  EXPECT_EQ(pressed->row, 1);
  EXPECT_EQ(pressed->column, 1);
  EXPECT_FALSE(grid->Model().IsRowSelected(1));  // no row selection in this grid
}

}  // namespace
