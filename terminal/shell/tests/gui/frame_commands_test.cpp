// The main window's own commands against the simulated back end: the menu
// of the document tabs, the lock on a desktop without a notification area,
// the bar keys wherever the focus is, and the bars pinned to their edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "gridctl/views/contract_edit.h"
#include "shell/testing/terminal_session.h"
#include "ui/auto_hide_bars.h"
#include "ui/context_menus.h"
#include "ui/dialog_base.h"
#include "ui/filter_grid.h"
#include "ui/frozen_columns.h"
#include "ui/gbk_text.h"
#include "ui/registry_store.h"
#include "ui/testing/gui_test.h"
#include "ui/tray_icon.h"

namespace {

using shell::CMainFrame;
namespace bar = shell::bar;
namespace command = shell::command;

// The items of a menu: command id, text, enabled, checked.
struct MenuItem {
  int id;
  std::string text;
  bool enabled;
  bool checked;
  bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> ItemsOf(const QMenu& menu) {
  std::vector<MenuItem> items;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    items.push_back({ui::CommandOf(action), ui::ToGbk(action->text()), action->isEnabled(), action->isChecked()});
  }
  return items;
}

// The right button pressed and let go over the point of the widget, as the
// user does: through its window, which makes the context menu event.
void RightClick(QWidget* widget, QPoint point) {
  QWidget* window = widget->window();
  ASSERT_NE(window->windowHandle(), nullptr);
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget->mapTo(window, point));
}

// The menu's item of the command clicked.
void ClickItem(QMenu* menu, int commandId) {
  for (QAction* action : menu->actions()) {
    if (ui::CommandOf(action) == commandId) {
      QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
      return;
    }
  }
  ADD_FAILURE() << "no item " << commandId;
}

class FrameCommandsSession : public shell::testing::TerminalSession {
 protected:
  CMainFrame* Start(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal)) return nullptr;
    CMainFrame* frame = terminal.Frame();
    if (!ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; })) return nullptr;
    return frame;
  }

  static void Close(shell::CQuentaraApp& terminal) {
    ui::testing::WhenMessageBox(ui::Answer::kYes);
    terminal.Frame()->close();
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  }
};

TEST_F(FrameCommandsSession, TheDocumentTabMenuOffersWhatTheTabsAllowAndTurnsTheMarketWindowIntoABarAndBack) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  auto* tabs = frame->Centre()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 1);
  QMenu* menu = frame->DocumentTabMenu();

  // One document makes one group: it may only become a bar, and a menu of
  // one item is not shown.
  RightClick(tabs, tabs->tabRect(0).center());
  EXPECT_FALSE(menu->isVisible());

  // Beside a second document the group may be split as well.
  QMdiSubWindow* second = frame->Centre()->addSubWindow(new QLabel("second"));
  second->show();
  ASSERT_EQ(tabs->count(), 2);
  RightClick(tabs, tabs->tabRect(0).center());
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return menu->isVisible(); }));
  EXPECT_EQ(frame->Centre()->currentSubWindow(), frame->MarketWindow());
  EXPECT_EQ(ItemsOf(*menu), (std::vector<MenuItem>{{32874, "&T选项卡式文档", true, true},
                                                   {32875, "&H新建垂直选项卡组", true, false},
                                                   {32876, "&V新建水平选项卡组", true, false}}));
  ui::testing::SaveScreenshot({frame, menu}, "document_tab_menu");

  // The market window becomes a bar; its caption's menu brings it back.
  QTabWidget* market = frame->MarketTabs();
  ClickItem(menu, command::kTabbedDocument);
  ASSERT_TRUE(frame->IsDocumentBar(bar::kMarketDocument));
  EXPECT_EQ(frame->DocumentCount(), 1);
  EXPECT_EQ(frame->BarContent(bar::kMarketDocument), market);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return market->isVisible(); }));
  ui::testing::SaveScreenshot(frame, "market_window_as_bar");
  RightClick(frame->Bar(bar::kMarketDocument), QPoint(20, 8));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return menu->isVisible(); }));
  EXPECT_EQ(ItemsOf(*menu), (std::vector<MenuItem>{{32874, "&T选项卡式文档", true, false}}));
  ClickItem(menu, command::kTabbedDocument);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(frame->HasBar(bar::kMarketDocument));
  EXPECT_EQ(frame->DocumentCount(), 2);
  EXPECT_EQ(frame->MarketWindow()->widget(), market);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return market->isVisible(); }));
  Close(terminal);
}

