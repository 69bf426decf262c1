// The main window as a trader first sees it at 1920x1080: the option board
// and the order panel side by side in sight, so that a price clicked on the
// board is seen filling the form; and a start that prints no warning. At
// the laptop's and the desktop's screen, once the frame has its size: the
// whole order row in sight, the columns read first of the order, trade and
// position bars whole, and the prices of both sides of the board; and the
// same kept by a layout saved at another size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <string>
#include <vector>

#include "marketviews/model/option_t_rows.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/terminal.h"
#include "tradeviews/views/order_dock.h"
#include "ui/dialog_base.h"
#include "ui/docking_frame.h"
#include "ui/gbk_text.h"
#include "ui/grid_reading.h"
#include "ui/registry_store.h"
#include "ui/screen_layouts.h"
#include "ui/testing/gui_test.h"

namespace {

using shell::testing::TerminalSession;

// The part of a window that shows on the main window, in the main window's
// co-ordinates: none while it is hidden (behind a tab in front of it), else
// its rectangle as its parents and the main window's edges cut it.
QRect ShownPart(const QWidget* widget, const QWidget* frame) {
  if (!widget->isVisible()) return {};
  QRect shown(widget->mapTo(frame, QPoint(0, 0)), widget->size());
  for (const QWidget* parent = widget->parentWidget(); parent != nullptr && parent != frame;
       parent = parent->parentWidget()) {
    shown &= QRect(parent->mapTo(frame, QPoint(0, 0)), parent->size());
  }
  return shown & frame->rect();
}

class DefaultLayout : public TerminalSession {};

// What a trader cannot read or reach in the laid-out frame, each as a line;
// none when all is well.
class LayoutFaults {
 public:
  explicit LayoutFaults(const shell::CMainFrame& frame) : frame_(frame) {}

  // Every shown control of the order panel: whole in sight (not cut by the
  // frame, the dock or the panel's scroll area) and the one a click at its
  // centre reaches; and the panel whole without scrolling down.
  void CheckOrderPanel(const tradeviews::CTqDockableOrder& dock) {
    const QScrollArea* scroller = dock.findChild<QScrollArea*>();
    if (scroller != nullptr && scroller->verticalScrollBar()->isVisible()) Add("order panel", "scrolls down");
    const QWidget& view = *dock.View();
    for (const QWidget* control : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!control->isVisibleTo(&view) || control->isWindow()) continue;
      const QRect inFrame(control->mapTo(&frame_, QPoint(0, 0)), control->size());
      const QWidget* hit = frame_.childAt(inFrame.center());
      const bool reached = hit == control || control->isAncestorOf(hit);
      if (ShownPart(control, &frame_) != inFrame || !reached) {
        Add("order panel", Name(*control));
      }
    }
  }

  void CheckWholeInSight(const char* where, const QWidget& widget) {
    if (ShownPart(&widget, &frame_) != QRect(widget.mapTo(&frame_, QPoint(0, 0)), widget.size())) {
      Add(where, "not whole in sight");
    }
  }

  // The columns of these captions lie inside the grid's viewport, and each
  // is as wide as its caption and every text it holds.
  void CheckColumnsWhole(const char* where, const QTableView& grid, const std::vector<std::string>& captions) {
    const QHeaderView& header = *grid.horizontalHeader();
    const QAbstractItemModel& model = *grid.model();
    for (const std::string& caption : captions) {
      int column = 0;
      while (column < model.columnCount() &&
             ui::ToGbk(model.headerData(column, Qt::Horizontal).toString()) != caption) {
        ++column;
      }
      const int left = header.sectionViewportPosition(column);
      const int width = header.sectionSize(column);
      bool fits = column < model.columnCount() && !header.isSectionHidden(column) && left >= 0 &&
                  left + width <= grid.viewport()->width() && header.sectionSizeHint(column) <= width;
      for (int row = 0; row < model.rowCount(); ++row) {
        fits = fits && ui::CellTextWidth(grid, model.index(row, column).data().toString()) <= width;
      }
      if (!fits) Add(where, ui::FromGbk(caption).toStdString());
    }
  }

  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  // Its class, its text and where it stands in its parent.
  static std::string Name(const QWidget& control) {
    const QRect at = control.geometry();
    return std::string(control.metaObject()->className()) + " \"" + control.property("text").toString().toStdString() +
           "\" at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
           std::to_string(at.height());
  }
  void Add(const char* where, const std::string& what) { faults_.push_back(std::string(where) + ": " + what); }

  const shell::CMainFrame& frame_;
  std::vector<std::string> faults_;
};

// The bars whose first-read columns must show whole, with their captions.
struct ReadFirst {
  int barId;
  const char* name;
  std::vector<std::string> captions;
};
const ReadFirst kReadFirst[] = {
    {shell::bar::kOrder, "order bar", {"合约", "委托状态", "买卖", "开平", "委托手数", "委托价格"}},
    {shell::bar::kTrade, "trade bar", {"合约", "买卖", "开平", "成交手数", "成交价格"}},
    {shell::bar::kPosition, "position bar", {"合约", "买卖", "持仓", "持仓均价"}},
};

