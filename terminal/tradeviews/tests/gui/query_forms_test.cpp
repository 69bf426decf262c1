// The query docks of the real program against the simulated back end: each
// view queries and shows its rows, the throttle refuses a second query too
// soon, a grid goes to a CSV file, an option's abandonment is confirmed, an
// exercise order is sent and cancelled, a management account sets an
// account's status and moves money between its accounts to the cent; and
// in the institution terminal every request acts for the account chosen:
// the row's (exercise, abandonment, cancel), the view's own list's (the
// deposit/withdrawal history), else the order panel's (statement, notices,
// abandonable options), whose figures follow that account.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/account_queries.h"
#include "client/login.h"
#include "client/settings_registry.h"
#include "engine/order_quantities.h"
#include "engine/row_field.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/separated_fields.h"
#include "platform/testing/fake_clock.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/dockable_query.h"
#include "simbackend/backend_data.h"
#include "tradeviews/model/fund_transfer.h"
#include "tradeviews/views/account_views.h"
#include "tradeviews/views/history_views.h"
#include "tradeviews/views/option_views.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/row_order_view.h"
#include "tradeviews/views/statement_view.h"
#include "ui/dialog_base.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using shell::CMainFrame;
using tradeviews::CTQOtherQryBaseView;

constexpr std::chrono::seconds kAnswerWait{30};

// The view a dock of the frame shows.
template <class View>
View* ViewOf(CMainFrame* frame, int barId) {
  auto* host = dynamic_cast<shell::CTqDockableQuery*>(frame->BarContent(barId));
  return host == nullptr ? nullptr : dynamic_cast<View*>(host->View());
}

void Click(QWidget* view, int id) {
  auto* button = ui::FindControl<QPushButton>(view, id);
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

std::string Cell(CTQOtherQryBaseView* view, int position, int column) {
  return std::string(view->Rows().ShownText(position, column));
}

// A click on a column's caption, away from its menu button.
void ClickHeader(CTQOtherQryBaseView* view, int column) {
  QHeaderView& header = view->Grid().Header();
  QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                    QPoint(header.sectionViewportPosition(column) + 8, header.height() / 2));
}

std::vector<std::string> Column(CTQOtherQryBaseView* view, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < view->Rows().ShownRowCount(); ++row) texts.push_back(Cell(view, row, column));
  return texts;
}

// The shown position of the first row whose cells hold these texts; -1
// when none does.
int PositionOf(CTQOtherQryBaseView* view, const std::vector<std::pair<int, std::string>>& cells) {
  for (int position = 0; position < view->Rows().ShownRowCount(); ++position) {
    if (std::all_of(cells.begin(), cells.end(),
                    [&](const auto& cell) { return Cell(view, position, cell.first) == cell.second; })) {
      return position;
    }
  }
  return -1;
}

// A left click on a shown cell of the view's grid.
void ClickCell(CTQOtherQryBaseView* view, int position, int column) {
  ui::CTQGridCtrl& grid = view->Grid();
  grid.scrollTo(grid.model()->index(position, column));
  const QRect cell = grid.visualRect(grid.model()->index(position, column));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// The order panel of the frame's order dock, and its customer combo.
tradeviews::CTqBasicOrderView* OrderPanel(CMainFrame* frame) {
  auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame->BarContent(shell::bar::kOrderDock));
  return dock == nullptr ? nullptr : dock->View();
}
QComboBox* PanelCustomer(CMainFrame* frame) {
  tradeviews::CTqBasicOrderView* panel = OrderPanel(frame);
  return panel == nullptr ? nullptr : dynamic_cast<QComboBox*>(panel->Control(tradeviews::PanelControl::kCustomer));
}

bool WaitForRows(CTQOtherQryBaseView* view, int rows = 1) {
  return ui::testing::WaitUntil([&] { return view->Rows().ShownRowCount() >= rows; }, kAnswerWait);
}

// The dock floated to a readable size for its picture, then docked again.
void Screenshot(CMainFrame* frame, int barId, std::string_view name) {
  QDockWidget* dock = frame->Bar(barId);
  frame->ShowBar(barId, true);
  dock->setFloating(true);
  const QSize size(1150, 340);
  dock->resize(size);
  // The view fills the dock's own client area.
  auto* host = dynamic_cast<shell::CTqDockableQuery*>(frame->BarContent(barId));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(dock->widget(), host);
  ASSERT_NE(host->View(), nullptr);
  ui::testing::WaitUntil([&] { return dock->size() == size && host->View()->geometry() == host->rect(); });
  EXPECT_EQ(dock->size(), size);
  EXPECT_EQ(host->View()->geometry(), host->rect());
  EXPECT_FALSE(ui::testing::SaveScreenshot(dock, name).empty());
  dock->setFloating(false);
}

