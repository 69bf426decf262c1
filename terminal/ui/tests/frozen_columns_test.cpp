// The frozen leading columns of a grid: in place after a sideways scroll,
// in step with the grid's rows, selection, widths, hidden columns and sort,
// and their mouse reaching the grid's owner.
#include "ui/frozen_columns.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "ui/filter_grid.h"
#include "ui/query_grid.h"
#include "ui/testing/gui_test.h"

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 40;

class FrozenGridParent final : public ui::CGridParent {
 public:
  std::vector<QPoint> contextMenus;
  std::vector<QPoint> doubleClicks;
  void OnGridContextMenu(const ui::GridMouse& mouse) override { contextMenus.push_back(mouse.point); }
  void OnGridDblClk(const ui::GridMouse& mouse) override { doubleClicks.push_back(mouse.point); }
};

class FrozenColumnsTest : public ::testing::Test {
 protected:
  FrozenColumnsTest() {
    std::vector<ui::ColumnSpec> columns;
    for (int column = 0; column < kColumns; ++column) {
      columns.push_back({"列" + std::to_string(column), 90, ui::kAlignRight, "f" + std::to_string(column)});
    }
    ui::InsertGridColumns(rows_, columns);
    // Column 0 counts down, so that sorting on it turns the rows over.
    for (int row = 0; row < kRows; ++row) {
      ui::GridRow grid = ui::CreateGridRow(rows_);
      for (int column = 0; column < kColumns; ++column) {
        grid.SetText(
            column, column == 0 ? std::to_string(500 - row) : "r" + std::to_string(row) + "c" + std::to_string(column));
      }
      rows_.AddRow(std::move(grid));
    }
    grid_.SetListener(&parent_);
    grid_.resize(460, 300);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    // Rows added to a grid at its bottom are followed: start from the top.
    grid_.scrollToTop();
    frozen_ = ui::FreezeLeadingColumns(grid_, 2);
  }

  // The text shown at a point of the grid, whichever view lies there.
  std::string TextAt(QPoint gridPoint) const {
    QWidget* child = grid_.childAt(gridPoint);
    for (const QTableView* view : {static_cast<const QTableView*>(frozen_), static_cast<const QTableView*>(&grid_)}) {
      if (child != view->viewport()) continue;
      const QModelIndex index = view->indexAt(view->viewport()->mapFrom(&grid_, gridPoint));
      return index.data().toString().toStdString();
    }
    return {};
  }

  ui::GridModel rows_;
  ui::CFilterGridCtrl grid_{rows_};
  FrozenGridParent parent_;
  ui::FrozenColumnsView* frozen_ = nullptr;
};

