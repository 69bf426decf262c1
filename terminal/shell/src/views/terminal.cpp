/*
 * Runs the terminal's desktop application. CQuentaraApp owns the engine, the settings, the
 * registry store, the quote subscriptions, the receive pump, the order settings and the main
 * frame, and it hooks them into the transport, the back-end client and the order module through
 * callbacks and global installers. InitInstance arms the quit signals and then hands over to
 * lifecycle_, which is built over this object and drives the start-up steps defined here. frame_
 * stays null until CreateMainFrame runs and goes back to null when the frame is destroyed, so
 * every call that forwards to the frame checks it first. Questions from the engine, the order
 * module and the platform all pass through one QuestionBridge, and StopQuestions ends that bridge
 * before shut-down.
 */
#include "shell/views/terminal.h"

#include <QApplication>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "client/account_queries.h"
#include "client/investor_service.h"
#include "client/notice_operations.h"
#include "client/operation_frame.h"
#include "client/quote_subscription.h"
#include "client/session_operations.h"
#include "client/settlement_operations.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/user_prompt.h"
#include "gridctl/views/register_views.h"
#include "marketviews/views/register_views.h"
#include "order_module/order_module.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/message.h"
#include "platform/question.h"
#include "platform/separated_fields.h"
#include "platform/whole_file.h"
#include "program_title.h"
#include "quotes/quote_object.h"
#include "shell/frame_routing.h"
#include "shell/settlement.h"
#include "shell/views/login_dialog.h"
#include "shell/views/main_frame.h"
#include "shell/views/settings_pages.h"
#include "shell/views/settings_sheet.h"
#include "shell/views/startup_dialogs.h"
#include "tradeviews/views/register_views.h"
#include "transport/account_table.h"
#include "transport/program_log.h"
#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"
#include "ui/context_menus.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"
#include "ui/order_form.h"

