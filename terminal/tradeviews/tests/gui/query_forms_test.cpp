// The query docks of a trading customer in the real program against the
// simulated back end: each view queries and shows its rows, the throttle
// refuses a second query too soon, a grid goes to a CSV file, an option's
// abandonment is confirmed, an exercise order is sent and cancelled and its
// lots are not closable meanwhile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/row_field.h"
#include "order_module/order_record.h"
#include "query_forms_session.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/dockable_query.h"
#include "simbackend/backend_data.h"
#include "tradeviews/views/account_views.h"
#include "tradeviews/views/history_views.h"
#include "tradeviews/views/option_views.h"
#include "tradeviews/views/row_order_view.h"
#include "tradeviews/views/statement_view.h"
#include "ui/dialog_base.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {
namespace {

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
  const std::string text = shell::testing::FileBytes(csv);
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

TEST(QueryDockHost, ACaptionOutsideTheTableShowsAnEmptyPane) {
  view_host::ViewFactories factories;
  shell::CTqDockableQuery host("资金", &factories, view_host::ViewContext{});
  EXPECT_EQ(host.View(), nullptr);
  EXPECT_EQ(ui::ToGbk(host.objectName()), "资金");
}

}  // namespace
}  // namespace tradeviews::testing
