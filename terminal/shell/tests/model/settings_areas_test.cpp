#include "shell/settings_areas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/whole_file.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own for each test, with the areas built in it.
class SettingsAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests from sharing a folder.
    folder_ = fs::temp_directory_path() / ("shell_settings_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything a previous run of this test left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Makes the platform file helpers resolve Config and Res paths under this test's folder.
    platform::SetProgramFolder(folder_.string());
  }
  void TearDown() override {
    // The areas are destroyed while the program folder still points at this test's folder, before
    // it is unset and deleted.
    settings_.reset();
    platform::SetProgramFolder("");
    fs::remove_all(folder_);
  }

  // Builds, registers and loads every area, as the login dialog does.
  shell::ShellSettings& Load() {
    // Each call replaces the settings, so a reference returned by an earlier Load no longer refers
    // to live areas. The old settings are destroyed here while the old registry is still alive, so
    // their areas can leave it before that registry is replaced below.
    settings_ = std::make_unique<shell::ShellSettings>([this](std::vector<shell::VarietyContract>& rows) {
      // With contractsKnown false, the contract source reports failure and the variety area gets
      // no rows.
      if (!contractsKnown) return false;
      rows = contracts;
      return true;
    });
    registry_ = std::make_unique<client::ConfigRegistry>();
    settings_->RegisterAndLoad(*registry_);
    return *settings_;
  }
  bool SaveAll() { return registry_->SaveAll(); }

  // An empty name gives the Config folder itself.
  std::string File(const char* name) const { return (folder_ / "Config" / name).string(); }
  void Write(const char* file, const char* section, const char* key, const std::string& value) {
    fs::create_directories(folder_ / "Config");
    ASSERT_TRUE(platform::WriteIniString(File(file), section, key, value));
  }
  std::string Read(const char* file, const char* section, const char* key) const {
    // "<missing>" as the default tells an absent key apart from a key stored empty.
    return platform::ReadIniString(File(file), section, key, "<missing>");
  }

  bool contractsKnown = true;
  std::vector<shell::VarietyContract> contracts;

 private:
  fs::path folder_;
  std::unique_ptr<shell::ShellSettings> settings_;
  std::unique_ptr<client::ConfigRegistry> registry_;
};

