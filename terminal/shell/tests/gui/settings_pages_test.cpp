// The settings sheet's pages in the logged-in terminal, driven with the
// mouse and the keyboard: each page shows the stored settings, edits reach
// the ini files on OK, wrong fields are refused, and Cancel leaves every
// file as it was.
#include "shell/views/settings_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "quotes/quote_object.h"
#include "settings_sheet_session.h"
#include "shell/settings_pages_model.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/settings_sheet.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(SettingsPages, TheOrderProxyAndSystemPagesShowWhatIsStoredAndOkWritesTheEdits) {
  // The records are set before the sheet opens, so each page must show these stored values; the
  // asserts after RunSheet check what OK wrote over them.
  Records().orders.ClearInfoAfterOrder = 2;
  Records().proxy.server.proxyType = 3;
  shell::SetField(Records().proxy.server.proxyIp, "10.1.1.1");
  Records().proxy.server.proxyPort = 1080;
  Records().voice.voiceType = 1;
  // The notice sound is created under the program folder's Res directory, so row 2 of the sound
  // grid has an existing file to play.
  const std::string sound = platform::ProgramFolder() + "/Res/成交通知.wav";
  fs::create_directories(folder_ / "Res");
  // The temporary stream closes at the end of the statement, so the file exists on disk before the
  // sheet opens.
  std::ofstream(sound) << "RIFF";
  // A second file is needed for the file dialog to pick; its path must come back as Media_0.
  const std::string chosen = platform::ProgramFolder() + "/Res/custom.wav";
  std::ofstream(chosen) << "RIFF";

  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        // "常规"
        QWidget* common = ShowPage(sheet, "常规", "CTQEntrustParamSetCommon");
        ASSERT_NE(common, nullptr);
        // Radio 1111 and radio 1121 are checked, which is how the page shows the stored
        // ClearInfoAfterOrder of 2 and the other common fields.
        EXPECT_TRUE(Find<QRadioButton>(common, 1111)->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(common, 1121)->isChecked());
        EXPECT_EQ(Find<QLineEdit>(common, 1118)->text(), "3");
        // Clicking 1110 changes ClearInfoAfterOrder, which the check after OK expects to be
        // written as "1".
        Click(Find<QRadioButton>(common, 1110));
        Click(Find<QRadioButton>(common, 1120));
        Choose(Find<QComboBox>(common, 1119), "触发价格");
        // An emptied shortcut field is expected to be stored as "0" under ShortcutKeyCloseToday.
        Retype(Find<QLineEdit>(common, 1116), "");
        // Enter moves on to the next control and leaves the sheet open.
        QLineEdit* closeToday = Find<QLineEdit>(common, 1116);
        closeToday->setFocus();
        // setFocus can take effect only later, so the test waits for the focus before sending
        // Return; otherwise the key would go elsewhere.
        ASSERT_TRUE(ui::testing::WaitUntil([&] { return closeToday->hasFocus(); }));
        QTest::keyClick(closeToday, Qt::Key_Return);
        EXPECT_TRUE(Find<QLineEdit>(common, 1117)->hasFocus());
        EXPECT_TRUE(sheet.isVisible());
        ui::testing::SaveScreenshot(&sheet, "settings_order_common");

        // "高级"
        QWidget* advanced = ShowPage(sheet, "高级", "CTQEntrustParamSetAdvanced");
        ASSERT_NE(advanced, nullptr);
        QRadioButton* each = Find<QRadioButton>(advanced, 1127);
        // Button 1127 stays disabled until checkbox 1124 turns automatic deletion on.
        EXPECT_FALSE(each->isEnabled());
        Click(Find<QCheckBox>(advanced, 1124));
        EXPECT_TRUE(each->isEnabled());
        Click(each);
        // "-1" is expected to be written under PriceLevel in both EntrustAdv and EntrustCommon.
        Retype(Find<QLineEdit>(advanced, 1128), "-1");
        ui::testing::SaveScreenshot(&sheet, "settings_order_advanced");

        // "设置代理服务器"
        QWidget* proxy = ShowPage(sheet, "设置代理服务器", "CTQProxyServerSet");
        ASSERT_NE(proxy, nullptr);
        QComboBox* type = Find<QComboBox>(proxy, 1058);
        QLineEdit* address = Find<QLineEdit>(proxy, 1059);
        QCheckBox* verify = Find<QCheckBox>(proxy, 1057);
        // The stored proxyType of 3 is expected to show as "SOCK5代理"; after OK, "HTTP代理" is
        // expected to be stored as 5.
        EXPECT_EQ(ui::ToGbk(type->currentText()), "SOCK5代理");
        EXPECT_EQ(address->text(), "10.1.1.1");
        Choose(type, "不用代理");
        // Choosing no proxy disables the address but keeps its text, so a later type still has it.
        EXPECT_EQ(address->text(), "10.1.1.1");
        EXPECT_FALSE(address->isEnabled());
        EXPECT_FALSE(verify->isEnabled() || verify->isChecked());
        Choose(type, "SOCK4代理");
        EXPECT_TRUE(address->isEnabled());
        EXPECT_FALSE(verify->isEnabled());
        Choose(type, "HTTP代理");
        Retype(address, "10.2.2.2");
        // Of "80800" only the first four digits are kept, so "8080" is expected under ProxyPort.
        Retype(Find<QLineEdit>(proxy, 1060), "80800");  // the last digit is not taken
        Click(verify);
        QLineEdit* user = Find<QLineEdit>(proxy, 1061);
        EXPECT_TRUE(user->isEnabled());
        QTest::keyClicks(user, "trader");
        ui::testing::SaveScreenshot(&sheet, "settings_proxy");

        // "系统设置"
        auto* system = dynamic_cast<shell::CTQSysSetSysParam*>(ShowPage(sheet, "系统设置", "CTQSysSetSysParam"));
        ASSERT_NE(system, nullptr);
        // The stored voiceType of 1 shows as radio 1162 checked with the sound grid hidden; radio
        // 1163 shows the grid, and "2" is expected after OK.
        EXPECT_TRUE(Find<QRadioButton>(system, 1162)->isChecked());
        EXPECT_FALSE(system->SoundGrid()->isVisible());
        Click(Find<QRadioButton>(system, 1163));
        EXPECT_TRUE(system->SoundGrid()->isVisible());
        Click(Find<QCheckBox>(system, 1158));
        QLineEdit* hotKey = Find<QLineEdit>(system, 1160);
        hotKey->setFocus();
        // Ctrl+Alt+H is expected to be stored as key 72, which is the value of Qt::Key_H, with Mod
        // 3 and the text "Ctrl+Alt+H".
        QTest::keyClick(hotKey, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(hotKey->text(), "Ctrl+Alt+H");
        // "试听" of "成交通知" plays the file its path cell holds.
        ui::CTQGridCtrl* grid = system->SoundGrid();
        // The button in row 2, column 2 is the "试听" of "成交通知"; played_ records every file the page
        // asked to play.
        auto* listen = qobject_cast<QPushButton*>(grid->indexWidget(grid->model()->index(2, 2)));
        ASSERT_NE(listen, nullptr);
        Click(listen);
        EXPECT_EQ(played_, Strings{sound});
        // "..." of "报单成功" takes the file chosen in the file dialog as an edit
        // of the cell.
        ui::testing::WhenShown("soundFileDialog", [&](QWidget* window) {
          auto* dialog = qobject_cast<QFileDialog*>(window);
          ASSERT_NE(dialog, nullptr);
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
          if (name != nullptr && buttons != nullptr) {
            name->setText(QString::fromStdString(chosen));
            Click(buttons->button(QDialogButtonBox::Open));
          }
          // The dialog never stays open: a test that fails goes on.
          if (!ui::testing::WaitUntil([&] { return !dialog->isVisible(); })) dialog->reject();
        });
        // The "..." button is a child of the widget placed in row 0, column 1, which is the path
        // cell of "报单成功".
        auto* browse = grid->indexWidget(grid->model()->index(0, 1))->findChild<QToolButton*>("browse");
        ASSERT_NE(browse, nullptr);
        Click(browse);
        EXPECT_EQ(grid->Rows().ShownText(0, 1), chosen);
        // The chosen path also has to be the grid's last edited value, the same as a typed edit,
        // so that OK saves it as Media_0.
        EXPECT_EQ(grid->LastEditedValue(), chosen);
        ui::testing::SaveScreenshot(&sheet, "settings_system");
      },
      "ok");

  // Every check below reads the ini files that OK wrote, so it tests the written files and not the
  // widgets.
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "ClearInfoAfterOrder"), "1");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "DBClickCloseOrder"), "1");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "OrderReturnCursorPos"), "7");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "ShortcutKeyCloseToday"), "0");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "ShortcutKeySell"), "3");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustAdv", "EnableAotoDelOrder"), "1");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustAdv", "AutoDelOrderType"), "2");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustAdv", "PriceLevel"), "-1");
  EXPECT_EQ(Config("EntrustParam.ini", "EntrustCommon", "PriceLevel"), "-1");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyType"), "5");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyIP"), "10.2.2.2");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyPort"), "8080");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "VerifyUser"), "1");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "User"), "trader");
  EXPECT_EQ(Config("SysParam.ini", "SysHotKey", "UseHotKey"), "1");
  EXPECT_EQ(Config("SysParam.ini", "SysHotKey", "key"), "72");
  EXPECT_EQ(Config("SysParam.ini", "SysHotKey", "Mod"), "3");
  EXPECT_EQ(Config("SysParam.ini", "SysHotKey", "HotkeyStr"), "Ctrl+Alt+H");
  EXPECT_EQ(Config("SysParam.ini", "MediaVoice", "VoiceType"), "2");
  EXPECT_EQ(Config("SysParam.ini", "MediaVoice", "Media_2"), sound);
  EXPECT_EQ(Config("SysParam.ini", "MediaVoice", "Media_0"), chosen);
}