void SetRange(QWidget* view, QDate first, QDate last) {
  ui::FindControl<QDateEdit>(view, 1213)->setDate(first);
  ui::FindControl<QDateEdit>(view, 1214)->setDate(last);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// 20001 holds two lots of this put before the market opens; 20002 is
// given three of it.
constexpr const char* kPutOf20001 = "position|20001|dce  |m2705-P-2900|0|0|2 |35.5  |20261208|71003|\n";
constexpr const char* kPutOf20002 = "position|20002|dce  |m2705-P-2900|0|0|3 |35.5  |20261208|72004|\n";

// The shown position of the account's row of that put in the exercise
// application view; -1 while it has none.
int PutRow(CTQOtherQryBaseView* apply, const char* account) {
  return PositionOf(
      apply, {{tradeviews::apply_column::kAccount, account}, {tradeviews::apply_column::kContract, "m2705-P-2900"}});
}

class QueryFormsSession : public shell::testing::TerminalSession {
 protected:
  // The demo back end with the options of one series exercised today, so
  // that their holders may abandon them.
  void SetUp() override {
    shell::testing::TerminalSession::SetUp();
    fs::copy(simbackend::DefaultDataFolder(), Data(), fs::copy_options::recursive);
    const platform::LocalTime now = platform::LocalNow();
    char today[16];
    std::snprintf(today, sizeof today, "%04d%02d%02d", now.year, now.month, now.day);
    ASSERT_TRUE(EditData("contracts.txt", "options|dce|m|2705|50|4|7|20270407|",
                         "options|dce|m|2705|50|4|7|" + std::string(today) + "|"));
    Restart();
  }

  fs::path Data() const { return folder_ / "simdata"; }

  // Replaces a text of a data file; false when the file does not hold it.
  bool EditData(const std::string& file, const std::string& from, const std::string& to) const {
    return shell::testing::ReplaceInFile(Data() / file, from, to);
  }

  // The back end afresh on the edited data, where the terminal looks for it.
  void Restart(simbackend::ServerOptions options = {}) {
    server_.reset();
    std::string error;
    options.dataFolder = Data().string();
    server_ = simbackend::Server::Start(options, error);
    ASSERT_NE(server_, nullptr) << error;
    platform::WriteIniString((folder_ / "Config" / "Configs.ini").string(), "TraderServerSet", "Port_1",
                             std::to_string(server_->Port()));
  }

  CMainFrame* Start(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal)) return nullptr;
    return ReadyFrame(terminal);
  }

  // The manager logged in through the dialog with the management role.
  CMainFrame* StartAsManager(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal, shell::testing::kDemoManager)) return nullptr;
    return ReadyFrame(terminal);
  }

  // The manager logged in with the put held by both of its accounts, whose
  // rows the exercise application view shows; its frame.
  CMainFrame* StartAsManagerHoldingThePut(shell::CQuentaraApp& terminal) {
    if (!EditData("accounts.txt", kPutOf20001, std::string(kPutOf20001) + kPutOf20002)) return nullptr;
    Restart();
    CMainFrame* frame = StartAsManager(terminal);
    auto* apply = frame == nullptr
                      ? nullptr
                      : ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
    if (apply == nullptr ||
        !ui::testing::WaitUntil([&] { return PutRow(apply, "20001") >= 0 && PutRow(apply, "20002") >= 0; },
                                kAnswerWait)) {
      return nullptr;
    }
    return frame;
  }

  // The customer number (parameter 3) of each request of the function the
  // back end received.
  std::vector<std::string> CustomersAsked(int function) const {
    std::vector<std::string> customers;
    for (const simbackend::ReceivedRequest& request : server_->Requests()) {
      if (request.function == function) customers.push_back(platform::FieldValue(request.text, 7));
    }
    return customers;
  }

  static void Close(shell::CQuentaraApp& terminal) {
    terminal.Frame()->RunCommand(shell::command::kTrayClose);
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  }

 private:
  // The frame once its market window is there (the contracts are in).
  static CMainFrame* ReadyFrame(shell::CQuentaraApp& terminal) {
    CMainFrame* frame = terminal.Frame();
    if (frame == nullptr || !ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, kAnswerWait)) {
      return nullptr;
    }
    return frame;
  }
};

TEST_F(QueryFormsSession, EachDockQueriesAndShowsItsRows) {
  // One long option position hedged, with a trade code of its own.
  ASSERT_TRUE(
      EditData("accounts.txt", "position|10001|czce |SR705C5900   |0|0|3", "position|10001|czce |SR705C5900   |0|1|3"));
  ASSERT_TRUE(EditData("accounts.txt", "tradecode|10001|czce |21000101|Z001|0|\n",
                       "tradecode|10001|czce |21000101|Z001|0|\ntradecode|10001|czce |21000102|Z001|1|\n"));
  Restart();
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);

  // About fills itself, once, at its creation.
  auto* about = ViewOf<tradeviews::CAboutBoxView>(frame, shell::bar::kAbout);
  ASSERT_NE(about, nullptr);
  ASSERT_EQ(about->Rows().ShownRowCount(), 10);
  EXPECT_EQ(Cell(about, 1, 0), "客户号");
  EXPECT_EQ(Cell(about, 1, 1), "10001");
  EXPECT_EQ(Cell(about, 2, 1), "张明");
  EXPECT_EQ(Cell(about, 6, 1), "127.0.0.1");
  EXPECT_EQ(Cell(about, 7, 1), std::to_string(server_->Port()));
  Screenshot(frame, shell::bar::kAbout, "query_about");

  // Today's statement, one line a row; a second query at once is refused.
  auto* statement = ViewOf<tradeviews::CTQReportQryView>(frame, shell::bar::kStatement);
  ASSERT_NE(statement, nullptr);
  EXPECT_TRUE(ui::FindControl<QDateEdit>(statement, 1207)->isVisibleTo(statement));
  EXPECT_FALSE(ui::FindControl<QComboBox>(statement, 1211)->isVisibleTo(statement));
  EXPECT_EQ(ui::FindControl<QComboBox>(statement, 1211)->count(), 12);
  Click(statement, 1209);
  ASSERT_TRUE(WaitForRows(statement, 5));
  std::string wait;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { wait = text; });
  Click(statement, 1209);
  EXPECT_EQ(wait.rfind("请稍后再查询\t\n******剩余 ", 0), 0u) << wait;
  // The statement's lines keep their order: the caption sorts nothing.
  const std::vector<std::string> lines = Column(statement, 0);
  ClickHeader(statement, 0);
  ClickHeader(statement, 0);
  EXPECT_EQ(Column(statement, 0), lines);
  EXPECT_EQ(statement->Rows().ColumnSortState(0), 0);
  Screenshot(frame, shell::bar::kStatement, "query_statement");

  // The statement to a CSV file, each line ending in a comma and a tab.
  const fs::path csv = folder_ / "statement.csv";
  std::string saved;
  ui::testing::WhenShown("exportFileDialog", [&](QWidget* window) {
    auto* dialog = static_cast<QFileDialog*>(window);
    auto* name = window->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "StatementGrid");
    dialog->setDirectory(QString::fromStdString(csv.parent_path().string()));
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { saved = text; });
    name->clear();
    QTest::keyClicks(name, QString::fromStdString(csv.filename().string()));
    QTest::keyClick(name, Qt::Key_Return);
  });
  QMenu* menu = statement->GridPopupMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(ui::ToGbk(menu->actions()[0]->text()), "导出到CSV(&V)");
  menu->actions()[0]->trigger();
  EXPECT_EQ(saved, "保存文件" + csv.string() + "成功！");
  const std::string text = ReadFile(csv);
  EXPECT_EQ(text.rfind("结算单,\t\r\n", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), statement->Rows().ShownRowCount() + 1);

  // Deposits and withdrawals of the demo's month, the answer through the frame.
  auto* money = ViewOf<tradeviews::CTQInOutMoneyQuery>(frame, shell::bar::kFundInOut);
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(ui::FindControl<QDateEdit>(money, 1213)->date(), QDate::currentDate().addDays(-30));
  SetRange(money, QDate(2026, 11, 1), QDate(2026, 12, 31));
  Click(money, 1216);
  ASSERT_TRUE(WaitForRows(money, 4));
  EXPECT_EQ(Cell(money, 0, 0), "10001");
  EXPECT_EQ(Cell(money, 0, 3), "入金");
  EXPECT_EQ(Cell(money, 1, 3), "出金");
  EXPECT_EQ(Cell(money, 1, 4), "50000.00");
  EXPECT_EQ(Cell(money, 3, 1), "合计");
  EXPECT_EQ(Cell(money, 3, 0), "");
  // The total stays last whichever column sorts, either way.
  for (const int column : {1, 3, 4, 0}) {
    for (int click = 0; click < 2; ++click) {
      ClickHeader(money, column);
      EXPECT_NE(money->Rows().ColumnSortState(column), 0) << column;
      EXPECT_EQ(Cell(money, 3, 1), "合计") << column << " " << click;
    }
  }
  Screenshot(frame, shell::bar::kFundInOut, "query_in_out_money");

  // The notices of the demo's days, every level.
  auto* notices = ViewOf<tradeviews::CTQNoticeBoard>(frame, shell::bar::kNoticeBoard);
  ASSERT_NE(notices, nullptr);
  SetRange(notices, QDate(2026, 12, 1), QDate(2026, 12, 10));
  Click(notices, 1216);
  ASSERT_TRUE(WaitForRows(notices, 4));
  EXPECT_EQ(Cell(notices, 2, 2), "危险");
  EXPECT_EQ(Cell(notices, 2, 3), "您的账户风险度较高，请注意控制仓位。");
  Screenshot(frame, shell::bar::kNoticeBoard, "query_notice_board");

  // The long option positions outside cffex, from the position table.
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  ASSERT_NE(apply, nullptr);
  ASSERT_TRUE(WaitForRows(apply, 3));
  std::vector<std::string> hedged;
  for (int row = 0; row < apply->Rows().ShownRowCount(); ++row) {
    EXPECT_NE(Cell(apply, row, tradeviews::apply_column::kExchange), "中金所");
    EXPECT_EQ(Cell(apply, row, tradeviews::apply_column::kBuySell), "买入");
    if (Cell(apply, row, tradeviews::apply_column::kContract) == "SR705C5900") {
      hedged.push_back(Cell(apply, row, tradeviews::apply_column::kHedge) + " " +
                       Cell(apply, row, tradeviews::apply_column::kPosition));
    }
  }
  // The hedged position once, with its own lots: no speculative twin.
  EXPECT_EQ(hedged, std::vector<std::string>{"保值 3"});
  Screenshot(frame, shell::bar::kExercisableOptions, "query_exercise_apply");

  // The options exercised today that may be abandoned.
  auto* abandon = ViewOf<tradeviews::CTqOptionsExercise>(frame, shell::bar::kAbandonableOptions);
  ASSERT_NE(abandon, nullptr);
  Click(abandon, 1291);
  ASSERT_TRUE(WaitForRows(abandon));
  EXPECT_EQ(Cell(abandon, 0, tradeviews::abandon_column::kContract), "m2705-C-3000");
  // Five before the market opened, two bought today.
  EXPECT_EQ(Cell(abandon, 0, tradeviews::abandon_column::kBuyPosition), "7");
  EXPECT_TRUE(abandon->Grid().isColumnHidden(tradeviews::abandon_column::kAccount));
  Screenshot(frame, shell::bar::kAbandonableOptions, "query_abandonable");
  Close(terminal);
}