TEST_F(FrameCommandsSession,
       TheLockHidesEveryWindowWithoutANotificationAreaAndOnlyThePasswordBringsThemBackAsTheyWere) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  ASSERT_FALSE(ui::TrayIcon::Available());
  frame->showMaximized();
  QDockWidget* floating = frame->Bar(bar::kOrder);
  floating->setFloating(true);
  floating->show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->isMaximized() && floating->isVisible(); }));
  const auto groups = [&] {
    std::vector<std::vector<int>> all;
    for (const int id : {bar::kTrade, bar::kOutput, bar::kOrderDock, bar::kOrder}) all.push_back(frame->TabGroupOf(id));
    return all;
  };
  const std::vector<std::vector<int>> groupsBefore = groups();

  frame->RunCommand(command::kLock);
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kHiddenLocked);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(floating->isVisible());
  QWidget* lock = frame->LockWindowShown();
  ASSERT_NE(lock, nullptr);
  ui::testing::SaveScreenshot(lock, "lock_window");
  // Closing it leaves the terminal locked.
  lock->close();
  EXPECT_TRUE(lock->isVisible());

  // A wrong password keeps everything hidden; the right one brings it all
  // back as it was.
  std::string refusal;
  int prompts = 0;
  const auto answer = [&](std::string password) {
    ui::testing::WhenShown("CIconRButtonResume", [&, password = std::move(password)](QWidget* prompt) {
      ++prompts;
      auto* edit = ui::FindControl<QLineEdit>(prompt, 1238);
      QTest::keyClicks(edit, QString::fromStdString(password));
      ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refusal = text; });
      QTest::mouseClick(ui::FindControl<QPushButton>(prompt, 1239), Qt::LeftButton);
      if (refusal.empty()) return;
      ui::testing::CancelWatches();
      prompt->close();
    });
  };
  answer("000000");
  QTest::mouseClick(lock->findChild<QPushButton*>("unlock"), Qt::LeftButton);
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(refusal, "交易密码不正确");
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kHiddenLocked);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(floating->isVisible());
  EXPECT_TRUE(lock->isVisible());

  refusal.clear();
  answer(std::string(shell::testing::kDemoPassword));
  QTest::mouseClick(lock->findChild<QPushButton*>("unlock"), Qt::LeftButton);
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kShown);
  EXPECT_FALSE(lock->isVisible());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_TRUE(floating->isVisible());
  EXPECT_TRUE(floating->isFloating());
  EXPECT_EQ(groups(), groupsBefore);
  ui::testing::SaveScreenshot({frame, floating}, "unlocked_as_before");
  Close(terminal);
}

TEST_F(FrameCommandsSession, EachBarKeepsItsLeadingColumnsInPlaceWhenItsGridScrollsSideways) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  // Bar, leading columns frozen, of them shown: the bars' leading columns
  // count the account column, which a trading customer's terminal does not
  // show (the fund bar then freezes none that shows).
  struct Frozen {
    int id;
    int count;
    std::size_t shown;
  };
  const Frozen frozen[] = {{bar::kOrder, 2, 1},
                           {bar::kTrade, 3, 2},
                           {bar::kFund, 1, 0},
                           {bar::kPosition, 2, 1},
                           {bar::kExerciseOrders, 4, 3}};
  for (const auto& [id, count, shownCount] : frozen) {
    frame->ShowBar(id, true);
    auto* grid = frame->BarContent(id)->findChild<ui::CFilterGridCtrl*>();
    ASSERT_NE(grid, nullptr) << id;
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid->isVisible(); })) << id;
    auto* view = grid->findChild<ui::FrozenColumnsView*>();
    ASSERT_NE(view, nullptr) << id;
    EXPECT_EQ(view->FrozenCount(), count) << id;
    std::vector<int> shown;
    for (const int column : grid->ShownColumns()) {
      if (grid->horizontalHeader()->visualIndex(column) < count) shown.push_back(column);
    }
    EXPECT_EQ(shown.size(), shownCount) << id;
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->isVisible(), !shown.empty()) << id;
    if (shown.empty()) continue;
    EXPECT_EQ(view->columnViewportPosition(shown.front()), 0) << id;
    EXPECT_EQ(view->x(), grid->verticalHeader()->width() + grid->frameWidth()) << id;
    EXPECT_EQ(view->width(), view->columnViewportPosition(shown.back()) + view->columnWidth(shown.back())) << id;
  }
  // The narrow trade bar scrolled to its last column.
  frame->ShowBar(bar::kTrade, true);
  ui::testing::SaveScreenshot(frame->Bar(bar::kTrade), "trade_bar_scrolled_sideways");
  Close(terminal);
}

