// The order dock of the running terminal against the simulated back end:
// a limit order typed into the row panel with the keyboard alone goes
// through the order submission and the order module to the back end, fills
// there, shows in the engine's order and trade tables, and the form is
// cleared and focused as the settings say. The other two styles are shown
// with the live account beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "../support/row_layout_checks.h"
#include "client/code_tables.h"
#include "engine/query_facade.h"
#include "platform/ini_file.h"
#include "shell/frame_routing.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/classic_order_view.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/query_bars.h"
#include "tradeviews/views/register_query_bars.h"
#include "tradeviews/views/row_order_view.h"
#include "ui/dialog_base.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews {
namespace {

using C = PanelControl;

// The rows of an engine table, each copied into its row type.
template <class Row>
std::vector<Row> TableRows(engine::COperationEngine& engine, int tableId) {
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

class OrderDockInTheTerminal : public shell::testing::TerminalSession {
 protected:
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
  bool OrderRequestsSent() const { return OrderRequestCount() > 0; }
  std::size_t OrderRequestCount() const {
    const std::vector<simbackend::ReceivedRequest> requests = server_->Requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.function == 5011; }));
  }
};

TEST_F(OrderDockInTheTerminal, ALimitOrderTypedIntoTheRowPanelFillsAtTheBackEndAndReachesTheTables) {
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  CTqBasicOrderView* view = dock->View();
  ASSERT_EQ(view->Style(), PanelStyle::kRow);
  EXPECT_EQ(frame->Receivers().Form(), static_cast<view_host::OrderForm*>(view));
  frame->ShowBar(kOrderDockBarId, true);

  StartAtContract(frame, view);
  Type("cu2701");
  Key(Qt::Key_Tab);
  ASSERT_TRUE(HasFocus(view, C::kBuySell));
  Key(Qt::Key_1);
  Key(Qt::Key_Tab);
  Type("1");
  Key(Qt::Key_Tab);
  // Above the ask and inside the day's limits: it fills at once.
  Type("78000");
  Key(Qt::Key_Tab);
  ASSERT_TRUE(HasFocus(view, C::kOpenClose));
  Key(Qt::Key_1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
  ASSERT_TRUE(HasFocus(view, C::kSend));
  ui::testing::SaveScreenshot(dock, "order_dock_style1_live");
  ui::testing::SaveScreenshot(frame, "order_dock_in_the_frame");
  Key(Qt::Key_Space);

  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1 && NewOrders()[0].state == "c"; },
                                     std::chrono::seconds(30)));
  const simbackend::OrderView order = NewOrders()[0];
  EXPECT_EQ(order.contract, "cu2701");
  EXPECT_EQ(order.buySell, "0");
  EXPECT_EQ(order.openClose, "0");
  EXPECT_EQ(order.priceType, "0");
  EXPECT_EQ(order.price, "78000");
  EXPECT_EQ(order.lots, 1);
  EXPECT_EQ(order.filled, 1);

  engine::COperationEngine& engine = *frame->Views().engine;
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    for (const engine::OrderRow& row : TableRows<engine::OrderRow>(engine, 2)) {
      if (engine::Text(row.szOrderNo) == order.number) return engine::Text(row.szFlagOrderState) == "c";
    }
    return false;
  }));
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    for (const engine::TradeRow& row : TableRows<engine::TradeRow>(engine, 4)) {
      if (engine::Text(row.szOrderNo) == order.number) return engine::Text(row.szDealHands) == "1";
    }
    return false;
  }));
  // The result cleared the form and put the focus on the lots.
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return view->ContractEdit()->text().isEmpty(); }));
  EXPECT_TRUE(HasFocus(view, C::kVolume));
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "委托单发送成功"));
  ui::testing::SaveScreenshot(frame, "order_dock_after_the_fill");
  frame->CloseFromTray();
}

// Below the bid of cu2701 and inside its day's limits: an order there waits.
constexpr const char* kWaitingPrice = "72000";