namespace shell {
namespace {

// Views the bytes as text and drops every trailing NUL. For example, bytes "AB\0\0" give "AB", and
// a value of only NULs gives an empty view. The view points into value, so it is valid only while
// those bytes live.
std::string_view TextOf(std::span<const std::uint8_t> value) {
  std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

// The texts of a nested row list entry.
std::vector<std::string> RowTexts(std::span<const std::uint8_t> entry) {
  const transport::CxDataSetView row(entry);
  std::vector<std::string> texts;
  // Each value of the nested row becomes its own string, trimmed by TextOf. The strings are
  // copies, so they outlive entry.
  for (std::size_t i = 0; i < row.GetCount(); ++i) texts.emplace_back(TextOf(row.GetValue(i)));
  return texts;
}

// Copies a fixed-size char field up to its first NUL, or all N chars when there is none. strnlen
// keeps the read inside the array. For example, a char[8] holding "IF" and six NULs gives "IF".
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Maps the engine's button set to the dialog's. A value outside the listed enumerators falls
// through to a plain OK box.
ui::Buttons ButtonsOf(engine::PromptButtons buttons) {
  switch (buttons) {
    case engine::PromptButtons::kOk: return ui::Buttons::kOk;
    case engine::PromptButtons::kYesNo: return ui::Buttons::kYesNo;
    case engine::PromptButtons::kOkCancel: return ui::Buttons::kOkCancel;
    case engine::PromptButtons::kRetryCancel: return ui::Buttons::kRetryCancel;
    case engine::PromptButtons::kAbortRetryIgnore: return ui::Buttons::kAbortRetryIgnore;
  }
  return ui::Buttons::kOk;
}

// A value outside the listed enumerators gives no icon.
ui::BoxIcon IconOf(engine::PromptIcon icon) {
  switch (icon) {
    case engine::PromptIcon::kNone: return ui::BoxIcon::kNone;
    case engine::PromptIcon::kQuestion: return ui::BoxIcon::kQuestion;
    case engine::PromptIcon::kStop: return ui::BoxIcon::kStop;
  }
  return ui::BoxIcon::kNone;
}

// An answer outside the listed enumerators is reported to the engine as Cancel.
engine::PromptAnswer AnswerOf(ui::Answer answer) {
  switch (answer) {
    case ui::Answer::kOk: return engine::PromptAnswer::kOk;
    case ui::Answer::kCancel: return engine::PromptAnswer::kCancel;
    case ui::Answer::kYes: return engine::PromptAnswer::kYes;
    case ui::Answer::kNo: return engine::PromptAnswer::kNo;
    case ui::Answer::kRetry: return engine::PromptAnswer::kRetry;
    case ui::Answer::kAbort: return engine::PromptAnswer::kAbort;
    case ui::Answer::kIgnore: return engine::PromptAnswer::kIgnore;
  }
  return engine::PromptAnswer::kCancel;
}

// The engine's questions on condition orders, in message boxes with the
// application's title and the buttons the engine asks for.
class EnginePrompt final : public engine::UserPrompt {
 public:
  // The bridge is shared, so it stays alive for as long as the engine holds this prompt, even
  // after the application resets its own pointer.
  explicit EnginePrompt(std::shared_ptr<ui::QuestionBridge> questions) : questions_(std::move(questions)) {}

  // The caption is always the program title. The call returns whatever answer the bridge produces,
  // translated back into the engine's terms.
  engine::PromptAnswer Ask(const engine::UserQuestion& question) override {
    return AnswerOf(
        questions_->Ask({question.text, kProgramTitle, ButtonsOf(question.buttons), IconOf(question.icon)}));
  }

 private:
  std::shared_ptr<ui::QuestionBridge> questions_;
};

// The grids' sort and filter menu, which they ask for by name.
std::unique_ptr<QMenu> FilterMenu() {
  // A fresh menu is built on every request, and the caller owns it.
  auto menu = std::make_unique<QMenu>();
  ui::AddCommand(menu.get(), 61508, "&S升序");
  ui::AddCommand(menu.get(), 61509, "&O降序");
  ui::AddCommand(menu.get(), 61510, "&F设置过滤...");
  ui::AddCommand(menu.get(), 61511, "&C清除过滤");
  return menu;
}

}  // namespace

// Build and revision are zero-padded to four digits, and ".1" is always appended. For example, (3,
// 1, 25, 7) gives "3.1.00250007.1". snprintf cuts the text at the 64-byte buffer.
std::string ProgramVersionText(int major, int minor, int build, int revision) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%04d%04d.1", major, minor, build, revision);
  return text;
}

// Members are initialised in their declaration order in the class, not in the order of this list.
// pump_, orderSettings_ and orderSubmission_ read members listed before them. The settings'
// contract loader returns false when the engine query fails.
CQuentaraApp::CQuentaraApp()
    : settings_([this](std::vector<VarietyContract>& contracts) {
        transport::CxDataSet rows;
        if (!engine::EngineQueryContracts(engine_, rows, true)) return false;
        for (std::size_t i = 0; i < rows.GetCount(); ++i) {
          const std::span<const std::uint8_t> value = rows.GetValue(i);
          // Rows shorter than ContractRow are skipped rather than read past their end.
          if (value.size() < sizeof(engine::ContractRow)) continue;
          engine::ContractRow row;
          // The row is copied into an aligned local instead of being read in place from the byte
          // buffer.
          std::memcpy(&row, value.data(), sizeof row);
          contracts.push_back({Field(row.szVarietyName), Field(row.szVarietyCode), Field(row.szContractCode),
                               Field(row.szExchangeCode), Field(row.szExchangeName), Field(row.szMinPriceStep)});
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
  // Registers this object as the shell services. The destructor undoes this with nullptr.
  client::InstallShellServices(this);
  // Damaged and refused files of the user, told in the output pane (kept
  // until the frame shows it) and in the log. The log's line is written from
  // the event loop: the log tells of its own files while it holds its lock.
  platform::SetFileNoteListener([this](std::string_view text) {
    AppendOutputLine(text, client::kFailureLine);
    // Before QApplication exists, or after it is gone, only the output pane gets the line.
    if (qApp == nullptr) return;
    // The lambda captures a copy of the text, because the view may be gone by the time the queued
    // call runs.
    QMetaObject::invokeMethod(
        qApp, [line = std::string(text)] { transport::WriteLogLine(transport::kLogNote, line.c_str()); },
        Qt::QueuedConnection);
  });
  // The view factories collected here are handed to the main frame in CreateMainFrame.
  gridctl::RegisterViews(factories_);
  marketviews::RegisterViews(factories_);
  tradeviews::RegisterViews(factories_);
  // The settings pages keep pointers to members of this object. ClearSettingsPages drops them in
  // the destructor before those members go.
  RegisterSettingsPages(
      {.engine = &engine_, .groups = &quotes::TheQuoteObject(), .layouts = &registryStore_, .sounds = &sounds_});
}

CQuentaraApp::~CQuentaraApp() {
  // The frame works with what this owns: it goes first.
  delete frame_;
  // Drops the pages' pointers to engine_, registryStore_ and sounds_.
  ClearSettingsPages();
  lifecycle_.Shutdown();
  // Resetting quitSignals_ means no later signal can reach OnQuitSignal on an object that is being
  // destroyed.
  quitSignals_.reset();
  // The quote object is a global that outlives this one, so its pointer to subscriptions_ is
  // cleared here.
  quotes::TheQuoteObject().SetQuoteSubscriber(nullptr);
  // These unregister the global hooks that capture this object.
  client::InstallShellServices(nullptr);
  platform::SetFileNoteListener({});
}

bool CQuentaraApp::InitInstance() {
  // The quit signals are armed before the start-up runs. A signal that arrives during the start-up
  // dialogs sets quitRequested_ and closes the modal windows.
  quitSignals_ = std::make_unique<ui::QuitSignals>([this] { OnQuitSignal(); });
  return lifecycle_.Start();
}

void CQuentaraApp::OnQuitSignal() {
  // Once the frame exists, a quit signal closes it at once without a confirmation.
  if (frame_ != nullptr) {
    frame_->QuitWithoutAsking();
    return;
  }
  quitRequested_ = true;
  // Closing the modal windows makes the exec of the current start-up dialog return.
  ui::CloseModalWindows();
}

bool CQuentaraApp::InitialiseToolkit() {
  // Returns false, and installs nothing, when no QApplication has been created.
  if (QApplication::instance() == nullptr) return false;
  questions_ = std::make_shared<ui::QuestionBridge>([this](const ui::Question& question) {
    // While the frame is locked and WaitWhileLocked returns false, the question is not shown. The
    // declining answer for its buttons is returned instead.
    if (frame_ != nullptr && !frame_->WaitWhileLocked()) return ui::DecliningAnswer(question.buttons);
    // Before the frame exists, frame_ is null and the box has no parent.
    return ui::RunMessageBox(frame_, question.text, question.caption, question.buttons, question.icon);
  });
  platform::SetMessageHandler([this](std::string_view text, std::string_view caption) {
    // Platform messages become OK boxes. An empty caption takes the program title.
    Ask(text, caption.empty() ? std::string_view(kProgramTitle) : caption, ui::Buttons::kOk, ui::BoxIcon::kNone);
  });
  return true;
}

ui::Answer CQuentaraApp::Ask(std::string_view text, std::string_view caption, ui::Buttons buttons, ui::BoxIcon icon) {
  // Before InitialiseToolkit has succeeded, every question gets the declining answer for its
  // buttons.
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
  // version_ is set only here, and StartCommunication sends it. Always returns true.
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
    // Returns true only when the user answers Yes.
    return Ask(question, caption.empty() ? std::string_view(kProgramTitle) : caption, ui::Buttons::kYesNo,
               ui::BoxIcon::kQuestion) == ui::Answer::kYes;
  });
  // A failure is only logged; the start-up goes on.
  if (!order_module::StartOrderModule()) WriteLog(transport::kLogNote, "启动委托线程失败。");
}

// The thread goes first: a question it waits on ends with the stop, and none
// is asked after the handler is gone.
void CQuentaraApp::StopOrderModule() {
  StopQuestions();
  order_module::StopOrderModule();
  platform::SetQuestionHandler(nullptr);
}

// Sends version_, so ReadFileVersionText has to run before this call.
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
  // The login dialog gets four services: the client login, the log writer, a fault text for the
  // trader server's ini file, and that file's path.
  LoginServices services{
      [](std::string& message, const client::LoginRequest& request) { return client::Login(message, request); },
      [this](int type, const std::string& text) { WriteLog(type, text); },
      [this] {
        const std::string& file = settings_.traderServer.IniPath();
        const std::string note = settings_.FileNote(file);
        // The settings' own note on the file comes first. If there is none, a generic
        // reading-fault text for the path is used.
        return note.empty() ? platform::ReadingFaultText(file) : note;
      },
      settings_.traderServer.IniPath()};
  CTQLoginDialog dialog(nullptr, settings_, client::TheConfigRegistry(), services,
                        [](QWidget* parent, const std::string& caption, int mask) {
                          SettingsSheet sheet(parent, caption, mask, client::TheConfigRegistry());
                          sheet.exec();
                        });
  // Returns true only when the dialog is accepted.
  return dialog.exec() == QDialog::Accepted;
}