TEST_F(FrozenColumnsTest, TheLeadingColumnsStayInPlaceWhileTheRestScrollsAndFollowTheGrid) {
  ASSERT_NE(frozen_, nullptr);
  EXPECT_EQ(ui::FreezeLeadingColumns(grid_, 0), nullptr);
  EXPECT_TRUE(frozen_->isVisible());
  EXPECT_EQ(frozen_->width(), 180);
  for (int column = 0; column < kColumns; ++column) EXPECT_EQ(frozen_->isColumnHidden(column), column >= 2) << column;

  // Scrolled to the far right, the first row still shows its first two
  // columns at the left, and the last column beyond them.
  const int y = grid_.horizontalHeader()->height() + 10;
  const int left = grid_.verticalHeader()->width() + 5;
  grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  ASSERT_GT(grid_.horizontalScrollBar()->value(), 200);
  EXPECT_EQ(TextAt({left, y}), "500");
  EXPECT_EQ(TextAt({left + 95, y}), "r0c1");
  EXPECT_EQ(TextAt({grid_.viewport()->width() + left - 20, y}), "r0c9");
  ui::testing::SaveScreenshot(&grid_, "frozen_columns_scrolled");

  // Down the rows together; the selection is one.
  const int tenRows = 10 * grid_.verticalHeader()->defaultSectionSize();
  // A value between rows is put on a whole row, and both views end there.
  grid_.verticalScrollBar()->setValue(tenRows + 3);
  EXPECT_EQ(grid_.verticalScrollBar()->value(), tenRows);
  EXPECT_EQ(frozen_->verticalScrollBar()->value(), tenRows);
  EXPECT_EQ(TextAt({left, y}), "490");
  QTest::mouseClick(frozen_->viewport(), Qt::LeftButton, {}, QPoint(20, 25));
  ASSERT_TRUE(grid_.SelectedRow().has_value());
  EXPECT_EQ(rows_.Row(*grid_.SelectedRow())->Text(0), "489");

  // The owner hears the frozen part's right-clicks and double-clicks at the
  // same rows as the grid's own.
  QTest::mouseClick(frozen_->viewport(), Qt::RightButton, {}, QPoint(20, 25));
  ASSERT_EQ(parent_.contextMenus.size(), 1u);
  EXPECT_EQ(grid_.RowAt(parent_.contextMenus.back()), grid_.SelectedRow());
  QTest::mouseDClick(frozen_->viewport(), Qt::LeftButton, {}, QPoint(20, 25));
  ASSERT_EQ(parent_.doubleClicks.size(), 1u);
  EXPECT_EQ(grid_.RowAt(parent_.doubleClicks.back()), grid_.SelectedRow());

  // A width set in the grid (a saved layout) or in the frozen header is the
  // same in both; a hidden frozen column leaves only the other.
  grid_.horizontalHeader()->resizeSection(1, 120);
  EXPECT_EQ(frozen_->columnWidth(1), 120);
  EXPECT_EQ(frozen_->width(), 210);
  frozen_->horizontalHeader()->resizeSection(0, 70);
  EXPECT_EQ(grid_.columnWidth(0), 70);
  grid_.SetColumnVisible(0, false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frozen_->isColumnHidden(0));
  EXPECT_EQ(frozen_->width(), 120);
  grid_.SetColumnVisible(0, true);
  QCoreApplication::processEvents();

  // A click on a frozen header sorts the grid: column 0 ascending turns the
  // rows over.
  grid_.verticalScrollBar()->setValue(0);
  const QRect header0(frozen_->horizontalHeader()->sectionViewportPosition(0), 0, 40,
                      frozen_->horizontalHeader()->height());
  QTest::mouseClick(frozen_->horizontalHeader()->viewport(), Qt::LeftButton, {}, header0.center());
  EXPECT_EQ(rows_.ColumnSortState(0), 1);
  EXPECT_EQ(TextAt({left, y}), "461");
  ui::testing::SaveScreenshot(&grid_, "frozen_columns_sorted");
}

// A row that comes while the grid shows its last rows is followed by both
// parts: its frozen columns show beside the rest of it.
TEST_F(FrozenColumnsTest, ARowFollowedAtTheBottomShowsWholeInBothParts) {
  grid_.scrollToBottom();
  ui::testing::Settle();
  ui::GridRow added = ui::CreateGridRow(rows_);
  for (int column = 0; column < kColumns; ++column)
    added.SetText(column, column == 0 ? "1" : "new c" + std::to_string(column));
  rows_.AddRow(std::move(added));
  ui::testing::Settle();
  const QScrollBar& bar = *grid_.verticalScrollBar();
  ASSERT_EQ(bar.value(), bar.maximum()) << "the new row is followed";
  EXPECT_EQ(frozen_->verticalScrollBar()->value(), bar.value());
  // The new row's third column, past the frozen ones, and its first at the left.
  const QModelIndex third = grid_.model()->index(kRows, 2);
  const QPoint beyond = grid_.viewport()->mapTo(&grid_, grid_.visualRect(third).center());
  EXPECT_EQ(TextAt(beyond), "new c2");
  EXPECT_EQ(TextAt({grid_.verticalHeader()->width() + 5, beyond.y()}), "1");
  ui::testing::SaveScreenshot(&grid_, "frozen_columns_row_followed");
}

}  // namespace
