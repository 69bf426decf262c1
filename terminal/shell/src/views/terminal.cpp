#include "shell/views/terminal.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "client/investor_service.h"
#include "client/notice_operations.h"
#include "client/operation_frame.h"
#include "client/quote_subscription.h"
#include "client/session_operations.h"
#include "client/settlement_operations.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "engine_prompt.h"
#include "exchange_clock_sources.h"
#include "gridctl/views/register_views.h"
#include "marketviews/views/register_views.h"
#include "order_module/order_module.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/question.h"
#include "platform/whole_file.h"
#include "program_title.h"
#include "quotes/quote_object.h"
#include "shell/settlement.h"
#include "shell/views/login_dialog.h"
#include "shell/views/main_frame.h"
#include "shell/views/settings_pages.h"
#include "shell/views/settings_sheet.h"
#include "shell/views/startup_dialogs.h"
#include "tradeviews/views/register_views.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"
#include "ui/context_menus.h"
#include "ui/message_box.h"

namespace shell {
namespace {

// The grids' sort and filter menu, which they ask for by name.
std::unique_ptr<QMenu> FilterMenu() {
  auto menu = std::make_unique<QMenu>();
  ui::AddCommand(menu.get(), 61508, "&S升序");
  ui::AddCommand(menu.get(), 61509, "&O降序");
  ui::AddCommand(menu.get(), 61510, "&F设置过滤...");
  ui::AddCommand(menu.get(), 61511, "&C清除过滤");
  return menu;
}

}  // namespace

std::string ProgramVersionText(int major, int minor, int build, int revision) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%04d%04d.1", major, minor, build, revision);
  return text;
}

CQuentaraApp::CQuentaraApp()
    : settings_([this](std::vector<VarietyContract>& contracts) {
        transport::CxDataSet rows;
        if (!engine::EngineQueryContracts(engine_, rows, true)) return false;
        for (std::size_t i = 0; i < rows.GetCount(); ++i) {
          const std::span<const std::uint8_t> value = rows.GetValue(i);
          if (value.size() < sizeof(engine::ContractRow)) continue;
          engine::ContractRow row;
          std::memcpy(&row, value.data(), sizeof row);
          const auto text = [](const auto& field) { return std::string(engine::Text(field)); };
          contracts.push_back({text(row.szVarietyName), text(row.szVarietyCode), text(row.szContractCode),
                               text(row.szExchangeCode), text(row.szExchangeName), text(row.szMinPriceStep)});
        }
        return true;
      }),
      registryStore_(kRegistryKey),
      sounds_([](std::string_view line) { transport::WriteLogLine(transport::kLogNote, std::string(line).c_str()); }),
      subscriptions_(client::QuoteSubscriptionSender()),
      guiCallbacks_(engine_, quotes::TheQuoteObject()),
      orderLookup_(engine_),
      pump_(engine_, subscriptions_, {.orders = &orderLookup_, .orderStates = &order_module::TheOrderModule()}),
      orderSettings_(settings_.records.orders, settings_.records.varieties),
      orderSubmission_(order_module::TheOrderModule(), orderSettings_),
      lifecycle_(*this) {
  client::InstallShellServices(this);
  // Damaged and refused files of the user, told in the output pane (kept
  // until the frame shows it) and in the log. The log's line is written from
  // the event loop: the log tells of its own files while it holds its lock.
  platform::SetFileNoteListener([this](std::string_view text) {
    AppendOutputLine(text, client::kFailureLine);
    if (qApp == nullptr) return;
    QMetaObject::invokeMethod(
        qApp, [line = std::string(text)] { transport::WriteLogLine(transport::kLogNote, line.c_str()); },
        Qt::QueuedConnection);
  });
  gridctl::RegisterViews(factories_);
  marketviews::RegisterViews(factories_);
  tradeviews::RegisterViews(factories_);
  RegisterSettingsPages(
      {.engine = &engine_, .groups = &quotes::TheQuoteObject(), .layouts = &registryStore_, .sounds = &sounds_});
}