// The first widget inside that takes the focus.
QWidget* FocusableIn(QWidget* content) {
  for (QWidget* child : content->findChildren<QWidget*>()) {
    if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisibleTo(content)) return child;
  }
  return nullptr;
}

TEST_F(FrameCommandsSession, TheBarKeysActWhereverTheFocusIsAndF4BringsTheOrderDockForwardIntoItsContractField) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  const std::pair<Qt::Key, int> keys[] = {{Qt::Key_F2, command::kOutputBar},  {Qt::Key_F3, command::kMarketArea},
                                          {Qt::Key_F4, command::kOrderDock},  {Qt::Key_F6, command::kFundBar},
                                          {Qt::Key_F7, command::kOrderBar},   {Qt::Key_F8, command::kTradeBar},
                                          {Qt::Key_F9, command::kPositionBar}};
  std::map<int, int> runs;
  for (const auto& [key, id] : keys) {
    QObject::connect(frame->CommandAction(id), &QAction::triggered, frame, [&runs, id = id] { ++runs[id]; });
  }
  // Where the focus may be: each bar, and the market window (0).
  for (const int place : {bar::kOrderDock, bar::kOptionBoard, bar::kTrade, bar::kOrder, bar::kFund, bar::kPosition,
                          bar::kContract, bar::kOutput, bar::kStatement, bar::kFundInOut, bar::kNoticeBoard,
                          bar::kAbout, bar::kAbandonableOptions, bar::kExercisableOptions, bar::kExerciseOrders, 0}) {
    for (const auto& [key, id] : keys) {
      if (!frame->IsCentreShown()) frame->RunCommand(command::kMarketArea);
      if (place != 0) frame->ShowBar(place, true);
      QWidget* content = place == 0 ? frame->MarketTabs()->currentWidget() : frame->BarContent(place);
      ASSERT_TRUE(ui::testing::WaitUntil([&] { return content->isVisible(); })) << place;
      QWidget* target = FocusableIn(content);
      ASSERT_NE(target, nullptr) << place;
      target->setFocus();
      const int before = runs[id];
      QTest::keyClick(target, key);
      EXPECT_EQ(runs[id], before + 1) << "bar " << place << " key F" << key - Qt::Key_F1 + 1;
    }
  }

  // The market area's item shows whether it is there.
  QAction* market = frame->CommandAction(command::kMarketArea);
  ASSERT_TRUE(market->isCheckable());
  EXPECT_EQ(market->isChecked(), frame->IsCentreShown());
  QTest::keyClick(frame->OutputList(), Qt::Key_F3);
  EXPECT_EQ(market->isChecked(), frame->IsCentreShown());
  if (!frame->IsCentreShown()) QTest::keyClick(frame->OutputList(), Qt::Key_F3);
  EXPECT_TRUE(market->isChecked());

  // F4 with the order dock behind the option board (tabbed together by the
  // user; by default the board has a group of its own): in front, the
  // contract field focused, not closed.
  frame->ShowBar(bar::kOrderDock, true);
  frame->ShowBar(bar::kOptionBoard, true);
  frame->tabifyDockWidget(frame->Bar(bar::kOrderDock), frame->Bar(bar::kOptionBoard));
  frame->Bar(bar::kOptionBoard)->raise();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->IsBarInFront(bar::kOptionBoard); }));
  ASSERT_FALSE(frame->IsBarInFront(bar::kOrderDock));
  QWidget* board = FocusableIn(frame->BarContent(bar::kOptionBoard));
  board->setFocus();
  QTest::keyClick(board, Qt::Key_F4);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->IsBarInFront(bar::kOrderDock); }));
  EXPECT_TRUE(frame->CommandAction(command::kOrderDock)->isChecked());
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr) focused = frame->BarContent(bar::kOrderDock)->focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_NE(dynamic_cast<gridctl::CTqContractEdit*>(focused), nullptr) << focused->metaObject()->className();
  ui::testing::SaveScreenshot(frame, "f4_order_dock_in_front");
  Close(terminal);
}

// Counts the times a window named so was raised.
class RaiseCounter final : public QObject {
 public:
  explicit RaiseCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  ~RaiseCounter() override { qApp->removeEventFilter(this); }
  int raises = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ZOrderChange && watched->objectName() == name_) ++raises;
    return false;
  }

 private:
  QString name_;
};