// Another proxy type keeps everything typed: the fields the type does not
// use are disabled with their texts, and "验证用户" with the user and the
// password come back with a type that has users. A type without its
// address or port is refused on OK in words that name the empty field (the
// login would call an empty port 0), the page brought to the front with the
// focus on the field, and nothing written until it has one.
TEST_F(SettingsPages, AnotherProxyTypeKeepsWhatWasTypedAndOneWithoutAnAddressOrPortIsRefusedOnOk) {
  // The stored type 5 is set first so that the loop below moves away from a type with users and
  // back.
  Records().proxy.server.proxyType = 5;
  shell::SetField(Records().proxy.server.proxyIp, "10.3.3.3");
  Records().proxy.server.proxyPort = 3128;
  Records().proxy.verifyUser = true;
  shell::SetField(Records().proxy.server.user, "trader");
  shell::SetField(Records().proxy.server.userPassword, "secret");
  std::vector<std::string> refusals;
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        QWidget* proxy = ShowPage(sheet, "设置代理服务器", "CTQProxyServerSet");
        ASSERT_NE(proxy, nullptr);
        QComboBox* type = Find<QComboBox>(proxy, 1058);
        QLineEdit* address = Find<QLineEdit>(proxy, 1059);
        QLineEdit* port = Find<QLineEdit>(proxy, 1060);
        QCheckBox* verify = Find<QCheckBox>(proxy, 1057);
        QLineEdit* user = Find<QLineEdit>(proxy, 1061);
        QLineEdit* password = Find<QLineEdit>(proxy, 1062);
        // The four texts are converted to the stored GBK bytes, so they compare directly with the
        // stored field values.
        const auto typed = [&] {
          return Strings{ui::ToGbk(address->text()), ui::ToGbk(port->text()), ui::ToGbk(user->text()),
                         ui::ToGbk(password->text())};
        };
        const Strings stored{"10.3.3.3", "3128", "trader", "secret"};
        // Neither type in this loop uses users. Only "SOCK4代理" keeps the address enabled.
        for (const char* without : {"SOCK4代理", "不用代理"}) {
          SCOPED_TRACE(without);
          Choose(type, without);
          EXPECT_EQ(typed(), stored);
          EXPECT_FALSE(verify->isEnabled() || verify->isChecked());
          EXPECT_FALSE(user->isEnabled() || password->isEnabled());
          EXPECT_EQ(address->isEnabled(), std::string(without) == "SOCK4代理");
        }
        ui::testing::SaveScreenshot(&sheet, "settings_proxy_type_without_users");
        Choose(type, "SOCK5代理");
        EXPECT_EQ(typed(), stored);
        // Coming back to SOCK5 re-enables "验证用户" and restores its checked state along with the
        // user and the password.
        EXPECT_TRUE(verify->isEnabled() && verify->isChecked());
        EXPECT_TRUE(user->isEnabled() && password->isEnabled());
        ui::testing::SaveScreenshot(&sheet, "settings_proxy_type_changed_back");

        // Another page is shown first, so the check can prove that a refusal brings the proxy page
        // back to the front.
        const auto refusedOnOk = [&](QLineEdit* field) {
          ShowPage(sheet, "常规", "CTQEntrustParamSetCommon");
          // The config files are captured before OK, so the later comparison proves that a refused
          // OK wrote nothing.
          const auto files = shell::testing::ConfigFiles(folder_ / "Config");
          ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refusals.push_back(text); });
          QTest::mouseClick(sheet.findChild<QPushButton*>("ok"), Qt::LeftButton);
          EXPECT_TRUE(sheet.isVisible());
          EXPECT_EQ(ui::ToGbk(sheet.Tree()->currentItem()->text(0)), "设置代理服务器");
          EXPECT_EQ(sheet.focusWidget(), field);
          EXPECT_EQ(shell::testing::ConfigFiles(folder_ / "Config"), files);
        };
        Retype(port, "");
        // The port is emptied first and the address second, so the refusals arrive in the order
        // checked after the sheet closes.
        refusedOnOk(port);
        Retype(port, "1080");
        Retype(address, "");
        refusedOnOk(address);
        ui::testing::SaveScreenshot(&sheet, "settings_proxy_without_address");
        Retype(address, "10.4.4.4");
      },
      "ok");
  EXPECT_EQ(refusals, (Strings{"SOCKS5代理服务器端口为空！", "SOCKS5代理服务器地址为空！"}));
  // SOCK5 is expected to be stored as 3 once the address is filled and OK succeeds.
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyType"), "3");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyIP"), "10.4.4.4");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "ProxyPort"), "1080");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "VerifyUser"), "1");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "User"), "trader");
  EXPECT_EQ(Config("Configs.ini", "ProxyServer", "UserPwd"), "secret");
}