CQuentaraApp::~CQuentaraApp() {
  // The frame works with what this owns: it goes first.
  delete frame_;
  ClearSettingsPages();
  lifecycle_.Shutdown();
  quitSignals_.reset();
  quotes::TheQuoteObject().SetQuoteSubscriber(nullptr);
  client::InstallShellServices(nullptr);
  platform::SetFileNoteListener({});
}

bool CQuentaraApp::InitInstance() {
  quitSignals_ = std::make_unique<ui::QuitSignals>([this] { OnQuitSignal(); });
  return lifecycle_.Start();
}

void CQuentaraApp::OnQuitSignal() {
  if (frame_ != nullptr) {
    frame_->QuitWithoutAsking();
    return;
  }
  quitRequested_ = true;
  ui::CloseModalWindows();
}

bool CQuentaraApp::InitialiseToolkit() {
  if (QApplication::instance() == nullptr) return false;
  questions_ = std::make_shared<ui::QuestionBridge>([this](const ui::Question& question) {
    if (frame_ != nullptr && !frame_->WaitWhileLocked()) return ui::DecliningAnswer(question.buttons);
    return ui::RunMessageBox(frame_, question.text, question.caption, question.buttons, question.icon);
  });
  platform::SetMessageHandler([this](std::string_view text, std::string_view caption) {
    Ask(text, caption.empty() ? std::string_view(kProgramTitle) : caption, ui::Buttons::kOk, ui::BoxIcon::kNone);
  });
  return true;
}

ui::Answer CQuentaraApp::Ask(std::string_view text, std::string_view caption, ui::Buttons buttons, ui::BoxIcon icon) {
  if (questions_ == nullptr) return ui::DecliningAnswer(buttons);
  return questions_->Ask({std::string(text), std::string(caption), buttons, icon});
}

// Threads that shut-down joins may wait on a question: the wait ends here,
// and later questions are declined.
void CQuentaraApp::StopQuestions() {
  if (questions_ != nullptr) questions_->Stop();
}

bool CQuentaraApp::OpenLog() { return transport::OpenProgramLog(); }
void CQuentaraApp::CloseLog() { transport::CloseProgramLog(); }

bool CQuentaraApp::ReadFileVersionText(std::string& version) {
  version = version_ = shell::ProgramVersionText(QUENTARA_VERSION_MAJOR, QUENTARA_VERSION_MINOR, QUENTARA_VERSION_BUILD,
                                                 QUENTARA_VERSION_REVISION);
  return true;
}

void CQuentaraApp::WriteLog(int type, const std::string& text) { transport::WriteLogLine(type, text.c_str()); }

// The order module's questions (asked on the GUI thread by its delivery and
// the order submission) are Yes/No boxes over the main frame once it is
// there.
void CQuentaraApp::StartOrderModule() {
  platform::SetQuestionHandler([this](std::string_view question, std::string_view caption) {
    return Ask(question, caption.empty() ? std::string_view(kProgramTitle) : caption, ui::Buttons::kYesNo,
               ui::BoxIcon::kQuestion) == ui::Answer::kYes;
  });
  if (!order_module::StartOrderModule()) WriteLog(transport::kLogNote, "启动委托线程失败。");
}

// The thread goes first: a question it waits on ends with the stop, and none
// is asked after the handler is gone.
void CQuentaraApp::StopOrderModule() {
  StopQuestions();
  order_module::StopOrderModule();
  platform::SetQuestionHandler(nullptr);
}

bool CQuentaraApp::StartCommunication(std::string& message) { return transport::StartCommunication(version_, message); }

void CQuentaraApp::CloseConnections() {
  transport::CloseConnections();
  // A log-out still waiting has ended with its connection.
  if (logoutThread_.joinable()) logoutThread_.join();
}

void CQuentaraApp::StopCommunication() {
  transport::StopCommunication();
  // A key query of the investor page still waiting has ended with the
  // connections.
  client::StopInvestorServiceThread();
}