// A stop or take-profit type is never sent as an order that trades at once:
// 上期所 takes none, so the panel refuses it with the exchange and the type
// named and nothing reaches the back end; 大商所 takes them, and the order
// goes out with its trigger, the back end's answer in the output pane and
// the order waiting for its trigger in the order bar.
TEST_F(OrderDockInTheTerminal, AStopOrderGoesOutWithItsTriggerOnlyWhereTheExchangeTakesIt) {
  shell::CQuentaraApp terminal;
  CTqBasicOrderView* view = PanelInFront(terminal);
  ASSERT_NE(view, nullptr);
  shell::CMainFrame* frame = terminal.Frame();

  ChooseContract(view, "cu2701");
  TypeOrder(view, Qt::Key_3, "1", "", Qt::Key_2);
  PressIn(view, C::kPriceType, Qt::Key_3);
  ASSERT_EQ(PriceTypeShown(view), "3-市价止损");
  EXPECT_EQ(PriceShown(view), "0");
  EXPECT_FALSE(view->Control(C::kPrice)->isEnabled());
  TypeInto(view, C::kTriggerPrice, "76000");
  server_->ClearRequests();
  std::shared_ptr<std::string> refusal = AnswerTheBox(frame, "stop_order_refused_at_the_shanghai_exchange");
  QTest::mouseClick(view->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !refusal->empty(); }));
  EXPECT_EQ(*refusal, "上期所不接受定单类型“3-市价止损”!\n");
  ui::testing::Settle();
  EXPECT_FALSE(OrderRequestsSent());
  EXPECT_TRUE(NewOrders().empty());

  // A stop-loss buy of m2705 above the market: it waits for 3100.
  ChooseContract(view, "m2705");
  PressIn(view, C::kBuySell, Qt::Key_1);
  PressIn(view, C::kOpenClose, Qt::Key_1);
  EXPECT_EQ(PriceTypeShown(view), "3-市价止损");
  EXPECT_EQ(PriceShown(view), "0");
  TypeInto(view, C::kTriggerPrice, "3100");
  QTest::mouseClick(view->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1 && NewOrders()[0].state == "t"; },
                                     std::chrono::seconds(30)));
  const simbackend::OrderView order = NewOrders()[0];
  EXPECT_EQ(order.contract, "m2705");
  EXPECT_EQ(order.priceType, "3");
  EXPECT_EQ(order.validity, "0");
  EXPECT_EQ(order.trigger, "3100");
  EXPECT_TRUE(
      shell::testing::WaitForOutputLine(*frame, "委托单发送成功，[10001]买入|开仓|投机|1|0|委托单号=" + order.number));
  engine::COperationEngine& engine = *frame->Views().engine;
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    for (const engine::OrderRow& row : TableRows<engine::OrderRow>(engine, 2)) {
      if (engine::Text(row.szOrderNo) == order.number) {
        return engine::Text(row.szFlagOrderState) == "t" && engine::Text(row.szWinLossPrice) == "3100";
      }
    }
    return false;
  }));
  frame->ShowBar(shell::bar::kOrder, true);
  auto* grid = frame->BarContent(shell::bar::kOrder)->findChild<ui::CFilterGridCtrl*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid->model()->rowCount() == 13; }));
  grid->selectRow(12);
  grid->scrollToBottom();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame, "stop_order_waiting_for_its_trigger");
  frame->CloseFromTray();
}

