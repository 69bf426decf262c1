/*
 * Widget tests of CxGrid driven by real mouse, wheel and key events sent to a RecordingOwner
 * window. They check the grid's model and the commands and notifications the owner records. The
 * fixture builds a grid with id 21: one fixed code column, scrolled name, price and extra columns,
 * and ten rows. Commands and notifications arrive through the event loop, so the tests wait for
 * them with WaitUntil. A second namespace checks that an exception thrown by the owner's handler
 * stays inside the grid's event.
 */
#include "gridctl/views/grid.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "grid_test_support.h"
#include "gridctl/views/in_place_editors.h"
#include "gridctl/views/paint_support.h"

namespace {

using gridctl::CellKind;
using gridctl::CxGrid;
using gridctl::testing::Command;
using gridctl::testing::Mouse;
using gridctl::testing::RecordingOwner;

// A grid with a fixed code column and three scrolled ones (name, price, an
// edit cell column), ten rows, in an owner.
class CxGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new CxGrid(&owner);
    // The id comes back as the first value of each command pair the owner records, for example
    // {21, kCommandCellClicked}.
    grid->SetControlId(21);
    grid->setGeometry(10, 10, 400, 230);
    gridctl::GridModel& model = grid->Model();
    model.Settings().fixedColumns = 1;
    // Capacity is set before the four AddColumn calls. Each call returns the field index kept in
    // code, name, price and extra.
    model.SetColumnCapacity(4);
    code = model.AddColumn(16, 80);
    // The second argument is the width used by the tests: 90 for the name, which a 25 px drag
    // turns into 115.
    name = model.AddColumn(32, 90);
    price = model.AddColumn(16, 80);
    extra = model.AddColumn(16, 100);
    // The price column is numeric, so sorting compares values rather than text.
    model.SetColumnNumeric(2, 1);
    model.SetColumnAlignRight(2, true);
    const char* names[] = {"铜", "铝", "锌", "铅", "镍", "锡", "黄金", "白银", "螺纹钢", "线材"};
    const char* prices[] = {"69870", "18425", "21370", "15325", "125600", "198000", "455.6", "5720", "3820", "4120"};
    for (int row = 0; row < 10; ++row) {
      model.AddRow();
      model.SetCellText(row, code, "C" + std::to_string(2100 + row), CellKind::kText);
      model.SetCellText(row, name, names[row], CellKind::kText);
      model.SetCellText(row, price, prices[row], CellKind::kText);
      // Row 0's extra cell is a check box, which the check-box test uses. Rows 1–9 are edit cells,
      // and the edit test uses row 2.
      model.SetCellText(row, extra, "", row == 0 ? CellKind::kCheckBox : CellKind::kEdit);
    }
    ASSERT_TRUE(gridctl::testing::ShowActive(owner));
  }
  QPoint CellPoint(int row, int column, QPoint offset = {}) const {
    const QRect cell = grid->CellRectOf(row, column);
    // A null offset means the cell's centre, so an offset of exactly (0,0) cannot be asked for.
    // Any other offset is taken from the cell's top-left in viewport coordinates.
    return grid->viewport()->mapToGlobal(offset.isNull() ? cell.center() : cell.topLeft() + offset);
  }
  QPoint ViewportPoint(QPoint local) const { return grid->viewport()->mapToGlobal(local); }
  void Click(QPoint global, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    // Clicks go to the owner at a global point, so they reach whichever child lies there, as a
    // user's click would.
    Mouse(QTest::MouseClick, &owner, global, button, modifiers);
  }

  RecordingOwner owner;
  CxGrid* grid = nullptr;
  std::int32_t code = -1, name = -1, price = -1, extra = -1;
};

TEST_F(CxGridTest, AClickSelectsTheRowPostsTheCellCommandAndIsReportedOnceSettled) {
  Click(CellPoint(3, 1));
  EXPECT_EQ(grid->Model().CurrentRow(), 3);
  EXPECT_EQ(grid->Model().CurrentColumn(), name);
  EXPECT_TRUE(grid->hasFocus());
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return owner.Last(gridctl::notify::kLeftClick) != nullptr; }));
  // Only one command is posted for the single click. The left-click notification is waited for
  // separately, because it comes later.
  EXPECT_EQ(owner.commands, (std::vector<Command>{{21, gridctl::kCommandCellClicked}}));
  const gridctl::CxGridNotify* click = owner.Last(gridctl::notify::kLeftClick);
  EXPECT_EQ(click->row, 3);
  EXPECT_EQ(click->column, name);
  EXPECT_EQ(owner.Codes(), (std::vector<int>{4100, 4104}));
}