bool CQuentaraApp::RunLoginDialog() {
  LoginServices services{
      [](std::string& message, const client::LoginRequest& request) { return client::Login(message, request); },
      [this](int type, const std::string& text) { WriteLog(type, text); },
      [this] {
        const std::string& file = settings_.traderServer.IniPath();
        const std::string note = settings_.FileNote(file);
        return note.empty() ? platform::ReadingFaultText(file) : note;
      },
      settings_.traderServer.IniPath()};
  CTQLoginDialog dialog(nullptr, settings_, client::TheConfigRegistry(), services,
                        [](QWidget* parent, const std::string& caption, int mask) {
                          SettingsSheet sheet(parent, caption, mask, client::TheConfigRegistry());
                          sheet.exec();
                        });
  return dialog.exec() == QDialog::Accepted;
}

bool CQuentaraApp::StartEngine(std::string& message) {
  engine::EngineCallbacks callbacks;
  callbacks.sendSync = transport::ExecuteRequest;
  callbacks.sendAsync = transport::PostRequest;
  callbacks.log = [](int level, const char* text) { transport::WriteLogLine(level, text); };
  callbacks.nextSequenceNo = transport::GetNextSequenceNo;
  guiCallbacks_.BindTo(callbacks);
  const std::string machine = transport::LocalMachineAddress();
  if (!engine_.Start({.machineAddress = machine,
                      .requestPrefix = client::kReservedLeadingText,
                      .applicationTag = client::kApplicationTag,
                      .accounts = &transport::TheAccountTable(),
                      .loginType = transport::GetLoginType()},
                     std::move(callbacks))) {
    message = kEngineFailedText;
    return false;
  }
  transport::SetConnectionStateHook(
      [this](int connection, int flag, int state) { engine_.OnConnectionState(state, flag, connection); });
  client::InstallOperationEngine(&engine_);
  quotes::TheQuoteObject().SetQuoteSubscriber(&subscriptions_);
  if (questions_ != nullptr) engine_.SetUserPrompt(MakeEnginePrompt(questions_));
  return true;
}

void CQuentaraApp::StopEngine() {
  StopQuestions();
  transport::SetConnectionStateHook(nullptr);
  engine_.Stop();
  engine_.SetQuoteConnectionIndex(-1);
  client::InstallOperationEngine(nullptr);
  // The contract groups are saved with the end of the session; no quote
  // subscription goes out any more.
  quotes::TheQuoteObject().StopWatching();
}

bool CQuentaraApp::QueryQuoteServers(client::QuoteServerInfo& info, std::string& message) {
  return client::QueryQuoteServerInfo(info, message);
}

std::optional<client::QuoteServerRow> CQuentaraApp::ChosenGateway() {
  const client::GatewayRow* row = settings_.records.traderServers.SelectedGateway();
  if (row == nullptr) return std::nullopt;
  return client::QuoteServerRow{std::string(row->Address()), row->Port()};
}

const transport::AccountRecord* CQuentaraApp::TradingAccount() const {
  return transport::TheAccountTable().FindAccountBySlot(0);
}

void CQuentaraApp::ShowCustInformationDialog() {
  const transport::AccountRecord* account = TradingAccount();
  if (account == nullptr) return;
  const CustomerInformation texts = DescribeCustomer(*account, transport::GetLoginType(), [](std::string& notices) {
    std::string message;
    return client::QueryImportantNotices(notices, message);
  });
  CustomerInfoDialog dialog(nullptr, texts);
  dialog.exec();
}

bool CQuentaraApp::ConfirmSettlementStatement() {
  const transport::AccountRecord* account = TradingAccount();
  if (account == nullptr) return true;
  StatementServices services;
  services.query = [account](std::vector<std::string>& lines, std::string& message) {
    transport::CxDataSet rows;
    if (!client::QuerySettlementStatement(transport::FieldText(account->key.customerNo), "", "1", rows, message))
      return false;
    lines = client::StatementLines(rows);
    return true;
  };
  services.showReport = [](const std::vector<std::string>& lines) {
    StatementDialog dialog(nullptr, lines);
    return dialog.exec() == QDialog::Accepted;
  };
  services.confirm = [](std::string& message) { return client::ConfirmSettlementStatement(message); };
  services.log = [this](int type, const std::string& text) { WriteLog(type, text); };
  services.message = [](const std::string& text, const std::string& caption) {
    ui::ShowMessageBox(nullptr, text, caption);
  };
  return ConfirmSettlementStatementAtLogin(*account, transport::GetLoginType(), services);
}