TEST_F(QueryFormsSession, AnAbandonIsConfirmedWithinTheLargestQuantity) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  auto* abandon = ViewOf<tradeviews::CTqOptionsExercise>(frame, shell::bar::kAbandonableOptions);
  ASSERT_NE(abandon, nullptr);
  Click(abandon, 1291);
  ASSERT_TRUE(WaitForRows(abandon));
  ASSERT_EQ(Cell(abandon, 0, tradeviews::abandon_column::kLargest), "7");
  abandon->Grid().selectRow(0);

  std::string refused;
  bool confirmed = false;
  ui::testing::WhenShown("COptionsExerciseConfirmDlg", [&](QWidget* dialog) {
    EXPECT_EQ(ui::ToGbk(ui::FindControl<QLabel>(dialog, 1295)->text()), "m2705-C-3000");
    auto* quantity = ui::FindControl<QLineEdit>(dialog, 1293);
    ui::testing::SaveScreenshot(std::vector<QWidget*>{frame, dialog}, "abandon_confirm");
    // Above the largest: refused, and the edit shows the quantity taken.
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refused = text; });
    quantity->selectAll();
    QTest::keyClicks(quantity, "9");
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !refused.empty(); }));
    quantity->clear();
    QTest::keyClicks(quantity, "2");
    confirmed = true;
    Click(dialog, 1309);
  });
  Click(abandon, 1292);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(refused, "输入数值无效，请输入0-最大放弃量之间的数值");
  // The row shows the application as the back end took it.
  EXPECT_EQ(Cell(abandon, 0, tradeviews::abandon_column::kApplied), "2");
  EXPECT_EQ(Cell(abandon, 0, tradeviews::abandon_column::kContract), "m2705-C-3000");
  Screenshot(frame, shell::bar::kAbandonableOptions, "query_abandoned");
  Close(terminal);
}

TEST_F(QueryFormsSession, AnExerciseOrderIsSentAndCancelled) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  auto* orders = ViewOf<tradeviews::CTqOptionsExerciseOrders>(frame, shell::bar::kExerciseOrders);
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(WaitForRows(apply, 3));

  // A wrong quantity and no contract: both said in one box.
  std::string problems;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { problems = text; });
  ui::FindControl<QLineEdit>(apply, 1294)->setText("012");
  Click(apply, 1312);
  EXPECT_EQ(problems, "合约不能为空!\n委托手数第一位不能为0!\n");

  // A trading customer's own account goes without saying.
  EXPECT_TRUE(apply->Grid().isColumnHidden(tradeviews::apply_column::kAccount));
  EXPECT_TRUE(orders->Grid().isColumnHidden(tradeviews::order_column::kAccount));
  // The row's contract and lots go into the edits on a click.
  const int row = PositionOf(apply, {{tradeviews::apply_column::kContract, "m2705-C-3000"}});
  ASSERT_GE(row, 0);
  ClickCell(apply, row, tradeviews::apply_column::kContract);
  EXPECT_EQ(ui::ToGbk(ui::FindControl<QLineEdit>(apply, 1293)->text()), "m2705-C-3000");
  EXPECT_EQ(ui::ToGbk(ui::FindControl<QLineEdit>(apply, 1294)->text()), "7");
  ui::FindControl<QLineEdit>(apply, 1294)->setText("1");
  Click(apply, 1312);
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "期权申请执行委托单发送成功，[10001]买入|投机|1|委托单号="));

  // The order shows, waiting; its lots count as applied for exercise.
  ASSERT_TRUE(WaitForRows(orders));
  EXPECT_EQ(Cell(orders, 0, tradeviews::order_column::kAccount), "10001");
  EXPECT_EQ(Cell(orders, 0, tradeviews::order_column::kContract), "m2705-C-3000");
  EXPECT_EQ(Cell(orders, 0, tradeviews::order_column::kState), "已经报入");
  EXPECT_EQ(Cell(orders, 0, tradeviews::order_column::kType), "执行");
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] { return Cell(apply, row, tradeviews::apply_column::kAppliedExercise) == "1"; }, kAnswerWait));
  Screenshot(frame, shell::bar::kExerciseOrders, "query_exercise_order");

  // Only waiting orders when asked; then the cancel.
  ui::FindControl<QCheckBox>(orders, 1316)->setChecked(true);
  EXPECT_EQ(orders->Rows().ShownRowCount(), 1);
  orders->Grid().selectRow(0);
  Click(orders, 1317);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return orders->Rows().ShownRowCount() == 0; }, kAnswerWait));
  ui::FindControl<QCheckBox>(orders, 1316)->setChecked(false);
  ASSERT_EQ(orders->Rows().ShownRowCount(), 1);
  EXPECT_EQ(Cell(orders, 0, tradeviews::order_column::kState), "已经撤销");
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] { return Cell(apply, row, tradeviews::apply_column::kAppliedExercise) == "0"; }, kAnswerWait));
  Screenshot(frame, shell::bar::kExerciseOrders, "query_exercise_cancelled");
  Close(terminal);
}

