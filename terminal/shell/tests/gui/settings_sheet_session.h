// The settings sheet of the logged-in terminal, opened from the frame's
// command: the fixture of the settings pages' GUI tests, and the mouse and
// keys with which a test fills a page.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "quotes/quote_object.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/settings_pages.h"
#include "shell/views/settings_sheet.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/registry_store.h"
#include "ui/sound_service.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {

using Strings = std::vector<std::string>;

template <class Control>
Control* Find(const QWidget* window, int id) {
  Control* control = ui::FindControl<Control>(window, id);
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// Clicks a push button in its middle, a check box or radio on its mark.
inline void Click(QAbstractButton* button) {
  const bool marked = qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
  QTest::mouseClick(button, Qt::LeftButton, {}, marked ? QPoint(6, button->height() / 2) : button->rect().center());
}

// Types the text as key presses that carry it (Chinese too).
inline void Type(QWidget* widget, const std::string& text) {
  for (const QChar character : ui::FromGbk(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// Chooses the item with the keyboard, as a user of a closed list does.
inline void Choose(QComboBox* combo, const std::string& text) {
  const int index = combo->findText(ui::FromGbk(text));
  ASSERT_GE(index, 0) << text;
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentIndex(), index);
}

inline void Retype(QLineEdit* edit, const std::string& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  Type(edit, text);
}

inline void ClickRow(QTableView* grid, int row, Qt::KeyboardModifiers modifiers = {}) {
  const QRect cell = grid->visualRect(grid->model()->index(row, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

inline std::string Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item == nullptr ? std::string() : ui::ToGbk(item->text());
}

inline Strings Column(const QTableWidget* grid, int column) {
  Strings cells;
  for (int row = 0; row < grid->rowCount(); ++row) cells.push_back(Cell(grid, row, column));
  return cells;
}

class SettingsPages : public shell::testing::TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    terminal_ = std::make_unique<shell::CQuentaraApp>();
    ASSERT_TRUE(shell::testing::StartLoggedIn(*terminal_));
    frame_ = terminal_->Frame();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame_->MarketWindow() != nullptr; }));
    // The pages as the terminal registers them, with a player that records
    // what it is asked to play.
    sounds_ = std::make_unique<ui::SoundService>(
        nullptr,
        [this](const std::vector<std::string>& argv) {
          played_.push_back(argv.back());
          return true;
        },
        std::vector<std::string>{"sh"});
    layouts_ = std::make_unique<ui::RegistryStore>(shell::kRegistryKey);
    shell::RegisterSettingsPages({.engine = &terminal_->Engine(),
                                  .groups = &quotes::TheQuoteObject(),
                                  .layouts = layouts_.get(),
                                  .sounds = sounds_.get()});
  }

  void TearDown() override {
    ui::testing::CancelWatches();
    terminal_.reset();
    TerminalSession::TearDown();
  }

  // Opens the sheet from the frame's command, runs `act` on it and then
  // presses the button ("ok" or "cancel"), also when `act` stopped early.
  void RunSheet(const std::function<void(shell::SettingsSheet& sheet)>& act, const char* button) {
    bool seen = false;
    ui::testing::WhenShown("CTQPropertySheet", [&](QWidget* window) {
      seen = true;
      QApplication::setActiveWindow(window);
      auto* sheet = dynamic_cast<shell::SettingsSheet*>(window);
      if (sheet != nullptr) act(*sheet);
      ui::testing::CancelWatches();
      QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    frame_->RunCommand(shell::command::kSettings);
    EXPECT_TRUE(seen);
  }

  // Selects the page's node in the tree; the page, built when first shown.
  static QWidget* ShowPage(shell::SettingsSheet& sheet, const char* caption, const char* objectName) {
    QTreeWidget* tree = sheet.Tree();
    const QList<QTreeWidgetItem*> items =
        tree->findItems(ui::FromGbk(caption), Qt::MatchExactly | Qt::MatchRecursive, 0);
    EXPECT_EQ(items.size(), 1) << caption;
    if (items.isEmpty()) return nullptr;
    tree->scrollToItem(items.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.front()).center());
    QWidget* page = sheet.findChild<QWidget*>(objectName);
    EXPECT_NE(page, nullptr) << objectName;
    return page != nullptr && page->isVisible() ? page : nullptr;
  }

  std::string Config(const char* file, const char* section, const char* key) const {
    return platform::ReadIniString((folder_ / "Config" / file).string(), section, key, "<missing>");
  }

  shell::SettingsRecords& Records() { return terminal_->Settings().records; }

  std::unique_ptr<shell::CQuentaraApp> terminal_;
  shell::CMainFrame* frame_ = nullptr;
  std::unique_ptr<ui::SoundService> sounds_;
  std::unique_ptr<ui::RegistryStore> layouts_;
  Strings played_;
};

}  // namespace shell::testing