// A price level that would move a price of a contract in view past its
// day's limits is refused as the edit is left, and the level taken before
// comes back; a level inside the day is taken.
TEST_F(SettingsPages, APriceLevelThatLeavesTheDayIsRefused) {
  // The price level check needs the day's bands of the quoted contracts, so the test waits until
  // at least one band is known.
  ASSERT_TRUE(ui::testing::WaitUntil(
      [&] { return !shell::QuotedDayBands(quotes::TheQuoteObject(), terminal_->Engine()).empty(); }));
  std::string refusal;
  QString restored, taken;
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        QWidget* advanced = ShowPage(sheet, "高级", "CTQEntrustParamSetAdvanced");
        ASSERT_NE(advanced, nullptr);
        QLineEdit* level = Find<QLineEdit>(advanced, 1128);
        QCheckBox* next = Find<QCheckBox>(advanced, 1122);
        ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refusal = text; });
        // A level of -999999 moves any price in view past its limits. The check runs only when
        // focus leaves the edit, which is why focus goes to checkbox 1122.
        Retype(level, "-999999");
        next->setFocus();
        ASSERT_TRUE(ui::testing::WaitUntil([&] { return !refusal.empty(); }));
        // The rejected edit is expected to fall back to "0", the level that was in place before.
        restored = level->text();
        // The message box watch is dropped, so no watch remains to answer a refusal after this
        // point.
        ui::testing::CancelWatches();
        Retype(level, "2");
        next->setFocus();
        taken = level->text();
      },
      "cancel");
  // Only the start of the refusal text is fixed; rfind from position 0 returns 0 only for a
  // matching prefix.
  EXPECT_EQ(refusal.rfind("价位调整超出合约", 0), 0u) << refusal;
  EXPECT_EQ(restored, "0");
  EXPECT_EQ(taken, "2");
}