// The lots of a buy of cu2701 that no panel style may read as another
// number: each typed and pasted stays in the edit as it is, "确定" refuses it
// with the reason, and nothing of it reaches the back end, which receives
// the one good order sent after them all.
TEST_F(OrderDockInTheTerminal, LotsThatAreNoWholeNumberStayAsGivenAndAreRefusedInEveryStyle) {
  shell::CQuentaraApp terminal;
  CTqBasicOrderView* row = PanelInFront(terminal);
  ASSERT_NE(row, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  std::vector<std::unique_ptr<CTqDockableOrder>> others;
  std::vector<CTqBasicOrderView*> panels{row};
  for (const int style : {2, 4}) {
    auto& dock = others.emplace_back(std::make_unique<CTqDockableOrder>(nullptr, frame->Views(), style));
    dock->resize(style == 2 ? QSize(320, 220) : QSize(240, 420));
    dock->show();
    dock->View()->ReloadContracts();
    panels.push_back(dock->View());
  }
  server_->ClearRequests();
  const char* const kNotLots[] = {"1.5", "0.5", "1,5", "2e1", "-2"};
  for (CTqBasicOrderView* panel : panels) {
    SCOPED_TRACE(static_cast<int>(panel->Style()));
    ChooseContract(panel, "cu2701");
    TypeInto(panel, C::kPrice, kWaitingPrice);
    auto* lots = qobject_cast<QLineEdit*>(panel->Control(C::kVolume));
    for (const char* text : kNotLots) {
      for (const bool pasted : {false, true}) {
        SCOPED_TRACE(std::string(text) + (pasted ? " pasted" : " typed"));
        if (pasted) {
          FocusOn(panel, C::kVolume);
          lots->selectAll();
          QApplication::clipboard()->setText(QString::fromLatin1(text));
          QTest::keyClick(lots, Qt::Key_V, Qt::ControlModifier);
        } else {
          TypeInto(panel, C::kVolume, text);
        }
        EXPECT_EQ(ui::ToGbk(lots->text()), text);
        const bool pictured = panel == row && !pasted && std::string_view(text) == kNotLots[0];
        const std::string picture = pictured ? "lots_not_whole_refused" : "";
        std::shared_ptr<std::string> refusal = AnswerTheBox(panel->window(), picture);
        QTest::mouseClick(panel->Control(C::kSend), Qt::LeftButton);
        ASSERT_TRUE(ui::testing::WaitUntil([&] { return !refusal->empty(); }));
        EXPECT_EQ(*refusal, "委托手数必须是大于零的整数!\n");
        EXPECT_EQ(ui::ToGbk(lots->text()), text) << "the refusal keeps what was given";
      }
    }
  }
  TypeInto(row, C::kVolume, "1");
  QTest::mouseClick(row->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(NewOrders()[0].lots, 1);
  EXPECT_EQ(OrderRequestCount(), 1u);
  frame->CloseFromTray();
}

// A price type keeps its own price and rules across a change of contract,
// so the panel always sends what it shows: a market order chosen on m2705
// goes out for c2705 at the market; a stop type chosen on 大商所 goes back
// to a limit order on 郑商所, which takes none, and says why.
TEST_F(OrderDockInTheTerminal, APriceTypeChosenBeforeTheContractKeepsItsPriceAndTheOrderGoesOut) {
  shell::CQuentaraApp terminal;
  CTqBasicOrderView* view = PanelInFront(terminal);
  ASSERT_NE(view, nullptr);
  shell::CMainFrame* frame = terminal.Frame();

  ChooseContract(view, "m2705");
  PressIn(view, C::kPriceType, Qt::Key_2);
  ASSERT_EQ(PriceTypeShown(view), "2-市价");
  ChooseContract(view, "c2705");
  EXPECT_EQ(PriceShown(view), "0");
  EXPECT_FALSE(view->Control(C::kPrice)->isEnabled());
  TypeOrder(view, Qt::Key_1, "1", "", Qt::Key_1);
  ui::testing::SaveScreenshot(frame, "market_type_kept_for_the_next_contract");
  QTest::mouseClick(view->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 1 && NewOrders()[0].state == "c"; },
                                     std::chrono::seconds(30)));
  EXPECT_EQ(NewOrders()[0].contract, "c2705");
  EXPECT_EQ(NewOrders()[0].priceType, "1");
  // The result cleared the form; the market type still holds its price.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return view->ContractEdit()->text().isEmpty(); }));
  EXPECT_EQ(PriceTypeShown(view), "2-市价");
  EXPECT_EQ(PriceShown(view), "0");

  ChooseContract(view, "m2705");
  PressIn(view, C::kPriceType, Qt::Key_3);
  ASSERT_EQ(PriceTypeShown(view), "3-市价止损");
  std::shared_ptr<std::string> why = AnswerTheBox(frame, "stop_type_back_to_limit_on_the_zhengzhou_exchange");
  ChooseContract(view, "SR705");
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !why->empty(); }));
  EXPECT_EQ(*why, "郑商所不接受定单类型“3-市价止损”，已改为“1-限价”。");
  EXPECT_EQ(PriceTypeShown(view), "1-限价");
  // No price yet: the trader types the limit.
  EXPECT_EQ(PriceShown(view), "");
  EXPECT_TRUE(view->Control(C::kPrice)->isEnabled());
  EXPECT_FALSE(view->Control(C::kTriggerPrice)->isEnabled());
  TypeOrder(view, Qt::Key_1, "1", "5800", Qt::Key_1);
  QTest::mouseClick(view->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return NewOrders().size() == 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(NewOrders()[1].contract, "SR705");
  EXPECT_EQ(NewOrders()[1].priceType, "0");
  EXPECT_EQ(NewOrders()[1].price, "5800");
  frame->CloseFromTray();
}

