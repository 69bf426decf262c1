// The query bars of the running terminal against the simulated back end:
// they show the demo account's orders, trades, positions, funds and
// contracts docked in their tab groups, follow the account live while
// orders fill, and act on it: a cancel from the order bar, the batch cancel
// of every order, a change of price, a quick close and a reverse order from
// the position bar, and the export of what a bar shows.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <sstream>

#include "client/order_settings.h"
#include "client/settings_registry.h"
#include "order_module/order_submission.h"
#include "platform/ini_file.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/bar_dialogs.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/query_bars.h"
#include "tradeviews/views/register_query_bars.h"
#include "tradeviews/views/row_order_view.h"
#include "ui/context_menus.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews {
namespace {

using namespace std::chrono_literals;

// The grid's last row is whole in view.
bool LastRowInView(const ui::CFilterGridCtrl& grid) {
  const QRect last = grid.visualRect(grid.model()->index(grid.model()->rowCount() - 1, 1));
  return last.isValid() && last.top() >= 0 && last.bottom() < grid.viewport()->height();
}

// Below the bid of cu2701 and inside its day's limits: it waits.
constexpr const char* kWaitingPrice = "72000";

// The demo account's orders. Its trades and positions are those of the back
// end's book.
constexpr int kDemoOrders = 12;

class QueryBarsInTheTerminal : public shell::testing::TerminalSession {
 protected:
  QueryBarsInTheTerminal() : TerminalSession(shell::testing::StillMarket()) {}

