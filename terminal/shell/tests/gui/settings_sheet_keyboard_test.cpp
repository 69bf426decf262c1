// The settings sheet worked by keyboard in the logged-in terminal: Tab
// reaches every control of every page, the focus is always seen, and
// Ctrl+Tab turns the pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "settings_sheet_session.h"
#include "shell/views/settings_sheet.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {
namespace {

// What a trader working by keyboard finds in every page: Tab runs from the
// tree through the page's controls to OK and Cancel and back to the tree,
// out of every grid (whose cells take the arrows); each control shows that
// it has the focus; Ctrl+Tab turns to the next page with the focus on its
// first control. Of a group of radio buttons Tab reaches the checked one,
// the arrows the others, as in any desktop dialog.
TEST_F(SettingsPages, TabReachesEveryControlOfEveryPageAndTheFocusIsAlwaysSeen) {
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);  // a caret that does not blink
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        QTreeWidget* tree = sheet.Tree();
        std::vector<QTreeWidgetItem*> pages;
        for (int category = 0; category < tree->topLevelItemCount(); ++category) {
          for (int page = 0; page < tree->topLevelItem(category)->childCount(); ++page) {
            pages.push_back(tree->topLevelItem(category)->child(page));
          }
        }
        ASSERT_EQ(pages.size(), 7u);
        const auto name = [](const QWidget* widget) {
          return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
                 ui::ToGbk(widget->property("text").toString()) + "\"";
        };
        // Whether the widget looks otherwise with the focus than without.
        const auto focusSeen = [](QWidget* widget) {
          widget->setFocus(Qt::TabFocusReason);
          ui::testing::Settle();
          const QImage focused = widget->grab().toImage();
          widget->clearFocus();
          ui::testing::Settle();
          return focused != widget->grab().toImage();
        };
        const auto focused = [] { return QApplication::focusWidget(); };
        // A click on a category shows its first page.
        for (const auto& [category, first] :
             {std::pair{"通讯设置", "CTQTraderServerSet"}, std::pair{"委托设置", "CTQVarietyParamSet"},
              std::pair{"系统参数", "CTQSysSetSysParam"}}) {
          EXPECT_NE(ShowPage(sheet, category, first), nullptr) << category;
        }
        for (QTreeWidgetItem* page : pages) {
          SCOPED_TRACE(ui::ToGbk(page->text(0)));
          tree->setCurrentItem(page);
          tree->setFocus(Qt::TabFocusReason);
          ui::testing::Settle();
          std::vector<QWidget*> controls;
          for (QWidget* widget : sheet.findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                widget->focusProxy() == nullptr) {
              controls.push_back(widget);
            }
          }
          // Once round, back to the tree, each control once.
          std::vector<QWidget*> reached{tree};
          for (std::size_t step = 0; step <= controls.size(); ++step) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            if (focused() == tree) break;
            EXPECT_EQ(std::count(reached.begin(), reached.end(), focused()), 0) << name(focused());
            reached.push_back(focused());
          }
          EXPECT_EQ(focused(), tree);
          EXPECT_EQ(ui::ToGbk(reached.back()->property("text").toString()), "取消");
          for (QWidget* control : controls) {
            const auto* radio = qobject_cast<QRadioButton*>(control);
            const bool groupReached =
                radio != nullptr && std::any_of(reached.begin(), reached.end(), [&](QWidget* w) {
                  return qobject_cast<QRadioButton*>(w) != nullptr && w->parent() == radio->parent();
                });
            const bool wasReached = std::count(reached.begin(), reached.end(), control) > 0;
            EXPECT_TRUE(wasReached || groupReached) << name(control);
            if (wasReached) {
              EXPECT_TRUE(focusSeen(control)) << name(control);
            }
          }
          // Shift+Tab goes back the same way.
          tree->setFocus(Qt::TabFocusReason);
          QTest::keyClick(focused(), Qt::Key_Backtab);
          EXPECT_EQ(focused(), reached.back());
        }

        // The gateway grid: its rows take the arrows, Tab and Shift+Tab leave it.
        QWidget* gateways = ShowPage(sheet, "设置网关", "CTQTraderServerSet");
        ASSERT_NE(gateways, nullptr);
        auto* list = Find<QTableWidget>(gateways, 1012);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentCell(0, 0);
        if (list->rowCount() > 1) {
          QTest::keyClick(list, Qt::Key_Down);
          EXPECT_EQ(list->currentRow(), 1);
        }
        QTest::keyClick(list, Qt::Key_Backtab);
        EXPECT_EQ(focused(), Find<QPushButton>(gateways, 1016));

        // Ctrl+Tab: the next page, the focus on its first control and in
        // sight; after the last the first, and back with Ctrl+Shift+Tab.
        for (std::size_t page = 0; page < pages.size(); ++page) {
          QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
          const std::size_t next = (page + 1) % pages.size();
          EXPECT_EQ(tree->currentItem(), pages[next]) << page;
          ASSERT_NE(focused(), nullptr);
          EXPECT_NE(focused(), tree);
          EXPECT_TRUE(focused()->isVisible()) << name(focused());
          QWidget* first = focused();
          EXPECT_TRUE(focusSeen(first)) << name(first);
          first->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(tree->currentItem(), pages.back());
        ui::testing::SaveScreenshot(&sheet, "settings_sheet_after_ctrl_shift_tab");
      },
      "cancel");
  QApplication::setCursorFlashTime(flashTime);
}

}  // namespace
}  // namespace shell::testing