TEST_F(CxGridTest, ADoubleClickPostsItsCommandAndNoSingleClick) {
  Mouse(QTest::MouseDClick, &owner, CellPoint(2, 1));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return owner.commands.size() == 2; }));
  EXPECT_EQ(owner.commands.back(), (Command{21, gridctl::kCommandDoubleClicked}));
  // After the 300 ms wait a single click would have been reported by now. None must be, since the
  // two presses formed a double click.
  QTest::qWait(300);  // past the time that decides a single click
  EXPECT_EQ(owner.Last(gridctl::notify::kLeftClick), nullptr);
}

TEST_F(CxGridTest, HeaderClicksSortUpThenDownAndTheSelectionStaysInPlace) {
  Click(CellPoint(1, 1));  // 铝
  const QPoint priceHeader = ViewportPoint(gridctl::ToQRect(grid->Model().HeaderRect(2)).center());
  Click(priceHeader);
  EXPECT_EQ(grid->Model().SortDirection(), 1);
  EXPECT_EQ(grid->Model().GetCellText(0, price), "455.6");
  // Sorted as text, "198000" would come before "455.6". Sorted by value, 455.6 is first and 198000
  // last.
  EXPECT_EQ(grid->Model().GetCellText(9, price), "198000");  // by value, not by text
  // Row 1 stays selected by its index, even though after the sort that row holds other data (3820)
  // than 铝.
  EXPECT_TRUE(grid->Model().IsRowSelected(1));
  ui::testing::SaveScreenshot(grid, "grid_sorted_selected");
  Click(priceHeader);
  EXPECT_EQ(grid->Model().SortDirection(), -1);
  EXPECT_EQ(grid->Model().GetCellText(0, price), "198000");
}

TEST_F(CxGridTest, AHeldRightButtonOpensTheMenuAndAnEmptyMenuNotifies) {
  Mouse(QTest::MousePress, &owner, CellPoint(4, 1), Qt::RightButton);
  // The button is held for 250 ms with no menu items.
  QTest::qWait(250);  // held: with no items no menu opens, and the release notifies
  Mouse(QTest::MouseRelease, &owner, CellPoint(4, 1), Qt::RightButton);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return owner.Last(gridctl::notify::kRightClick) != nullptr; }));
  EXPECT_EQ(grid->Model().CurrentRow(), 4);

  ASSERT_TRUE(grid->AppendMenuItem("复制", 101, gridctl::kTextItem));
  const QPoint press = CellPoint(5, 1);
  Mouse(QTest::MousePress, &owner, press, Qt::RightButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid->PopupMenu()->isVisible(); }));
  // With an item present, the menu opens at the press point while the button is still down.
  EXPECT_EQ(grid->PopupMenu()->pos(), press);
  Mouse(QTest::MouseRelease, &owner, press, Qt::RightButton);
  // The item reaches the grid's parent as a command with the grid's id.
  Mouse(QTest::MouseMove, &owner, gridctl::testing::GlobalCentre(grid->PopupMenu(), grid->PopupMenu()->ItemRect(0)),
        Qt::NoButton);
  // A press on the first item picks it. The owner gets a command of the item id 101 and the grid
  // id 21.
  Mouse(QTest::MousePress, &owner, gridctl::testing::GlobalCentre(grid->PopupMenu(), grid->PopupMenu()->ItemRect(0)));
  EXPECT_FALSE(grid->PopupMenu()->isVisible());
  EXPECT_EQ(owner.commands.back(), (Command{101, 21}));
}

TEST_F(CxGridTest, ACheckBoxTogglesOnlyInsideItsBox) {
  // The point (60, 9) lies in the cell but outside its box, so the value stays 0 while the row
  // still becomes current. The point (8, 8) lies inside the box and sets the value to 1.
  Click(CellPoint(0, 3, {60, 9}));
  EXPECT_EQ(grid->Model().Cell(0, extra)->value, 0);
  EXPECT_EQ(grid->Model().CurrentRow(), 0);
  Click(CellPoint(0, 3, {8, 8}));
  EXPECT_EQ(grid->Model().Cell(0, extra)->value, 1);
  const gridctl::CxGridNotify* pressed = owner.Last(gridctl::notify::kCellPressed);
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->kind, 1);
  EXPECT_EQ(pressed->column, extra);
}

TEST_F(CxGridTest, AnEditCellIsEditedInPlaceAndEnterStoresIt) {
  Click(CellPoint(2, 3));
  ASSERT_NE(grid->RunningEdit(), nullptr);
  QTest::keyClicks(grid->RunningEdit(), "42");
  QTest::keyClick(grid->RunningEdit(), Qt::Key_Return);
  EXPECT_EQ(grid->Model().GetCellText(2, extra), "42");
  EXPECT_EQ(owner.Last(gridctl::notify::kEditEnded)->extra, 13);
  EXPECT_NE(owner.Last(gridctl::notify::kEditStarted), nullptr);
}

