/*
 * Brings the program up step by step and tears down only what was started. Start runs a fixed
 * sequence: toolkit, log, version, order module, communication, login dialog, engine, quote server
 * list, customer dialog, settlement confirmation, quote gateway, an optional investor page and the
 * main frame. Each step's flag in running_ is set only after that step succeeds, so Fail can call
 * Shutdown at any point. Shutdown undoes the flags in reverse order and clears each one before its
 * stop call.
 */
#include "shell/startup.h"

#include "transport/program_log.h"

namespace shell {

bool Lifecycle::Start() {
  if (!services_.InitialiseToolkit()) return Fail(std::string(kToolkitFailedText));
  if (!services_.OpenLog()) return Fail(std::string(kLogOpenFailedText));
  // The log flag is set before the first WriteLog, so every later failure still closes the log.
  running_.log = true;

  std::string version;
  if (!services_.ReadFileVersionText(version)) {
    services_.WriteLog(transport::kLogNote, std::string(kVersionFailedText));
    return Fail(std::string(kVersionFailedText));
  }
  services_.WriteLog(transport::kLogNote, "当前版本：" + version + "。");

  services_.StartOrderModule();
  running_.orderModule = true;

  std::string message;
  services_.WriteLog(transport::kLogNote, "初始化通讯模块。");
  if (!services_.StartCommunication(message)) return Fail(message);
  running_.communication = true;

  // An empty message makes Fail skip the message box and only shut down.
  if (!services_.RunLoginDialog()) return Fail({});
  running_.loggedIn = true;
  // The quit check comes after loggedIn is set, so quitting here still logs out.
  if (services_.QuitRequested()) return Fail({});

  if (!services_.StartEngine(message)) return Fail(message.empty() ? std::string(kEngineFailedText) : message);
  running_.engine = true;

  // Reset so that a repeated Start keeps no servers from an earlier run.
  quoteServers_ = {};
  if (!services_.QueryQuoteServers(quoteServers_, message)) return Fail(message);
  quoteServers_.quoteSlot = kQuoteConnectionIndex;
  // When the query returns no servers, the gateway chosen at login becomes the only entry at index
  // 0. With no gateway, the list stays empty, yet selectedServer is still 0.
  if (quoteServers_.servers.empty()) {
    if (const std::optional<client::QuoteServerRow> gateway = services_.ChosenGateway()) {
      quoteServers_.servers.push_back(*gateway);
    }
    quoteServers_.selectedServer = 0;
  }

  services_.ShowCustInformationDialog();
  if (services_.QuitRequested() || !services_.ConfirmSettlementStatement()) return Fail({});

  if (!services_.LoginQuoteGateway(quoteServers_, message)) return Fail(message);

  if (services_.FirstLoginOfTheDay()) {
    services_.WriteLog(transport::kLogNote, std::string(kInvestorPageLogText));
    services_.StartInvestorServicePage();
  }

  if (services_.QuitRequested() || !services_.CreateMainFrame()) return Fail({});
  return true;
}

void Lifecycle::Shutdown() {
  if (running_.loggedIn) {
    running_.loggedIn = false;
    services_.Logout();
  }
  // Before the threads are stopped: a thread that waits for the back end's
  // answer ends at once rather than when its answer times out.
  if (running_.communication) services_.CloseConnections();
  // running_.communication stays true after CloseConnections and is cleared only when
  // communication stops below.
  if (running_.engine) {
    running_.engine = false;
    services_.StopEngine();
  }
  if (running_.orderModule) {
    running_.orderModule = false;
    services_.StopOrderModule();
  }
  if (running_.communication) {
    running_.communication = false;
    services_.StopCommunication();
  }
  if (running_.log) {
    running_.log = false;
    services_.CloseLog();
  }
}

// Always returns false, so each step can write return Fail(...).
bool Lifecycle::Fail(const std::string& message) {
  if (!message.empty()) services_.ShowMessage(message);
  Shutdown();
  return false;
}

}  // namespace shell