  void SetUp() override {
    TerminalSession::SetUp();
    const std::string ini = (folder_ / "Config" / "EntrustParam.ini").string();
    platform::WriteIniString(ini, "EntrustCommon", "DelOrderAffirmBox", "0");
    platform::WriteIniString(ini, "EntrustCommon", "SendOrderAffirmBox", "0");
    Start();
  }
  // Made once the session's folder and gateway are in place: the terminal
  // reads its settings as it is made.
  void Start() {
    terminal_ = std::make_unique<shell::CQuentaraApp>();
    ASSERT_TRUE(shell::testing::StartLoggedIn(*terminal_));
    frame_ = terminal_->Frame();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame_->MarketWindow() != nullptr; }, 30s));
  }
  void TearDown() override {
    ui::testing::CancelWatches();
    if (frame_ != nullptr) frame_->CloseFromTray();
    terminal_.reset();
    TerminalSession::TearDown();
  }

  template <class Bar>
  Bar* BarOf(int barId) const {
    auto* bar = dynamic_cast<Bar*>(frame_->BarContent(barId));
    EXPECT_NE(bar, nullptr) << barId;
    return bar;
  }
  CTQEntrustReturnViewBar* Orders() const { return BarOf<CTQEntrustReturnViewBar>(kOrderBarId); }
  CTQPositionQueryViewBar* Positions() const { return BarOf<CTQPositionQueryViewBar>(kPositionBarId); }

  // The first row whose cells hold these texts.
  static std::optional<ui::RowId> FindRow(CTQReturnViewBar* bar, std::vector<std::pair<int, std::string>> cells) {
    for (const ui::RowId id : bar->Rows().RowsInGridOrder()) {
      const ui::GridRow& row = *bar->Rows().Row(id);
      bool all = true;
      for (const auto& [column, text] : cells) all = all && row.Text(column) == text;
      if (all) return id;
    }
    return std::nullopt;
  }
  static std::string Cell(CTQReturnViewBar* bar, ui::RowId id, int column) {
    const ui::GridRow* row = bar->Rows().Row(id);
    return row != nullptr ? std::string(row->Text(column)) : std::string();
  }
  static void Select(CTQReturnViewBar* bar, ui::RowId id) {
    bar->Grid().selectRow(bar->Rows().ShownPositionOf(id));
    ASSERT_EQ(bar->Grid().SelectedRow(), id);
  }

  // A day order of cu2701 at a price the market does not reach.
  void PlaceWaitingOrder(const char* buySell, const char* price = kWaitingPrice) {
    PlaceOrder(buySell, "0", "1", price);
  }
  void PlaceOrder(const char* buySell, const char* openClose, const char* lots, const char* price) {
    transport::CGlobalStringList list;
    for (const char* item : {"", "", "", "S", "cu2701", buySell, openClose, "0", lots, price, "81000101", "S001", "0",
                             "0", "", "0", "10001"}) {
      list.Append(item);
    }
    ASSERT_TRUE(frame_->Views().orders->SubmitOrder(list));
  }
  // Runs a bar's export command with the file name typed into the save
  // dialog as a user would; the file's bytes once the bar says it is saved.
  std::string Export(int command, const std::string& name, int barId = kOrderBarId) {
    const std::string path = (folder_ / name).string();
    ui::testing::WhenShown("exportFileDialog", [&](QWidget* window) {
      static_cast<QFileDialog*>(window)->setDirectory(QString::fromStdString(folder_.string()));
      auto* edit = window->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      edit->clear();
      QTest::keyClicks(edit, QString::fromStdString(name));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    std::string said;
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
    BarOf<CTQReturnViewBar>(barId)->RunCommand(command);
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !said.empty(); }));
    EXPECT_EQ(said, "保存文件" + path + "成功！");
    return shell::testing::FileBytes(path);
  }
  // A message pushed to the account behind whatever the back end sent it
  // before, shown on every connection it reached: the lines of those
  // earlier pushes are in the output pane by then.
  void AwaitEarlierPushes() {
    const std::string probe = "probe " + std::to_string(++probes_);
    simbackend::MessagePush message;
    message.category = "3";  // a message shown as it is
    message.text = probe;
    const std::size_t reached = server_->PushMessage(shell::testing::kDemoCustomer, message);
    ASSERT_GT(reached, 0u);
    ASSERT_TRUE(ui::testing::WaitUntil(
        [&] { return shell::testing::CountOutputLines(*frame_, probe) == static_cast<int>(reached); }));
  }
  // The account's orders at the back end, those of its data folder first.
  std::vector<simbackend::OrderView> BackEndOrders() const {
    const std::optional<simbackend::AccountView> book = server_->Book("10001");
    return book ? book->orders : std::vector<simbackend::OrderView>{};
  }
  // The order bar's row of the account's newest order at the back end.
  std::optional<ui::RowId> NewestOrderRow() {
    const std::vector<simbackend::OrderView> orders = BackEndOrders();
    if (orders.empty()) return std::nullopt;
    return FindRow(Orders(), {{order_column::kOrderNo, orders.back().number}});
  }
  // The trade bar's rows (one a trade) and the position bar's (long and
  // short, hedging apart) that the back end's book holds.
  int BackEndTrades() const { return static_cast<int>(server_->Book("10001")->trades.size()); }
  int BackEndPositions() const { return static_cast<int>(server_->Book("10001")->positions.size()); }
  std::string BackEndState(const std::string& number) {
    for (const simbackend::OrderView& order : BackEndOrders()) {
      if (order.number == number) return order.state;
    }
    return {};
  }

  std::unique_ptr<shell::CQuentaraApp> terminal_;
  shell::CMainFrame* frame_ = nullptr;
  int probes_ = 0;
};

