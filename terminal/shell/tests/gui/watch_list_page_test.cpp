// The watch list page of the settings sheet in the logged-in terminal: it
// changes the market window's user group at once, and says at once when
// the groups file takes no change.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "marketviews/views/market_view.h"
#include "quotes/quote_object.h"
#include "settings_sheet_session.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/settings_pages.h"
#include "shell/views/settings_sheet.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {
namespace {

TEST_F(SettingsPages, TheWatchListAddsAndRemovesContractsInTheMarketWindowAtOnce) {
  // Outer tab 1 must be a CQuentaraView. Its last inner tab holds the user group that the page
  // edits.
  auto* futures = dynamic_cast<marketviews::CQuentaraView*>(frame_->MarketTabs()->widget(1));
  ASSERT_NE(futures, nullptr);
  // Reads the shown rows of the last tab each time it is called, so every call reports the market
  // window as it is at that moment.
  const auto optionalCodes = [&] {
    Strings codes;
    const marketviews::CTQMarketView* tab = futures->TabView(futures->count() - 1);
    for (int row = 0; row < tab->Rows().Rows().ShownRowCount(); ++row) {
      codes.emplace_back(tab->Rows().Rows().ShownText(row, marketviews::market_column::kCode));
    }
    return codes;
  };
  ASSERT_EQ(ui::ToGbk(futures->tabText(futures->count() - 1)), "自选");
  // The group starts empty, so every code seen later was put there by the page.
  ASSERT_TRUE(optionalCodes().empty());
  // The market window shows the futures' user group.
  QTabBar* outer = frame_->MarketTabs()->tabBar();
  // Clicking the outer tab and then the last inner tab makes the user group the visible view, so
  // later checks read what a user would see.
  QTest::mouseClick(outer, Qt::LeftButton, {}, outer->tabRect(1).center());
  QTabBar* inner = futures->tabBar();
  QTest::mouseClick(inner, Qt::LeftButton, {}, inner->tabRect(futures->count() - 1).center());
  ASSERT_EQ(futures->currentIndex(), futures->count() - 1);

  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        auto* page =
            dynamic_cast<shell::CTqOptionalContractDlg*>(ShowPage(sheet, "设置自选合约", "CTqOptionalContractDlg"));
        ASSERT_NE(page, nullptr);
        // Combo 1288 must already name the user group before anything is chosen.
        EXPECT_EQ(ui::ToGbk(Find<QComboBox>(page, 1288)->currentText()), "自选");
        // Choose uses ASSERT, which only returns from Choose itself; ASSERT_NO_FATAL_FAILURE stops
        // this callback too when that fails.
        ASSERT_NO_FATAL_FAILURE(Choose(Find<QComboBox>(page, 1287), "大商所"));
        QTableWidget* left = page->Unchosen();
        QTableWidget* right = page->Chosen();
        const Strings codes = Column(left, 1);
        // rowOf yields codes.size() for a code that is absent. The ASSERT_LT checks against
        // rowCount therefore fail when m2701 or m2705 is missing.
        const auto rowOf = [&](const char* code) {
          return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
        };
        ASSERT_LT(rowOf("m2701"), left->rowCount());
        ASSERT_LT(rowOf("m2705"), left->rowCount());
        EXPECT_EQ(Cell(left, rowOf("m2701"), 2), "期货");
        // A plain click selects m2701 and a Ctrl-click adds m2705 to the selection, so a single
        // press of button 1289 moves both rows.
        ClickRow(left, rowOf("m2701"));
        ClickRow(left, rowOf("m2705"), Qt::ControlModifier);
        Click(Find<QPushButton>(page, 1289));
        // The chosen table and the market window both gain the two codes in that order, and the
        // unchosen table loses exactly two rows.
        EXPECT_EQ(Column(right, 1), (Strings{"m2701", "m2705"}));
        EXPECT_EQ(Column(left, 1).size(), codes.size() - 2);
        EXPECT_EQ(optionalCodes(), (Strings{"m2701", "m2705"}));
        ui::testing::SaveScreenshot(&sheet, "settings_watch_list_added");
        ui::testing::SaveScreenshot(std::vector<QWidget*>{frame_, &sheet}, "settings_watch_list_market");

        // Row 0 of the chosen table is m2701 here. Button 1290 sends it back to the unchosen table
        // and out of the market window.
        ClickRow(right, 0);
        Click(Find<QPushButton>(page, 1290));
        EXPECT_EQ(Column(right, 1), Strings{"m2705"});
        EXPECT_EQ(optionalCodes(), Strings{"m2705"});
        const Strings unchosen = Column(left, 1);
        EXPECT_NE(std::find(unchosen.begin(), unchosen.end(), "m2701"), unchosen.end());
      },
      "cancel");
  // Cancel does not undo what the page did.
  EXPECT_EQ(optionalCodes(), Strings{"m2705"});
  // The quote object's own group still holds m2705 after cancel, so the page wrote its change
  // straight into the shared quote object.
  const quotes::ContractGroup* group = quotes::TheQuoteObject().FindOptionalGroup(quotes::kOptionKind);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(group->keys[0].Code(), "m2705");
}