bool CQuentaraApp::LoginQuoteGateway(const client::QuoteServerInfo& info, std::string& message) {
  return client::LoginQuoteGateway(message, info);
}

bool CQuentaraApp::FirstLoginOfTheDay() {
  const transport::AccountRecord* account = TradingAccount();
  return account != nullptr && account->Field(9) != account->Field(11);
}

void CQuentaraApp::StartInvestorServicePage() { client::StartInvestorServiceThread(client::InvestorServiceSite()); }

bool CQuentaraApp::CreateMainFrame() {
  registryStore_.CheckFile();
  if (const std::string fault = registryStore_.SavingFault(); !fault.empty()) platform::NoteFileFault(fault);
  if (registryStore_.GetInt(kFrameSettingsSection, "ApplicationLook", -1) == -1) {
    ui::ImportRegistryFile(platform::ProgramFolder() + "/Quentara.reg", registryStore_);
  }
  const transport::AccountRecord* account = TradingAccount();
  FrameContext context;
  context.settings = &settings_;
  context.registry = &client::TheConfigRegistry();
  context.registryStore = &registryStore_;
  context.output = &output_;
  context.clocks = &clocks_;
  context.clockSources = MakeClockSources(engine_);
  context.sounds = &sounds_;
  if (account != nullptr) {
    context.customerNo = transport::FieldText(account->key.customerNo);
    context.customerName = std::string(account->Field(5));
  }
  context.password = [] {
    transport::AccountKey key;
    transport::TheAccountTable().CopyAccountKeyBySlot(0, key);
    return std::string(transport::FieldText(key.password));
  };
  context.processReceiveQueue = [this] { return pump_.ProcessReceiveQueue(); };
  context.watchArrivals = [](std::function<void()> wake) {
    transport::TheResultQueue().SetArrivalHook(std::move(wake));
  };
  context.deliverOrderResults = [] { order_module::DeliverOrderModuleResults(); };
  context.shutdown = [this] { lifecycle_.Shutdown(); };
  context.everySecond = [this] { ShowAnswering(); };
  context.views = {.engine = &engine_,
                   .quotes = &quotes::TheQuoteObject(),
                   .orders = &orderSubmission_,
                   .orderModule = &order_module::TheOrderModule(),
                   .orderSettings = &orderSettings_,
                   .settings = &client::TheConfigRegistry(),
                   .registry = &registryStore_,
                   .role = transport::GetLoginType(),
                   .customerNo = context.customerNo,
                   .customerName = context.customerName,
                   .output = [this](int type, std::string_view text) { AppendOutputLine(text, type); },
                   .receivers = nullptr};
  context.factories = &factories_;
  frame_ = new CMainFrame(std::move(context));
  // The program ends with its main window, not with the last window shown
  // (the frame may be hidden in the tray while a prompt closes).
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(frame_, &QObject::destroyed, [this] {
    frame_ = nullptr;
    QCoreApplication::quit();
  });
  frame_->show();
  ui::TheContextMenus().Register("过滤菜单", FilterMenu);
  return true;
}

void CQuentaraApp::Logout() {
  // Nobody is asked anything any more: the program ends.
  StopQuestions();
  loggedOut_ = false;
  logoutThread_ = std::thread([this] {
    client::Logout();
    loggedOut_ = true;
  });
  if (!ui::KeepPaintingUntil([this] { return loggedOut_.load(); }, kLogoutBound)) {
    WriteLog(transport::kLogNote, "客户录出" + std::to_string(kLogoutBound.count()) + "毫秒内未完成，不再等待。");
  }
}

void CQuentaraApp::ShowMessage(const std::string& text) { ui::ShowMessageBox(frame_, text, kProgramTitle); }

}  // namespace shell