bool CQuentaraApp::StartEngine(std::string& message) {
  engine::EngineCallbacks callbacks;
  // Engine requests go out through the transport, both synchronous and posted. guiCallbacks_ then
  // adds its own callbacks to the same set.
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
    // If the engine fails to start, nothing below is installed and the caller gets
    // kEngineFailedText.
    message = kEngineFailedText;
    return false;
  }
  transport::SetConnectionStateHook(
      [this](int connection, int flag, int state) { engine_.OnConnectionState(state, flag, connection); });
  client::InstallOperationEngine(&engine_);
  quotes::TheQuoteObject().SetQuoteSubscriber(&subscriptions_);
  // Without a question bridge, the engine gets no prompt.
  if (questions_ != nullptr) engine_.SetUserPrompt(std::make_shared<EnginePrompt>(questions_));
  return true;
}

void CQuentaraApp::StopEngine() {
  // Undoes StartEngine in reverse. Questions are stopped first, and the state hook is removed
  // before the engine stops.
  StopQuestions();
  transport::SetConnectionStateHook(nullptr);
  engine_.Stop();
  // An index of -1 makes ShowAnswering skip the quote slot.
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
  // Returns nothing when no gateway is selected. Otherwise it copies the gateway's address and
  // port.
  if (row == nullptr) return std::nullopt;
  return client::QuoteServerRow{std::string(row->Address()), row->Port()};
}