TEST_F(SettingsAreasTest, AFreshInstallationGivesTheDefaults) {
  // Nothing has been written to the folder, so every value comes from the areas' defaults.
  const shell::SettingsRecords& r = Load().records;
  EXPECT_TRUE(r.traderServers.gateways.empty());
  EXPECT_EQ(r.proxy.server.proxyType, 0);
  EXPECT_FALSE(r.proxy.verifyUser);
  const client::OrderSettings& o = r.orders;
  // Summing the ten flag fields checks that all of them are zero at once.
  EXPECT_EQ(o.SendOrderAffirmBox + o.OrderReturnHintBox + o.DelOrderAffirmBox + o.FirstTodayLastTomorrow +
                o.ExceededMaxHandsSplitOrder + o.ShowHedge + o.AutoEO + o.ClickQuot + o.DBClickCloseOrder +
                o.EnableAotoDelOrder,
            0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(o.OrderInputSequence[i], i);
  EXPECT_EQ((std::vector<int>{o.ShortcutKeyBuy, o.ShortcutKeySell, o.ShortcutKeyOpen, o.ShortcutKeyClose,
                              o.ShortcutKeyCloseToday}),
            (std::vector<int>{1, 3, 1, 2, 3}));
  EXPECT_EQ(r.hotKey.use, 0);
  EXPECT_EQ(r.voice.voiceType, 0);
  ASSERT_EQ(r.voice.items.size(), 7u);
  // The default sound for the third voice item is a file under the program folder's Res directory.
  EXPECT_EQ(shell::FieldText(r.voice.items[2].soundFile), platform::ProgramFolder() + "/Res/成交通知.wav");
  EXPECT_EQ(r.login.saveUser, 0);
  // Loading creates the Config folder even though no file is written.
  EXPECT_TRUE(fs::is_directory(File("")));
}

TEST_F(SettingsAreasTest, TheAdvancedSectionWinsTheSharedFieldsAndSavingWritesItToBoth) {
  Write("EntrustParam.ini", "EntrustCommon", "PriceLevel", "5");
  // Both sections hold PriceLevel. The EntrustAdv value 2 wins over the EntrustCommon value 5.
  Write("EntrustParam.ini", "EntrustAdv", "PriceLevel", "2");
  Write("EntrustParam.ini", "EntrustCommon", "FirstTodayLastTomorrow", "1");
  EXPECT_EQ(Load().records.orders.PriceLevel, 2);
  // A FirstTodayLastTomorrow of 1 in EntrustCommon is not taken up and loads as 0. The second Load
  // rebuilds the areas and registry that SaveAll below uses.
  EXPECT_EQ(Load().records.orders.FirstTodayLastTomorrow, 0);
  ASSERT_TRUE(SaveAll());
  // Saving writes the shared PriceLevel to both sections, so the two can no longer disagree.
  EXPECT_EQ(Read("EntrustParam.ini", "EntrustCommon", "PriceLevel"), "2");
  EXPECT_EQ(Read("EntrustParam.ini", "EntrustAdv", "PriceLevel"), "2");
  EXPECT_EQ(Read("EntrustParam.ini", "EntrustCommon", "FirstTodayLastTomorrow"), "0");
}

TEST_F(SettingsAreasTest, NegativeAndTextValuesRoundTrip) {
  shell::ShellSettings& s = Load();
  s.records.orders.PriceLevel = -3;
  s.records.orders.DBClickCloseOrder = 1;
  s.records.orders.ClearInfoAfterOrder = 2;
  shell::TraderServerRecord row;
  row.SetAddress("127.0.0.1");
  row.SetPort(17001);
  shell::trader_server::SetName(row, "模拟网关");
  shell::trader_server::SetLoad(row, -1.5);
  shell::trader_server::SetPing(row, -7);
  shell::trader_server::SetComposite(row, 2.25);
  s.records.traderServers.gateways = {row};
  // Key 0x51 with modifier value 3, together with its display text.
  s.records.hotKey = {.virtualKey = 0x51, .modifiers = 3, .use = 1, .text = "Ctrl+Alt+Q"};
  s.records.voice.voiceType = 2;
  ASSERT_TRUE(SaveAll());
  // Checks the raw file text as well as the reloaded value.
  EXPECT_EQ(Read("EntrustParam.ini", "EntrustCommon", "DBClickCloseOrder"), "1");

  // A fresh Load reads everything back from the files just written.
  const shell::SettingsRecords& again = Load().records;
  EXPECT_EQ(again.orders.PriceLevel, -3);
  EXPECT_EQ(again.orders.ClearInfoAfterOrder, 2);
  ASSERT_EQ(again.traderServers.gateways.size(), 1u);
  const shell::TraderServerRecord& loaded = again.traderServers.gateways[0];
  EXPECT_EQ(loaded.Address(), "127.0.0.1");
  EXPECT_EQ(loaded.Port(), 17001);
  EXPECT_EQ(shell::trader_server::Name(loaded), "模拟网关");
  EXPECT_DOUBLE_EQ(shell::trader_server::Load(loaded), -1.5);
  EXPECT_EQ(shell::trader_server::Ping(loaded), -7);
  EXPECT_DOUBLE_EQ(shell::trader_server::Composite(loaded), 2.25);
  EXPECT_EQ(again.hotKey.virtualKey, 0x51);
  EXPECT_EQ(again.hotKey.modifiers, 3);
  EXPECT_EQ(shell::FieldText(again.hotKey.text), "Ctrl+Alt+Q");
  EXPECT_EQ(again.voice.voiceType, 2);
  EXPECT_EQ(again.voice.items.size(), 7u);
}

// The trader-server page as a plain list of rows.
class FakeServerPage : public shell::ServerListPage {
 public:
  // Each row is the list of its cell texts, as the area writes them to the page.
  void AddServerRow(const std::vector<std::string>& cells) override { rows.push_back(cells); }
  int ServerRowCount() const override { return static_cast<int>(rows.size()); }
  std::string ServerCell(int row, int column) const override {
    // Cells are read by row and then by column from the stored rows.
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  std::vector<std::vector<std::string>> rows;
};

TEST_F(SettingsAreasTest, FewerServersOnThePageDeleteTheKeysAboveTheNewCount) {
  // Five servers are stored under numbered keys IP_n, ServerName_n and Port_n, from 1 to 5.
  Write("Configs.ini", "TraderServerSet", "ServerCount", "5");
  for (int n = 1; n <= 5; ++n) {
    Write("Configs.ini", "TraderServerSet", ("IP_" + std::to_string(n)).c_str(), "10.0.0." + std::to_string(n));
    Write("Configs.ini", "TraderServerSet", ("ServerName_" + std::to_string(n)).c_str(), "S" + std::to_string(n));
    Write("Configs.ini", "TraderServerSet", ("Port_" + std::to_string(n)).c_str(), "700" + std::to_string(n));
  }
  shell::ShellSettings& s = Load();
  ASSERT_EQ(s.records.traderServers.gateways.size(), 5u);
  FakeServerPage page;
  s.traderServer.BindPage(&page);
  ASSERT_TRUE(s.traderServer.ToPage());
  ASSERT_EQ(page.rows.size(), 5u);
  // The six cells are name, address, port and three columns the file never set, shown as "0",
  // "0.00" and "0.00".
  EXPECT_EQ(page.rows[1], (std::vector<std::string>{"S2", "10.0.0.2", "7002", "0", "0.00", "0.00"}));
  // The user deletes two rows and renames the third.
  page.rows.resize(3);
  page.rows[2][0] = "新网关";
  ASSERT_TRUE(s.traderServer.FromPage());
  // The page is unbound before saving, so the save uses only what FromPage put into the records.
  s.traderServer.BindPage(nullptr);
  ASSERT_TRUE(SaveAll());
  EXPECT_EQ(Read("Configs.ini", "TraderServerSet", "ServerCount"), "3");
  EXPECT_EQ(Read("Configs.ini", "TraderServerSet", "ServerName_3"), "新网关");
  // Keys numbered above the new count of 3 are gone after the save, including keys such as
  // ClientCommendValue_5 that the test never wrote.
  for (const char* key : {"IP_4", "Port_4", "ServerName_4", "IP_5", "ClientCommendValue_5"}) {
    EXPECT_EQ(Read("Configs.ini", "TraderServerSet", key), "<missing>") << key;
  }
}

TEST_F(SettingsAreasTest, SavingWithoutOpeningTheServerPageKeepsTheList) {
  Write("Configs.ini", "TraderServerSet", "ServerCount", "2");
  Write("Configs.ini", "TraderServerSet", "IP_2", "10.0.0.2");
  ASSERT_EQ(Load().records.traderServers.gateways.size(), 2u);
  // Without a bound page the records loaded from the file are saved as they are, so the list is
  // not emptied.
  ASSERT_TRUE(SaveAll());
  EXPECT_EQ(Read("Configs.ini", "TraderServerSet", "ServerCount"), "2");
  EXPECT_EQ(Load().records.traderServers.gateways[1].Address(), "10.0.0.2");
}

// Settings files of random bytes, or past their bound as one is that a
// program wrote over: each is set aside before any area reads it, and the
// note the user is told names it and where it went; the areas hold their
// defaults, and the other files are read as they are. A port beyond 65535
// reads as none rather than as its low bits.
TEST_F(SettingsAreasTest, AFileOfNoSettingsIsSetAsideAndNamedAndTheOthersRead) {
  Write("Configs.ini", "TraderServerSet", "ServerCount", "1");
  Write("Configs.ini", "TraderServerSet", "IP_1", "10.0.0.1");
  // The port 70001 does not fit in 16 bits. It reads as 0 rather than 70001 − 65536 = 4465.
  Write("Configs.ini", "TraderServerSet", "Port_1", "70001");
  fs::create_directories(fs::path(File("SysParam.ini")).parent_path());
  // A valid section followed by stray binary bytes marks the whole file as damaged, valid lines
  // included.
  std::ofstream(File("SysParam.ini"), std::ios::binary) << "[SysHotKey]\nUseHotKey=1\n\x93\x05\xE1\x00garbage";
  std::vector<std::string> notes;
  // Collects every file note raised while the areas load.
  platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
  shell::ShellSettings& settings = Load();
  // The listener is cleared before the local notes vector goes out of scope.
  platform::SetFileNoteListener({});
  ASSERT_EQ(notes.size(), 1u);
  // The settings keep each file's note, looked up by the file's full path.
  EXPECT_EQ(settings.FileNote(File("SysParam.ini")), notes[0]);
  EXPECT_NE(notes[0].find("设置文件 " + File("SysParam.ini") + " 已损坏"), std::string::npos) << notes[0];
  // The damaged file is renamed beside itself with a ".damaged-" suffix, and the note gives both
  // names.
  EXPECT_NE(notes[0].find("已改名为 " + File("SysParam.ini") + ".damaged-"), std::string::npos) << notes[0];
  EXPECT_FALSE(fs::exists(File("SysParam.ini")));
  // A file that was read normally has an empty note.
  EXPECT_EQ(settings.FileNote(File("Configs.ini")), "");
  ASSERT_EQ(settings.records.traderServers.gateways.size(), 1u);
  EXPECT_EQ(settings.records.traderServers.gateways[0].Address(), "10.0.0.1");
  EXPECT_EQ(settings.records.traderServers.gateways[0].Port(), 0);
}

TEST_F(SettingsAreasTest, ARepeatedLoadDoesNotDoubleTheLists) {
  Write("Configs.ini", "TraderServerSet", "ServerCount", "1");
  shell::ShellSettings& s = Load();
  // Loading an area again replaces its rows: one server and seven voice items stay as they were.
  ASSERT_TRUE(s.traderServer.Load());
  ASSERT_TRUE(s.voice.Load());
  EXPECT_EQ(s.records.traderServers.gateways.size(), 1u);
  EXPECT_EQ(s.records.voice.items.size(), 7u);
}

TEST_F(SettingsAreasTest, VarietyRowsAreWrittenOnlyAboveTheirThresholds) {
  struct Case {
    const char* name;
    void (*set)(client::VarietyParamRow&);
    bool written;
  };
  // Each case makes one change to a fresh row and says whether that row should then appear in the
  // file. A take-profit of 0.00002 is written while a close offset of 0.00005 is not, so the
  // cut-off differs from one field to another. Negative lots are not written.
  const Case cases[] = {
      {"nothing", [](client::VarietyParamRow&) {}, false},
      {"close offset 0.00005", [](client::VarietyParamRow& r) { r.closeOffset = 0.00005; }, false},
      {"close offset 0.0002", [](client::VarietyParamRow& r) { r.closeOffset = 0.0002; }, true},
      {"take profit 0.00002", [](client::VarietyParamRow& r) { r.takeProfitOffset = 0.00002; }, true},
      {"stop loss 0.000005", [](client::VarietyParamRow& r) { r.stopLossOffset = 0.000005; }, false},
      {"default lots 1", [](client::VarietyParamRow& r) { r.defaultLots = 1; }, true},
      {"market lots 1", [](client::VarietyParamRow& r) { r.maxMarketLots = 1; }, true},
      {"negative lots", [](client::VarietyParamRow& r) { r.maxLimitLots = -4; }, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Row i gets contract code "cu27" followed by 10 + i, giving cu2710 to cu2717, one per case.
    contracts.push_back({"铜", "cu", "cu27" + std::to_string(10 + i), "sfe", "上期所", "10"});
  }
  shell::ShellSettings& s = Load();
  // The variety rows follow the contract list, one row per contract, in the same order.
  ASSERT_EQ(s.records.varieties.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) cases[i].set(s.records.varieties[i]);
  ASSERT_TRUE(SaveAll());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string value = Read("VarietyParamSet.ini", "VarietyParam", contracts[i].contractCode.c_str());
    EXPECT_EQ(value != "<missing>", cases[i].written) << cases[i].name << ": " << value;
  }
  // cu2715 is case 5, default lots 1. The stored text is the exchange name, the variety name,
  // three lot counts and three offsets with two decimals, each followed by "|".
  EXPECT_EQ(Read("VarietyParamSet.ini", "VarietyParam", "cu2715"), "上期所|铜|1|0|0|0.00|0.00|0.00|");
}

TEST_F(SettingsAreasTest, AStoredValueFillsItsContractsRowAndMissingFieldsStayZero) {
  contracts = {{"铜", "cu", "cu2701", "sfe", "上期所", "10"}, {"豆粕", "m", "m2701", "dce", "大商所", "1"}};
  // The first two stored fields are "x" and "y", yet the row shows the exchange name and price
  // tick from the contract list, so those fields come from the contracts, not the file.
  Write("VarietyParamSet.ini", "VarietyParam", "cu2701", "x|y|5|0|0|0.00|0.00|0.00|");
  // A shorter stored value fills only its leading fields: the third is the default lots (2) and
  // the fourth the maximum limit lots (−3). The rest stay zero.
  Write("VarietyParamSet.ini", "VarietyParam", "m2701", "x|y|2|-3|");
  const client::VarietyParamRows& rows = Load().records.varieties;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].defaultLots, 5);
  EXPECT_EQ(rows[0].maxLimitLots, 0);
  EXPECT_EQ(shell::FieldText(rows[0].exchangeName), "上期所");
  EXPECT_EQ(shell::FieldText(rows[0].priceTick), "10");
  EXPECT_EQ(rows[1].defaultLots, 2);
  EXPECT_EQ(rows[1].maxLimitLots, -3);
  EXPECT_EQ(rows[1].maxMarketLots, 0);
  EXPECT_EQ(rows[1].closeOffset, 0);
}