// The board's prices and their volumes on both sides, and the strike.
std::vector<std::string> BoardPriceCaptions() {
  std::vector<std::string> captions;
  for (int column = marketviews::option_column::kAsk; column <= marketviews::option_column::kLast; ++column) {
    captions.push_back(marketviews::OptionColumns()[static_cast<std::size_t>(column)].caption);
  }
  captions.push_back(marketviews::OptionColumns()[marketviews::option_column::kStrike].caption);
  return captions;
}

class FirstStartLayout : public TerminalSession, public ::testing::WithParamInterface<QSize> {};

// A first start at the size the desktop gives the frame: the frame lays
// itself out again once it has that size, without any help.
TEST_P(FirstStartLayout, ShowsTheWholeOrderRowTheBarsColumnsReadFirstAndBothSidesOfTheBoard) {
  const QSize size = GetParam();
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
  frame->resize(size);
  auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame->BarContent(shell::bar::kOrderDock));
  ASSERT_NE(dock, nullptr);
  auto* board = frame->findChild<QWidget*>("CTMarketOptionDlg");
  ASSERT_NE(board, nullptr);
  const auto* boardGrid = board->findChild<QTableView*>("CTMarketOptionGridCtrl");
  ASSERT_NE(boardGrid, nullptr);
  const auto barGrid = [&](int barId) {
    return frame->BarContent(barId)->findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
  };
  const auto faults = [&] {
    LayoutFaults found(*frame);
    found.CheckOrderPanel(*dock);
    found.CheckWholeInSight("board", *boardGrid->viewport());
    found.CheckColumnsWhole("board", *boardGrid, BoardPriceCaptions());
    for (const ReadFirst& bar : kReadFirst) {
      frame->ShowBar(bar.barId, true);
      found.CheckColumnsWhole(bar.name, *barGrid(bar.barId), bar.captions);
    }
    return found.Faults();
  };
  // The day's orders, trades and positions and the board's series have come.
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    return boardGrid->model()->rowCount() > 0 && barGrid(shell::bar::kOrder)->model()->rowCount() > 0 &&
           barGrid(shell::bar::kTrade)->model()->rowCount() > 0 &&
           barGrid(shell::bar::kPosition)->model()->rowCount() > 0;
  }));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame->DefaultLayoutPending(); }));
  ui::testing::WaitUntil([&] { return faults().empty(); });
  EXPECT_THAT(faults(), ::testing::IsEmpty());
  // As the trader first sees it: the trade bar in front of the bars it
  // docks with, the output pane in front of the others.
  frame->ShowBar(shell::bar::kOutput, true);
  frame->ShowBar(shell::bar::kTrade, true);
  const std::string name = "first_start_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
  EXPECT_FALSE(ui::testing::SaveScreenshot(frame, name).empty());
  frame->CloseFromTray();
}

INSTANTIATE_TEST_SUITE_P(ScreensTradersUse, FirstStartLayout, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST_F(DefaultLayout, TheBoardAndTheOrderPanelAreSeenTogetherAndTheStartPrintsNoWarning) {
  const ui::testing::WarningRecorder warnings;
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
  frame->resize(1920, 1080);
  QWidget* order = frame->BarContent(shell::bar::kOrderDock);
  auto* board = frame->findChild<QWidget*>("CTMarketOptionDlg");
  ASSERT_NE(order, nullptr);
  ASSERT_NE(board, nullptr);
  const auto* grid = board->findChild<QTableView*>("CTMarketOptionGridCtrl");
  ASSERT_NE(grid, nullptr);
  // The frame takes its size, makes its layout at it and lays its windows
  // out.
  ui::testing::Settle();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame->DefaultLayoutPending(); }));
  ui::testing::Settle();
  const auto seenTogether = [&] {
    const QRect orderShown = ShownPart(order, frame);
    const QRect boardShown = ShownPart(board, frame);
    return !orderShown.isEmpty() && !boardShown.isEmpty() && !orderShown.intersects(boardShown);
  };
  EXPECT_TRUE(ui::testing::WaitUntil(seenTogether))
      << "order panel " << ShownPart(order, frame).width() << "x" << ShownPart(order, frame).height() << ", board "
      << ShownPart(board, frame).width() << "x" << ShownPart(board, frame).height();
  // Enough of the board to read: its grid shows several strikes.
  EXPECT_GE(ShownPart(grid->viewport(), frame).height(), 8 * 22);
  EXPECT_FALSE(ui::testing::SaveScreenshot(frame, "default_layout_1920x1080").empty());

  EXPECT_THAT(warnings.Warnings(), ::testing::IsEmpty());
  frame->CloseFromTray();
}

// A layout saved at one size by the demo customer and restored at another,
// as the desktop gives the frame its size at the start.
struct SizeChange {
  QSize saved;
  QSize present;
  // The frame filled the screen when it was saved, and shows maximized
  // again.
  bool maximized = false;
  // The manager's order panel has an account combo besides the customer's
  // controls.
  bool restoredByManager = false;
};