TEST_F(QueryBarsInTheTerminal, TheBarsShowTheAccountDockedInTheirTabGroups) {
  auto* orders = Orders();
  auto* trades = BarOf<CTQDoneReturnViewBar>(kTradeBarId);
  auto* funds = BarOf<CTQFundQueryViewBar>(kFundBarId);
  auto* positions = Positions();
  auto* contracts = BarOf<CTQContractQueryViewBar>(kContractBarId);
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    return orders->Rows().RowCount() == kDemoOrders && trades->Rows().RowCount() == BackEndTrades() &&
           funds->Rows().RowCount() == 1 && positions->Rows().RowCount() == BackEndPositions() &&
           contracts->Rows().RowCount() > 20;
  }));
  // The demo's orders in order-number order.
  EXPECT_EQ(orders->Rows().ShownText(0, order_column::kOrderNo), "1001");
  EXPECT_EQ(orders->Rows().ShownText(2, order_column::kOrderNo), "1003");
  EXPECT_EQ(orders->Rows().ShownText(0, order_column::kState), "全部成交");
  EXPECT_EQ(funds->Rows().ShownText(0, fund_column::kAccount), "10001");
  EXPECT_EQ(funds->Rows().ShownText(0, fund_column::kRiskLevel), "正常");
  const std::optional<ui::RowId> copper =
      FindRow(positions, {{position_column::kContract, "cu2701"}, {position_column::kBuySell, "买入"}});
  ASSERT_TRUE(copper.has_value());
  EXPECT_EQ(Cell(positions, *copper, position_column::kVolume), "3");
  EXPECT_EQ(Cell(positions, *copper, position_column::kClosable), "3");
  // A trading customer's terminal hides the account column.
  EXPECT_TRUE(orders->Grid().isColumnHidden(kAccountColumn));
  EXPECT_TRUE(orders->Grid().isColumnHidden(order_column::kSeat));
  EXPECT_FALSE(contracts->Grid().isColumnHidden(0));

  // The order bar docks as the trade bar's next tab, wherever the frame's
  // width puts the two.
  const std::vector<int> group = frame_->TabGroupOf(kOrderBarId);
  const auto trade = std::find(group.begin(), group.end(), kTradeBarId);
  ASSERT_NE(trade, group.end());
  EXPECT_TRUE(trade + 1 != group.end() && *(trade + 1) == kOrderBarId);
  const std::vector<int> bottom = frame_->TabGroupOf(kPositionBarId);
  for (const int barId : {kFundBarId, kContractBarId}) {
    EXPECT_NE(std::find(bottom.begin(), bottom.end(), barId), bottom.end()) << barId;
  }
  frame_->Bar(kOrderBarId)->raise();
  frame_->Bar(kPositionBarId)->raise();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame_, "query_bars_docked");
  ui::testing::SaveScreenshot(orders, "order_bar");
  ui::testing::SaveScreenshot(positions, "position_bar");
  // A bond future's prices keep the three decimals of its 0.005 tick.
  const std::optional<ui::RowId> bond = FindRow(positions, {{position_column::kContract, "T2703"}});
  ASSERT_TRUE(bond.has_value());
  EXPECT_EQ(Cell(positions, *bond, position_column::kPositionPrice), "108.455");
  EXPECT_EQ(Cell(positions, *bond, position_column::kOpenPrice), "108.300");
  positions->Grid().selectRow(positions->Rows().ShownPositionOf(*bond));
  positions->Grid().scrollTo(positions->Grid().currentIndex(), QAbstractItemView::PositionAtCenter);
  ui::testing::Settle();
  ui::testing::SaveScreenshot(positions, "position_bar_bond");
  frame_->Bar(kFundBarId)->raise();
  frame_->Bar(kTradeBarId)->raise();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(funds, "fund_bar");
  ui::testing::SaveScreenshot(trades, "trade_bar");
  frame_->Bar(kContractBarId)->raise();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(contracts, "contract_bar");
}