// Lots applied for exercise are the exchange's until the application is
// cancelled: the order panel's 可平 of a sale and the position bar's 可用
// leave them out (the back end refuses a close of them), and have them
// back after the cancel.
TEST_F(QueryFormsSession, LotsAppliedForExerciseAreNotClosableUntilTheApplicationIsCancelled) {
  namespace apply_column = tradeviews::apply_column;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  auto* orders = ViewOf<tradeviews::CTqOptionsExerciseOrders>(frame, shell::bar::kExerciseOrders);
  auto* panel = dynamic_cast<tradeviews::CTqRowOrderView*>(OrderPanel(frame));
  auto* positions = frame->BarContent(shell::bar::kPosition)->findChild<ui::CFilterGridCtrl*>();
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(positions, nullptr);
  ASSERT_TRUE(WaitForRows(apply, 3));
  const int row = PositionOf(apply, {{apply_column::kContract, "m2705-C-3000"}});
  ASSERT_GE(row, 0);
  ASSERT_EQ(Cell(apply, row, apply_column::kPosition), "7");

  // A sale to close the option in the order panel, and its position's row.
  order_module::OrderRecord sale{};
  engine::SetText(sale.contractCode, "m2705-C-3000");
  engine::SetText(sale.buySell, "1");
  engine::SetText(sale.openClose, "1");
  ASSERT_TRUE(panel->FillFromOrderRecord(sale));
  const auto closable = [&] { return panel->VolumeLabelTexts()[0]; };
  // The bar's columns: 交易账号, 合约, 买卖, 持仓, 可用.
  const auto available = [&] {
    const auto text = [&](int position, int column) {
      return ui::ToGbk(positions->model()->index(position, column).data().toString());
    };
    for (int position = 0; position < positions->model()->rowCount(); ++position) {
      if (text(position, 1) == "m2705-C-3000" && text(position, 2) == "买入") return text(position, 4);
    }
    return std::string();
  };
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return closable() == "可平：7" && available() == "7"; }, kAnswerWait));

  ClickCell(apply, row, apply_column::kContract);
  ui::FindControl<QLineEdit>(apply, 1294)->setText("2");
  Click(apply, 1312);
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "期权申请执行委托单发送成功，[10001]买入|投机|2|委托单号="));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return closable() == "可平：5" && available() == "5"; }, kAnswerWait))
      << closable() << " " << available();
  frame->ShowBar(shell::bar::kPosition, true);
  ui::testing::SaveScreenshot(frame, "closable_after_an_exercise_application");

  ASSERT_TRUE(WaitForRows(orders));
  orders->Grid().selectRow(0);
  Click(orders, 1317);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return closable() == "可平：7" && available() == "7"; }, kAnswerWait))
      << closable() << " " << available();
  Close(terminal);
}

// No option series is exercised today.
TEST_F(QueryFormsSession, AnEmptyListOfAbandonableOptionsIsSaid) {
  fs::copy_file(fs::path(simbackend::DefaultDataFolder()) / "contracts.txt", Data() / "contracts.txt",
                fs::copy_options::overwrite_existing);
  Restart();
  if (HasFatalFailure()) return;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = Start(terminal);
  ASSERT_NE(frame, nullptr);
  auto* abandon = ViewOf<tradeviews::CTqOptionsExercise>(frame, shell::bar::kAbandonableOptions);
  ASSERT_NE(abandon, nullptr);
  Click(abandon, 1291);
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "查询可放弃执行期权，没有结果集返回。"));
  EXPECT_EQ(abandon->Rows().ShownRowCount(), 0);
  Close(terminal);
}