TEST_F(FrameCommandsSession, APinnedBarSlidesOutFromItsTabAndBackWhenTheMouseLeavesAndStaysPinnedAfterARestart) {
  {
    shell::CQuentaraApp terminal;
    CMainFrame* frame = Start(terminal);
    ASSERT_NE(frame, nullptr);
    ui::AutoHideBars& pinned = frame->AutoHidden();
    // Wide enough for the trade and order bars to keep the right side in
    // the default layout, beside the order panel and the market window.
    frame->resize(2560, 1000);
    ASSERT_TRUE(ui::testing::WaitUntil(
        [&] { return !frame->DefaultLayoutPending() && frame->SideOf(bar::kTrade) == ui::DockSide::kRight; }));
    // The pin of the trade bar's caption pins its tab group to the right.
    QDockWidget* trade = frame->Bar(bar::kTrade);
    QTest::mouseClick(trade->titleBarWidget()->findChild<QToolButton*>("pin"), Qt::LeftButton);
    EXPECT_TRUE(frame->IsBarAutoHidden(bar::kTrade));
    EXPECT_TRUE(frame->IsBarAutoHidden(bar::kOrder));
    EXPECT_FALSE(trade->isVisible());
    EXPECT_TRUE(frame->IsBarOpen(bar::kOrder));
    EXPECT_TRUE(frame->CommandAction(command::kOrderBar)->isChecked());
    QTabBar* strip = pinned.Strip(ui::DockSide::kRight);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(ui::ToGbk(strip->tabText(0)), "成交");
    EXPECT_EQ(ui::ToGbk(strip->tabText(1)), "委托");

    // A click on a tab slides its bar out over the market window, at the
    // frame's right. The mouse is where a click puts it: the bar stays out
    // however long the test waits.
    QTest::mouseMove(strip, strip->tabRect(1).center());
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    QFrame* panel = pinned.Panel();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->IsBarInFront(bar::kOrder) && panel->width() > 200; }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(frame->BarContent(bar::kOrder)->isVisible());
    EXPECT_TRUE(panel->geometry().intersects(frame->Centre()->geometry()));
    EXPECT_EQ(panel->geometry().right(), strip->parentWidget()->geometry().left() - 1);
    EXPECT_EQ(panel->geometry().top(), frame->Centre()->geometry().top());
    QTest::mouseMove(panel, QPoint(40, 60));
    ui::testing::SaveScreenshot(frame, "auto_hide_slid_out");

    // The mouse leaves it: back to its tab.
    QTest::mouseMove(frame->Centre(), QPoint(30, 30));
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(frame->IsBarInFront(bar::kOrder));
    // Resting on the other tab slides that bar out.
    QTest::mouseMove(strip, strip->tabRect(0).center());
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->IsBarInFront(bar::kTrade) && panel->isVisible(); }));
    QTest::mouseMove(frame->Centre(), QPoint(30, 30));
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !panel->isVisible(); }));

    // A floating bar, to come back in front after the restart.
    frame->Bar(bar::kFund)->setFloating(true);
    Close(terminal);
  }
  ui::RegistryStore registry("Tolvane\\Brennark\\Quentara");
  EXPECT_NE(registry.GetString("Settings", shell::kLayoutKey, "").find(";pinned=32863,32862"), std::string::npos);

  RaiseCounter raised("bar32861");
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsBarAutoHidden(bar::kTrade));
  EXPECT_TRUE(frame->IsBarAutoHidden(bar::kOrder));
  QTabBar* strip = frame->AutoHidden().Strip(ui::DockSide::kRight);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->count(), 2);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return strip->width() >= strip->sizeHint().width(); }));
  QDockWidget* fund = frame->Bar(bar::kFund);
  EXPECT_TRUE(fund->isFloating());
  EXPECT_TRUE(fund->isVisible());
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return raised.raises > 0; }));

  // F7 slides the pinned order bar out; its pin docks it back in place.
  QTest::keyClick(frame->OutputList(), Qt::Key_F7);
  ASSERT_TRUE(ui::testing::WaitUntil(
      [&] { return frame->IsBarInFront(bar::kOrder) && frame->AutoHidden().Panel()->width() > 200; }));
  ui::testing::SaveScreenshot(frame, "auto_hide_after_restart");
  QTest::mouseClick(frame->AutoHidden().Panel()->findChild<QToolButton*>("unpin"), Qt::LeftButton);
  EXPECT_FALSE(frame->IsBarAutoHidden(bar::kOrder));
  EXPECT_TRUE(frame->IsBarAutoHidden(bar::kTrade));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->Bar(bar::kOrder)->isVisible(); }));
  EXPECT_EQ(frame->SideOf(bar::kOrder), ui::DockSide::kRight);
  EXPECT_EQ(frame->BarContent(bar::kOrder)->parentWidget(), frame->Bar(bar::kOrder));
  Close(terminal);
}

}  // namespace