// 郑商所 takes no stop or take-profit order: each of the four types goes
// back to a limit order there, and says so once, whether it is chosen by
// its digit, in the list of types, or chosen on 大商所 before a contract of
// 郑商所 (a future or an option) is typed.
TEST_F(OrderDockInTheTerminal, EveryTriggeredTypeFallsBackToLimitOnTheZhengzhouExchangeSayingWhyOnce) {
  shell::CQuentaraApp terminal;
  CTqBasicOrderView* view = PanelInFront(terminal);
  ASSERT_NE(view, nullptr);
  auto* types = static_cast<QComboBox*>(view->Control(C::kPriceType));
  // Each way to choose the type of the item number on a contract of 郑商所.
  const struct {
    const char* way;
    std::function<void(int)> choose;
  } ways[] = {
      {"digit",
       [&](int number) {
         ChooseContract(view, "SR705");
         PressIn(view, C::kPriceType, static_cast<Qt::Key>(Qt::Key_0 + number));
       }},
      {"digit on an option",
       [&](int number) {
         ChooseContract(view, "SR705C5900");
         PressIn(view, C::kPriceType, static_cast<Qt::Key>(Qt::Key_0 + number));
       }},
      {"list",
       [&](int number) {
         ChooseContract(view, "SR705");
         PressIn(view, C::kPriceType, Qt::Key_1);
         // Dropped down as a click on its arrow drops it, then walked with
         // the keys.
         FocusOn(view, C::kPriceType);
         types->showPopup();
         ASSERT_TRUE(ui::testing::WaitUntil([&] { return types->view()->isVisible(); }));
         for (int item = 1; item < number; ++item) QTest::keyClick(types->view(), Qt::Key_Down);
         QTest::keyClick(types->view(), Qt::Key_Return);
       }},
      {"contract after",
       [&](int number) {
         ChooseContract(view, "m2705");
         PressIn(view, C::kPriceType, static_cast<Qt::Key>(Qt::Key_0 + number));
         ASSERT_EQ(NumberBeforeDash(PriceTypeShown(view)), number);
         ChooseContract(view, "SR705");
       }},
  };
  for (const auto& way : ways) {
    for (int number = 3; number <= 6; ++number) {
      SCOPED_TRACE(std::string(way.way) + " " + std::to_string(number));
      std::vector<std::string> said;
      ui::testing::WhenMessageBoxes(ui::Answer::kOk, [&](const std::string& text) { said.push_back(text); });
      way.choose(number);
      ui::testing::CancelWatches();
      EXPECT_EQ(said, std::vector<std::string>{"郑商所不接受定单类型“" + PriceTypeItems()[number - 1] +
                                               "”，已改为“1-限价”。"});
      EXPECT_EQ(PriceTypeShown(view), "1-限价");
    }
  }
  terminal.Frame()->CloseFromTray();
}

// The back end's refusal of an order just sent from the panel shows in a
// box, its reason written as one, and so in the output pane.
TEST_F(OrderDockInTheTerminal, TheRefusalOfAnOrderSentFromThePanelShowsItsReason) {
  shell::CQuentaraApp terminal;
  CTqBasicOrderView* view = PanelInFront(terminal);
  ASSERT_NE(view, nullptr);
  shell::CMainFrame* frame = terminal.Frame();

  // Above the day's upper limit of cu2701, which the back end refuses.
  ChooseContract(view, "cu2701");
  TypeOrder(view, Qt::Key_1, "1", "99990", Qt::Key_1);
  std::shared_ptr<std::string> shown = AnswerTheBox(frame, "order_refused_with_its_reason");
  QTest::mouseClick(view->Control(C::kSend), Qt::LeftButton);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !shown->empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(shown->rfind("委托单发送失败，[10001]买入|开仓|投机|1|99990|原因：委托价格99990超出涨跌停板", 0), 0u)
      << *shown;
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "|99990|原因：委托价格99990超出涨跌停板"));
  EXPECT_FALSE(shell::testing::HasOutputLine(*frame, "委托单号=委托价格"));
  EXPECT_TRUE(NewOrders().empty());
  frame->CloseFromTray();
}