TEST_F(SettingsPages, TheGatewayPageRefusesWrongFieldsAndStoresTheListAsSorted) {
  Strings messages;
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        auto* page = dynamic_cast<shell::CTQTraderServerSet*>(ShowPage(sheet, "设置网关", "CTQTraderServerSet"));
        ASSERT_NE(page, nullptr);
        QTableWidget* list = page->List();
        ASSERT_EQ(list->rowCount(), 1);
        const std::string demo = Cell(list, 0, 0);
        // Row 0 is chosen: its fields are in the edits.
        QLineEdit* name = Find<QLineEdit>(page, 1011);
        QLineEdit* address = Find<QLineEdit>(page, 1170);
        QLineEdit* port = Find<QLineEdit>(page, 1018);
        EXPECT_EQ(ui::ToGbk(name->text()), demo);
        QPushButton* add = Find<QPushButton>(page, 1013);

        ui::testing::WhenMessageBoxes(ui::Answer::kOk, [&](const std::string& text) { messages.push_back(text); });
        // A name of only spaces counts as empty.
        Retype(name, "  ");
        Click(add);
        Retype(name, "备用网关");
        Retype(address, "0.0.0.0");
        Click(add);
        Retype(address, "127.0.0.2");
        Retype(port, "70000");
        Click(add);
        Retype(port, "");
        Click(add);
        // The name with spaces around it still matches row 0, so it is refused as a duplicate. The
        // message keeps the spaces as they were typed.
        Retype(name, " " + demo + " ");
        Retype(port, "17002");
        Click(add);
        EXPECT_EQ(list->rowCount(), 1);
        Retype(name, "备用网关");
        // Every field is now valid, so the add goes through and the list grows to two rows.
        Click(add);
        ASSERT_EQ(list->rowCount(), 2);
        EXPECT_EQ(Column(list, 1)[1], "127.0.0.2");

        // "修改" of the chosen row with another name is refused.
        ClickRow(list, 0);
        Retype(name, "别的网关");
        Click(Find<QPushButton>(page, 1014));
        ui::testing::CancelWatches();
        EXPECT_EQ(messages,
                  (Strings{"网关名称不能为空", "IP地址不正确", "端口必须是1到65535之间的数字", "端口不能为空",
                           " " + demo + " 名称 在列表已存在", "别的网关的名称 和选中行 " + demo + "的名称 不一致"}));

        // The first click on the first column sorts it descending.
        QHeaderView* header = list->horizontalHeader();
        // The click lands 20 pixels inside the first section, so it sorts by the first column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        ui::testing::SaveScreenshot(&sheet, "settings_gateways");
        Strings sorted{demo, "备用网关"};
        // std::greater compares the GBK bytes of the names, the same order the header sort is
        // expected to give.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        EXPECT_EQ(Column(list, 0), sorted);
      },
      "ok");
  ASSERT_EQ(Config("Configs.ini", "TraderServerSet", "ServerCount"), "2");
  const std::string firstName = Config("Configs.ini", "TraderServerSet", "ServerName_1");
  const std::string secondName = Config("Configs.ini", "TraderServerSet", "ServerName_2");
  // The names must be stored in the list's descending order, so ServerName_1 is the larger.
  EXPECT_GT(firstName, secondName);
  // The added gateway's index depends on where it sorted, so its IP and port are read under that
  // suffix.
  const std::string added = firstName == "备用网关" ? "1" : "2";
  EXPECT_EQ(Config("Configs.ini", "TraderServerSet", ("IP_" + added).c_str()), "127.0.0.2");
  EXPECT_EQ(Config("Configs.ini", "TraderServerSet", ("Port_" + added).c_str()), "17002");
  EXPECT_EQ(Records().traderServers.gateways.size(), 2u);
}