// The manager logs in through the dialog with the management role; the
// frame offers the manager's docks in its menu.
TEST_F(QueryFormsSession, AManagerSetsAnAccountsStatusAndMovesMoney) {
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManager(terminal);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(ui::ToGbk(frame->windowTitle()).rfind("机构监控管理终端[客户号：", 0), 0u);
  ui::testing::SaveScreenshot(frame, "management_frame");
  for (const int command : {shell::command::kAccountStatusDock, shell::command::kFundAllocateDock}) {
    QAction* item = frame->CommandAction(command);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible() && item->isEnabled()) << command;
  }
  // A closed dock opens from its menu item.
  const auto openFromMenu = [&](int command, int barId) {
    frame->ShowBar(barId, false);
    frame->CommandAction(command)->trigger();
    EXPECT_TRUE(frame->IsBarOpen(barId)) << barId;
  };
  openFromMenu(shell::command::kAccountStatusDock, shell::bar::kAccountStatus);
  auto* status = ViewOf<tradeviews::CTQCustStatusSet>(frame, shell::bar::kAccountStatus);
  ASSERT_NE(status, nullptr);
  auto* accounts = ui::FindControl<QComboBox>(status, 1281);
  ASSERT_EQ(accounts->count(), 2);
  EXPECT_EQ(accounts->itemText(0), "20001");
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(status, 1283);
  EXPECT_EQ(said, "交易帐号不能为空!");
  accounts->setCurrentIndex(0);
  ui::FindControl<QComboBox>(status, 1282)->setCurrentIndex(1);
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(status, 1283);
  EXPECT_EQ(said, "设置状态成功!");
  Screenshot(frame, shell::bar::kAccountStatus, "query_account_status");

  // The fund allocation view, from its menu item: the accounts' available
  // funds, and a transfer between them.
  openFromMenu(shell::command::kFundAllocateDock, shell::bar::kFundAllocate);
  auto* allocate = ViewOf<tradeviews::CTQFundAllocate>(frame, shell::bar::kFundAllocate);
  ASSERT_NE(allocate, nullptr);
  ASSERT_TRUE(WaitForRows(allocate, 2));
  EXPECT_EQ(Column(allocate, 0), (std::vector<std::string>{"20001", "20002"}));
  auto* paying = ui::FindControl<QComboBox>(allocate, 1273);
  auto* receiving = ui::FindControl<QComboBox>(allocate, 1274);
  paying->setCurrentIndex(0);
  receiving->setCurrentIndex(0);
  ui::FindControl<QLineEdit>(allocate, 1275)->setText("1000");
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(allocate, 1276);
  EXPECT_EQ(said, "转出和转入交易帐号不能相同!");
  receiving->setCurrentIndex(1);
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(allocate, 1276);
  EXPECT_EQ(said, "资金调拨成功!");
  // The back end's books: withdrawn from one account, deposited to the other.
  EXPECT_EQ(server_->Book("20001")->funds.withdrawals, "1000.00");
  EXPECT_EQ(server_->Book("20002")->funds.deposits, "1000.00");
  // More than the paying account has available: the back end refuses the
  // withdrawal, the view shows its reason, and no money moves on either
  // account (what is available floats with the market meanwhile).
  const simbackend::FundsView paid = server_->Book("20002")->funds;
  const simbackend::FundsView received = server_->Book("20001")->funds;
  paying->setCurrentIndex(1);
  receiving->setCurrentIndex(0);
  ui::FindControl<QLineEdit>(allocate, 1275)->setText("9999999.00");
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(allocate, 1276);
  EXPECT_THAT(said, ::testing::StartsWith("可用资金不足：出金9999999.00元，可用资金"));
  for (const auto& [account, before] : {std::pair{"20002", paid}, std::pair{"20001", received}}) {
    const simbackend::FundsView after = server_->Book(account)->funds;
    EXPECT_EQ(after.withdrawals, before.withdrawals) << account;
    EXPECT_EQ(after.deposits, before.deposits) << account;
  }
  Screenshot(frame, shell::bar::kFundAllocate, "query_fund_allocate");

  // A contract typed into the exercise application, with no row taken and
  // no account chosen in its account box: the manager is asked for one
  // (the management customer itself holds no option), nothing is sent.
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  ASSERT_NE(apply, nullptr);
  ui::FindControl<QLineEdit>(apply, 1293)->setText("m2705-C-3000");
  ui::FindControl<QLineEdit>(apply, 1294)->setText("1");
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(apply, 1312);
  EXPECT_EQ(said, "请选择交易帐号！");
  EXPECT_FALSE(shell::testing::WaitForOutputLine(*frame, "期权申请执行委托单", std::chrono::milliseconds(300)));
  Close(terminal);
}

// The manager's statement and notice board ask the back end for the trading
// account chosen in the order panel; with none chosen they ask nothing.
TEST_F(QueryFormsSession, TheManagersStatementAndNoticesAreOfTheAccountChosenInTheOrderPanel) {
  constexpr int kStatementQuery = 5472;
  constexpr int kBulletinsQuery = 5017;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManager(terminal);
  ASSERT_NE(frame, nullptr);
  QComboBox* customer = PanelCustomer(frame);
  ASSERT_NE(customer, nullptr);
  ASSERT_TRUE(customer->isVisibleTo(frame));
  ASSERT_EQ(customer->currentText(), "");
  auto* statement = ViewOf<tradeviews::CTQReportQryView>(frame, shell::bar::kStatement);
  auto* notices = ViewOf<tradeviews::CTQNoticeBoard>(frame, shell::bar::kNoticeBoard);
  ASSERT_NE(statement, nullptr);
  ASSERT_NE(notices, nullptr);
  SetRange(notices, QDate(2026, 12, 1), QDate(2026, 12, 10));

  // Each query waits five seconds after the view's last: the clock's tick
  // moves on between them.
  platform::FakeClock clock(platform::LocalNow(), platform::TickCount());
  std::vector<std::string> said;
  ui::testing::WhenMessageBoxes(
      ui::Answer::kOk, [&](const std::string& text) { said.push_back(text); }, std::chrono::minutes(2));
  const auto query = [&](QWidget* view, int button) {
    clock.SetTick(clock.TickCount() + tradeviews::QueryThrottle::kIntervalMs);
    Click(view, button);
  };
  server_->ClearRequests();
  query(statement, 1209);
  query(notices, 1216);
  EXPECT_EQ(said, (std::vector<std::string>{"请选择一个客户再查询！", "请选择一个客户再查询！"}));
  EXPECT_EQ(CustomersAsked(kStatementQuery), std::vector<std::string>{});
  EXPECT_EQ(CustomersAsked(kBulletinsQuery), std::vector<std::string>{});

  // 20002 typed into the order panel's customer box.
  customer->setFocus();
  QTest::keyClicks(customer->lineEdit(), "20002");
  said.clear();
  query(statement, 1209);
  ASSERT_TRUE(WaitForRows(statement, 5));
  EXPECT_EQ(CustomersAsked(kStatementQuery), std::vector<std::string>{"20002"});
  query(notices, 1216);
  // The notices to everybody; none of another customer's.
  ASSERT_TRUE(WaitForRows(notices, 3));
  EXPECT_EQ(CustomersAsked(kBulletinsQuery), std::vector<std::string>{"20002"});
  EXPECT_EQ(notices->Rows().ShownRowCount(), 3);
  EXPECT_EQ(said, std::vector<std::string>{});
  ui::testing::CancelWatches();
  Screenshot(frame, shell::bar::kStatement, "manager_statement_of_20002");
  Screenshot(frame, shell::bar::kNoticeBoard, "manager_notices_of_20002");
  ui::testing::SaveScreenshot(frame, "manager_chose_20002");
  Close(terminal);
}

