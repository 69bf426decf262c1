// Orders sent from the order dock of the running terminal against the
// simulated back end: a limit order typed into the row panel with the
// keyboard alone goes through the order submission and the order module to
// the back end, fills there, shows in the engine's order and trade tables,
// and the form is cleared and focused as the settings say; the back end's
// refusal shows its reason; an order the stalled back end does not answer is
// of unknown state until it goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <optional>
#include <string>

#include "client/code_tables.h"
#include "order_dock_session.h"
#include "platform/ini_file.h"
#include "shell/frame_routing.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/query_bars.h"
#include "tradeviews/views/register_query_bars.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {
namespace {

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
  // Above the ask and inside the day's limits: it fills at once.
  ASSERT_NO_FATAL_FAILURE(TypeBuyToOpenWithKeys(view, "cu2701", "1", "78000"));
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
  // The answer times out sooner than the program's 15 s.
  constexpr int kAnswerTimeoutMs = 5000;
  platform::WriteIniString((folder_ / "Config" / "SysParam.ini").string(), "Communication", "AnswerTimeoutMs",
                           std::to_string(kAnswerTimeoutMs));
  shell::CQuentaraApp terminal;
  CTqDockableOrder* dock = OpenOrderDock(terminal);
  ASSERT_NE(dock, nullptr);
  shell::CMainFrame* frame = terminal.Frame();
  CTqBasicOrderView* view = dock->View();
  frame->ShowBar(kOrderDockBarId, true);
  StartAtContract(frame, view);
  ASSERT_NO_FATAL_FAILURE(TypeBuyToOpenWithKeys(view, "cu2701", "1", kWaitingPrice));

  // Bounds the waits for the time-out, should it never come.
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
  const std::string timedOut = "等待请求[功能号5011]的应答超时（" + std::to_string(kAnswerTimeoutMs) + "毫秒）！";
  EXPECT_EQ(said, "委托状态未知，请查看委托单：[10001]买入|开仓|投机|1|72000|委托发送结果未知（" + timedOut +
                      "），后台可能已经执行，请勿重复操作，恢复应答后将重新下载帐户数据。\n");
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
  ASSERT_TRUE(shell::testing::RoundTripToBackEnd());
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

}  // namespace
}  // namespace tradeviews::testing
