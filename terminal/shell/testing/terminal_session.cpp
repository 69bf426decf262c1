/*
 * Test helpers that run the real terminal against a simulated back end. The simulated back end is
 * started first, and a Configs.ini in a per-process temporary program folder names its port as the
 * only trading server. Login is automated by arming callbacks that fill in and confirm the login,
 * customer information and statement dialogs when each one is shown. Because InitInstance runs
 * those dialogs, answers must be armed before it is called. LoggedInSession layers the terminal on
 * top of TerminalSession, and its TearDown closes the terminal before the server and folder are
 * removed.
 */
#include "shell/testing/terminal_session.h"

#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "client/operation_frame.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/whole_file.h"
#include "protocol/function_numbers.h"
#include "shell/views/login_dialog.h"
#include "simbackend/backend_data.h"
#include "transport/account_table.h"
#include "transport/global_string_list.h"
#include "transport/transport.h"
#include "ui/dialog_base.h"
#include "ui/focus_frames.h"
#include "ui/gbk_text.h"
#include "ui/qt_translations.h"
#include "ui/testing/gui_test.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;

// Focus and clear come first so that the key clicks arrive as a user's typing would, replacing any
// earlier text. A missing edit records a non-fatal failure and types nothing.
void TypeInto(QWidget* window, int id, std::string_view text) {
  auto* edit = ui::FindControl<QLineEdit>(window, id);
  if (edit == nullptr) {
    ADD_FAILURE() << "no edit " << id;
    return;
  }
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, ui::FromGbk(text));
}

// Buttons are found by object name; a missing one records a failure and clicks nothing.
void Click(QWidget* window, const QString& name) {
  if (auto* button = window->findChild<QPushButton*>(name)) {
    QTest::mouseClick(button, Qt::LeftButton);
  } else {
    ADD_FAILURE() << "no button " << name.toStdString();
  }
}

}  // namespace

void AnswerLoginDialogs(std::string_view customer, std::string_view password, std::string_view role) {
  // The views are copied into strings because the callback runs later, during InitInstance, after
  // the caller's views may be gone.
  ui::testing::WhenShown("CTQLoginDialog", [customer = std::string(customer), password = std::string(password),
                                            role = std::string(role)](QWidget* window) {
    auto* login = static_cast<CTQLoginDialog*>(window);
    TypeInto(login, 1000, customer);
    TypeInto(login, 1002, password);
    if (!role.empty()) {
      auto* roles = ui::FindControl<QComboBox>(login, 1001);
      // A fatal assertion here returns only from the callback.
      ASSERT_NE(roles, nullptr);
      roles->setCurrentIndex(roles->findText(ui::FromGbk(role)));
    }
    // The code to type is read from the dialog itself, so the test never needs to know which code
    // was drawn.
    TypeInto(login, 1005, login->DrawnCode());
    Click(login, ui::ControlName(1084));
  });
  ui::testing::WhenShown("CTQCustInformation", [](QWidget* window) { Click(window, "ok"); });
  ui::testing::WhenShown("CTQLoginReport", [](QWidget* window) { Click(window, "ok"); });
}

void DisarmAnswers() { ui::testing::CancelWatches(); }

// The toolkit setup and the program folder come before the terminal object exists, because the
// terminal reads its settings as it is made.
std::unique_ptr<CQuentaraApp> StartProgramLoggedIn(const std::string& programFolder) {
  ui::LoadQtTranslations();
  ui::UseClearFocusFrames();
  platform::SetProgramFolder(programFolder);
  auto terminal = std::make_unique<CQuentaraApp>();
  if (!StartLoggedIn(*terminal)) return nullptr;
  return terminal;
}

bool StartLoggedIn(CQuentaraApp& terminal, const DemoLogin& login) {
  AnswerLoginDialogs(login.customer, login.password, login.role);
  const bool started = terminal.InitInstance();
  // Success requires all three conditions: start-up succeeded, a frame exists, and that frame is
  // visible.
  return started && terminal.Frame() != nullptr && terminal.Frame()->isVisible();
}

std::map<std::string, std::string> ConfigFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Only regular files directly in the folder are read; subfolders and their contents are
    // skipped.
    if (entry.is_regular_file()) files[entry.path().filename().string()] = FileBytes(entry.path());
  }
  return files;
}

int CountOutputLines(const CMainFrame& frame, std::string_view part) {
  const COutputViewBar* list = frame.OutputList();
  int count = 0;
  // Each line counts once however often it holds the text; a missing output list counts 0.
  for (int i = 0; list != nullptr && i < list->Count(); ++i) count += list->Line(i).find(part) != std::string::npos;
  return count;
}

