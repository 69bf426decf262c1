// The order dock as the trader works it in the running terminal: with the
// mouse over the contract list, with the keyboard alone from the panel to
// the order bar's menu and back, its row whole in the default layout of the
// common screens, and its other two styles with the live account.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../support/row_layout_checks.h"
#include "order_dock_session.h"
#include "platform/ini_file.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/classic_order_view.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/row_order_view.h"
#include "ui/dialog_base.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {
namespace {

// The contract list never stays over the row: a click that moves on to the
// price closes it and reaches the price, and a click on "确定" while the
// list is open sends the order and picks no contract.
TEST_F(OrderDockInTheTerminal, TheContractListClosesAsTheMouseMovesOnAndAClickOnSendWithItOpenSendsTheOrder) {
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  CTqBasicOrderView* view = dock->View();
  // Floating, in one line: "确定" lies beside the list, not under it.
  QDockWidget* bar = frame->Bar(kOrderDockBarId);
  bar->setFloating(true);
  bar->resize(view->sizeHint().width() + 20, 160);
  bar->show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return bar->isVisible() && view->Control(C::kSend)->isVisible(); }));
  auto* contract = view->ContractEdit();
  QWidget* list = contract->ContractPanel();
  const auto globalRect = [](const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  };
  const auto typeWithTheListOpen = [&] {
    StartAtContract(bar, view);
    contract->clear();
    QCursor::setPos(globalRect(contract).center());
    Type("cu2701");
    ASSERT_TRUE(list->isVisible());
    ActivateAgain(bar);
    ASSERT_TRUE(HasFocus(view, C::kContract));
  };
  // As a mouse does: it moves to the control, then presses and releases.
  const auto clickOn = [&](C control) {
    QWindow* window = bar->windowHandle();
    const QPoint at = window->mapFromGlobal(globalRect(view->Control(control)).center());
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
  };

  typeWithTheListOpen();
  clickOn(C::kPrice);
  EXPECT_FALSE(list->isVisible());
  ASSERT_TRUE(HasFocus(view, C::kPrice));
  Type(kWaitingPrice);
  clickOn(C::kVolume);
  ASSERT_TRUE(HasFocus(view, C::kVolume));
  Type("1");

  typeWithTheListOpen();
  ASSERT_FALSE(list->geometry().intersects(globalRect(view->Control(C::kSend))));
  ui::testing::SaveScreenshot(std::vector<QWidget*>{bar, list}, "contract_list_open_before_send");
  clickOn(C::kSend);
  EXPECT_FALSE(list->isVisible());
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1; }, std::chrono::seconds(30)));
  const simbackend::OrderView order = NewOrders()[0];
  EXPECT_EQ(order.contract, "cu2701");
  EXPECT_EQ(order.price, kWaitingPrice);
  EXPECT_EQ(order.lots, 1);
  ui::testing::SaveScreenshot(bar, "contract_list_closed_after_send");
  frame->CloseFromTray();
}