TEST_F(SettingsAreasTest, SavingBeforeTheContractsAreKnownKeepsTheVarietyFile) {
  Write("VarietyParamSet.ini", "VarietyParam", "cu2701", "x|y|5|0|0|0.00|0.00|0.00|");
  contractsKnown = false;
  // The contract source fails here, so no variety rows load.
  EXPECT_TRUE(Load().records.varieties.empty());
  ASSERT_TRUE(SaveAll());
  // With no rows to save, the stored line is left untouched.
  EXPECT_EQ(Read("VarietyParamSet.ini", "VarietyParam", "cu2701"), "x|y|5|0|0|0.00|0.00|0.00|");
}

// The login dialog as "LoginSet" sees it.
class FakeLoginPage : public shell::LoginPage {
 public:
  void SetRememberChecks(bool save, bool autoSelect) override {
    saveUser = save;
    autoSelectServer = autoSelect;
  }
  void SetCustomerNo(const std::string& text) override { customerNo = text; }
  void SelectRoleText(const std::string& text) override { role = text; }
  void SelectGatewayText(const std::string& text) override { gateway = text; }
  bool SaveUserChecked() const override { return saveUser; }
  bool AutoSelectChecked() const override { return autoSelectServer; }
  std::string CustomerNoText() const override { return customerNo; }
  std::string RoleText() const override { return role; }
  std::string GatewayText() const override { return gateway; }