// Two of the manager's accounts hold one option: each row of both lists
// names its account, and the exercise, the abandonment and the cancel act
// for the account of the row.
TEST_F(QueryFormsSession, AManagerExercisesAbandonsAndCancelsForTheAccountOfTheRow) {
  namespace apply_column = tradeviews::apply_column;
  namespace order_column = tradeviews::order_column;
  constexpr int kExerciseOrder = 5240;
  constexpr int kExerciseCancel = 5241;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManagerHoldingThePut(terminal);
  ASSERT_NE(frame, nullptr);
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  auto* orders = ViewOf<tradeviews::CTqOptionsExerciseOrders>(frame, shell::bar::kExerciseOrders);
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(orders, nullptr);
  EXPECT_FALSE(apply->Grid().isColumnHidden(apply_column::kAccount));
  EXPECT_FALSE(orders->Grid().isColumnHidden(order_column::kAccount));
  const auto putRow = [&](const char* account) { return PutRow(apply, account); };
  EXPECT_EQ(Cell(apply, putRow("20001"), apply_column::kPosition), "2");
  EXPECT_EQ(Cell(apply, putRow("20002"), apply_column::kPosition), "3");

  // The row's account, whatever the order panel has chosen (nothing here).
  server_->ClearRequests();
  const auto send = [&](const char* account, const char* lots, int button) {
    ClickCell(apply, putRow(account), apply_column::kContract);
    ui::FindControl<QLineEdit>(apply, 1294)->setText(lots);
    Click(apply, button);
  };
  send("20002", "1", 1312);
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "期权申请执行委托单发送成功，[20002]买入|投机|1|委托单号="));
  send("20001", "1", 1313);
  ASSERT_TRUE(
      shell::testing::WaitForOutputLine(*frame, "期权申请放弃执行委托单发送成功，[20001]买入|投机|1|委托单号="));
  // More than 20002 has left: the back end's refusal says how much it has.
  send("20002", "9", 1312);
  ASSERT_TRUE(shell::testing::WaitForOutputLine(
      *frame, "期权申请执行委托单发送失败，[20002]买入|投机|9|原因：合约m2705-P-2900可申请执行的买入持仓为2手！"));
  EXPECT_EQ(CustomersAsked(kExerciseOrder), (std::vector<std::string>{"20002", "20001", "20002"}));
  ASSERT_EQ(server_->Book("20002")->applications.size(), 1u);
  EXPECT_EQ(server_->Book("20002")->applications[0].type, "1");
  ASSERT_EQ(server_->Book("20001")->applications.size(), 1u);
  EXPECT_EQ(server_->Book("20001")->applications[0].type, "2");

  // Each account's row counts its own application.
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] {
        return Cell(apply, putRow("20002"), apply_column::kAppliedExercise) == "1" &&
               Cell(apply, putRow("20001"), apply_column::kAppliedAbandon) == "1";
      },
      kAnswerWait));
  EXPECT_EQ(Cell(apply, putRow("20002"), apply_column::kAppliedAbandon), "0");
  EXPECT_EQ(Cell(apply, putRow("20001"), apply_column::kAppliedExercise), "0");
  Screenshot(frame, shell::bar::kExercisableOptions, "manager_exercise_apply");

  // The applications with their accounts; 20001's abandonment cancelled.
  const auto orderRow = [&](const char* account) {
    return PositionOf(orders, {{order_column::kAccount, account}, {order_column::kContract, "m2705-P-2900"}});
  };
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return orderRow("20001") >= 0 && orderRow("20002") >= 0; }, kAnswerWait));
  EXPECT_EQ(Cell(orders, orderRow("20002"), order_column::kType), "执行");
  EXPECT_EQ(Cell(orders, orderRow("20001"), order_column::kType), "放弃");
  orders->Grid().selectRow(orderRow("20001"));
  Click(orders, 1317);
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] { return Cell(orders, orderRow("20001"), order_column::kState) == "已经撤销"; }, kAnswerWait));
  EXPECT_EQ(Cell(orders, orderRow("20002"), order_column::kState), "已经报入");
  EXPECT_EQ(CustomersAsked(kExerciseCancel), std::vector<std::string>{"20001"});
  EXPECT_EQ(server_->Book("20001")->applications[0].state, "d");
  EXPECT_EQ(server_->Book("20002")->applications[0].state, "a");
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return Cell(apply, putRow("20001"), apply_column::kAppliedAbandon) == "0"; },
                                     kAnswerWait));
  Screenshot(frame, shell::bar::kExerciseOrders, "manager_exercise_orders");
  Close(terminal);
}

// The options a manager may abandon are those of the account chosen in the
// view's own account box, and the abandonment is applied for the account
// of the row, which the confirmation names; with no account chosen nothing
// is asked.
TEST_F(QueryFormsSession, TheManagersAbandonableOptionsAreOfTheAccountShownInTheView) {
  namespace column = tradeviews::abandon_column;
  constexpr int kAbandonableQuery = 5244;
  constexpr int kAbandonApplication = 5243;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManager(terminal);
  ASSERT_NE(frame, nullptr);
  auto* abandon = ViewOf<tradeviews::CTqOptionsExercise>(frame, shell::bar::kAbandonableOptions);
  ASSERT_NE(abandon, nullptr);
  auto* account = ui::FindControl<QComboBox>(abandon, tradeviews::kAccountBoxId);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->currentIndex(), -1);
  EXPECT_FALSE(abandon->Grid().isColumnHidden(column::kAccount));
  server_->ClearRequests();
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  Click(abandon, 1291);
  EXPECT_EQ(said, "请选择交易帐号！");

  account->setCurrentIndex(account->findText("20001"));
  Click(abandon, 1291);
  ASSERT_TRUE(WaitForRows(abandon));
  EXPECT_EQ(CustomersAsked(kAbandonableQuery), std::vector<std::string>{"20001"});
  ASSERT_EQ(abandon->Rows().ShownRowCount(), 1);
  EXPECT_EQ(Cell(abandon, 0, column::kAccount), "20001");
  EXPECT_EQ(Cell(abandon, 0, column::kContract), "m2705-P-2900");
  EXPECT_EQ(Cell(abandon, 0, column::kBuyPosition), "2");

  // Another account chosen meanwhile: the rows, and so the application,
  // stay 20001's, as the confirmation says.
  account->setCurrentIndex(account->findText("20002"));
  abandon->Grid().selectRow(0);
  std::string named;
  ui::testing::WhenShown("COptionsExerciseConfirmDlg", [&](QWidget* dialog) {
    if (const auto* shown = dialog->findChild<QLabel*>("account")) named = ui::ToGbk(shown->text());
    ui::testing::SaveScreenshot(std::vector<QWidget*>{frame, dialog}, "manager_abandon_confirm");
    auto* quantity = ui::FindControl<QLineEdit>(dialog, 1293);
    quantity->clear();
    QTest::keyClicks(quantity, "1");
    Click(dialog, 1309);
  });
  Click(abandon, 1292);
  EXPECT_EQ(named, "20001");
  EXPECT_EQ(CustomersAsked(kAbandonApplication), std::vector<std::string>{"20001"});
  EXPECT_EQ(Cell(abandon, 0, column::kApplied), "1");
  EXPECT_EQ(Cell(abandon, 0, column::kAccount), "20001");
  ASSERT_EQ(server_->Book("20001")->applications.size(), 1u);
  EXPECT_EQ(server_->Book("20001")->applications[0].type, "2");
  EXPECT_TRUE(server_->Book("20002")->applications.empty());
  Screenshot(frame, shell::bar::kAbandonableOptions, "manager_abandonable_of_20001");
  Close(terminal);
}

