// What the order panel checks before an order goes, in the running
// terminal against the simulated back end: a stop or take-profit type only
// where the exchange takes it, lots that are a whole number, and a price
// type that keeps its price and rules across a change of contract.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "order_dock_session.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/model/order_choices.h"
#include "tradeviews/views/order_dock.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {
namespace {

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

  // A stop-loss buy of m2705 above the market: it waits for 3100. It goes
  // out the way the refused order would have gone, behind it (the order
  // thread, the trading connection): once it is at the back end, the refused
  // one would be too.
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
  EXPECT_EQ(OrderRequestCount(), 1u) << "the refused order reached the back end";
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

}  // namespace
}  // namespace tradeviews::testing
