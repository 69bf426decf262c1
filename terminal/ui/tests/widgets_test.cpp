/*
 * Builds widgets by hand, shows them, makes their window active and drives them with QTest keys
 * and clicks, checking focus, pixels, counters and texts. The tests cover the ui layer's dialog
 * Enter handling, focus frames, lazily made tree-sheet pages, the input gate, status panes, colour
 * and font helpers and the global hot key. Wherever a test moves the focus, it waits with
 * ui::testing::WaitUntil until the focus has arrived before sending keys or grabbing pixels.
 * Chinese captions and texts cross the toolkit boundary through ui::FromGbk and ui::ToGbk.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/colours_fonts.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/global_hot_key.h"
#include "ui/input_gate.h"
#include "ui/status_panes.h"
#include "ui/testing/gui_test.h"
#include "ui/tree_sheet.h"

namespace {

// Return in an edit and keypad Enter (Qt::Key_Enter with KeypadModifier) both move to the next
// control; neither presses the default button or accepts the dialog until the button itself has
// the focus.
TEST(CTQDialog, EnterMovesTheFocusOnInAnEditAndPressesAFocusedButton) {
  ui::CTQDialog dialog(nullptr, 130, "客户登录");
  auto* first = new QLineEdit(&dialog);
  auto* second = new QLineEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(first);
  layout->addWidget(second);
  layout->addWidget(ok);
  bool pressed = false;
  QObject::connect(ok, &QPushButton::clicked, [&] { pressed = true; });
  dialog.show();
  // Focus only settles in the active window, so the dialog is made active before the wait below.
  QApplication::setActiveWindow(&dialog);
  first->setFocus();
  // ASSERT rather than EXPECT: key clicks sent before the focus arrives would land nowhere and
  // make the later checks meaningless.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return first->hasFocus(); }));
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(ok->hasFocus());
  // The OK button is the default button, yet Enter in the edit did not press it.
  EXPECT_FALSE(pressed);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui::ToGbk(dialog.windowTitle()), "客户登录");
  // On the focused button Enter presses it.
  QTest::keyClick(ok, Qt::Key_Return);
  EXPECT_TRUE(pressed);
}

// The control with the focus is framed in the highlight colour; the same
// control without the focus is not. A grid's selected row is in the
// highlight colour only while the grid has the focus.
TEST(FocusFrames, TheFocusedButtonComboCheckBoxOrGridIsFramed) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton(ui::FromGbk("确定"), &window);
  auto* combo = new QComboBox(&window);
  combo->addItem(ui::FromGbk("1-限价"));
  auto* check = new QCheckBox(ui::FromGbk("保值"), &window);
  QStandardItemModel rows(3, 2);
  auto* grid = new QTableView(&window);
  grid->setModel(&rows);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->selectRow(1);
  auto* layout = new QHBoxLayout(&window);
  // The edit is laid out first and is never checked itself; it is where the focus goes when each
  // other control loses it.
  for (QWidget* control : std::initializer_list<QWidget*>{edit, button, combo, check, grid}) {
    layout->addWidget(control);
  }
  window.show();
  QApplication::setActiveWindow(&window);
  // The frame test compares pixels exactly against this palette colour.
  const QColor highlight = window.palette().color(QPalette::Highlight);
  // A grid's frame is one pixel wide, the others' two.
  const auto framed = [&](QWidget* control) {
    // Checks the middle of the left edge and the middle of the top edge; for an 80x30 button that
    // is pixel (1,15) and pixel (40,1), and for the grid column or row 0.
    const QImage image = control->grab().toImage();
    const int inner = control == grid ? 0 : 1;
    return image.pixelColor(inner, image.height() / 2) == highlight &&
           image.pixelColor(image.width() / 2, inner) == highlight;
  };
  // The style shades the selection a little.
  const auto selectionInHighlight = [&] {
    const QImage image = grid->viewport()->grab().toImage();
    // The centre of row 1, column 0, the row selected above.
    const QColor shown = image.pixelColor(grid->visualRect(rows.index(1, 0)).center());
    // Sum of the channel differences must stay under 12; highlight (48,140,198) shown as
    // (50,138,200) differs by 6 and passes.
    return std::abs(shown.red() - highlight.red()) + std::abs(shown.green() - highlight.green()) +
               std::abs(shown.blue() - highlight.blue()) <
           12;
  };
  for (QWidget* control : std::initializer_list<QWidget*>{button, combo, check, grid}) {
    control->setFocus();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return control->hasFocus(); }));
    EXPECT_TRUE(framed(control)) << control->metaObject()->className();
    if (control == grid) {
      EXPECT_TRUE(selectionInHighlight());
    }
    if (control == button || control == grid) {
      // Screenshots are kept only for the button and the grid.
      ui::testing::SaveScreenshot(&window, std::string("focus_frame_") + (control == grid ? "grid" : "button"));
    }
    // Moving the focus back to the edit must take the frame and the highlighted selection away
    // again.
    edit->setFocus();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return edit->hasFocus(); }));
    EXPECT_FALSE(framed(control)) << control->metaObject()->className();
    if (control == grid) {
      EXPECT_FALSE(selectionInHighlight());
    }
  }
}

TEST(TreeSheet, PagesAreMadeWhenFirstShownEveryNodeIsExpandedAndACategoryShowsItsFirstPage) {
  ui::TreeSheet sheet(nullptr, "系统设置");
  std::vector<std::string> made;
  // Each page factory records its name in `made` when the sheet calls it, so the test sees when
  // and how often each page is built.
  const auto page = [&](const char* name) {
    return [&made, name](QWidget* parent) {
      made.emplace_back(name);
      auto* edit = new QLineEdit(parent);
      edit->setObjectName(name);
      return edit;
    };
  };
  sheet.AddCategory("通讯设置");
  sheet.AddPage("交易服务器", page("servers"));
  sheet.AddPage("代理服务器", page("proxy"));
  sheet.AddCategory("系统参数");
  sheet.AddPage("系统参数", page("system"));
  sheet.ExpandAll();
  // Pairs of depth and caption; a caption may repeat, as the category and page both called 系统参数
  // show.
  const std::vector<std::pair<int, std::string>> nodes{
      {0, "通讯设置"}, {1, "交易服务器"}, {1, "代理服务器"}, {0, "系统参数"}, {1, "系统参数"}};
  EXPECT_EQ(sheet.NodeCaptions(), nodes);
  EXPECT_TRUE(sheet.Tree()->topLevelItem(1)->isExpanded());
  const auto* stack = sheet.findChild<QStackedWidget*>();
  ASSERT_NE(stack, nullptr);
  const auto shown = [&] {
    // The edit sits somewhere below the stack's current page, so it is searched for among its
    // descendants; no edit gives an empty name.
    const QLineEdit* edit = stack->currentWidget()->findChild<QLineEdit*>();
    return edit == nullptr ? std::string() : edit->objectName().toStdString();
  };
  // The sheet opens on its first page.
  EXPECT_EQ(shown(), "servers");
  // The second child of the first category.
  QTreeWidgetItem* proxy = sheet.Tree()->topLevelItem(0)->child(1);
  sheet.Tree()->setCurrentItem(proxy);
  EXPECT_EQ(shown(), "proxy");
  // A category shows its first page, not an empty one.
  sheet.Tree()->setCurrentItem(sheet.Tree()->topLevelItem(1));
  EXPECT_EQ(shown(), "system");
  sheet.Tree()->setCurrentItem(sheet.Tree()->topLevelItem(0));
  EXPECT_EQ(shown(), "servers");
  sheet.Tree()->setCurrentItem(proxy);
  // Each page was built once, in the order first shown; showing servers and proxy again built
  // nothing.
  EXPECT_EQ(made, (std::vector<std::string>{"servers", "proxy", "system"}));
  EXPECT_EQ(sheet.CreatedPageCount(), 3);
}

// A window held shut while a gate stands, shown by force as a desktop tool
// may: its button, its field and its window's shortcut take nothing; the
// window let through and the dialog it owns take clicks and keys; once the
// gate goes the other window takes them again.
TEST(InputGate, OnlyTheWindowsLetThroughAndWhatTheyOwnTakeKeysClicksAndShortcuts) {
  QWidget held;
  auto* field = new QLineEdit(&held);
  auto* button = new QPushButton("act", &held);
  auto* layout = new QVBoxLayout(&held);
  layout->addWidget(field);
  layout->addWidget(button);
  auto* shortcut = new QAction(&held);
  shortcut->setShortcut(QKeySequence(Qt::Key_F4));
  // An application-wide shortcut would fire from any window, so the gate must stop it too, not
  // just focus-bound keys.
  shortcut->setShortcutContext(Qt::ApplicationShortcut);
  held.addAction(shortcut);
  int pressed = 0;
  int triggered = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  QObject::connect(shortcut, &QAction::triggered, [&] { ++triggered; });
  QWidget lock;
  auto* unlock = new QPushButton("unlock", &lock);
  int unlocks = 0;
  QObject::connect(unlock, &QPushButton::clicked, [&] { ++unlocks; });
  // The prompt is owned by the let-through window and must take keys without being let through
  // itself.
  QDialog prompt(&lock);
  auto* password = new QLineEdit(&prompt);

  auto gate = std::make_unique<ui::InputGate>();
  gate->LetThrough(&lock);
  held.show();
  lock.show();
  prompt.show();
  // The held window is active, so without the gate keys and clicks would go to it.
  QApplication::setActiveWindow(&held);
  // The same sequence runs while the gate stands and after it is gone, so the two sets of counts
  // compare directly.
  const auto actOnHeld = [&] {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(field, "cu");
    QTest::keyClick(field, Qt::Key_F4);
  };
  actOnHeld();
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(triggered, 0);
  QTest::mouseClick(unlock, Qt::LeftButton);
  QTest::keyClicks(password, "111111");
  EXPECT_EQ(unlocks, 1);
  EXPECT_EQ(password->text(), "111111");

  // Destroying the gate lifts it.
  gate.reset();
  actOnHeld();
  // One press and one trigger, not two: what was blocked earlier left nothing queued behind.
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(field->text(), "cu");
  EXPECT_EQ(triggered, 1);
}

TEST(StatusPanes, PanesAreFoundByIdWithTheirOwnTips) {
  ui::StatusPanes panes(nullptr, {{0, -1, ""}, {59143, 90, "交易:正常"}, {59144, 90, "行情:正常"}});
  EXPECT_EQ(panes.PaneText(59143), "交易:正常");
  EXPECT_TRUE(panes.SetPaneText(59144, "行情:断连"));
  EXPECT_TRUE(panes.SetPaneTip(59144, "行情:断连"));
  EXPECT_EQ(panes.PaneText(59144), "行情:断连");
  EXPECT_EQ(panes.PaneTip(59144), "行情:断连");
  EXPECT_EQ(panes.PaneTip(59143), "");
  // No pane has id 1, so setting its text fails.
  EXPECT_FALSE(panes.SetPaneText(1, "x"));

  // A fixed pane grows to a longer text and keeps that width.
  const QLabel* trading = panes.findChild<QLabel*>("pane59143");
  ASSERT_NE(trading, nullptr);
  const int width = trading->width();
  const std::string longer = "交易:上期所:09:00:00开市| 大商所:09:00:00开市| 郑商所:09:00:00开市| 中金所:09:00:00开市";
  EXPECT_TRUE(panes.SetPaneText(59143, longer));
  EXPECT_GE(trading->width(), ui::TextWidth(trading->font(), longer));
  EXPECT_GT(trading->width(), width);
  EXPECT_TRUE(panes.SetPaneText(59143, "交易:正常"));
  // Going back to a short text keeps the grown width.
  EXPECT_GE(trading->width(), ui::TextWidth(trading->font(), longer));
}

TEST(ColoursAndFonts, ColoursAreBlueGreenRedAndTheDefaultStaysUnset) {
  // The value's low byte is red, the next green, the next blue: 0x00FF8000 gives red 0x00, green
  // 0x80 = 128, blue 0xFF = 255.
  EXPECT_EQ(ui::ColourFromRef(0x000000FF), QColor(255, 0, 0));
  EXPECT_EQ(ui::ColourFromRef(0x00FF8000), QColor(0, 128, 255));
  // The default value maps to an invalid QColor, and an invalid QColor maps back to the default
  // value.
  EXPECT_FALSE(ui::ColourFromRef(ui::kDefaultColour).isValid());
  EXPECT_EQ(ui::RefFromColour(QColor(0, 128, 255)), 0x00FF8000u);
  EXPECT_EQ(ui::RefFromColour(QColor()), ui::kDefaultColour);
}

TEST(ColoursAndFonts, TheDesktopFacesMapToInstalledFacesThatDrawChinese) {
  const QFont song = ui::FontOf("宋体", 10);
  const QFont fixed = ui::FontOf("宋体", 10, ui::FontPitch::kFixed);
  EXPECT_TRUE(QFontDatabase::families().contains(song.family())) << song.family().toStdString();
  EXPECT_TRUE(QFontDatabase::families().contains(fixed.family())) << fixed.family().toStdString();
  EXPECT_TRUE(QFontMetrics(song).inFont(ui::FromGbk("委")[0]));
  // Fixed pitch: the columns of a statement line up.
  EXPECT_EQ(ui::TextWidth(fixed, "iiii"), ui::TextWidth(fixed, "WWWW"));
  EXPECT_GT(ui::TextWidth(song, "委托委托"), ui::TextWidth(song, "委托"));
  // An empty text measures 0.
  EXPECT_EQ(ui::TextWidth(song, ""), 0);
}

TEST(GlobalHotKey, WithoutX11ItSaysSoAndAPressOfTheKeyIsMatchedWithoutTheLocks) {
  int presses = 0;
  ui::GlobalHotKey key([&] { ++presses; });
  // The offscreen platform has no X11 display.
  EXPECT_EQ(key.Register(ui::kHotKeyControl | ui::kHotKeyAlt, 'Q'), ui::HotKeyResult::kNoDisplay);
  EXPECT_EQ(ui::HotKeyProblemText(ui::HotKeyResult::kNoDisplay), "当前桌面不支持全局热键。");
  EXPECT_FALSE(key.OnKeyPress(24, ui::X11ModifiersOf(ui::kHotKeyControl)));
  EXPECT_EQ(presses, 0);
  // A letter's virtual key maps to its lowercase keysym, 0x71; a key with no mapping gives 0.
  EXPECT_EQ(ui::KeySymOfVirtualKey('Q'), 0x71u);
  EXPECT_EQ(ui::KeySymOfVirtualKey(0x70), 0xFFBEu);  // F1
  EXPECT_EQ(ui::KeySymOfVirtualKey(0x07), 0u);
}

}  // namespace