// The manager picks 20001's row, clears the input area and types the
// contract of an abandonment while the order panel is on 20002: the input
// area shows the account it goes for, the row's, and the back end's
// confirmation in the output pane names it. With no account shown nothing
// goes out; an account chosen in the box is the one it goes for.
TEST_F(QueryFormsSession, AManagersApplicationGoesForTheAccountItsInputAreaShows) {
  namespace apply_column = tradeviews::apply_column;
  constexpr int kExerciseOrder = 5240;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManagerHoldingThePut(terminal);
  ASSERT_NE(frame, nullptr);
  QComboBox* panelCustomer = PanelCustomer(frame);
  ASSERT_NE(panelCustomer, nullptr);
  panelCustomer->setCurrentIndex(panelCustomer->findText("20002"));
  auto* apply = ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
  ASSERT_NE(apply, nullptr);
  auto* account = ui::FindControl<QComboBox>(apply, tradeviews::kAccountBoxId);
  ASSERT_NE(account, nullptr);
  auto* contract = ui::FindControl<QLineEdit>(apply, 1293);
  auto* quantity = ui::FindControl<QLineEdit>(apply, 1294);
  const auto typeAbandonment = [&] {
    Click(apply, 1314);
    contract->setFocus();
    QTest::keyClicks(contract, "m2705-P-2900");
    quantity->setFocus();
    QTest::keyClicks(quantity, "1");
    Click(apply, 1313);
  };
  server_->ClearRequests();

  // No account shown: the manager is asked for one.
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  typeAbandonment();
  EXPECT_EQ(said, "请选择交易帐号！");

  // The row picked shows its account, which the clear leaves.
  ClickCell(apply, PutRow(apply, "20001"), apply_column::kContract);
  EXPECT_EQ(ui::ToGbk(account->currentText()), "20001");
  typeAbandonment();
  EXPECT_EQ(ui::ToGbk(account->currentText()), "20001");
  ASSERT_TRUE(
      shell::testing::WaitForOutputLine(*frame, "期权申请放弃执行委托单发送成功，[20001]买入|投机|1|委托单号="));
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "执行放弃委托单：[20001]"));
  EXPECT_FALSE(shell::testing::HasOutputLine(*frame, "执行放弃委托单：[20002]"));
  Screenshot(frame, shell::bar::kExercisableOptions, "manager_application_for_the_account_shown");

  // Chosen in the box.
  account->setCurrentIndex(account->findText("20002"));
  typeAbandonment();
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "执行放弃委托单：[20002]"));
  // Every application that reached the back end, the refused one none.
  EXPECT_EQ(CustomersAsked(kExerciseOrder), (std::vector<std::string>{"20001", "20002"}));
  ASSERT_EQ(server_->Book("20001")->applications.size(), 1u);
  ASSERT_EQ(server_->Book("20002")->applications.size(), 1u);
  EXPECT_EQ(server_->Book("20002")->applications[0].type, "2");
  Close(terminal);
}

// The manager moves money to the cent both ways; what is typed stays as
// typed, and an amount that is none is refused before anything moves. The
// history shows the moves of the account chosen in its own list, else in
// the order panel.
TEST_F(QueryFormsSession, AManagerMovesMoneyToTheCentAndSeesTheChosenAccountsHistory) {
  constexpr int kMoneyEntry = 5058;
  constexpr int kMoneyHistory = 5006;
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManager(terminal);
  ASSERT_NE(frame, nullptr);
  frame->ShowBar(shell::bar::kFundAllocate, true);
  auto* allocate = ViewOf<tradeviews::CTQFundAllocate>(frame, shell::bar::kFundAllocate);
  ASSERT_NE(allocate, nullptr);
  auto* paying = ui::FindControl<QComboBox>(allocate, 1273);
  auto* receiving = ui::FindControl<QComboBox>(allocate, 1274);
  auto* amount = ui::FindControl<QLineEdit>(allocate, 1275);
  const auto transfer = [&](int from, int to, const char* typed) {
    paying->setCurrentIndex(from);
    receiving->setCurrentIndex(to);
    amount->clear();
    amount->setFocus();
    QTest::keyClicks(amount, typed);
    EXPECT_EQ(amount->text().toStdString(), typed);
    std::string said;
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
    Click(allocate, 1276);
    return said;
  };
  server_->ClearRequests();
  for (const char* typed : {"-100", "12a", "1234.567"}) {
    EXPECT_EQ(transfer(0, 1, typed), tradeviews::kBadAmountText) << typed;
  }
  EXPECT_EQ(CustomersAsked(kMoneyEntry), std::vector<std::string>{});
  EXPECT_EQ(transfer(0, 1, "1234.56"), "资金调拨成功!");
  EXPECT_EQ(transfer(1, 0, "1234.56"), "资金调拨成功!");
  for (const char* account : {"20001", "20002"}) {
    EXPECT_EQ(server_->Book(account)->funds.withdrawals, "1234.56") << account;
    EXPECT_EQ(server_->Book(account)->funds.deposits, "1234.56") << account;
  }
  Screenshot(frame, shell::bar::kFundAllocate, "manager_fund_allocate");

  // Each query waits five seconds after the view's last: the clock's tick
  // moves on between them.
  platform::FakeClock clock(platform::LocalNow(), platform::TickCount());
  auto* money = ViewOf<tradeviews::CTQInOutMoneyQuery>(frame, shell::bar::kFundInOut);
  ASSERT_NE(money, nullptr);
  auto* accounts = ui::FindControl<QComboBox>(money, 1284);
  ASSERT_EQ(accounts->count(), 2);
  EXPECT_EQ(accounts->currentIndex(), -1);
  const QDate today = QDate::currentDate();
  const std::string todayText = today.toString("yyyyMMdd").toStdString();
  SetRange(money, today, today);
  const auto query = [&] {
    clock.SetTick(clock.TickCount() + tradeviews::QueryThrottle::kIntervalMs);
    Click(money, 1216);
  };
  // Nothing chosen anywhere: the manager is asked for an account.
  std::string said;
  ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
  server_->ClearRequests();
  query();
  EXPECT_EQ(said, "请选择一个客户再查询！");
  EXPECT_EQ(CustomersAsked(kMoneyHistory), std::vector<std::string>{});

  // The account chosen in the order panel, then the view's own choice.
  QComboBox* customer = PanelCustomer(frame);
  ASSERT_NE(customer, nullptr);
  customer->setCurrentIndex(customer->findText("20002"));
  for (const char* account : {"20002", "20001"}) {
    if (std::string_view(account) == "20001") accounts->setCurrentIndex(accounts->findText(account));
    query();
    // Today's withdrawal and deposit, and their total.
    ASSERT_TRUE(ui::testing::WaitUntil(
        [&] { return money->Rows().ShownRowCount() == 3 && Cell(money, 0, 0) == account; }, kAnswerWait))
        << account;
    std::vector<std::string> moves;
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(Cell(money, row, 0), account);
      EXPECT_EQ(Cell(money, row, 1), todayText);
      moves.push_back(Cell(money, row, 3) + " " + Cell(money, row, 4) + " " + Cell(money, row, 5));
    }
    std::sort(moves.begin(), moves.end());
    EXPECT_EQ(moves, (std::vector<std::string>{"出金 1234.56 0.00", "入金 0.00 1234.56"})) << account;
    EXPECT_EQ(Cell(money, 2, 1), "合计");
    EXPECT_EQ(Cell(money, 2, 4), "1234.56");
    EXPECT_EQ(Cell(money, 2, 5), "1234.56");
  }
  EXPECT_EQ(CustomersAsked(kMoneyHistory), (std::vector<std::string>{"20002", "20001"}));
  ui::testing::CancelWatches();
  Screenshot(frame, shell::bar::kFundInOut, "manager_in_out_money_of_20001");
  Close(terminal);
}