// The order bar sorted by a click on "合约" comes back so sorted, as it
// was saved, when the terminal starts again.
TEST_F(QueryBarsInTheTerminal, TheSortChosenInTheOrderBarIsThereAgainAfterARestart) {
  const auto contractsShown = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < Orders()->Rows().ShownRowCount(); ++row) {
      shown.emplace_back(Orders()->Rows().ShownText(row, order_column::kContract));
    }
    return shown;
  };
  const auto sortedByContract = [&] {
    const std::vector<std::string> shown = contractsShown();
    return static_cast<int>(shown.size()) == kDemoOrders && std::is_sorted(shown.begin(), shown.end());
  };
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Orders()->Rows().RowCount() == kDemoOrders; }));
  ASSERT_FALSE(sortedByContract());
  frame_->ShowBar(kOrderBarId, true);
  QHeaderView* header = Orders()->Grid().horizontalHeader();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return header->isVisible(); }));
  const int left = header->sectionViewportPosition(order_column::kContract);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(left + 8, header->height() / 2));
  ASSERT_EQ(Orders()->Rows().SortColumns(), (std::vector<ui::SortColumn>{{order_column::kContract, true}}));
  ASSERT_TRUE(sortedByContract());

  frame_->CloseFromTray();
  frame_ = nullptr;
  terminal_.reset();
  Start();
  EXPECT_TRUE(ui::testing::WaitUntil(sortedByContract)) << ::testing::PrintToString(contractsShown());
  EXPECT_EQ(Orders()->Rows().SortColumns(), (std::vector<ui::SortColumn>{{order_column::kContract, true}}));
  frame_->ShowBar(kOrderBarId, true);
  ui::testing::Settle();
  ui::testing::SaveScreenshot(Orders(), "order_bar_sort_restored");
}

TEST_F(QueryBarsInTheTerminal, OrdersTradesPositionsAndFundsFollowAFill) {
  auto* trades = BarOf<CTQDoneReturnViewBar>(kTradeBarId);
  auto* funds = BarOf<CTQFundQueryViewBar>(kFundBarId);
  auto* positions = Positions();
  ASSERT_TRUE(ui::testing::WaitUntil(
      [&] { return trades->Rows().RowCount() == BackEndTrades() && funds->Rows().RowCount() == 1; }));
  const std::string available(funds->Rows().ShownText(0, fund_column::kAvailable));
  // The order and trade bars float, too low for all their rows, scrolled to
  // their last rows once laid out at their size: the new ones follow there.
  for (const int barId : {kOrderBarId, kTradeBarId}) {
    QDockWidget* bar = frame_->Bar(barId);
    bar->setFloating(true);
    bar->resize(700, 150);
    bar->show();
  }
  for (const int barId : {kOrderBarId, kTradeBarId}) {
    ui::CFilterGridCtrl& grid = BarOf<CTQReturnViewBar>(barId)->Grid();
    ASSERT_TRUE(ui::testing::WaitUntil([&] {
      return frame_->Bar(barId)->size() == QSize(700, 150) && grid.verticalScrollBar()->maximum() > 0;
    })) << barId;
  }
  ui::testing::Settle();
  for (const int barId : {kOrderBarId, kTradeBarId}) {
    ui::CFilterGridCtrl& grid = BarOf<CTQReturnViewBar>(barId)->Grid();
    grid.scrollToBottom();
    ASSERT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum()) << barId;
  }

  // Above the ask: it fills at once.
  PlaceWaitingOrder("0", "78000");
  std::optional<ui::RowId> row;
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    row = NewestOrderRow();
    return row && Cell(Orders(), *row, order_column::kState) == "全部成交";
  }));
  EXPECT_EQ(Cell(Orders(), *row, order_column::kTradedLots), "1");
  EXPECT_EQ(Cell(Orders(), *row, order_column::kPrice), "78000.00");
  const std::string orderNo = Cell(Orders(), *row, order_column::kOrderNo);
  std::optional<ui::RowId> fill;
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    fill = FindRow(trades, {{trade_column::kOrderNo, orderNo}});
    return fill && trades->Rows().RowCount() == BackEndTrades();
  }));
  ASSERT_TRUE(fill.has_value());
  // The pushed trade names its class, on screen and in the export.
  EXPECT_EQ(Cell(trades, *fill, trade_column::kProductKind), "期货");
  const std::string exported = Export(bar_command::kExportCsv, "trades.csv", kTradeBarId);
  const std::size_t line = exported.find("\n" + orderNo + ",");
  ASSERT_NE(line, std::string::npos) << exported;
  const std::string filled = exported.substr(line + 1, exported.find('\n', line + 1) - line - 1);
  EXPECT_NE(filled.find(",期货,"), std::string::npos) << filled;
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return LastRowInView(Orders()->Grid()); }));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return LastRowInView(trades->Grid()); }));
  ui::testing::Settle();
  ui::testing::SaveScreenshot(trades, "trade_bar_new_row_followed");
  const std::optional<ui::RowId> copper =
      FindRow(positions, {{position_column::kContract, "cu2701"}, {position_column::kBuySell, "买入"}});
  ASSERT_TRUE(copper.has_value());
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return Cell(positions, *copper, position_column::kVolume) == "4"; }));
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] { return std::string(funds->Rows().ShownText(0, fund_column::kAvailable)) != available; }));
}