  bool saveUser = false;
  bool autoSelectServer = false;
  std::string customerNo, role, gateway;
};

TEST_F(SettingsAreasTest, TheCustomerNumberIsRememberedOnlyWhileRememberIsOn) {
  struct Case {
    bool remember;
    const char* stored;
  };
  // Each case gives the remember box's state and the SaveUserName value expected afterwards. With
  // the box off the key ends up absent.
  for (const Case c : {Case{true, "10001"}, Case{false, "<missing>"}}) {
    shell::ShellSettings& s = Load();
    FakeLoginPage page;
    page.saveUser = c.remember;
    page.customerNo = "10001";
    page.role = "交易角色";
    page.gateway = "模拟";
    s.login.BindPage(&page);
    ASSERT_TRUE(s.login.FromPage());
    // Only the login area is saved, not the whole registry.
    ASSERT_TRUE(s.login.Save());
    EXPECT_EQ(Read("Configs.ini", "Login", "SaveUserName"), c.stored) << c.remember;
    EXPECT_EQ(Read("Configs.ini", "Login", "SaveUser"), c.remember ? "1" : "0");
    // The chosen gateway's name is stored whether or not the account is remembered.
    EXPECT_EQ(Read("Configs.ini", "Login", "ServerSet"), "模拟");

    FakeLoginPage shown;
    // The areas are rebuilt from the files and show the saved values on a new page.
    shell::ShellSettings& again = Load();
    again.login.BindPage(&shown);
    ASSERT_TRUE(again.login.ToPage());
    // The role is shown again either way. The account number comes back only when it was
    // remembered.
    EXPECT_EQ(shown.customerNo, c.remember ? "10001" : "");
    EXPECT_EQ(shown.role, "交易角色");
  }
}