TEST_F(CxGridTest, OnlyScrolledColumnsAreDraggedToAnotherPlace) {
  const auto header = [&](int column) {
    return ViewportPoint(gridctl::ToQRect(grid->Model().HeaderRect(column)).center());
  };
  // The fixed column does not move.
  Mouse(QTest::MousePress, &owner, header(0));
  Mouse(QTest::MouseMove, &owner, header(2), Qt::LeftButton);
  Mouse(QTest::MouseRelease, &owner, header(2));
  EXPECT_EQ(grid->Model().GetFieldOfColumn(0), code);
  // The name column dropped onto the edit column takes its place.
  Mouse(QTest::MousePress, &owner, header(1));
  // A 30 px move with the button down is enough to start the drag and show the drag window.
  Mouse(QTest::MouseMove, &owner, header(1) + QPoint(30, 0), Qt::LeftButton);
  EXPECT_TRUE(grid->DragWindow()->isVisible());
  Mouse(QTest::MouseMove, &owner, header(3), Qt::LeftButton);
  Mouse(QTest::MouseRelease, &owner, header(3));
  EXPECT_FALSE(grid->DragWindow()->isVisible());
  // Dropping the name column (position 1) on position 3 shifts price and extra left. Positions 1–3
  // then hold price, extra and name.
  EXPECT_EQ(grid->Model().GetFieldOfColumn(1), price);
  EXPECT_EQ(grid->Model().GetFieldOfColumn(3), name);
}

TEST_F(CxGridTest, DividersResizeByDragAndFitByDoubleClick) {
  const QRect nameHeader = gridctl::ToQRect(grid->Model().HeaderRect(1));
  // The divider is the right edge of the name header in viewport coordinates.
  const QPoint divider = ViewportPoint(QPoint(nameHeader.left() + nameHeader.width(), 10));
  Mouse(QTest::MouseMove, &owner, divider, Qt::NoButton);
  Mouse(QTest::MousePress, &owner, divider);
  Mouse(QTest::MouseMove, &owner, divider + QPoint(25, 0), Qt::LeftButton);
  Mouse(QTest::MouseRelease, &owner, divider + QPoint(25, 0));
  // 90 + 25 = 115.
  EXPECT_EQ(grid->Model().Columns()[1].width, 115);
  // The fixed column's divider does nothing.
  const QPoint fixedDivider = ViewportPoint(QPoint(80, 10));
  Mouse(QTest::MouseMove, &owner, fixedDivider, Qt::NoButton);
  Mouse(QTest::MousePress, &owner, fixedDivider);
  Mouse(QTest::MouseMove, &owner, fixedDivider + QPoint(25, 0), Qt::LeftButton);
  Mouse(QTest::MouseRelease, &owner, fixedDivider + QPoint(25, 0));
  EXPECT_EQ(grid->Model().Columns()[0].width, 80);
  // A double click fits the widest name.
  const QPoint fitted = ViewportPoint(QPoint(80 + 115, 10));
  Mouse(QTest::MouseMove, &owner, fitted, Qt::NoButton);
  Mouse(QTest::MouseDClick, &owner, fitted);
  // The fitted width is the widest name, "螺纹钢", plus 6.
  EXPECT_EQ(grid->Model().Columns()[1].width, gridctl::MeasureText("螺纹钢", grid->RowFont()).width + 6);
}

TEST_F(CxGridTest, TheMouseOverACutCellShowsItsWholeTextInTheTitleTip) {
  // The column is 8 px narrower than "螺纹钢", so row 8 is cut while row 1's "铝" still fits.
  grid->Model().SetColumnWidth(name, gridctl::MeasureText("螺纹钢", grid->RowFont()).width - 8);
  Mouse(QTest::MouseMove, &owner, CellPoint(1, 1), Qt::NoButton);
  const gridctl::CxGridTitleTip* tip = grid->TitleTipWindow();
  EXPECT_TRUE(tip == nullptr || !tip->isVisible());  // "铝" fits
  Mouse(QTest::MouseMove, &owner, CellPoint(8, 1), Qt::NoButton);
  tip = grid->TitleTipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->Row(), 8);
  EXPECT_GT(tip->width(), grid->CellRectOf(8, 1).width());
  ui::testing::SaveScreenshot(std::vector<QWidget*>{&owner, const_cast<gridctl::CxGridTitleTip*>(tip)},
                              "grid_title_tip_cut_cell");
  // Moving off the cell to one that fits hides it.
  Mouse(QTest::MouseMove, &owner, CellPoint(1, 1), Qt::NoButton);
  EXPECT_FALSE(tip->isVisible());
}