std::string NameOf(const SizeChange& sizes) {
  const auto name = [](QSize size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); };
  return name(sizes.saved) + "_at_" + name(sizes.present) + (sizes.maximized ? "_maximized" : "") +
         (sizes.restoredByManager ? "_by_manager" : "");
}

class RestoredLayout : public TerminalSession, public ::testing::WithParamInterface<SizeChange> {};

TEST_P(RestoredLayout, KeepsTheOrderPanelWholeTheBoardsPricesAndTheCentresRoomAndWhatTheUserClosed) {
  const SizeChange sizes = GetParam();
  {
    shell::CQuentaraApp terminal;
    ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
    shell::CMainFrame* frame = terminal.Frame();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
    frame->resize(sizes.saved);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame->DefaultLayoutPending(); }));
    ui::testing::Settle();
    // The fund bar closed: brought to the front of its tabs, then closed.
    frame->ToggleBar(shell::bar::kFund);
    frame->ToggleBar(shell::bar::kFund);
    ASSERT_FALSE(frame->IsBarOpen(shell::bar::kFund));
    frame->CloseFromTray();
  }
  // Saved on a screen of another size: this one has none of its own, and
  // the layout is the last one the user arranged.
  ui::RegistryStore registry(shell::kRegistryKey);
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const std::string own =
      ui::ScreenLayouts(registry, shell::kFrameSettingsSection, shell::kLayoutKey, shell::kPlacementKey)
          .ScreenSection({screen.width(), screen.height()});
  registry.SetString(own, shell::kLayoutKey, "");
  registry.SetString(own, shell::kPlacementKey, "");
  if (sizes.maximized) {
    // As the placement comes back on the present screen: the frame
    // maximized, its size to go back to no larger than the screen.
    ui::DockingFrame filling("", sizes.present);
    filling.setWindowState(Qt::WindowMaximized);
    registry.SetString(shell::kFrameSettingsSection, shell::kPlacementKey, filling.SavePlacement());
  }
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(
      terminal, sizes.restoredByManager ? shell::testing::kDemoManager : shell::testing::DemoLogin{}));
  shell::CMainFrame* frame = terminal.Frame();
  if (sizes.maximized) {
    EXPECT_TRUE(frame->isMaximized());
    // Maximized on this desktop's screen first; the toolkit lays the layout
    // out as loaded again for a moment after.
    ui::testing::Settle();
  } else {
    EXPECT_EQ(frame->size(), sizes.saved);
  }
  // The desktop gives the frame its size as it shows.
  frame->resize(sizes.present);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
  auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame->BarContent(shell::bar::kOrderDock));
  ASSERT_NE(dock, nullptr);
  const auto* accounts = ui::FindControl<QComboBox>(dock->View(), 1240);
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(accounts->isVisibleTo(dock->View()), sizes.restoredByManager);
  const auto* boardGrid = frame->findChild<QTableView*>("CTMarketOptionGridCtrl");
  ASSERT_NE(boardGrid, nullptr);
  const auto barGrid = [&](int barId) {
    return frame->BarContent(barId)->findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
  };
  // The board's series with its prices, and the day's orders, have come.
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    return boardGrid->model()->rowCount() > 0 &&
           boardGrid->model()->index(0, marketviews::option_column::kAsk).data() != QVariant("-") &&
           barGrid(shell::bar::kOrder)->model()->rowCount() > 0;
  }));
  const auto faults = [&] {
    LayoutFaults found(*frame);
    found.CheckOrderPanel(*dock);
    found.CheckColumnsWhole("board", *boardGrid, BoardPriceCaptions());
    frame->ShowBar(shell::bar::kOrder, true);
    found.CheckColumnsWhole("order bar", *barGrid(shell::bar::kOrder), kReadFirst[0].captions);
    return found.Faults();
  };
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame->DefaultLayoutPending(); }));
  ui::testing::WaitUntil([&] { return faults().empty(); });
  EXPECT_THAT(faults(), ::testing::IsEmpty());
  EXPECT_GE(frame->Centre()->width(), sizes.present.width() / 4);
  // The layout is the one saved, not the default.
  EXPECT_FALSE(frame->IsBarOpen(shell::bar::kFund));
  frame->ShowBar(shell::bar::kTrade, true);
  EXPECT_FALSE(ui::testing::SaveScreenshot(frame, "restored_layout_" + NameOf(sizes)).empty());
  frame->CloseFromTray();
}

// From a laptop's screen to another of the same class, from a large screen
// whose layout had the order and trade bars on the right (also filled, as
// the frame shows maximized again on the laptop), and from a desktop's
// screen filled to a laptop's for the manager.
INSTANTIATE_TEST_SUITE_P(ScreensTradersUse, RestoredLayout,
                         ::testing::Values(SizeChange{QSize(1280, 800), QSize(1366, 768)},
                                           SizeChange{QSize(2560, 1440), QSize(1366, 768)},
                                           SizeChange{QSize(2560, 1440), QSize(1366, 768), true},
                                           SizeChange{QSize(1920, 1080), QSize(1366, 768), true, true}),
                         [](const ::testing::TestParamInfo<SizeChange>& info) { return NameOf(info.param); });

}  // namespace