bool SubmitDemoOrder(CQuentaraApp& terminal, const DemoOrder& order) {
  // The values are appended in this fixed order, position by position, which is the order
  // SubmitOrder reads them.
  const std::string_view items[] = {"",  "",  "",           order.exchange,  order.contract, "0", "0",
                                    "0", "1", order.price,  order.tradeCode, order.seat,     "0", "0",
                                    "",  "0", kDemoCustomer};
  transport::CGlobalStringList list;
  for (const std::string_view item : items) list.Append(item);
  return terminal.Orders().SubmitOrder(list);
}

bool RoundTripToBackEnd() {
  constexpr client::Operation kSystemDate{.title = "查询系统日期",
                                          .functionNo = protocol::function_no::kQuerySystemDate,
                                          .priority = 1,
                                          .singlePacket = true};
  for (int slot = 0; slot < transport::kSlotCount; ++slot) {
    // Slots without an account or without a live connection are skipped, so no logged-in account
    // counts as success.
    if (transport::TheAccountTable().FindAccountBySlot(slot) == nullptr || !transport::IsSlotConnected(slot)) continue;
    std::string message;
    // SendSyncRequest waits for the answer; null means none came, and message carries the reason.
    if (client::SendSyncRequest(kSystemDate, slot, client::OperationParameters(client::SlotAccount(slot)), message) ==
        nullptr) {
      ADD_FAILURE() << "no answer on connection " << slot << ": " << message;
      return false;
    }
  }
  return true;
}

bool HasOutputLine(const CMainFrame& frame, std::string_view part) { return CountOutputLines(frame, part) > 0; }

bool WaitForOutputLine(const CMainFrame& frame, std::string_view part, std::chrono::milliseconds timeout) {
  return ui::testing::WaitUntil([&] { return HasOutputLine(frame, part); }, timeout);
}

simbackend::ServerOptions CopiedDemoData(const std::filesystem::path& folder) {
  fs::copy(simbackend::DefaultDataFolder(), folder, fs::copy_options::recursive);
  simbackend::ServerOptions options;
  options.dataFolder = folder.string();
  return options;
}

std::string FileBytes(const std::filesystem::path& file) { return platform::ReadWholeFile(file.string()).bytes; }

bool ReplaceInFile(const std::filesystem::path& file, std::string_view from, std::string_view to) {
  std::string text = FileBytes(file);
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  return true;
}

simbackend::ServerOptions StillMarket() {
  simbackend::ServerOptions options;
  options.quoteInterval = std::chrono::milliseconds(0);
  return options;
}

void TerminalSession::SetUp() {
  // The process id keeps parallel test processes apart, and removing the folder first drops
  // anything left by an earlier run with the same id.
  folder_ = fs::temp_directory_path() / ("quentara_gui_" + std::to_string(::getpid()));
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "Config");
  fs::create_directories(folder_ / "xdg");
  ::setenv("XDG_CONFIG_HOME", (folder_ / "xdg").c_str(), 1);
  platform::SetProgramFolder(folder_.string());
  std::string error;
  server_ = simbackend::Server::Start(serverOptions_, error);
  ASSERT_NE(server_, nullptr) << error;
  const std::string ini = (folder_ / "Config" / "Configs.ini").string();
  platform::WriteIniString(ini, "TraderServerSet", "ServerCount", "1");
  platform::WriteIniString(ini, "TraderServerSet", "IP_1", "127.0.0.1");
  // The port is known only once the server runs, so the server is started before the file is
  // written.
  platform::WriteIniString(ini, "TraderServerSet", "Port_1", std::to_string(server_->Port()));
  platform::WriteIniString(ini, "TraderServerSet", "ServerName_1", "模拟后台");
}

void TerminalSession::RestartServer() {
  // Keeping the old port keeps Configs.ini valid; the old server is released before the new one
  // starts on that port.
  serverOptions_.port = server_->Port();
  server_.reset();
  std::string error;
  server_ = simbackend::Server::Start(serverOptions_, error);
  ASSERT_NE(server_, nullptr) << error;
}

void TerminalSession::TearDown() {
  DisarmAnswers();
  server_.reset();
  platform::SetProgramFolder("");
  fs::remove_all(folder_);
}

void LoggedInSession::SetUp() {
  TerminalSession::SetUp();
  // A fatal failure in the base SetUp, such as the server not starting, leaves no terminal to
  // make.
  if (HasFatalFailure()) return;
  BeforeStart();
  terminal_ = std::make_unique<CQuentaraApp>();
  ASSERT_TRUE(StartLoggedIn(*terminal_));
  frame_ = terminal_->Frame();
}

void LoggedInSession::TearDown() {
  DisarmAnswers();
  // The frame is closed only if start-up produced one; the terminal goes before the base TearDown
  // stops the server and deletes the folder.
  if (frame_ != nullptr) frame_->CloseFromTray();
  terminal_.reset();
  TerminalSession::TearDown();
}

}  // namespace shell::testing
