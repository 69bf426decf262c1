// The settings of the login dialog, before the log-in: its "配置" shows the
// communication pages alone, a gateway added there is offered at once, and
// Enter walks the dialog's fields to "登录".
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "client/settings_registry.h"
#include "platform/ini_file.h"
#include "platform/testing/temporary_folder.h"
#include "settings_sheet_session.h"
#include "shell/settings_areas.h"
#include "shell/views/login_dialog.h"
#include "shell/views/settings_pages.h"
#include "shell/views/settings_sheet.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {
namespace {

// Before the log-in: the login dialog's "配置" shows the communication pages
// alone, and a gateway added there is offered at once.
TEST(LoginSettings, TheLoginDialogsSettingsShowTheCommunicationPagesAndOfferTheAddedGateway) {
  platform_testing::ScopedProgramFolder program("login_settings");
  client::ConfigRegistry registry;
  shell::ShellSettings settings([](std::vector<shell::VarietyContract>&) { return false; });
  shell::RegisterSettingsPages({});
  shell::CTQLoginDialog dialog(nullptr, settings, registry, {},
                               [&](QWidget* parent, const std::string& caption, int mask) {
                                 shell::SettingsSheet sheet(parent, caption, mask, registry);
                                 sheet.exec();
                               });
  dialog.show();
  QComboBox* gateways = Find<QComboBox>(&dialog, 1168);
  ASSERT_EQ(gateways->count(), 0);

  std::vector<std::pair<int, std::string>> nodes;
  ui::testing::WhenShown("CTQPropertySheet", [&](QWidget* window) {
    auto* sheet = dynamic_cast<shell::SettingsSheet*>(window);
    if (sheet != nullptr) {
      nodes = sheet->NodeCaptions();
      // The first page shows when the sheet opens.
      EXPECT_EQ(sheet->CreatedPageCount(), 1);
      if (QWidget* page = sheet->findChild<QWidget*>("CTQTraderServerSet")) {
        Retype(Find<QLineEdit>(page, 1011), "夜盘网关");
        Retype(Find<QLineEdit>(page, 1170), "127.0.0.9");
        Retype(Find<QLineEdit>(page, 1018), "17009");
        Click(Find<QPushButton>(page, 1013));
      }
    }
    QTest::mouseClick(window->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  Click(Find<QPushButton>(&dialog, 1083));
  EXPECT_EQ(nodes, (std::vector<std::pair<int, std::string>>{{0, "通讯设置"}, {1, "设置网关"}, {1, "设置代理服务器"}}));
  ASSERT_EQ(gateways->count(), 1);
  EXPECT_EQ(ui::ToGbk(gateways->itemText(0)), "夜盘网关");
  EXPECT_EQ(platform::ReadIniString(program.PathOf("Config/Configs.ini"), "TraderServerSet", "Port_1", ""), "17009");
  ui::testing::CancelWatches();
  shell::ClearSettingsPages();
}

// Enter walks the login dialog's fields from the code to "登录", not to "配置".
TEST(LoginSettings, EnterAfterTheCodeReachesTheLoginButtonFirst) {
  platform_testing::ScopedProgramFolder program("login_enter");
  client::ConfigRegistry registry;
  shell::ShellSettings settings([](std::vector<shell::VarietyContract>&) { return false; });
  shell::CTQLoginDialog dialog(nullptr, settings, registry, {}, [](QWidget*, const std::string&, int) {});
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return dialog.isActiveWindow(); }));
  Find<QLineEdit>(&dialog, 1005)->setFocus();
  for (int step = 0; step < 10 && qobject_cast<QPushButton*>(QApplication::focusWidget()) == nullptr; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>(&dialog, 1084));
}

}  // namespace
}  // namespace shell::testing