// The groups file the user made read-only: an add and a removal on the page
// are taken back at once, a message box on the page and a line of the output
// pane say why, and the page shows the group the file holds.
TEST_F(SettingsPages, TheWatchListSaysAtOnceWhenTheGroupsFileTakesNoChange) {
  // The same quote object supplies the groups file path, which is used both to block writes and to
  // check the box texts.
  quotes::CtbOptionalContract& groups = quotes::TheQuoteObject();
  std::vector<std::string> boxes;
  // Arms a handler for the next message box: it answers OK, records the text and saves a picture
  // of the sheet with the box. It is armed again before each refused action.
  const auto expectBox = [&](shell::SettingsSheet& sheet, const char* picture) {
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&, picture](const std::string& text) {
      boxes.push_back(text);
      ui::testing::SaveScreenshot(std::vector<QWidget*>{&sheet, ui::testing::ShownMessageBox()}, picture);
    });
  };
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        auto* page =
            dynamic_cast<shell::CTqOptionalContractDlg*>(ShowPage(sheet, "设置自选合约", "CTqOptionalContractDlg"));
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(Choose(Find<QComboBox>(page, 1287), "大商所"));
        QTableWidget* left = page->Unchosen();
        QTableWidget* right = page->Chosen();
        // The row is looked up afresh on every call because rows shift after each move. The ASSERT
        // inside only leaves the lambda, hence the ASSERT_NO_FATAL_FAILURE around each call.
        const auto add = [&](const char* code) {
          const Strings codes = Column(left, 1);
          const auto row = std::find(codes.begin(), codes.end(), code);
          ASSERT_NE(row, codes.end()) << code;
          ClickRow(left, static_cast<int>(row - codes.begin()));
          Click(Find<QPushButton>(page, 1289));
        };
        ASSERT_NO_FATAL_FAILURE(add("m2705"));
        ASSERT_EQ(Column(right, 1), Strings{"m2705"});
        // The file becomes owner-read-only only after the first add has gone through, so that add
        // stays saved and the later changes are refused.
        std::filesystem::permissions(groups.FilePath(), std::filesystem::perms::owner_read);

        expectBox(sheet, "settings_watch_list_add_not_saved");
        ASSERT_NO_FATAL_FAILURE(add("m2701"));
        // Exactly one box for the refused add, and the chosen table is back to m2705 alone, with
        // m2701 listed again as unchosen.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Column(right, 1), Strings{"m2705"});
        const Strings unchosen = Column(left, 1);
        EXPECT_NE(std::find(unchosen.begin(), unchosen.end(), "m2701"), unchosen.end());

        expectBox(sheet, "settings_watch_list_remove_not_saved");
        // The removal of m2705 is refused the same way: a second box appears and the row stays in
        // the chosen table.
        ClickRow(right, 0);
        Click(Find<QPushButton>(page, 1290));
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(Column(right, 1), Strings{"m2705"});
      },
      "cancel");
  // Every recorded box names the file path and contains both "文件是只读的" (the file is read-only) and
  // "未保存" (not saved).
  for (const std::string& box : boxes) {
    EXPECT_NE(box.find(groups.FilePath()), std::string::npos) << box;
    EXPECT_NE(box.find("文件是只读的"), std::string::npos) << box;
    EXPECT_NE(box.find("未保存"), std::string::npos) << box;
  }
  // The output pane lines arrive later than the boxes, hence the wait. Exactly two lines must
  // appear, one for each refused change.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return shell::testing::CountOutputLines(*frame_, "文件是只读的") == 2; }));
  ui::testing::SaveScreenshot(frame_, "settings_watch_list_not_saved_output");
  // The future-kind group kept only what reached the file before it was blocked, namely m2705.
  const quotes::ContractGroup* group = groups.FindOptionalGroup(quotes::kFutureKind);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(group->keys[0].Code(), "m2705");
}

}  // namespace
}  // namespace shell::testing
