// The main window as a trader first sees it at 1920x1080: the option board
// and the order panel side by side in sight, so that a price clicked on the
// board is seen filling the form; and a start that prints no warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTableView>

#include "shell/testing/terminal_session.h"
#include "shell/views/terminal.h"
#include "ui/testing/gui_test.h"

namespace {

using shell::testing::TerminalSession;

// The part of a window that shows on the main window, in the main window's
// co-ordinates: not covered by a tab in front of it, not cut by the edges.
QRect ShownPart(const QWidget* widget, const QWidget* frame) {
  if (!widget->isVisible()) return {};
  const QRect shown = widget->visibleRegion().boundingRect();
  return QRect(widget->mapTo(frame, shown.topLeft()), shown.size()).intersected(frame->rect());
}

class DefaultLayout : public TerminalSession {};

TEST_F(DefaultLayout, TheBoardAndTheOrderPanelAreSeenTogetherAndTheStartPrintsNoWarning) {
  const ui::testing::WarningRecorder warnings;
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
  frame->resize(1920, 1080);
  ui::testing::WaitUntil([] { return false; }, std::chrono::milliseconds(500));

  QWidget* order = frame->BarContent(shell::bar::kOrderDock);
  auto* board = frame->findChild<QWidget*>("CTMarketOptionDlg");
  ASSERT_NE(order, nullptr);
  ASSERT_NE(board, nullptr);
  const QRect orderShown = ShownPart(order, frame);
  const QRect boardShown = ShownPart(board, frame);
  EXPECT_FALSE(orderShown.isEmpty());
  EXPECT_FALSE(boardShown.isEmpty());
  EXPECT_FALSE(orderShown.intersects(boardShown));
  // Enough of the board to read: its grid shows several strikes.
  const auto* grid = board->findChild<QTableView*>("CTMarketOptionGridCtrl");
  ASSERT_NE(grid, nullptr);
  EXPECT_GE(ShownPart(grid->viewport(), frame).height(), 8 * 22);
  EXPECT_FALSE(ui::testing::SaveScreenshot(frame, "default_layout_1920x1080").empty());

  EXPECT_THAT(warnings.Warnings(), ::testing::IsEmpty());
  frame->CloseFromTray();
}

}  // namespace