const transport::AccountRecord* CQuentaraApp::TradingAccount() const {
  // The trading account is the one in slot 0. The result is null when that slot is empty, and
  // every caller checks for that.
  return transport::TheAccountTable().FindAccountBySlot(0);
}

void CQuentaraApp::ShowCustInformationDialog() {
  const transport::AccountRecord* account = TradingAccount();
  // Without an account, no dialog is shown.
  if (account == nullptr) return;
  const CustomerInformation texts = DescribeCustomer(*account, transport::GetLoginType(), [](std::string& notices) {
    std::string message;
    // The message text from the notice query is discarded.
    return client::QueryImportantNotices(notices, message);
  });
  CustomerInfoDialog dialog(nullptr, texts);
  dialog.exec();
}

bool CQuentaraApp::ConfirmSettlementStatement() {
  const transport::AccountRecord* account = TradingAccount();
  // Without an account there is nothing to confirm, so the start-up goes on.
  if (account == nullptr) return true;
  StatementServices services;
  // The lambda keeps a pointer to the account-table record, which has to stay valid while the
  // services run.
  services.query = [account](std::vector<std::string>& lines, std::string& message) {
    transport::CxDataSet rows;
    if (!client::QuerySettlementStatement(Field(account->key.customerNo), "", "1", rows, message)) return false;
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
  // Returns false without an account. Otherwise returns true when account fields 9 and 11 differ.
  return account != nullptr && account->Field(9) != account->Field(11);
}

void CQuentaraApp::StartInvestorServicePage() { client::StartInvestorServiceThread(client::InvestorServiceSite()); }

bool CQuentaraApp::CreateMainFrame() {
  registryStore_.CheckFile();
  // A saving fault is reported through the file-note listener, so it shows up in the output pane
  // and in the log.
  if (const std::string fault = registryStore_.SavingFault(); !fault.empty()) platform::NoteFileFault(fault);
  // When the store has no ApplicationLook value (the -1 default), the registry file from the
  // program folder is imported into the store.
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
  context.clockSources = MakeClockSources();
  context.sounds = &sounds_;
  context.role = transport::GetLoginType();
  if (account != nullptr) {
    context.customerNo = Field(account->key.customerNo);
    context.customerName = std::string(account->Field(5));
  }
  // The password is read from slot 0 each time it is asked for. The context never holds a copy.
  context.password = [] {
    transport::AccountKey key;
    transport::TheAccountTable().CopyAccountKeyBySlot(0, key);
    return Field(key.password);
  };
  context.processReceiveQueue = [this] { return pump_.ProcessReceiveQueue(); };
  // The arrival hook on the result queue calls the frame's wake function whenever a result
  // arrives.
  context.watchArrivals = [](std::function<void()> wake) {
    transport::TheResultQueue().SetArrivalHook(std::move(wake));
  };
  context.deliverOrderResults = [] { order_module::DeliverOrderModuleResults(); };
  context.shutdown = [this] { lifecycle_.Shutdown(); };
  // Each second, the answering state of the connections is checked.
  context.everySecond = [this] { ShowAnswering(); };
  context.views = {.engine = &engine_,
                   .quotes = &quotes::TheQuoteObject(),
                   .orders = &orderSubmission_,
                   .orderModule = &order_module::TheOrderModule(),
                   .orderSettings = &orderSettings_,
                   .settings = &client::TheConfigRegistry(),
                   .registry = &registryStore_,
                   .role = context.role,
                   .customerNo = context.customerNo,
                   .customerName = context.customerName,
                   .output = [this](int type, std::string_view text) { AppendOutputLine(text, type); },
                   .receivers = nullptr};
  context.factories = &factories_;
  // frame_ is owned here. It is deleted in the destructor, and also cleared when Qt destroys the
  // frame itself.
  frame_ = new CMainFrame(std::move(context));
  // The program ends with its main window, not with the last window shown
  // (the frame may be hidden in the tray while a prompt closes).
  QApplication::setQuitOnLastWindowClosed(false);
  // Once the frame is gone, frame_ is null and the event loop ends. This also happens on the
  // delete in the destructor.
  QObject::connect(frame_, &QObject::destroyed, [this] {
    frame_ = nullptr;
    QCoreApplication::quit();
  });
  frame_->show();
  // The grids ask for the menu by this name. Registering the factory creates no menu yet.
  ui::TheContextMenus().Register("过滤菜单", FilterMenu);
  return true;
}

void CQuentaraApp::Logout() {
  // Nobody is asked anything any more: the program ends.
  StopQuestions();
  // The flag is reset before the thread starts, so a logout from an earlier run cannot end the
  // wait.
  loggedOut_ = false;
  // The logout runs on its own thread so the window keeps painting while it waits.
  logoutThread_ = std::thread([this] {
    client::Logout();
    loggedOut_ = true;
  });
  // If the wait runs past kLogoutBound, a note is logged and the thread is left running.
  // CloseConnections joins it later.
  if (!ui::KeepPaintingUntil([this] { return loggedOut_.load(); }, kLogoutBound)) {
    WriteLog(transport::kLogNote, "客户录出" + std::to_string(kLogoutBound.count()) + "毫秒内未完成，不再等待。");
  }
}

// Before the frame exists, the box has no parent.
void CQuentaraApp::ShowMessage(const std::string& text) { ui::ShowMessageBox(frame_, text, kProgramTitle); }

int CQuentaraApp::AppendOutputLine(std::string_view text, int lineType) {
  // Each line is stamped with the local time before it goes to the output pane. The result is
  // always 1.
  output_.PushOutputLine(lineType, StampOutputLine(platform::LocalNow(), text));
  return 1;
}

void CQuentaraApp::ShowConnectionState(int state, int slot) {
  // Slots outside 0 to kSlotCount - 1 are ignored.
  if (slot < 0 || slot >= transport::kSlotCount) return;
  SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
  shown.state = state;
  shown.answering = transport::IsSlotAnswering(slot);
  ShowSlot(slot);
}

void CQuentaraApp::ShowAnswering() {
  // Only slot 0 and the quote connection are checked, and a slot of -1 is skipped. If the quote
  // index is 0, slot 0 is checked twice, but the second pass sees no change.
  for (const int slot : {0, engine_.QuoteConnectionIndex()}) {
    if (slot < 0 || slot >= transport::kSlotCount) continue;
    SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
    const bool answering = transport::IsSlotAnswering(slot);
    // Only a change in the answering flag counts. The slot is redrawn only when its recorded state
    // is 1.
    if (answering == shown.answering) continue;
    shown.answering = answering;
    // A connection that is not up says that rather.
    if (shown.state == 1) ShowSlot(slot);
  }
}

void CQuentaraApp::ShowSlot(int slot) {
  // The slot has to be in range; both callers check it first.
  const SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
  const ConnectionDisplay display =
      DescribeConnectionState(shown.state, slot, engine_.QuoteConnectionIndex(), shown.answering);
  // The description decides whether anything is shown at all. A pane of 0 means only the output
  // line is written, with no status pane.
  if (!display.shown) return;
  AppendOutputLine(display.line, client::kConnectionLine);
  if (frame_ != nullptr && display.pane != 0) frame_->SetPaneText(display.pane, display.paneText, true);
}

void CQuentaraApp::OnContractsReady() {
  if (frame_ != nullptr) frame_->OnContractsReady();
}

// Pushes reach the shell only through the frame's pump: the frame is there.
void CQuentaraApp::ShowPushedMessageBox(std::string_view text) {
  if (frame_ != nullptr) frame_->PostMessageBox(text);
}

void CQuentaraApp::OnTableChanged(const engine::TableChangeRecord& record) {
  if (frame_ != nullptr) frame_->OnTableChanged(record);
}

bool CQuentaraApp::OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag) {
  // Without a frame the request is reported as not handled.
  return frame_ != nullptr && frame_->OnAsyncRequestDone(record, handlerTag);
}