// The back end stops answering (as its process would when stopped) once the
// order has gone out: after the answer's time-out the trader is told that
// the order's state is unknown, never that it failed; once the back end goes
// on, the order bar shows the order in the state the back end gives it, and
// the back end received it once.
TEST_F(OrderDockInTheTerminal, AnOrderTheStalledBackEndDidNotAnswerIsOfUnknownStateUntilItGoesOn) {
  platform::WriteIniString((folder_ / "Config" / "EntrustParam.ini").string(), "EntrustCommon", "OrderReturnHintBox",
                           "1");
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  CTqBasicOrderView* view = dock->View();
  frame->ShowBar(kOrderDockBarId, true);
  StartAtContract(frame, view);
  Type("cu2701");
  Key(Qt::Key_Tab);
  Key(Qt::Key_1);
  Key(Qt::Key_Tab);
  Type("1");
  Key(Qt::Key_Tab);
  Type(kWaitingPrice);
  Key(Qt::Key_Tab);
  Key(Qt::Key_1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
  ASSERT_TRUE(HasFocus(view, C::kSend));

  // The answer times out after 15 s.
  constexpr std::chrono::seconds kPastTheTimeOut{60};
  std::string said;
  ui::testing::WhenMessageBox(
      ui::Answer::kOk,
      [&](const std::string& text) {
        said = text;
        ui::testing::SaveScreenshot({frame, ui::testing::ShownMessageBox()}, "order_of_unknown_state_box");
      },
      kPastTheTimeOut);
  server_->Pause();
  Key(Qt::Key_Space);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !said.empty(); }, kPastTheTimeOut));
  EXPECT_EQ(said,
            "委托状态未知，请查看委托单：[10001]买入|开仓|投机|1|72000|委托发送结果未知（等待请求[功能号5011]的应答超时"
            "（15000毫秒）！），后台可能已经执行，请勿重复操作，恢复应答后将重新下载帐户数据。\n");
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "委托状态未知，请查看委托单"));
  EXPECT_FALSE(shell::testing::HasOutputLine(*frame, "委托单发送失败"));
  // The connection stands, but the status bar tells that nothing answers.
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->PaneText(shell::kTradingStatePane) == "交易:无应答"; }));
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "交易网关：后台无应答。"));
  ui::testing::SaveScreenshot(frame, "trading_gateway_not_answering");

  server_->Resume();
  auto* orders = dynamic_cast<CTQEntrustReturnViewBar*>(frame->BarContent(kOrderBarId));
  ASSERT_NE(orders, nullptr);
  frame->ShowBar(kOrderBarId, true);
  const auto rowOf = [&](const simbackend::OrderView& order) -> std::optional<ui::RowId> {
    for (const ui::RowId id : orders->Rows().RowsInGridOrder()) {
      if (orders->Rows().Row(id)->Text(order_column::kOrderNo) == order.number) return id;
    }
    return std::nullopt;
  };
  const auto shownState = [&](const simbackend::OrderView& order) {
    const std::optional<ui::RowId> id = rowOf(order);
    return id ? std::string(orders->Rows().Row(*id)->Text(order_column::kState)) : std::string();
  };
  ASSERT_TRUE(ui::testing::WaitUntil(
      [&] {
        return NewOrders().size() == 1 && shownState(NewOrders()[0]) == client::OrderStateText(NewOrders()[0].state);
      },
      std::chrono::seconds(30)));
  const simbackend::OrderView order = NewOrders()[0];
  EXPECT_EQ(order.price, kWaitingPrice);
  EXPECT_EQ(order.timesReceived, 1u) << "never sent twice";
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->PaneText(shell::kTradingStatePane) == "交易:正常"; }));
  orders->Grid().selectRow(orders->Rows().ShownPositionOf(*rowOf(order)));
  orders->Grid().scrollToBottom();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame, "order_of_unknown_state_in_the_order_bar");
  frame->CloseFromTray();
}

// The focus is on a control the trader sees.
bool FocusInSight() {
  const QWidget* focused = QApplication::focusWidget();
  return focused != nullptr && focused->isVisible() && !focused->visibleRegion().isEmpty();
}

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

  Type("cu2701");
  Key(Qt::Key_Tab);
  Key(Qt::Key_1);
  Key(Qt::Key_Tab);
  Type("1");
  Key(Qt::Key_Tab);
  Type(kWaitingPrice);
  Key(Qt::Key_Tab);
  Key(Qt::Key_1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
  ASSERT_TRUE(HasFocus(view, C::kSend));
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
}  // namespace tradeviews
