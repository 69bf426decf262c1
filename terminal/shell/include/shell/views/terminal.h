// The running terminal: owns the settings, the engine and the queue pump,
// carries out each start-up step (StartupServices) and is the shell the
// back-end client and the engine call (client::ShellServices), forwarding to
// the main frame once it exists.
//
// Its sources by job: terminal.cpp (what it owns and the start-up steps)
// and terminal_services.cpp (the shell's services).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/engine_callbacks.h"
#include "client/engine_order_lookup.h"
#include "client/push_dispatch.h"
#include "client/shell_services.h"
#include "client/subscription_list.h"
#include "engine/operation_engine.h"
#include "order_module/order_submission.h"
#include "shell/exchange_clock.h"
#include "shell/order_settings_source.h"
#include "shell/output_lines.h"
#include "shell/settings_areas.h"
#include "shell/startup.h"
#include "transport/transport.h"
#include "ui/question_bridge.h"
#include "ui/quit_signals.h"
#include "ui/registry_store.h"
#include "ui/sound_service.h"
#include "view_host/view_factories.h"

namespace shell {

class CMainFrame;

inline constexpr const char* kRegistryKey = "Tolvane\\Brennark\\Quentara";
// How long the log-out waits for the back end before the program goes on
// ending: a back end that does not answer never holds up the end longer.
inline constexpr std::chrono::milliseconds kLogoutBound{2000};

// "%d.%d.%04d%04d.1" of the program's version numbers.
std::string ProgramVersionText(int major, int minor, int build, int revision);

class CQuentaraApp : public StartupServices, public client::ShellServices {
 public:
  CQuentaraApp();
  ~CQuentaraApp() override;

  // Runs the start-up; true when the main frame runs. From now on SIGTERM
  // and SIGHUP (a desktop's log-out or shut-down) end the program as its
  // quit command does, without the question: the dialogs closed, every
  // account logged out, the layout and settings saved.
  bool InitInstance();
  CMainFrame* Frame() const { return frame_; }
  ShellSettings& Settings() { return settings_; }
  Lifecycle& Life() { return lifecycle_; }
  // Where the order panels hand in their orders.
  order_module::OrderSubmission& Orders() { return orderSubmission_; }
  engine::COperationEngine& Engine() { return engine_; }
  // The bar and market-tab factories of the view modules, registered when
  // the terminal is made; the frame takes them when it is created.
  view_host::ViewFactories& Factories() { return factories_; }
  // The questions of the engine, the order module and the code below the
  // windows; null before the toolkit is set up.
  ui::QuestionBridge* Questions() const { return questions_.get(); }

  // StartupServices
  bool InitialiseToolkit() override;
  bool OpenLog() override;
  void CloseLog() override;
  bool ReadFileVersionText(std::string& version) override;
  void WriteLog(int type, const std::string& text) override;
  void StartOrderModule() override;
  void StopOrderModule() override;
  bool StartCommunication(std::string& message) override;
  void CloseConnections() override;
  void StopCommunication() override;
  bool RunLoginDialog() override;
  bool StartEngine(std::string& message) override;
  void StopEngine() override;
  bool QueryQuoteServers(client::QuoteServerInfo& info, std::string& message) override;
  std::optional<client::QuoteServerRow> ChosenGateway() override;
  void ShowCustInformationDialog() override;
  bool ConfirmSettlementStatement() override;
  bool LoginQuoteGateway(const client::QuoteServerInfo& info, std::string& message) override;
  bool FirstLoginOfTheDay() override;
  void StartInvestorServicePage() override;
  bool CreateMainFrame() override;
  // Logs out on a thread of its own, the windows painting meanwhile, for
  // at most kLogoutBound; what is still under way then ends with the
  // connections.
  void Logout() override;
  void ShowMessage(const std::string& text) override;
  bool QuitRequested() override { return quitRequested_; }

  // client::ShellServices
  int AppendOutputLine(std::string_view text, int lineType) override;
  void ShowConnectionState(int state, int slot) override;
  void OnContractsReady() override;
  void OnTableChanged(const engine::TableChangeRecord& record) override;
  bool OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag) override;
  void OnOrderResults(const transport::CGlobalStringList& result) override;
  void ShowPushedMessageBox(std::string_view text) override;
  void UpdateExchangeClockState(const transport::CGlobalStringList& exchangeState) override;
  std::string ProgramVersionText() const override { return version_; }
  // The trading and the market gateway's panes say whether their back end
  // answers, which their connection state cannot tell: called every second.
  void ShowAnswering();
  const client::TraderServerConfigData& TraderServerConfig() const override { return settings_.records.traderServers; }
  const client::ProxyServerConfigData& ProxyServerConfig() const override { return settings_.records.proxy.server; }

 private:
  const transport::AccountRecord* TradingAccount() const;
  // A question asked by any thread, declined once shut-down has begun.
  ui::Answer Ask(std::string_view text, std::string_view caption, ui::Buttons buttons, ui::BoxIcon icon);
  void StopQuestions();
  // SIGTERM or SIGHUP: the frame quits without asking; before it is there,
  // the start-up's dialogs close and start-up ends.
  void OnQuitSignal();
  // The status pane and output line of a slot as last shown.
  void ShowSlot(int slot);

  std::shared_ptr<ui::QuestionBridge> questions_;
  view_host::ViewFactories factories_;
  std::string version_;
  ShellSettings settings_;
  ui::RegistryStore registryStore_;
  PendingOutputLines output_;
  ExchangeClockStrip clocks_;
  ui::SoundService sounds_;
  engine::COperationEngine engine_;
  client::SubscriptionList subscriptions_;
  client::EngineGuiCallbacks guiCallbacks_;
  client::EngineOrderLookup orderLookup_;
  client::ReceivePump pump_;
  ShellOrderSettings orderSettings_;
  order_module::OrderSubmission orderSubmission_;
  Lifecycle lifecycle_;
  CMainFrame* frame_ = nullptr;
  // Each slot's last connection state shown, and whether its back end
  // answered at the last look.
  struct SlotShown {
    int state = 1;
    bool answering = true;
  };
  std::array<SlotShown, transport::kSlotCount> slotsShown_{};
  std::unique_ptr<ui::QuitSignals> quitSignals_;
  bool quitRequested_ = false;
  std::thread logoutThread_;
  std::atomic<bool> loggedOut_{false};
};

}  // namespace shell