void CQuentaraApp::OnOrderResults(const transport::CGlobalStringList& result) {
  // Items: caller tag, failure flag, the handle of the message list (the
  // order module's, readable only during this call), prompt.
  if (result.GetCount() < 3) return;
  const transport::CxDataSet* messages = order_module::TheOrderModule().DeliveredMessages(result.GetAt(2));
  if (messages == nullptr) return;
  ui::OrderResult shown;
  shown.callerTag = result.GetAt(0);
  // A nonzero decimal means failure. Text that cannot be parsed counts as 0, so not failed.
  shown.failed = transport::ParseDecimal(result.GetAt(1)).value_or(0) != 0;
  // The prompt is the optional fourth item.
  shown.prompt = result.GetCount() > 3 ? std::string(result.GetAt(3)) : std::string();
  std::string joined;
  for (std::size_t i = 0; i < messages->GetCount(); ++i) {
    const std::string_view line = TextOf(messages->GetValue(i));
    // The output pane gets each line even when no frame exists yet.
    AppendOutputLine(line, shown.failed ? client::kFailureLine : client::kOrderLine);
    joined.append(line).append("\n");
    shown.lines.emplace_back(line);
  }
  // The refusal of an order just sent from the order panel is shown as the
  // panel's own checks are, whatever the settings; every other result when
  // the settings ask for a box. The user's own no needs no box. Results come
  // within the queue drain, so their boxes hold neither it nor the screen.
  if (frame_ == nullptr) return;
  // For example, a failed result with the order panel's tag whose last line is not
  // kCancelledByUserText gives a warning box. The same result ending in that text gets no box,
  // unless the settings ask for one.
  const bool refused = shown.failed && shown.callerTag == std::to_string(order_module::kOrderPanelTag) &&
                       !shown.lines.empty() && shown.lines.back() != order_module::kCancelledByUserText;
  if (refused) {
    frame_->PostMessageBox(joined, ui::BoxIcon::kWarning);
  } else if (!joined.empty() && settings_.records.orders.OrderReturnHintBox) {
    frame_->PostMessageBox(joined, ui::BoxIcon::kInformation);
  }
  frame_->AfterOrderResult(shown);
}