TEST_F(QueryBarsInTheTerminal, ACancelFromTheOrderBarAndTheCancelOfAllOrders) {
  for (int order = 0; order < 3; ++order) PlaceWaitingOrder("0");
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Orders()->Rows().RowCount() == kDemoOrders + 3; }));
  std::vector<std::string> numbers;
  for (const simbackend::OrderView& order : BackEndOrders()) {
    if (order.timesReceived > 0) numbers.push_back(order.number);
  }
  ASSERT_EQ(numbers.size(), 3u);
  const std::optional<ui::RowId> first = FindRow(Orders(), {{order_column::kOrderNo, numbers[0]}});
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Cell(Orders(), *first, order_column::kState) == "已经报入"; }));

  // A double-click cancels the order under the mouse.
  frame_->Bar(kOrderBarId)->raise();
  ui::CFilterGridCtrl& grid = Orders()->Grid();
  const int position = Orders()->Rows().ShownPositionOf(*first);
  grid.scrollTo(grid.model()->index(position, order_column::kContract));
  const QRect cell = grid.visualRect(grid.model()->index(position, order_column::kContract));
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return Cell(Orders(), *first, order_column::kState) == "已经撤销"; }));
  EXPECT_EQ(BackEndState(numbers[0]), "d");
  // The cancel is reported once.
  const std::string cancelLine = "撤单：" + numbers[0] + "|";
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, cancelLine));
  ASSERT_NO_FATAL_FAILURE(AwaitEarlierPushes());
  EXPECT_EQ(shell::testing::CountOutputLines(*frame_, cancelLine), 1);

  // A finished order cannot be cancelled again.
  Select(Orders(), *first);
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Orders()->RunCommand(bar_command::kCancelOrder);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return !said.empty(); }));
  EXPECT_EQ(said, "此委托单不可撤!");

  Orders()->RunCommand(bar_command::kCancelAll);
  EXPECT_TRUE(
      ui::testing::WaitUntil([&] { return BackEndState(numbers[1]) == "d" && BackEndState(numbers[2]) == "d"; }));
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    return Cell(Orders(), *FindRow(Orders(), {{order_column::kOrderNo, numbers[2]}}), order_column::kState) ==
           "已经撤销";
  }));
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "撤单："));
  // Each cancel of the batch is reported once, by its push.
  ASSERT_NO_FATAL_FAILURE(AwaitEarlierPushes());
  for (const std::string& number : {numbers[1], numbers[2]}) {
    EXPECT_EQ(shell::testing::CountOutputLines(*frame_, "撤单：" + number + "|"), 1) << number;
  }
  ui::testing::SaveScreenshot(Orders(), "order_bar_after_cancels");
}