TEST_F(SettingsAreasTest, TheFileWithTheProxyPasswordIsTheUsersAlone) {
  shell::ShellSettings& s = Load();
  // Any value in the proxy password field is enough to make the save write it.
  shell::SetField(s.records.proxy.server.userPassword, "secret");
  ASSERT_TRUE(SaveAll());
  struct stat info {};
  ASSERT_EQ(::stat(File("Configs.ini").c_str(), &info), 0);
  // After the save the file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Read("Configs.ini", "ProxyServer", "UserPwd"), "secret");
}

// Settings files found open to others (an earlier version's, a copy) are
// the user's alone once the settings load, before anything is written; one
// the user made read-only stays so, and a missing one is not made.
TEST_F(SettingsAreasTest, TheSettingsFilesFoundOpenToOthersAreTheUsersAloneFromTheStart) {
  Write("Configs.ini", "ProxyServer", "UserPwd", "secret");
  Write("SysParam.ini", "SysHotKey", "Key", "1");
  // Configs.ini starts readable by group and others. SysParam.ini starts read-only for everyone.
  ASSERT_EQ(::chmod(File("Configs.ini").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(File("SysParam.ini").c_str(), 0444), 0);
  Load();
  // Load drops the group and other bits but keeps the owner's: 0644 becomes 0600 and 0444 becomes
  // 0400, so the read-only file is not made writable.
  for (const auto& [name, mode] : {std::pair{"Configs.ini", 0600u}, std::pair{"SysParam.ini", 0400u}}) {
    struct stat info {};
    ASSERT_EQ(::stat(File(name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, mode) << name;
  }
  // Load does not create a settings file that did not exist.
  EXPECT_FALSE(fs::exists(File("EntrustParam.ini")));
  EXPECT_EQ(Read("Configs.ini", "ProxyServer", "UserPwd"), "secret");
}

TEST_F(SettingsAreasTest, AnAreaWithoutRecordOrPageDoesNothing) {
  // This area has no record attached, so Load and Save both report failure.
  shell::TraderServerArea unbound;
  EXPECT_FALSE(unbound.Load());
  EXPECT_FALSE(unbound.Save());
  shell::ShellSettings& s = Load();
  // No page is bound, so ToPage and FromPage report failure.
  EXPECT_FALSE(s.traderServer.ToPage());
  EXPECT_FALSE(s.proxy.FromPage());
  // A hotkey file that did not exist is not created by Load.
  EXPECT_FALSE(fs::exists(File("SysParam.ini")));
}

}  // namespace

// The program's registry outlives a terminal's areas: a second terminal in
// the same process finds its own areas, not the first one's.
TEST(ShellSettingsRegistry, AreasLeaveTheRegistryWithTheirSettings) {
  // The registry is declared before the settings blocks, so it outlives the first settings.
  client::ConfigRegistry registry;
  const auto noContracts = [](std::vector<shell::VarietyContract>&) { return false; };
  {
    shell::ShellSettings first(noContracts);
    // Registering places the first settings' own login area in the registry under "LoginSet".
    first.RegisterAndLoad(registry);
    EXPECT_EQ(registry.Find("LoginSet"), &first.login);
  }
  // Destroying the first settings removed all of its areas from the registry.
  EXPECT_TRUE(registry.Entries().empty());
  shell::ShellSettings second(noContracts);
  second.RegisterAndLoad(registry);
  EXPECT_EQ(registry.Find("LoginSet"), &second.login);
  // The second settings register eight areas, with no leftovers from the first.
  EXPECT_EQ(registry.Entries().size(), 8u);
}