void CQuentaraApp::UpdateExchangeClockState(const transport::CGlobalStringList& exchangeState) {
  std::vector<std::string> items;
  // The items are copied as they arrive, and clocks_ interprets them.
  for (std::uint32_t i = 0; i < exchangeState.GetCount(); ++i) items.emplace_back(exchangeState.GetAt(i));
  clocks_.UpdateState(items);
}

ClockSources CQuentaraApp::MakeClockSources() {
  ClockSources sources;
  sources.seats = [this](std::vector<ClockSeat>& seats) {
    transport::CxDataSet rows;
    std::string error;
    // A failed table query makes the clock's seat request fail.
    if (!engine::QueryEngineTable(engine_, 10, rows, error)) return false;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows.GetCount(); ++i) {
      const std::span<const std::uint8_t> value = rows.GetValue(i);
      if (value.size() < sizeof(engine::ExchangeSeatRow)) continue;
      engine::ExchangeSeatRow row;
      std::memcpy(&row, value.data(), sizeof row);
      const std::string code = Field(row.szExchangeCode);
      // Only the first row for each exchange code is kept; later rows with the same code are
      // skipped.
      if (!seen.insert(code).second) continue;
      // The group flag is true only for the text "1".
      seats.push_back({Field(row.szExchangeName), code, Field(row.szGroupFlag) == "1"});
    }
    return true;
  };
  sources.systemDate = [](std::string& date, std::string& time) {
    client::SystemDate systemDate;
    std::string message;
    if (!client::QuerySystemDate(systemDate, message)) return false;
    date = systemDate.date;
    time = systemDate.time;
    return true;
  };
  sources.seatDifferences = [](std::vector<std::pair<std::string, int>>& differences) {
    std::string message;
    const transport::RequestPtr record = client::QuerySeatTimeDifference(message);
    if (record == nullptr) return false;
    // Answer rows are numbered from 1. Field 4 is taken as text and field 6 as a number, which is
    // 0 when it cannot be parsed.
    for (int row = 1; row <= client::AnswerRowCount(*record); ++row) {
      const std::string_view line = client::AnswerRow(*record, row);
      differences.emplace_back(platform::FieldValue(line, 4),
                               transport::ParseDecimal(platform::FieldValue(line, 6)).value_or(0));
    }
    return true;
  };
  sources.marketStates = [](std::vector<std::pair<std::string, std::string>>& states) {
    transport::CxDataSet rows;
    std::string message;
    if (!client::QuerySettlementParams(rows, message)) return false;
    for (std::size_t i = 0; i < rows.GetCount(); ++i) {
      const std::vector<std::string> texts = RowTexts(rows.GetValue(i));
      // Rows with fewer than three texts are skipped. From the rest, the first and third texts are
      // kept.
      if (texts.size() >= 3) states.emplace_back(texts[0], texts[2]);
    }
    return true;
  };
  sources.now = [] { return platform::LocalNow(); };
  return sources;
}

}  // namespace shell