TEST_F(CxGridTest, WheelAndArrowKeysScroll) {
  // A delta of -240 moves TopRow to 2, one row per 120. A delta of 1 still scrolls up by one row,
  // to 1.
  grid->resize(400, 130);  // six whole rows shown
  QWheelEvent down(QPointF(50, 50), ViewportPoint({50, 50}), {}, QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &down);
  EXPECT_EQ(grid->Model().TopRow(), 2);
  QWheelEvent up(QPointF(50, 50), ViewportPoint({50, 50}), {}, QPoint(0, 1), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &up);
  EXPECT_EQ(grid->Model().TopRow(), 1);
  Click(CellPoint(1, 1));
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->Model().CurrentRow(), 2);
  for (int step = 0; step < 5; ++step) QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->Model().CurrentRow(), 7);
  // Rows 2–7 are the six whole rows shown, so reaching row 7 needs no scroll.
  EXPECT_EQ(grid->Model().TopRow(), 2);  // row 7 is the last whole one shown
  // Seven Up presses take the current row from 7 to 0, and the top row follows it to 0.
  for (int step = 0; step < 5; ++step) QTest::keyClick(grid, Qt::Key_Up);
  QTest::keyClick(grid, Qt::Key_Up);
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(grid->Model().CurrentRow(), 0);
  EXPECT_EQ(grid->Model().TopRow(), 0);
}

TEST_F(CxGridTest, DraggingSelectsARangeWhenSeveralRowsAreSelectable) {
  // A drag selects a range only with multiSelect on.
  grid->Model().Settings().multiSelect = true;
  Mouse(QTest::MousePress, &owner, CellPoint(1, 1));
  Mouse(QTest::MouseMove, &owner, CellPoint(4, 1), Qt::LeftButton);
  Mouse(QTest::MouseRelease, &owner, CellPoint(4, 1));
  EXPECT_EQ(grid->Model().SelectionAnchor(), 1);
  EXPECT_EQ(grid->Model().SelectionEnd(), 4);
  // A Ctrl-click on row 3, inside the range, deselects it.
  Click(CellPoint(3, 1), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_FALSE(grid->Model().IsRowSelected(3));
  ui::testing::SaveScreenshot(grid, "grid_multi_selection");
}

TEST_F(CxGridTest, ATruncatedCellShowsItsTitleTipUnderThePointer) {
  grid->Model().SetColumnWidth(1, 20);
  Mouse(QTest::MouseMove, &owner, CellPoint(8, 1), Qt::NoButton);
  ASSERT_NE(grid->TitleTipWindow(), nullptr);
  EXPECT_TRUE(grid->TitleTipWindow()->isVisible());
  EXPECT_EQ(grid->TitleTipWindow()->Row(), 8);
  // Row 8's price fits its cell, so moving there hides the tip.
  Mouse(QTest::MouseMove, &owner, CellPoint(8, 2), Qt::NoButton);
  EXPECT_FALSE(grid->TitleTipWindow()->isVisible());
}

}  // namespace

namespace {

// An owner whose handler of the current-row notification fails.
class FailingOwner : public RecordingOwner {
 protected:
  // The owner throws on every NotifyEvent, not only the current-row one. Any other event goes to
  // RecordingOwner.
  bool event(QEvent* event) override {
    if (event->type() == gridctl::NotifyEvent::EventType())
      throw gridctl::CxException("设置数据操作时，指定的记录号不存在。");
    return RecordingOwner::event(event);
  }
};

TEST(CxGridFailures, AnExceptionInAHandlerStaysInsideTheGridsEvent) {
  FailingOwner owner;
  auto* grid = new CxGrid(&owner);
  grid->setGeometry(0, 0, 200, 100);
  grid->Model().SetColumnCapacity(1);
  grid->Model().AddColumn(8, 80);
  grid->Model().AddRow();
  grid->Model().AddRow();
  ASSERT_TRUE(gridctl::testing::ShowActive(owner));
  Mouse(QTest::MouseClick, &owner, grid->viewport()->mapToGlobal(grid->CellRectOf(1, 0).center()));
  // The current row changed before the failing notification, and the grid still handles the Up key
  // afterwards.
  EXPECT_EQ(grid->Model().CurrentRow(), 1);  // the press was handled up to the failing notification
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(grid->Model().CurrentRow(), 0);
}

}  // namespace
