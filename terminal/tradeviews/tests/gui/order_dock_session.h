// The order dock in the logged-in terminal against the simulated back end,
// on a market that stands still: the fixture of the order dock's GUI tests,
// with the keys and fields the trader uses and what the back end received.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query_facade.h"
#include "platform/ini_file.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/order_dock.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {

class OrderDockInTheTerminal : public shell::testing::TerminalSession {
 protected:
  using C = PanelControl;

  OrderDockInTheTerminal() : TerminalSession(shell::testing::StillMarket()) {}

  void SetUp() override {
    TerminalSession::SetUp();
    const std::string ini = (folder_ / "Config" / "EntrustParam.ini").string();
    platform::WriteIniString(ini, "EntrustCommon", "ClearInfoAfterOrder", "1");
    platform::WriteIniString(ini, "EntrustCommon", "OrderReturnCursorPos", "3");
  }

  static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
  }
  static void Type(std::string_view text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, ui::FromGbk(text));
  }
  static bool HasFocus(CTqBasicOrderView* view, C control) {
    return ui::testing::WaitUntil([&] { return view->Control(control)->hasFocus(); });
  }
  // The offscreen platform hands the activation to every window as it
  // shows, a drop-down list or a menu too; a desktop leaves it with the
  // window the trader works in.
  static void ActivateAgain(QWidget* window) {
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(window);
  }
  static void StartAtContract(QWidget* window, CTqBasicOrderView* view) {
    QApplication::setActiveWindow(window);
    view->Control(C::kContract)->setFocus();
    ASSERT_TRUE(HasFocus(view, C::kContract));
  }

  // The logged-in terminal with its market window; its order dock, null
  // when it did not come.
  static CTqDockableOrder* OpenOrderDock(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal)) return nullptr;
    shell::CMainFrame* frame = terminal.Frame();
    if (!ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, std::chrono::seconds(30))) {
      return nullptr;
    }
    return dynamic_cast<CTqDockableOrder*>(frame->BarContent(kOrderDockBarId));
  }

  // The account's orders at the back end entered since it started.
  std::vector<simbackend::OrderView> NewOrders() const {
    std::vector<simbackend::OrderView> orders = server_->Book("10001")->orders;
    std::erase_if(orders, [](const simbackend::OrderView& order) { return order.timesReceived == 0; });
    return orders;
  }

  // The order dock's panel in front, in the active frame; null when the
  // dock did not come.
  static CTqBasicOrderView* PanelInFront(shell::CQuentaraApp& terminal) {
    CTqDockableOrder* dock = OpenOrderDock(terminal);
    if (dock == nullptr) return nullptr;
    shell::CMainFrame* frame = terminal.Frame();
    frame->ShowBar(kOrderDockBarId, true);
    QApplication::setActiveWindow(frame);
    CTqBasicOrderView* view = dock->View();
    if (!ui::testing::WaitUntil([&] { return view->Control(C::kContract)->isVisible(); })) return nullptr;
    return view;
  }

  // A field of the row panel as the trader fills it: the focus put there,
  // the text typed over what it held, or a digit pressed.
  static void TypeInto(CTqBasicOrderView* view, C control, std::string_view text) {
    auto* edit = qobject_cast<QLineEdit*>(view->Control(control));
    ASSERT_NE(edit, nullptr);
    FocusOn(view, control);
    edit->selectAll();
    QTest::keyClicks(edit, ui::FromGbk(text));
  }
  static void PressIn(CTqBasicOrderView* view, C control, Qt::Key key) {
    FocusOn(view, control);
    QTest::keyClick(view->Control(control), key);
  }
  // A window that showed and went (a box, a drop-down list) leaves none
  // active here; a desktop gives the activation back to the frame.
  static void FocusOn(CTqBasicOrderView* view, C control) {
    ActivateAgain(view->window());
    view->Control(control)->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(HasFocus(view, control));
  }
  // Side, lots, price (none for a price type that holds its own) and
  // open/close, each by its digit or typed.
  static void TypeOrder(CTqBasicOrderView* view, Qt::Key side, std::string_view lots, std::string_view price,
                        Qt::Key openClose) {
    PressIn(view, C::kBuySell, side);
    TypeInto(view, C::kVolume, lots);
    if (!price.empty()) TypeInto(view, C::kPrice, price);
    PressIn(view, C::kOpenClose, openClose);
  }
  // A buy to open typed with the keys alone, from the contract field to
  // "确定": each field by its text or digit, Tab to the next.
  static void TypeBuyToOpenWithKeys(CTqBasicOrderView* view, std::string_view contract, std::string_view lots,
                                    std::string_view price) {
    Type(contract);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(HasFocus(view, C::kBuySell));
    Key(Qt::Key_1);
    Key(Qt::Key_Tab);
    Type(lots);
    Key(Qt::Key_Tab);
    Type(price);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(HasFocus(view, C::kOpenClose));
    Key(Qt::Key_1);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(HasFocus(view, C::kSend));
  }
  // The contract typed and left for the next field, as the trader chooses it.
  static void ChooseContract(CTqBasicOrderView* view, std::string_view code) {
    TypeInto(view, C::kContract, code);
    QTest::keyClick(view->Control(C::kContract), Qt::Key_Tab);
  }
  static std::string PriceTypeShown(CTqBasicOrderView* view) {
    return ui::ToGbk(static_cast<QComboBox*>(view->Control(C::kPriceType))->currentText());
  }
  static std::string PriceShown(CTqBasicOrderView* view) {
    return ui::ToGbk(static_cast<QLineEdit*>(view->Control(C::kPrice))->text());
  }
  // Answers the next message box with OK, after a picture of it over the
  // frame (unless no picture is named); its text.
  static std::shared_ptr<std::string> AnswerTheBox(QWidget* frame, std::string picture) {
    auto text = std::make_shared<std::string>();
    ui::testing::WhenShown("MessageBox", [=](QWidget* box) {
      *text = ui::testing::BoxText(static_cast<QMessageBox*>(box));
      if (!picture.empty()) ui::testing::SaveScreenshot(std::vector<QWidget*>{frame, box}, picture);
      ui::testing::PressBoxButton(static_cast<QMessageBox*>(box), ui::Answer::kOk);
    });
    return text;
  }
  // The orders the back end received. It keeps a request just before its
  // answer goes out, and may show the order in its book before that: the
  // count waits for the answer to a later query on each connection.
  std::size_t OrderRequestCount() const {
    EXPECT_TRUE(shell::testing::RoundTripToBackEnd());
    const std::vector<simbackend::ReceivedRequest> requests = server_->Requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.function == 5011; }));
  }

  // Below the bid of cu2701 and inside its day's limits: an order there waits.
  static constexpr const char* kWaitingPrice = "72000";

  // The rows of an engine table, each copied into its row type.
  template <class Row>
  static std::vector<Row> TableRows(engine::COperationEngine& engine, int tableId) {
    transport::CxDataSet copy;
    std::string error;
    std::vector<Row> rows;
    if (!engine::QueryEngineTable(engine, tableId, copy, error)) return rows;
    for (std::uint32_t i = 0; i < copy.GetCount(); ++i) {
      const std::span<const std::uint8_t> value = copy.GetValue(i);
      Row row{};
      std::memcpy(&row, value.data(), std::min(value.size(), sizeof row));
      rows.push_back(row);
    }
    return rows;
  }

  // The focus is on a control the trader sees.
  static bool FocusInSight() {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused->isVisible() && !focused->visibleRegion().isEmpty();
  }
};

}  // namespace tradeviews::testing
