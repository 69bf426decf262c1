// The real program against damaged files of the user: each file, damaged
// one way, and the terminal still starts on the offscreen platform, logs in,
// places an order and ends; the output pane says what is wrong with which
// file, and the file is kept as it was or set aside under a name that says
// so, never overwritten.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "logfile/testing/log_files.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/testing/file_size_limit.h"
#include "quotes/groups_file.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/output_pane.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/registry_store.h"
#include "ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using shell::testing::FileBytes;

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(41);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// The one entry of the folder whose name starts with `prefix`; empty when
// there is none.
fs::path EntryStarting(const fs::path& folder, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path();
  }
  return {};
}

std::string TodaysLogName() {
  const platform::LocalTime now = platform::LocalNow();
  char name[64];
  std::snprintf(name, sizeof name, "Quentara_%04d%02d%02d.wqz", now.year, now.month, now.day);
  return name;
}

// The files of a program folder of the sessions (its registry folder below).
fs::path Common(const fs::path& folder) { return folder / "Config" / "Common"; }
fs::path RegistryFile(const fs::path& folder) { return folder / "xdg" / "Tolvane" / "Brennark" / "Quentara.ini"; }

class DamagedFiles : public shell::testing::TerminalSession {
 protected:
  // Starts, logs in, places a limit buy of one lot, saves a picture of the
  // main window and ends through "退出" answered "是". The output pane's
  // lines are kept in `output_`.
  void RunSession(const std::string& picture) {
    output_.clear();
    shell::CQuentaraApp terminal;
    ASSERT_TRUE(shell::testing::StartLoggedIn(terminal)) << picture;
    shell::CMainFrame* frame = terminal.Frame();
    ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "行情网关：已经连接。"));
    ASSERT_TRUE(shell::testing::SubmitDemoOrder(terminal));
    ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "委托单发送"));
    ui::testing::SaveScreenshot(frame, picture);
    const shell::COutputViewBar* list = frame->OutputList();
    for (int i = 0; i < list->Count(); ++i) output_.push_back(list->Line(i));
    ui::testing::WhenMessageBox(ui::Answer::kYes);
    frame->close();
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  }

  // The output pane's lines, or the day's log's, that hold the text.
  int Told(const std::string& part) const {
    return static_cast<int>(std::count_if(
        output_.begin(), output_.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
  }
  bool Logged(const std::string& part) const {
    const std::vector<std::string> lines = logfile_testing::TextsReadBack((folder_ / "Log" / TodaysLogName()).string());
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  std::vector<std::string> output_;
};

struct DamageCase {
  const char* name;
  // Damages a file of the program folder; what an output line must hold
  // comes back ("" for nothing to tell).
  std::function<std::string(const fs::path& folder)> damage;
  // Checks the file after the session.
  std::function<void(const fs::path& folder)> check;
};

class DamagedFileTable : public DamagedFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTable, TheTerminalStartsTradesEndsAndKeepsTheFile) {
  const DamageCase& c = GetParam();
  const std::string told = c.damage(folder_);
  RunSession(std::string("damaged_") + c.name);
  if (HasFatalFailure()) return;
  // Named once in the output pane, and in the log.
  if (!told.empty()) {
    EXPECT_EQ(Told(told), 1) << told;
    EXPECT_TRUE(Logged(told)) << told;
  }
  c.check(folder_);
}

// The damaged file set aside beside `path`, holding `bytes`.
void ExpectSetAside(const fs::path& path, const std::string& bytes) {
  const fs::path aside = EntryStarting(path.parent_path(), path.filename().string() + ".damaged-");
  ASSERT_FALSE(aside.empty()) << path;
  EXPECT_EQ(FileBytes(aside), bytes);
}

std::string GroupsFileBytes() {
  std::array<std::optional<quotes::ContractGroupList>, quotes::kGroupKinds> lists;
  quotes::ContractGroup group;
  group.name = "常用";
  group.keys = {quotes::MakeContractKey("S", "cu2701"), quotes::MakeContractKey("S", "cu2702")};
  lists[0].emplace().groups = {group, group};
  lists[0]->groups[1].name = "备用";
  return quotes::EncodeGroupsFile(0, lists);
}

const std::string kRandom = RandomBytes(4096);

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTable,
    ::testing::Values(
        DamageCase{"registry_import_a_folder",
                   [](const fs::path& folder) {
                     fs::create_directories(folder / "Quentara.reg");
                     return std::string("Quentara.reg");
                   },
                   [](const fs::path& folder) { EXPECT_TRUE(fs::is_directory(folder / "Quentara.reg")); }},
        DamageCase{"registry_file_read_only",
                   [](const fs::path& folder) {
                     const fs::path file = RegistryFile(folder);
                     Put(file, "[Other]\nKept=1\n");
                     fs::permissions(file, fs::perms::owner_read);
                     return std::string("是只读的");
                   },
                   [](const fs::path& folder) { EXPECT_EQ(FileBytes(RegistryFile(folder)), "[Other]\nKept=1\n"); }},
        DamageCase{"registry_file_random_bytes",
                   [](const fs::path& folder) {
                     Put(RegistryFile(folder), kRandom);
                     return std::string("窗口布局文件");
                   },
                   [](const fs::path& folder) { ExpectSetAside(RegistryFile(folder), kRandom); }},
        DamageCase{"settings_file_random_bytes",
                   [](const fs::path& folder) {
                     Put(folder / "Config" / "SysParam.ini", kRandom);
                     return std::string("SysParam.ini 已损坏");
                   },
                   [](const fs::path& folder) { ExpectSetAside(folder / "Config" / "SysParam.ini", kRandom); }},
        DamageCase{"log_of_the_day_random_bytes",
                   [](const fs::path& folder) {
                     Put(folder / "Log" / TodaysLogName(), kRandom);
                     return std::string("已改名为");
                   },
                   [](const fs::path& folder) {
                     const fs::path log = folder / "Log" / TodaysLogName();
                     ExpectSetAside(log, kRandom);
                     EXPECT_TRUE(fs::is_regular_file(log));
                   }},
        DamageCase{"log_of_the_day_a_folder",
                   [](const fs::path& folder) {
                     fs::create_directories(folder / "Log" / TodaysLogName());
                     return std::string("已改名为");
                   },
                   [](const fs::path& folder) {
                     const fs::path log = folder / "Log" / TodaysLogName();
                     EXPECT_FALSE(EntryStarting(log.parent_path(), TodaysLogName() + ".damaged-").empty());
                     EXPECT_TRUE(fs::is_regular_file(log));
                   }},
        DamageCase{"groups_file_cut",
                   [](const fs::path& folder) {
                     const std::string bytes = GroupsFileBytes();
                     Put(Common(folder) / "tbOptionalContractMQ.dat", bytes.substr(0, bytes.size() - 20));
                     return std::string("合约组文件");
                   },
                   [](const fs::path& folder) {
                     const std::string bytes = GroupsFileBytes();
                     ExpectSetAside(Common(folder) / "tbOptionalContractMQ.dat", bytes.substr(0, bytes.size() - 20));
                   }},
        DamageCase{"settings_file_a_fifo",
                   [](const fs::path& folder) {
                     ::mkfifo((folder / "Config" / "SysParam.ini").c_str(), 0600);
                     return std::string("SysParam.ini");
                   },
                   [](const fs::path& folder) {
                     EXPECT_EQ(fs::status(folder / "Config" / "SysParam.ini").type(), fs::file_type::fifo);
                   }},
        DamageCase{
            "order_settings_a_folder",
            [](const fs::path& folder) {
              fs::create_directories(folder / "Config" / "EntrustParam.ini");
              return std::string("EntrustParam.ini");
            },
            [](const fs::path& folder) { EXPECT_TRUE(fs::is_directory(folder / "Config" / "EntrustParam.ini")); }},
        DamageCase{"layout_that_does_not_read",
                   [](const fs::path& folder) {
                     Put(RegistryFile(folder), "[Settings]\nApplicationLook=32848\nMainFrameLayout=qt1:!!!\n");
                     return std::string("中保存的窗口布局无法读取，本次使用默认布局，退出时保存新的布局。");
                   },
                   [](const fs::path&) {
                     const std::string layout =
                         ui::RegistryStore(shell::kRegistryKey).GetString("Settings", shell::kLayoutKey, "");
                     EXPECT_EQ(layout.rfind("qt1:", 0), 0u);
                     EXPECT_NE(layout, "qt1:!!!");
                   }},
        DamageCase{"contract_cache_random_bytes",
                   [](const fs::path& folder) {
                     Put(Common(folder) / "ContractTable.dat", kRandom);
                     return "合约缓存文件 " + (Common(folder) / "ContractTable.dat").string() + " 已损坏";
                   },
                   [](const fs::path& folder) {
                     ExpectSetAside(Common(folder) / "ContractTable.dat", kRandom);
                     EXPECT_GT(fs::file_size(Common(folder) / "ContractTable.dat"), 200u) << "written afresh";
                   }},
        DamageCase{"contract_cache_a_fifo",
                   [](const fs::path& folder) {
                     fs::create_directories(Common(folder));
                     ::mkfifo((Common(folder) / "ContractTable.dat").c_str(), 0600);
                     return "合约缓存文件 " + (Common(folder) / "ContractTable.dat").string() + " 不是普通文件";
                   },
                   [](const fs::path& folder) {
                     EXPECT_EQ(fs::status(Common(folder) / "ContractTable.dat").type(), fs::file_type::fifo);
                   }},
        DamageCase{"gateway_name_broken_gbk",
                   [](const fs::path& folder) {
                     platform::WriteIniString((folder / "Config" / "Configs.ini").string(), "TraderServerSet",
                                              "ServerName_1", "模拟\x81\x7F后台");
                     return std::string();
                   },
                   [](const fs::path&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// 50 MB where the window layout is kept, which each value saved at the end
// would write again: the file is set aside at the start and named in the
// output pane, and the terminal ends as soon as it is asked to.
TEST_F(DamagedFiles, ALayoutFileOf50MegabytesIsSetAsideAndTheTerminalEndsAtOnce) {
  const std::string large = "[Settings]\nApplicationLook=32849\n[Junk]\nk=" + std::string(50u << 20, 'x') + "\n";
  Put(RegistryFile(folder_), large);
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "窗口布局文件 " + RegistryFile(folder_).string() + " 过大"));
  ui::testing::SaveScreenshot(frame, "damaged_layout_file_50mb");
  ui::testing::WhenMessageBox(ui::Answer::kYes);
  frame->close();
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  ExpectSetAside(RegistryFile(folder_), large);
  EXPECT_LT(fs::file_size(RegistryFile(folder_)), std::uintmax_t{64} << 10) << "the layout saved afresh";
}

// The disk fills while the customer trades (no file of the program may
// grow): the terminal's orders are taken as before, and its output pane
// says once, with why, that its log cannot be written.
TEST_F(DamagedFiles, AFullDiskKeepsTheTerminalTradingAndItsOutputPaneSaysOnceWhyTheLogStops) {
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  shell::CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "行情网关：已经连接。"));
  const std::string told = "日志文件 " + (folder_ / "Log" / TodaysLogName()).string() +
                           " 无法写入（文件超过系统允许的大小），交易照常进行，日志暂停记录。";
  {
    const platform_testing::FileSizeLimit full(0);
    ASSERT_TRUE(full.Set());
    // Limit buys of m2705 well within the demo's money.
    for (int order = 1; order <= 3; ++order) {
      ASSERT_TRUE(shell::testing::SubmitDemoOrder(terminal, {"D", "m2705", "2900", "01000101", "D001"}));
      EXPECT_TRUE(ui::testing::WaitUntil([&] {
        return shell::testing::CountOutputLines(*frame, "委托单发送成功，[10001]买入|开仓|投机|1|2900") == order;
      })) << "order "
          << order;
    }
    EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, told));
  }
  EXPECT_EQ(shell::testing::CountOutputLines(*frame, "无法写入"), 1);
  frame->Bar(shell::bar::kOutput)->raise();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame, "full_disk_log");
  ui::testing::WhenMessageBox(ui::Answer::kYes);
  frame->close();
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
}