TEST_F(QueryBarsInTheTerminal, TheContextMenusOfferTheirBarsCommands) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Positions()->Rows().RowCount() == BackEndPositions(); }));
  frame_->Bar(kPositionBarId)->raise();
  ui::CFilterGridCtrl& grid = Positions()->Grid();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid.isVisible(); }));
  const QRect cell = grid.visualRect(grid.model()->index(1, position_column::kContract));
  QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell.center());
  QMenu& menu = Positions()->ContextMenu();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return menu.isVisible(); }));
  std::vector<std::pair<int, std::string>> items;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) items.emplace_back(ui::CommandOf(action), ui::ToGbk(action->text()));
  }
  EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{{12360, "快捷平仓(&C)"},
                                                             {12361, "快捷锁仓(&L)"},
                                                             {12362, "反手委托(&R)"},
                                                             {12363, "市价反手(&M)"},
                                                             {12359, "穿仓预测(&P)"},
                                                             {12346, "导出到CSV(&V)"},
                                                             {12347, "导出到Html(&H)"}}));
  EXPECT_TRUE(menu.actions().back()->isEnabled());
  ui::testing::SaveScreenshot(std::vector<QWidget*>{frame_, &menu}, "position_bar_menu");
  menu.hide();

  // The forecast of the row the right button selected.
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Positions()->RunCommand(bar_command::kForecast);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return !said.empty(); }));
  EXPECT_EQ(said.rfind("合     约：", 0), 0u) << said;
  EXPECT_NE(said.find("穿仓价格："), std::string::npos);
}

TEST_F(QueryBarsInTheTerminal, AChangeOfPriceReplacesTheOrderAtTheNewPrice) {
  PlaceWaitingOrder("0");
  std::optional<ui::RowId> row;
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    row = NewestOrderRow();
    return row && Cell(Orders(), *row, order_column::kState) == "已经报入";
  }));
  const std::string number = Cell(Orders(), *row, order_column::kOrderNo);
  Select(Orders(), *row);
  std::string refusal;
  ui::testing::WhenShown("CChgPriceOrder", [&](QWidget* dialog) {
    auto* price = ui::FindControl<QLineEdit>(dialog, change_price_control::kPrice);
    auto* lots = ui::FindControl<QLineEdit>(dialog, change_price_control::kLots);
    EXPECT_FALSE(lots->isEnabled());
    EXPECT_EQ(lots->text(), "1");
    // Off the tick of 10 first: refused, and the dialog stays.
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refusal = text; });
    price->selectAll();
    QTest::keyClicks(price, "72005");
    ui::testing::SaveScreenshot(dialog, "change_price_dialog");
    QTest::mouseClick(ui::FindControl<QPushButton>(dialog, change_price_control::kConfirm), Qt::LeftButton);
    price->selectAll();
    QTest::keyClicks(price, "72010");
    QTest::mouseClick(ui::FindControl<QPushButton>(dialog, change_price_control::kConfirm), Qt::LeftButton);
  });
  Orders()->RunCommand(bar_command::kChangePrice);
  EXPECT_EQ(refusal, "您输入的触发价格不符合最小变动价位!");
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return BackEndState(number) == "d"; }));
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    const std::optional<ui::RowId> changed = FindRow(Orders(), {{order_column::kPrice, "72010.00"}});
    return changed && Cell(Orders(), *changed, order_column::kState) == "已经报入";
  }));
}

