// The message boxes the back end pushes (15007) in the running terminal: a
// box stands over the main window while the terminal goes on behind it, the
// quotes streaming into the market window and an order filling into the
// trade and position bars; boxes pushed in a row show one after another, in
// the order they came.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <string>
#include <vector>

#include "marketviews/model/quote_format.h"
#include "marketviews/views/market_view.h"
#include "platform/ini_file.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/model/query_bar_layout.h"
#include "tradeviews/views/query_bars.h"
#include "tradeviews/views/register_query_bars.h"
#include "ui/testing/gui_test.h"

namespace {

using namespace std::chrono_literals;
namespace column = marketviews::market_column;
namespace position_column = tradeviews::position_column;
namespace trade_column = tradeviews::trade_column;

constexpr std::string_view kCustomer = shell::testing::kDemoCustomer;

class PushedMessageBoxes : public shell::testing::LoggedInSession {
 protected:
  void SetUp() override {
    LoggedInSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame_->MarketWindow() != nullptr; }, 30s));
  }
  // The order goes out without a question, and its result shows in the
  // output pane alone unless the test asks for its box.
  void BeforeStart() override {
    const std::string ini = (folder_ / "Config" / "EntrustParam.ini").string();
    platform::WriteIniString(ini, "EntrustCommon", "SendOrderAffirmBox", "0");
    platform::WriteIniString(ini, "EntrustCommon", "OrderReturnHintBox", orderResultBoxes_ ? "1" : "0");
  }

  template <class Bar>
  Bar* BarOf(int barId) const {
    return dynamic_cast<Bar*>(frame_->BarContent(barId));
  }
  // The lots of the long cu2701 position the position bar shows; -1 for none.
  int CopperLongLots() const {
    auto* positions = BarOf<tradeviews::CTQPositionQueryViewBar>(tradeviews::kPositionBarId);
    for (const ui::RowId id : positions->Rows().RowsInGridOrder()) {
      const ui::GridRow& row = *positions->Rows().Row(id);
      if (row.Text(position_column::kContract) == "cu2701" && row.Text(position_column::kBuySell) == "买入") {
        return std::stoi(std::string(row.Text(position_column::kVolume)));
      }
    }
    return -1;
  }
  int CopperTrades() const {
    auto* trades = BarOf<tradeviews::CTQDoneReturnViewBar>(tradeviews::kTradeBarId);
    int count = 0;
    for (const ui::RowId id : trades->Rows().RowsInGridOrder()) {
      count += trades->Rows().Row(id)->Text(trade_column::kContract) == "cu2701";
    }
    return count;
  }
  static std::string ShownBoxText() { return ui::testing::BoxText(ui::testing::ShownMessageBox()); }

  bool orderResultBoxes_ = false;
};

// With "下单返回弹信息框" on, every order result shows in a box too.
class OrderResultBoxes : public PushedMessageBoxes {
 protected:
  OrderResultBoxes() { orderResultBoxes_ = true; }
};

TEST_F(PushedMessageBoxes, TheTerminalGoesOnBehindABoxAndBoxesInARowShowInTurn) {
  // The futures in front, their first rows quoted; the account's bars loaded.
  frame_->MarketTabs()->setCurrentIndex(1);
  auto* futures = dynamic_cast<marketviews::CQuentaraView*>(frame_->MarketTabs()->widget(1));
  ASSERT_NE(futures, nullptr);
  const marketviews::CTQMarketView& tab = *futures->TabView(futures->currentIndex());
  const auto cell = [&](int col) { return std::string(tab.Rows().Rows().ShownText(0, col)); };
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !cell(column::kVolume).empty() && CopperLongLots() > 0; }));
  const int lotsBefore = CopperLongLots();
  const int tradesBefore = CopperTrades();

  ASSERT_GT(server_->PushMessageBox(kCustomer, "风控提示", "请注意持仓风险"), 0u);
  ASSERT_TRUE(ui::testing::WaitUntil([] { return ui::testing::ShownMessageBox() != nullptr; }));
  const QPointer<QMessageBox> box = ui::testing::ShownMessageBox();
  EXPECT_EQ(ShownBoxText(), "[风控提示]请注意持仓风险");
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "[风控提示]请注意持仓风险"));

  // Behind the box: the quotes move the grid, and a buy fills into the
  // trade and position bars.
  const std::string volume = cell(column::kVolume);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return cell(column::kVolume) != volume; }));
  ASSERT_TRUE(shell::testing::SubmitDemoOrder(*terminal_));
  EXPECT_TRUE(
      ui::testing::WaitUntil([&] { return CopperTrades() == tradesBefore + 1 && CopperLongLots() == lotsBefore + 1; }));
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "本次成交1手"));
  ASSERT_TRUE(box != nullptr && box->isVisible()) << "the box stood all the while";
  ui::testing::SaveScreenshot({frame_, box.data()}, "pushed_message_box_over_live_terminal");

  // Two more in a row: each waits for the one before it.
  ASSERT_GT(server_->PushMessageBox(kCustomer, "通知", "第二条消息"), 0u);
  ASSERT_GT(server_->PushMessageBox(kCustomer, "通知", "第三条消息"), 0u);
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame_, "[通知]第三条消息"));
  EXPECT_EQ(ShownBoxText(), "[风控提示]请注意持仓风险");
  std::vector<std::string> shown;
  for (int turn = 0; turn < 3; ++turn) {
    ASSERT_TRUE(ui::testing::WaitUntil([] { return ui::testing::ShownMessageBox() != nullptr; }));
    shown.push_back(ShownBoxText());
    if (turn == 1) ui::testing::SaveScreenshot({frame_, ui::testing::ShownMessageBox()}, "pushed_message_box_second");
    ASSERT_TRUE(ui::testing::PressBoxButton(ui::testing::ShownMessageBox(), ui::Answer::kOk));
    ui::testing::Settle();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"[风控提示]请注意持仓风险", "[通知]第二条消息", "[通知]第三条消息"}));
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr);
}

// An order's result box stands as the back end's do: what comes behind it
// (a fill, the back end's own box) is handled while it shows, and the boxes
// take their turns.
TEST_F(OrderResultBoxes, AnOrderResultsBoxHoldsNothingUpEither) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return CopperLongLots() > 0; }));
  const int tradesBefore = CopperTrades();
  ASSERT_TRUE(shell::testing::SubmitDemoOrder(*terminal_));
  ASSERT_TRUE(ui::testing::WaitUntil([] { return ui::testing::ShownMessageBox() != nullptr; }));
  const std::string result = ShownBoxText();
  EXPECT_NE(result.find("委托单发送成功"), std::string::npos) << result;

  ASSERT_GT(server_->PushMessageBox(kCustomer, "通知", "盘后结算提示"), 0u);
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "[通知]盘后结算提示"));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return CopperTrades() == tradesBefore + 1; }));
  EXPECT_EQ(ShownBoxText(), result);

  ASSERT_TRUE(ui::testing::PressBoxButton(ui::testing::ShownMessageBox(), ui::Answer::kOk));
  ASSERT_TRUE(ui::testing::WaitUntil(
      [&] { return ui::testing::ShownMessageBox() != nullptr && ShownBoxText() == "[通知]盘后结算提示"; }));
  ASSERT_TRUE(ui::testing::PressBoxButton(ui::testing::ShownMessageBox(), ui::Answer::kOk));
  ui::testing::Settle();
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr);
}

}  // namespace
