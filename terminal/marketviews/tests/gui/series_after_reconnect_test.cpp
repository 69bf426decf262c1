// Option contracts listed while the terminal is cut off from the back end
// (a new series IO2703 and four new strikes of SR705), in the running
// terminal once it is back: the order panel takes a new option typed into
// it as that very contract, the option board's picker lists the new series
// and the board shows it when typed, the series the trader watched keeps
// its place with its new strikes, and a series that is listed nowhere is
// refused by its name rather than taken for another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "marketviews/views/option_board_view.h"
#include "platform/testing/temporary_folder.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/order_view_base.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using marketviews::CTMarketOptionDlg;
using tradeviews::PanelControl;

constexpr std::string_view kNewSeries = "IO2703";
constexpr std::string_view kWatchedSeries = "SR705";
// The back end lists the series of a line with this many strikes each side
// of the money: SR705 three before, five after.
constexpr std::string_view kSugarBefore = "options|czce|SR|705|100|3|6|20270428|\n";
constexpr std::string_view kSugarAfter = "options|czce|SR|705|100|5|6|20270428|\n";
constexpr std::string_view kIndexLine = "options|cffex|IO|2701|50|4|4|20270115|\n";
constexpr std::string_view kNewIndexLine = "options|cffex|IO|2703|50|4|5|20270319|\n";

class SeriesAfterReconnect : public shell::testing::LoggedInSession {
 protected:
  SeriesAfterReconnect() { serverOptions_ = shell::testing::CopiedDemoData(data_.PathOf("data")); }

  void SetUp() override {
    LoggedInSession::SetUp();
    if (HasFatalFailure()) return;
    board_ = dynamic_cast<CTMarketOptionDlg*>(frame_->findChild<QWidget*>("CTMarketOptionDlg"));
    ASSERT_NE(board_, nullptr);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->Model().Loaded(); }, 30s));
    auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame_->BarContent(tradeviews::kOrderDockBarId));
    ASSERT_NE(dock, nullptr);
    panel_ = dock->View();
  }

  // The back end lists the new series and strikes, and goes and comes back
  // on its port.
  void RestartWithNewOptions() {
    const fs::path file = fs::path(serverOptions_.dataFolder) / "contracts.txt";
    ASSERT_TRUE(shell::testing::ReplaceInFile(file, kSugarBefore, kSugarAfter));
    ASSERT_TRUE(shell::testing::ReplaceInFile(file, kIndexLine, std::string(kIndexLine) + std::string(kNewIndexLine)));
    RestartServer();
  }

  // The series typed into the board's combo and Enter pressed, the keys
  // given to the widget with the focus, as the desktop gives them.
  void TypeSeries(std::string_view series) {
    QApplication::setActiveWindow(board_->window());
    board_->SeriesCombo().setFocus();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->SeriesCombo().hasFocus(); }));
    board_->SeriesCombo().lineEdit()->selectAll();
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClicks(focused, ui::FromGbk(series));
    QTest::keyClick(focused, Qt::Key_Return);
  }
  bool PickerLists(std::string_view series) const {
    const QList<QTreeWidgetItem*> found =
        board_->Picker().Tree().findItems(ui::FromGbk(series), Qt::MatchExactly | Qt::MatchRecursive);
    return !found.isEmpty();
  }
  std::string TopStrike() const {
    return std::string(
        board_->Model().Grid().Rows().ShownText(board_->Grid().FirstShownRow(), marketviews::option_column::kStrike));
  }

  platform_testing::TemporaryFolder data_{"backend_data"};
  CTMarketOptionDlg* board_ = nullptr;
  tradeviews::CTqBasicOrderView* panel_ = nullptr;
};

TEST_F(SeriesAfterReconnect, ANewOptionIsTypedIntoThePanelAndFoundInThePickerAndOnTheBoard) {
  // The trader watches SR705 in a board too low for all its strikes,
  // scrolled down a little.
  auto* bar = qobject_cast<QDockWidget*>(board_->parentWidget());
  ASSERT_NE(bar, nullptr);
  bar->setFloating(true);
  bar->resize(1400, 150);
  bar->show();
  TypeSeries(kWatchedSeries);
  ASSERT_EQ(board_->Model().CurrentSeries(), kWatchedSeries);
  ASSERT_EQ(board_->Model().Grid().Rows().ShownRowCount(), 7);
  marketviews::CTMarketOptionGridCtrl& grid = board_->Grid();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid.verticalScrollBar()->maximum() > 0; }));
  grid.ShowFromRow(1);
  ASSERT_EQ(grid.FirstShownRow(), 1);
  const std::string top = TopStrike();
  EXPECT_FALSE(PickerLists(kNewSeries));

  ASSERT_NO_FATAL_FAILURE(RestartWithNewOptions());
  ASSERT_TRUE(
      ui::testing::WaitUntil([&] { return board_->Model().Map().FindSeriesContracts(kNewSeries) != nullptr; }, 60s));
  const std::string option = board_->Model().Map().FindSeriesContracts(kNewSeries)->contracts.front().code;

  // The series watched stays, with its new strikes, the same ones in sight.
  EXPECT_EQ(board_->Model().CurrentSeries(), kWatchedSeries);
  EXPECT_EQ(board_->Model().Grid().Rows().ShownRowCount(), 11);
  EXPECT_EQ(TopStrike(), top);
  EXPECT_EQ(ui::ToGbk(board_->SeriesCombo().currentText()), kWatchedSeries);
  ui::testing::SaveScreenshot(board_, "option_board_after_new_strikes");

  // Typed into the panel, the new option is that contract.
  QApplication::setActiveWindow(frame_);
  QWidget* contract = panel_->Control(PanelControl::kContract);
  contract->setFocus();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return contract->hasFocus(); }));
  panel_->ContractEdit()->selectAll();
  QTest::keyClicks(contract, ui::FromGbk(option));
  QTest::keyClick(contract, Qt::Key_Tab);
  EXPECT_EQ(ui::ToGbk(panel_->ContractEdit()->text()), option);

  // The picker lists the new series, and the board shows it typed.
  EXPECT_TRUE(PickerLists(kNewSeries));
  TypeSeries(kNewSeries);
  EXPECT_EQ(board_->Model().CurrentSeries(), kNewSeries);
  ASSERT_FALSE(board_->Model().Grid().Contracts().empty());
  EXPECT_EQ(board_->Model().Grid().Contracts().front().series, kNewSeries);
  ui::testing::SaveScreenshot(std::vector<QWidget*>{frame_, bar}, "option_board_new_series");

  // A series listed nowhere is refused by its name, once; the board stays.
  std::vector<std::string> said;
  ui::testing::WhenMessageBoxes(ui::Answer::kOk, [&](const std::string& text) { said.push_back(text); });
  TypeSeries("IO2709");
  ui::testing::CancelWatches();
  EXPECT_EQ(said, std::vector<std::string>{"期权系列: IO2709 不存在!"});
  EXPECT_EQ(board_->Model().CurrentSeries(), kNewSeries);
}

}  // namespace