// With "下单时须确认" the user is asked before anything is cancelled: a no
// leaves the order working at the back end. The question names the
// exchange.
TEST_F(QueryBarsInTheTerminal, AChangeOfPriceDeclinedLeavesTheOrderWorking) {
  client::OrderSettings* settings = nullptr;
  for (const client::ConfigEntry& entry : frame_->Views().settings->Entries()) {
    if (entry.Name() == "EntrustParamSetCommon") settings = static_cast<client::OrderSettings*>(entry.data);
  }
  ASSERT_NE(settings, nullptr);
  PlaceWaitingOrder("0");
  std::optional<ui::RowId> row;
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    row = NewestOrderRow();
    return row && Cell(Orders(), *row, order_column::kState) == "已经报入";
  }));
  settings->SendOrderAffirmBox = 1;
  const std::string number = Cell(Orders(), *row, order_column::kOrderNo);
  Select(Orders(), *row);
  ui::testing::WhenShown("CChgPriceOrder", [&](QWidget* dialog) {
    auto* price = ui::FindControl<QLineEdit>(dialog, change_price_control::kPrice);
    price->selectAll();
    QTest::keyClicks(price, "72010");
    QTest::mouseClick(ui::FindControl<QPushButton>(dialog, change_price_control::kConfirm), Qt::LeftButton);
  });
  std::string question;
  ui::testing::WhenMessageBox(ui::Answer::kNo, [&](const std::string& text) { question = text; });
  Orders()->RunCommand(bar_command::kChangePrice);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !question.empty(); }));
  EXPECT_NE(question.find("交易所：上期所"), std::string::npos) << question;
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "委托被取消！"));
  // An order placed after the answer reaches the back end behind whatever
  // the declined change could still have sent.
  settings->SendOrderAffirmBox = 0;
  const std::size_t before = BackEndOrders().size();
  PlaceWaitingOrder("0");
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return BackEndOrders().size() == before + 1; }));
  EXPECT_EQ(BackEndState(number), "a");
  for (const simbackend::OrderView& order : BackEndOrders())
    EXPECT_EQ(order.price.find("72010"), std::string::npos) << order.number;
  EXPECT_FALSE(FindRow(Orders(), {{order_column::kPrice, "72010.00"}}).has_value());
}

TEST_F(QueryBarsInTheTerminal, AQuickCloseFromThePositionBarClosesThePosition) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Positions()->Rows().RowCount() == BackEndPositions(); }));
  const std::optional<ui::RowId> gold =
      FindRow(Positions(), {{position_column::kContract, "au2702"}, {position_column::kBuySell, "买入"}});
  ASSERT_TRUE(gold.has_value());
  Select(Positions(), *gold);
  Positions()->RunCommand(bar_command::kQuickClose);
  // Closed whole: its row goes.
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    return !FindRow(Positions(), {{position_column::kContract, "au2702"}, {position_column::kBuySell, "买入"}});
  }));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return Positions()->Rows().RowCount() == BackEndPositions(); }));
}

// 上期所 tells today's positions from older ones, and closes each kind with
// its own code: a quick close of one lot bought before today and one bought
// today, with the default settings, closes the older lot and today's, and
// the order panel's "可平" says that a close there takes both.
TEST_F(QueryBarsInTheTerminal, AQuickCloseOfAnOlderAndATodaysLotClosesBothWithTheDefaultSettings) {
  // Of the 3 older lots of cu2701 2 are sold, and 1 is bought today; each
  // order crosses the market and fills.
  PlaceOrder("1", "1", "2", kWaitingPrice);
  PlaceOrder("0", "0", "1", "80000");
  const auto copper = [&] {
    return FindRow(Positions(), {{position_column::kContract, "cu2701"}, {position_column::kBuySell, "买入"}});
  };
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    return copper() && Cell(Positions(), *copper(), position_column::kVolume) == "2" &&
           Cell(Positions(), *copper(), position_column::kClosable) == "2";
  }));
  auto* panel =
      static_cast<CTqRowOrderView*>(dynamic_cast<CTqDockableOrder*>(frame_->BarContent(kOrderDockBarId))->View());
  order_module::OrderRecord sellClose{};
  engine::SetText(sellClose.contractCode, "cu2701");
  engine::SetText(sellClose.buySell, "1");
  engine::SetText(sellClose.openClose, "1");
  ASSERT_TRUE(panel->FillFromOrderRecord(sellClose));
  EXPECT_EQ(panel->VolumeLabelTexts()[0], "可平：2");
  EXPECT_EQ(panel->VolumeLabelTexts()[1], "可平今：1");
  const std::size_t before = BackEndOrders().size();

  frame_->ShowBar(kPositionBarId, true);
  Select(Positions(), *copper());
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame_, "quick_close_of_an_older_and_a_todays_lot_before");
  Positions()->RunCommand(bar_command::kQuickClose);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !copper(); }));
  const std::vector<simbackend::OrderView> orders = BackEndOrders();
  ASSERT_EQ(orders.size(), before + 2);
  for (std::size_t i = 0; i < 2; ++i) {
    const simbackend::OrderView& close = orders[before + i];
    EXPECT_EQ(close.buySell, "1");
    EXPECT_EQ(close.openClose, i == 0 ? "1" : "2") << "the older lot first";
    EXPECT_EQ(close.lots, 1);
    EXPECT_EQ(close.state, "c");
  }
  EXPECT_FALSE(shell::testing::HasOutputLine(*frame_, "持仓不足"));
  ui::testing::SaveScreenshot(frame_, "quick_close_of_an_older_and_a_todays_lot_after");
}