// The order panel's closeable volumes and funds are those of the account
// chosen, from the moment it is chosen and at every change of its funds,
// orders and positions, the focus staying where it is.
TEST_F(QueryFormsSession, TheOrderPanelsFiguresFollowTheChosenAccountAtOnce) {
  Restart(shell::testing::StillMarket());
  shell::CQuentaraApp terminal;
  CMainFrame* frame = StartAsManager(terminal);
  ASSERT_NE(frame, nullptr);
  auto* panel = dynamic_cast<tradeviews::CTqRowOrderView*>(OrderPanel(frame));
  ASSERT_NE(panel, nullptr);
  QComboBox* customer = PanelCustomer(frame);
  ASSERT_NE(customer, nullptr);
  engine::COperationEngine& engine = *frame->Views().engine;
  // What the engine holds for a buy of y2705 by the account.
  const auto engineFigures = [&](const std::string& account) {
    engine::QuantityRecord query{};
    engine::SetText(query.szTradeAccount, account);
    engine::SetText(query.szContractCode, "y2705");
    engine::SetText(query.szFlagSH, "0");
    client::ContractTradingCode code;
    std::string message;
    if (client::GetContractTradingCode(account, "y2705", "0", code, message)) {
      engine::SetText(query.szExchangeCode, code.exchangeCode);
      engine::SetText(query.szMapCode, code.tradeCode);
      engine::SetText(query.szSeatCode, code.seat);
    }
    std::string error;
    EXPECT_TRUE(engine::GetClosableVolume(engine, query, false, error)) << error;
    const tradeviews::VolumeLabels labels = tradeviews::VolumeLabelsOf(query, true);
    return std::array<std::string, 4>{labels.closable, labels.closableToday, labels.openable, labels.usable};
  };
  const auto showsFiguresOf = [&](const std::string& account) {
    return ui::testing::WaitUntil([&] { return panel->VolumeLabelTexts() == engineFigures(account); }, kAnswerWait);
  };

  // 20002, then y2705 typed into the contract edit and left.
  customer->setCurrentIndex(customer->findText("20002"));
  panel->Control(tradeviews::PanelControl::kContract)->setFocus();
  QTest::keyClicks(panel->Control(tradeviews::PanelControl::kContract), "y2705");
  QTest::keyClick(panel->Control(tradeviews::PanelControl::kContract), Qt::Key_Tab);
  ASSERT_TRUE(showsFiguresOf("20002"));
  // 20002 is short two lots of y2705 and has another sum available than
  // 20001: the two accounts' figures differ.
  EXPECT_EQ(panel->VolumeLabelTexts()[0], "可平：2");
  ASSERT_NE(engineFigures("20001"), engineFigures("20002"));
  QWidget* focused = QApplication::focusWidget();

  // Another account picked: its figures at once, the focus where it was.
  customer->setCurrentIndex(customer->findText("20001"));
  EXPECT_TRUE(showsFiguresOf("20001"));
  EXPECT_EQ(panel->VolumeLabelTexts()[0], "可平：0");
  customer->setCurrentIndex(customer->findText("20002"));
  EXPECT_TRUE(showsFiguresOf("20002"));
  EXPECT_EQ(QApplication::focusWidget(), focused);
  ui::testing::SaveScreenshot(frame, "manager_panel_of_20002");

  // Every working order cancelled: 20002's frozen money is available again,
  // and the panel shows it without being touched.
  const std::array<std::string, 4> before = panel->VolumeLabelTexts();
  ASSERT_FALSE(server_->WorkingOrders("20002").empty());
  // "撤所有单" from the order bar's menu.
  frame->ShowBar(shell::bar::kOrder, true);
  frame->Bar(shell::bar::kOrder)->raise();
  QWidget* orderBar = frame->BarContent(shell::bar::kOrder);
  ASSERT_NE(orderBar, nullptr);
  auto* grid = orderBar->findChild<ui::CFilterGridCtrl*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid->isVisible() && grid->model()->rowCount() > 0; }));
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
  auto* menu = orderBar->findChild<QMenu*>("barMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return menu->isVisible(); }));
  const QList<QAction*> items = menu->actions();
  const auto cancelAll =
      std::find_if(items.begin(), items.end(), [](QAction* item) { return ui::ToGbk(item->text()) == "撤所有单(&A)"; });
  ASSERT_NE(cancelAll, items.end());
  menu->hide();
  (*cancelAll)->trigger();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return server_->WorkingOrders("20002").empty(); }, kAnswerWait));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return panel->VolumeLabelTexts() != before; }, kAnswerWait));
  EXPECT_TRUE(showsFiguresOf("20002"));
  ui::testing::SaveScreenshot(frame, "manager_panel_after_cancel_all");
  Close(terminal);
}

TEST(QueryDockHost, ACaptionOutsideTheTableShowsAnEmptyPane) {
  ui::ViewFactories factories;
  shell::CTqDockableQuery host("资金", &factories, ui::ViewContext{});
  EXPECT_EQ(host.View(), nullptr);
  EXPECT_EQ(ui::ToGbk(host.objectName()), "资金");
}

}  // namespace