// The grid's shown row of a contract, or -1.
int RowOf(const ui::CTQGridCtrl& grid, std::string_view code) {
  for (int row = 0; row < grid.Rows().ShownRowCount(); ++row) {
    if (grid.Rows().ShownText(row, 2) == code) return row;
  }
  return -1;
}

// Opens the cell's in-place editor with F2, types and leaves it.
void EditCell(ui::CTQGridCtrl& grid, int row, int column, const char* text) {
  // The cell is scrolled into view first, so its visualRect lies inside the viewport and the click
  // hits it.
  const QModelIndex index = grid.model()->index(row, column);
  grid.scrollTo(index);
  // The window is made active so that F2 and the keys that follow reach the grid.
  QApplication::setActiveWindow(grid.window());
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
  QTest::keyClick(&grid, Qt::Key_F2);
  QLineEdit* editor = nullptr;
  // The in-place editor is a visible QLineEdit child of the viewport. If there are several, the
  // last one found is used.
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    for (QLineEdit* child : grid.viewport()->findChildren<QLineEdit*>()) {
      if (child->isVisible()) editor = child;
    }
    return editor != nullptr;
  }));
  // Ctrl+A selects the old text, so the typed text replaces it. Tab then closes the editor and
  // commits the value.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Tab);
}

// The tick of iron ore decides whether a price cell is taken, while the lot batch must not wipe
// the cell edits made before it.
TEST_F(SettingsPages, TheVarietyPageChecksTheTickAndKeepsItsEditsWithTheBatchUntilOk) {
  Strings messages;
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        auto* page = dynamic_cast<shell::CTQVarietyParamSet*>(ShowPage(sheet, "品种参数设置", "CTQVarietyParamSet"));
        ASSERT_NE(page, nullptr);
        QComboBox* exchange = Find<QComboBox>(page, 1101);
        QComboBox* variety = Find<QComboBox>(page, 1102);
        EXPECT_EQ(ui::ToGbk(exchange->itemText(0)), "全部");
        // ASSERT_NO_FATAL_FAILURE stops the test when Choose fails, since an assert inside a
        // helper returns only from that helper.
        ASSERT_NO_FATAL_FAILURE(Choose(exchange, "大商所"));
        EXPECT_EQ(variety->findText("cu"), -1);
        // Picking variety "i" filters the grid to iron ore, so every shown row carries its name in
        // column 1.
        ASSERT_NO_FATAL_FAILURE(Choose(variety, "i"));
        ui::CTQGridCtrl& grid = *page->Grid();
        ASSERT_GE(RowOf(grid, "i2701"), 0);
        for (int row = 0; row < grid.Rows().ShownRowCount(); ++row) {
          EXPECT_EQ(grid.Rows().ShownText(row, 1), "铁矿石");
        }

        // The tick of iron ore is 0.5.
        ui::testing::WhenMessageBoxes(ui::Answer::kOk, [&](const std::string& text) { messages.push_back(text); });
        // 1.2 is not a multiple of 0.5, so it is refused with one message and column 6 stays
        // empty.
        ASSERT_NO_FATAL_FAILURE(EditCell(grid, RowOf(grid, "i2701"), 6, "1.2"));
        EXPECT_TRUE(ui::testing::WaitUntil([&] { return messages.size() == 1; }));
        EXPECT_EQ(grid.Rows().ShownText(RowOf(grid, "i2701"), 6), "");
        ASSERT_NO_FATAL_FAILURE(EditCell(grid, RowOf(grid, "i2701"), 7, "1.5"));
        // 1.5 is a multiple of 0.5, so it is taken and shown with two decimals as "1.50".
        EXPECT_EQ(grid.Rows().ShownText(RowOf(grid, "i2701"), 7), "1.50");
        ui::testing::CancelWatches();

        // The batch for iron ore: the grid's edit stays.
        std::string question;
        ui::testing::WhenMessageBox(ui::Answer::kYes, [&](const std::string& text) { question = text; });
        QTest::keyClicks(Find<QLineEdit>(page, 1100), "5");
        Click(Find<QPushButton>(page, 1103));
        // The question names the variety and the typed lot count, and it is answered Yes.
        EXPECT_EQ(question, "是否确认对铁矿石品种设置默认手数为5手？");
        // The batch writes 5 into column 3 of every iron ore row, while the "1.50" from the
        // earlier edit stays.
        EXPECT_EQ(grid.Rows().ShownText(RowOf(grid, "i2701"), 3), "5");
        EXPECT_EQ(grid.Rows().ShownText(RowOf(grid, "i2701"), 7), "1.50");
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() / 2);
        ui::testing::SaveScreenshot(&sheet, "settings_varieties");
        // Another exchange keeps the variety it still lists; other filters
        // show the edits still.
        ASSERT_NO_FATAL_FAILURE(Choose(exchange, "全部"));
        EXPECT_EQ(ui::ToGbk(variety->currentText()), "i");
        // The variety filter still holds "i", so m2701 stays hidden until the variety is set back
        // to "全部".
        EXPECT_EQ(RowOf(grid, "m2701"), -1);
        ASSERT_NO_FATAL_FAILURE(Choose(variety, "全部"));
        EXPECT_GE(RowOf(grid, "m2701"), 0);
        EXPECT_EQ(grid.Rows().ShownText(RowOf(grid, "i2701"), 7), "1.50");
      },
      "ok");
  EXPECT_EQ(messages, Strings{"你输入的价格不符合最小变动价位"});
  // Each value is '|'-separated with a trailing '|'. i2705 gets the batch's 5 but none of the
  // price edits.
  EXPECT_EQ(Config("VarietyParamSet.ini", "VarietyParam", "i2701"), "大商所|铁矿石|5|0|0|0.00|1.50|0.00|");
  EXPECT_EQ(Config("VarietyParamSet.ini", "VarietyParam", "i2705"), "大商所|铁矿石|5|0|0|0.00|0.00|0.00|");
  // m2701 was never edited, so its key is expected to read as "<missing>".
  EXPECT_EQ(Config("VarietyParamSet.ini", "VarietyParam", "m2701"), "<missing>");
}