TEST_F(QueryBarsInTheTerminal, AReverseOrderTurnsAShortPositionLong) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Positions()->Rows().RowCount() == BackEndPositions(); }));
  const std::optional<ui::RowId> aluminium =
      FindRow(Positions(), {{position_column::kContract, "al2702"}, {position_column::kBuySell, "卖出"}});
  ASSERT_TRUE(aluminium.has_value());
  Select(Positions(), *aluminium);
  ui::testing::WhenShown("CReverseOrder", [](QWidget* dialog) {
    EXPECT_EQ(ui::FindControl<QLineEdit>(dialog, reverse_control::kCloseLots)->text(), "3");
    EXPECT_EQ(ui::FindControl<QLineEdit>(dialog, reverse_control::kOpenLots)->text(), "3");
    ui::testing::SaveScreenshot(dialog, "reverse_order_dialog");
    QTest::mouseClick(ui::FindControl<QPushButton>(dialog, reverse_control::kOk), Qt::LeftButton);
  });
  Positions()->RunCommand(bar_command::kReverse);
  EXPECT_TRUE(ui::testing::WaitUntil([&] {
    const std::optional<ui::RowId> turned =
        FindRow(Positions(), {{position_column::kContract, "al2702"}, {position_column::kBuySell, "买入"}});
    return turned && Cell(Positions(), *turned, position_column::kVolume) == "3" &&
           !FindRow(Positions(), {{position_column::kContract, "al2702"}, {position_column::kBuySell, "卖出"}});
  }));
  ui::testing::SaveScreenshot(Positions(), "position_bar_after_reverse");
}

TEST_F(QueryBarsInTheTerminal, AnExportedCsvHoldsTheShownColumnsInGbk) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Orders()->Rows().RowCount() == kDemoOrders; }));
  const std::string text = Export(bar_command::kExportCsv, "orders.csv");
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  // The captions of the shown columns, as GBK bytes: no account, seat or
  // trading code column in a trading customer's terminal.
  EXPECT_EQ(header.rfind("委托单号,合约,委托状态,买卖,开平,委托手数,委托价格,", 0), 0u);
  const std::string end = "下单席位,备注,交易类别,\t\r";
  EXPECT_TRUE(header.size() > end.size() && header.compare(header.size() - end.size(), end.size(), end) == 0) << header;
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first.rfind("1001,cu2701,全部成交,卖出,平仓,2,76400.00,", 0), 0u) << first;
}

TEST_F(QueryBarsInTheTerminal, AnExportedHtmlPageHoldsTheShownGridInGbk) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Positions()->Rows().RowCount() == BackEndPositions(); }));
  const std::string text = Export(bar_command::kExportHtml, "positions.html", kPositionBarId);
  EXPECT_NE(text.find("charset=GBK"), std::string::npos);
  EXPECT_NE(text.find("<title>PositionGrid</title>"), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find("持仓均价"), std::string::npos);
  EXPECT_EQ(text.find("交易账号"), std::string::npos);
  EXPECT_NE(text.find("cu2701"), std::string::npos);
}
}  // namespace
}  // namespace tradeviews