// Closes the login dialog with Escape once no message box is over it: the
// user gives up the login.
void CloseLoginDialogWhenFree() {
  QTimer::singleShot(10, [] {
    if (ui::testing::ShownMessageBox() != nullptr) {
      CloseLoginDialogWhenFree();
    } else if (QWidget* login = ui::testing::FindShownWindow("CTQLoginDialog")) {
      QTest::keyClick(login, Qt::Key_Escape);
    }
  });
}

// Random bytes, or a FIFO, where the gateways are kept: the login dialog
// names the file as it opens, with its list empty, and says what was done
// (set aside, and where; or left as it is, never waited on).
TEST_F(DamagedFiles, AGatewayFileThatCannotBeUsedIsNamedAsTheLoginOpens) {
  const fs::path gateways = folder_ / "Config" / "Configs.ini";
  const struct {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> told;
    std::function<void()> check;
  } cases[] = {
      {"random_bytes",
       [&] { Put(gateways, kRandom); },
       {"设置文件 " + gateways.string() + " 已损坏", "已改名为 " + gateways.string() + ".damaged-"},
       [&] { ExpectSetAside(gateways, kRandom); }},
      {"a_fifo",
       [&] {
         fs::remove(gateways);
         ASSERT_EQ(::mkfifo(gateways.c_str(), 0600), 0);
       },
       {"文件 " + gateways.string() + " 不是普通文件（是文件夹或特殊文件），未使用。"},
       [&] { EXPECT_EQ(fs::status(gateways).type(), fs::file_type::fifo); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    std::string told;
    int listed = -1;
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) {
      told = text;
      QWidget* login = ui::testing::FindShownWindow("CTQLoginDialog");
      if (login != nullptr) listed = ui::FindControl<QComboBox>(login, 1168)->count();
      ui::testing::SaveScreenshot(std::vector<QWidget*>{login, ui::testing::ShownMessageBox()},
                                  std::string("damaged_gateway_file_") + c.name);
      CloseLoginDialogWhenFree();
    });
    shell::CQuentaraApp terminal;
    EXPECT_FALSE(terminal.InitInstance());
    for (const std::string& part : c.told) EXPECT_NE(told.find(part), std::string::npos) << told;
    EXPECT_EQ(listed, 0);
    c.check();
  }
}

// A contract cache whose head is right but a row was changed on the disk
// (another tick): the file is named and set aside, the contracts are
// downloaded afresh and the cache written again as the back end's answer
// gives it.
TEST_F(DamagedFiles, AContractCacheWithAChangedRowIsDownloadedAfreshAndRewritten) {
  RunSession("contract_cache_written");
  if (HasFatalFailure()) return;
  const fs::path cache = Common(folder_) / "ContractTable.dat";
  const std::string written = FileBytes(cache);
  ASSERT_GT(written.size(), 200u);
  std::string damaged = written;
  damaged[150] = damaged[150] == '7' ? '8' : '7';
  Put(cache, damaged);
  RunSession("contract_cache_rewritten");
  if (HasFatalFailure()) return;
  // The answer of another session (its sequence numbers differ), in the
  // same head.
  EXPECT_EQ(Told("合约缓存文件 " + cache.string() + " 已损坏"), 1);
  ExpectSetAside(cache, damaged);
  const std::string rewritten = FileBytes(cache);
  EXPECT_TRUE(rewritten != damaged);
  EXPECT_EQ(rewritten.substr(0, 88), written.substr(0, 88));
  EXPECT_GT(rewritten.size(), 200u);
}

}  // namespace