TEST_F(SettingsPages, CancelAfterEditingEveryPageLeavesTheFilesAsTheyWere) {
  // Every file written once, as a confirmed sheet leaves them.
  RunSheet([](shell::SettingsSheet&) {}, "ok");
  const std::map<std::string, std::string> before = shell::testing::ConfigFiles(folder_ / "Config");
  // No variety carries a value yet: that file is not written.
  ASSERT_EQ(before.size(), 3u);
  // The in-memory order settings are copied as well, since Cancel must leave the records as they
  // were along with the files.
  const client::OrderSettings orders = Records().orders;
  RunSheet(
      [&](shell::SettingsSheet& sheet) {
        QWidget* common = ShowPage(sheet, "常规", "CTQEntrustParamSetCommon");
        ASSERT_NE(common, nullptr);
        Click(Find<QCheckBox>(common, 1104));
        QWidget* gateways = ShowPage(sheet, "设置网关", "CTQTraderServerSet");
        ASSERT_NE(gateways, nullptr);
        // Whatever button 1015 does to the gateway list, Cancel must leave one gateway in the
        // records.
        Click(Find<QPushButton>(gateways, 1015));
        auto* varieties =
            dynamic_cast<shell::CTQVarietyParamSet*>(ShowPage(sheet, "品种参数设置", "CTQVarietyParamSet"));
        ASSERT_NE(varieties, nullptr);
        // The batch question is answered Yes, so the batch really changes the grid before the
        // sheet is cancelled.
        ui::testing::WhenMessageBox(ui::Answer::kYes);
        QTest::keyClicks(Find<QLineEdit>(varieties, 1100), "3");
        Click(Find<QPushButton>(varieties, 1103));
        QWidget* system = ShowPage(sheet, "系统设置", "CTQSysSetSysParam");
        ASSERT_NE(system, nullptr);
        Click(Find<QRadioButton>(system, 1163));
        // Four pages are shown in this run, and the sheet is expected to have created exactly
        // four.
        EXPECT_EQ(dynamic_cast<ui::TreeSheet&>(sheet).CreatedPageCount(), 4);
      },
      "cancel");
  // Cancel must leave the files exactly as they were: the same names with the same contents.
  EXPECT_EQ(shell::testing::ConfigFiles(folder_ / "Config"), before);
  EXPECT_EQ(Records().orders.SendOrderAffirmBox, orders.SendOrderAffirmBox);
  EXPECT_EQ(Records().traderServers.gateways.size(), 1u);
}

}  // namespace
}  // namespace shell::testing