// A whole session without the mouse: the order typed and sent from the
// panel, the order bar reached by its key with a row selected, its menu
// opened by Shift+F10 and the Menu key over the selected row, the order
// cancelled from it, and the way back to the panel; the focus always on a
// control in sight.
TEST_F(OrderDockInTheTerminal, AKeyboardAloneSendsAnOrderCancelsItFromTheOrderBarsMenuAndComesBack) {
  // No question before a cancel; an order's result puts the keys back on the
  // contract, where they start.
  const std::string ini = (folder_ / "Config" / "EntrustParam.ini").string();
  platform::WriteIniString(ini, "EntrustCommon", "DelOrderAffirmBox", "0");
  platform::WriteIniString(ini, "EntrustCommon", "OrderReturnCursorPos", "0");
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  CTqBasicOrderView* view = dock->View();
  // The mouse rests away from the order row.
  QCursor::setPos(frame->mapToGlobal(QPoint(frame->width() - 4, frame->height() - 4)));
  QApplication::setActiveWindow(frame);
  // The keys start where an order starts.
  ASSERT_TRUE(HasFocus(view, C::kContract));

  ASSERT_NO_FATAL_FAILURE(TypeBuyToOpenWithKeys(view, "cu2701", "1", kWaitingPrice));
  Key(Qt::Key_Space);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1; }, std::chrono::seconds(30)));
  const std::string number = NewOrders()[0].number;
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return view->ContractEdit()->text().isEmpty(); }));
  ASSERT_TRUE(HasFocus(view, C::kContract));

  auto* grid = frame->BarContent(shell::bar::kOrder)->findChild<ui::CFilterGridCtrl*>();
  ASSERT_NE(grid, nullptr);
  const auto selectedNumber = [&] {
    const QModelIndexList selected = grid->selectionModel()->selectedRows(1);
    return selected.isEmpty() ? std::string() : ui::ToGbk(selected.front().data().toString());
  };
  const auto shown = [&] {
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      if (ui::ToGbk(grid->model()->index(row, 1).data().toString()) == number) return true;
    }
    return false;
  };
  ASSERT_TRUE(ui::testing::WaitUntil(shown));
  Key(Qt::Key_F7);
  EXPECT_TRUE(frame->IsBarInFront(shell::bar::kOrder));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid->hasFocus(); }));
  EXPECT_FALSE(selectedNumber().empty());
  EXPECT_TRUE(FocusInSight());
  // Down to the newest order, the last row.
  for (int row = 0; row < grid->model()->rowCount() && selectedNumber() != number; ++row) Key(Qt::Key_Down);
  ASSERT_EQ(selectedNumber(), number);

  const auto openMenu = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) -> QMenu* {
    Key(key, modifiers);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return nullptr;
    // At the selected row: below its foot, or above it where the screen
    // has no room below (a bar docked at the bottom).
    const QRect row = grid->visualRect(grid->currentIndex());
    const int top = grid->viewport()->mapToGlobal(row.topLeft()).y();
    const QRect at = menu->geometry();
    EXPECT_TRUE(at.top() <= top + row.height() && at.bottom() + 1 >= top)
        << at.top() << "-" << at.bottom() << " row " << top;
    return menu;
  };
  QMenu* menu = openMenu(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> items;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) items.push_back(ui::ToGbk(action->text()));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"撤单(&D)", "撤所有单(&A)", "改价下单(&C)", "填单到下单区(&F)",
                                             "导出到CSV(&V)", "导出到Html(&H)"}));
  ui::testing::SaveScreenshot(std::vector<QWidget*>{frame, menu}, "keyboard_order_bar_menu");
  QTest::keyClick(menu, Qt::Key_Escape);
  ActivateAgain(frame);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !menu->isVisible() && grid->hasFocus(); }));

  menu = openMenu(Qt::Key_Menu, Qt::NoModifier);
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_D);
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    const std::vector<simbackend::OrderView> orders = NewOrders();
    return !orders.empty() && orders[0].state == "d";
  }));
  ActivateAgain(frame);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return grid->hasFocus(); }));

  // The order bar's key closes it again: the focus goes to the market
  // window. F4 closes the order panel in front, and opens it again at its
  // first field.
  Key(Qt::Key_F7);
  EXPECT_FALSE(frame->IsBarOpen(shell::bar::kOrder));
  EXPECT_TRUE(frame->MarketWindow()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_TRUE(FocusInSight());
  ui::testing::SaveScreenshot(frame, "keyboard_focus_on_the_market_window");
  Key(Qt::Key_F4);
  EXPECT_FALSE(frame->IsBarOpen(kOrderDockBarId));
  EXPECT_TRUE(FocusInSight());
  Key(Qt::Key_F4);
  EXPECT_TRUE(HasFocus(view, C::kContract));
  ui::testing::SaveScreenshot(frame, "keyboard_back_in_the_panel");
  frame->CloseFromTray();
}

// The default layout on the screens traders use, 1920 x 1080 and
// 1366 x 768: the whole row is in sight, every field, the three buttons
// and the volume labels. The contract edit shows the longest option code
// whole, no control lies over another, and the focus reaching "确定" moves
// nothing.
TEST_F(OrderDockInTheTerminal, TheDefaultLayoutShowsTheRowWithoutScrolling) {
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  auto* view = static_cast<CTqRowOrderView*>(dock->View());
  const auto inSight = [&](const QWidget* control) {
    const QRect inDock(control->mapTo(dock, QPoint(0, 0)), control->size());
    const QRect inFrame(control->mapTo(frame, QPoint(0, 0)), control->size());
    // Not clipped by the row's scroll area either: the whole control shows.
    return control->isVisible() && dock->rect().contains(inDock) && frame->rect().contains(inFrame) &&
           control->visibleRegion().boundingRect() == control->rect();
  };
  // No control of the row over another, and "确定" the one a click at its
  // centre reaches.
  const auto expectNoOverlaps = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const std::string& overlap : testing::OverlappingControls(*view)) ADD_FAILURE() << overlap;
    EXPECT_TRUE(testing::ReachedAtItsCentre(*view, *view->Control(C::kSend)));
  };
  const C kControls[] = {C::kContract,  C::kBuySell,       C::kVolume,       C::kPrice, C::kOpenClose,
                         C::kPriceType, C::kDealAttribute, C::kTriggerPrice, C::kSend};
  const struct {
    QSize screen;
    const char* shot;
  } screens[] = {{{1920, 1080}, "order_dock_default_layout_1920"}, {{1366, 768}, "order_dock_default_layout_1366"}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.shot);
    frame->resize(screen.screen);
    frame->FinishDefaultLayout();
    const auto laidOut = [&] {
      return frame->IsBarInFront(kOrderDockBarId) &&
             std::all_of(std::begin(kControls), std::end(kControls), [&](C c) { return inSight(view->Control(c)); });
    };
    ui::testing::WaitUntil(laidOut);
    ASSERT_TRUE(frame->IsBarInFront(kOrderDockBarId));
    for (const C control : kControls) EXPECT_TRUE(inSight(view->Control(control))) << static_cast<int>(control);
    expectNoOverlaps("after the layout");
    std::vector<std::string> labels;
    for (QLabel* label : view->findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      EXPECT_TRUE(inSight(label)) << ui::ToGbk(label->text());
      labels.push_back(ui::ToGbk(label->text()));
    }
    for (const std::string label : {"定单类型", "可平：", "可平今：", "可开：", "可用："}) {
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return l.starts_with(label); }))
          << label;
    }
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
      EXPECT_TRUE(inSight(button)) << ui::ToGbk(button->text());
    }
    gridctl::CTqContractEdit* contract = view->ContractEdit();
    EXPECT_GE(contract->contentsRect().width() - 4, contract->fontMetrics().horizontalAdvance("m2703-P-2950"));
    // Its drop-down list shows the code whole and stays on the screen.
    contract->MoveDropDowns();
    const QWidget* panel = contract->ContractPanel();
    const gridctl::CxContractGrid* codes = contract->ContractPanel()->Contracts();
    EXPECT_GE(codes->Model().ColumnRecord(0)->width, codes->fontMetrics().horizontalAdvance("m2703-P-2950"));
    EXPECT_GE(panel->width(), codes->Model().ContentWidth());
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->geometry()));
    // Tabbing to "确定" keeps the contract in sight.
    StartAtContract(frame, view);
    view->ContractEdit()->clear();
    Type("m2703-P-2950");
    for (int i = 0; i < 10 && !view->Control(C::kSend)->hasFocus(); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(HasFocus(view, C::kSend));
    // Once the layout has settled, both show.
    ui::testing::Settle();
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return inSight(contract) && inSight(view->Control(C::kSend)); }));
    expectNoOverlaps("after typing the contract and tabbing to the send button");
    ui::testing::SaveScreenshot(frame, screen.shot);
  }
  frame->CloseFromTray();
}

TEST_F(OrderDockInTheTerminal, TheOtherStylesShowTheLiveAccount) {
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30)));
  for (const int style : {2, 4}) {
    CTqDockableOrder dock(nullptr, frame->Views(), style);
    dock.resize(style == 2 ? QSize(320, 220) : QSize(240, 420));
    dock.show();
    dock.View()->ReloadContracts();
    StartAtContract(&dock, dock.View());
    Type("cu2701");
    Key(Qt::Key_Tab);
    Key(Qt::Key_3);
    dock.View()->Control(C::kVolume)->setFocus();
    Type("2");
    dock.View()->Control(C::kPrice)->setFocus();
    Type("76500");
    Key(Qt::Key_Tab);
    if (style == 4) {
      auto* side = static_cast<CTqClassicOrderView*>(dock.View())->SidePanel();
      // The demo account holds long lots of cu2701 and funds.
      EXPECT_TRUE(
          QRegularExpression("^[1-9][0-9]*/0$").match(ui::FindControl<QLineEdit>(side, 1256)->text()).hasMatch());
      EXPECT_FALSE(ui::FindControl<QLineEdit>(side, 1255)->text().isEmpty());
    }
    ui::testing::SaveScreenshot(&dock, "order_dock_style" + std::to_string(style) + "_live");
  }
  frame->CloseFromTray();
}

}  // namespace
}  // namespace tradeviews::testing
