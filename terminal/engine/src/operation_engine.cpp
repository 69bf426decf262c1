// The engine's lifecycle, its states, the batch close and connection changes.
#include "engine/operation_engine.h"

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/gbk.h"

namespace engine {
namespace {

// Reloaded after every download, in this order.
constexpr std::array kReloadAfterDownload{
    table_id::kFunds,
    table_id::kOrders,
    table_id::kSpecialOrders,
    table_id::kTrades,
    table_id::kPositionSummary,
    table_id::kCombinationPositionsView,
    table_id::kExercisableQuantities,
    table_id::kExerciseOrders,
};
// Reloaded after an initial download as well, after those above.
constexpr std::array kReloadAfterInitialDownload{
    table_id::kContracts,     table_id::kCombinationContracts, table_id::kOrderKinds,
    table_id::kExchangeSeats, table_id::kStoredOrders,
};
// Reloaded after a reconnect download as well, after those above: the
// contracts listed meanwhile came with it.
constexpr std::array kReloadAfterReconnectDownload{table_id::kContracts};

// The download thread wakes at the latest after this long. A timeout counts as an idle tick: it
// refreshes prices when the engine is ready and connected, and it retries a download that is still
// waiting for its connection.
constexpr std::chrono::milliseconds kIdleTick{1000};

// The account fields that the engine keeps.
constexpr int kTradingDateField = 9;
constexpr int kContractCacheTagField = 24;

// A key array may fill all kAccountTextSize bytes without a terminating zero; strnlen keeps the
// read inside the array.
std::string KeyText(const char (&text)[transport::kAccountTextSize]) {
  return std::string(text, strnlen(text, transport::kAccountTextSize));
}

// The machine address, request prefix and application tag come from the login. The customer
// number, password, trading date and contract cache tag come from the account in `slot`; they stay
// empty when there is no account table or no account there.
COperationEngineBase::LoginTexts LoginTextsOf(const EngineLogin& login, int slot) {
  COperationEngineBase::LoginTexts texts{.machineAddress = std::string(login.machineAddress),
                                         .requestPrefix = std::string(login.requestPrefix),
                                         .applicationTag = std::string(login.applicationTag)};
  const transport::AccountRecord* account =
      login.accounts == nullptr ? nullptr : login.accounts->FindAccountBySlot(slot);
  if (account != nullptr) {
    texts.customerNumber = KeyText(account->key.customerNo);
    texts.password = KeyText(account->key.password);
    texts.tradingDate = account->Field(kTradingDateField);
    texts.contractCacheTag = account->Field(kContractCacheTagField);
  }
  return texts;
}

void AppendReloads(std::vector<TableChangeRecord>& records, std::span<const int> tableIds) {
  // One reload per table, in the array's order, which is the order the GUI is told them.
  for (const int tableId : tableIds) records.push_back(TableChangeRecord::Reload(tableId));
}

}  // namespace

COperationEngine::COperationEngine() = default;

// Stops the thread here, before the members its loop uses are destroyed.
COperationEngine::~COperationEngine() { StopDownloadThread(); }

bool COperationEngine::Start(const EngineLogin& login, EngineCallbacks callbacks) {
  BindGuiThread();
  sendSync_ = std::move(callbacks.sendSync);
  sendAsync_ = std::move(callbacks.sendAsync);
  downloadDone_ = std::move(callbacks.downloadDone);
  // The base callbacks are installed before the tables are reset and the thread starts, so
  // anything logged or refused from then on reaches them.
  InstallBaseCallbacks({std::move(callbacks.log), std::move(callbacks.nextSequenceNo),
                        std::move(callbacks.connectionState), std::move(callbacks.tableChanged),
                        std::move(callbacks.quoteLastPrice), std::move(callbacks.refused)});
  accounts_.store(login.accounts);
  loginType_.store(login.loginType);
  // A trading login takes slot 0 and any other login slot 1; that number is the engine's
  // connection index and the account slot its login texts come from.
  const int slot = login.loginType == transport::kTradingLogin ? 0 : 1;
  SetConnectionIndex(slot);
  SetLoginTexts(LoginTextsOf(login, slot));
  ResetTables();
  // On failure the engine states are left as they were, and the download thread never runs.
  if (!StartDownloadThread()) return false;
  connectionState_.store(connection_state::kConnected);
  connectionFlag_.store(0);
  engineState_.store(EngineState::kInitialDownload);
  SetDownloadState(DownloadState::kIdle);
  // The initial download starts now rather than on the thread's first idle
  // tick, a second later.
  workEvent_.Set();
  return true;
}

void COperationEngine::Stop() {
  // A connection index of -1 makes OnConnectionState and OnPushBatchDone return at once, before
  // the thread is stopped.
  SetConnectionIndex(-1);
  SetQuoteConnectionIndex(-1);
  StopDownloadThread();
}

std::string COperationEngine::CustomerOfSlot(int slot) const {
  const transport::AccountTable* accounts = accounts_.load();
  const transport::AccountRecord* account = accounts == nullptr ? nullptr : accounts->FindAccountBySlot(slot);
  if (account == nullptr) return {};
  const std::string customer = KeyText(account->key.customerNo);
  // The customer number is cut to kCustomerLength without splitting a double-byte character; with
  // no table or no account in the slot it is empty.
  return customer.substr(0, platform::GbkFitLength(customer, kCustomerLength));
}

void COperationEngine::OnPushBatchDone() {
  // When another thread holds the engine lock this call does nothing at all, and the queued
  // changes wait for a later batch.
  std::unique_lock engineLock(lock_, std::try_to_lock);
  if (!engineLock.owns_lock() || ConnectionIndex() < 0) return;

  std::vector<TableChangeRecord> reloads;
  bool initialDownloadEnded = false;
  bool downloadEnded = false;
  {
    std::lock_guard downloadLock(downloadLock_);
    // Only a download already marked done ends here. The engine becomes ready and the download
    // idle, so that NotifyTableChange delivers again and ScheduleDownload may start another.
    if (downloadState_.load() == DownloadState::kDone) {
      downloadEnded = true;
      const EngineState finished = engineState_.exchange(EngineState::kReady);
      downloadState_.store(DownloadState::kIdle);
      // The exchanged state tells which download ended: an initial one also reloads the contract,
      // combination, order kind, seat and stored order tables; a reconnect one also reloads the
      // contracts.
      initialDownloadEnded = finished == EngineState::kInitialDownload;
      AppendReloads(reloads, kReloadAfterDownload);
      if (initialDownloadEnded) {
        AppendReloads(reloads, kReloadAfterInitialDownload);
      } else {
        AppendReloads(reloads, kReloadAfterReconnectDownload);
      }
      QueueConnectionState(connectionState_.load(), ConnectionIndex(), connectionFlag_.load());
    }
  }
  const std::vector<TableChangeRecord> held = TakeChangeQueue();
  // The GUI's handlers may query the back end or show a message box, so they
  // run without the engine lock: the other threads must not wait for them.
  engineLock.unlock();

  // Reloads go first, then downloadDone_, then the changes held meanwhile, then the held refusals,
  // and last the pushes held back during the download.
  DeliverChangeRecords(reloads);
  // Every download brought the contracts: whoever shows them learns it each
  // time, not only after the first.
  if (downloadEnded && downloadDone_) downloadDone_();
  DeliverChangeRecords(held);
  TellHeldRefusals();
  if (downloadEnded) ReplayPushesHeldForDownload();
}

void COperationEngine::OnConnectionState(int state, int flag, int connection) {
  if (ConnectionIndex() < 0) return;
  // Every connection but the quote connection carries downloads.
  if (state != connection_state::kConnected && connection != QuoteConnectionIndex()) NoteConnectionLoss();
  if (connection != ConnectionIndex()) {
    QueueConnectionState(state, connection, flag);
    return;
  }
  std::lock_guard engineLock(lock_);
  connectionState_.store(state);
  connectionFlag_.store(flag);
  // A connected state whose flag is not connected starts a download if the engine is ready and
  // none is scheduled: with the flag kDisconnected a full one, otherwise one after reconnect.
  if (state == connection_state::kConnected && flag != connection_state::kConnected) {
    std::lock_guard downloadLock(downloadLock_);
    if (downloadState_.load() != DownloadState::kScheduled && engineState_.load() == EngineState::kReady) {
      engineState_.store(flag == connection_state::kDisconnected ? EngineState::kInitialDownload
                                                                 : EngineState::kReconnectDownload);
      downloadState_.store(DownloadState::kScheduled);
      workEvent_.Set();
    }
  }
  QueueConnectionState(state, connection, flag);
}

void COperationEngine::RequestFullDownload() { ScheduleDownload(EngineState::kInitialDownload); }

void COperationEngine::RequestAccountDownload() { ScheduleDownload(EngineState::kReconnectDownload); }

void COperationEngine::ScheduleDownload(EngineState kind) {
  std::lock_guard downloadLock(downloadLock_);
  // A request made while a download is scheduled or running is dropped, not queued.
  if (downloadState_.load() == DownloadState::kScheduled || engineState_.load() != EngineState::kReady) return;
  engineState_.store(kind);
  downloadState_.store(DownloadState::kScheduled);
  workEvent_.Set();
}

void COperationEngine::DownloadAccountAgain() { RequestFullDownload(); }

void COperationEngine::NotifyTableChange(const TableChangeRecord& record) {
  // While a download is scheduled or running, single changes are neither delivered nor queued. Off
  // the GUI thread they wait in the change queue for OnPushBatchDone.
  if (downloadState_.load() != DownloadState::kIdle) return;
  if (!OnGuiThread()) {
    AppendToChangeQueue(record);
    return;
  }
  if (Callbacks().tableChanged) Callbacks().tableChanged(record);
}

// --- The download thread

bool COperationEngine::StartDownloadThread() {
  std::lock_guard downloadLock(downloadLock_);
  if (downloadThread_.IsRunning()) return true;
  // A work event left set from before would otherwise wake the new thread to a download that
  // nobody asked for.
  workEvent_.Reset();
  try {
    return downloadThread_.Start([this](platform::Event& stop) { RunDownloadThread(stop); });
  } catch (const std::system_error&) {
    return false;
  }
}

void COperationEngine::StopDownloadThread() { downloadThread_.Stop(); }

void COperationEngine::SetDownloadState(DownloadState state) {
  std::lock_guard downloadLock(downloadLock_);
  downloadState_.store(state);
}

void COperationEngine::RunDownloadThread(platform::Event& stop) {
  WriteLog("下载线程启动。", 3);
  for (;;) {
    // Index 0 is the stop event and 1 the work event, which is reset by hand; a timeout is the
    // idle tick.
    const int woken = platform::WaitForAny({&stop, &workEvent_}, kIdleTick);
    if (woken == 0) break;
    if (woken == 1) workEvent_.Reset();
    RunDownloadStep(woken == platform::kWaitTimedOut);
  }
  WriteLog("下载线程退出。", 3);
}

void COperationEngine::RunDownloadStep(bool idleTick) {
  const EngineState state = engineState_.load();
  // A download runs while the engine is not ready and the download is not done. Once it is done,
  // nothing runs until OnPushBatchDone ends it; a failed load leaves the states unchanged, so the
  // next wake tries again.
  if (downloadState_.load() != DownloadState::kDone && state != EngineState::kReady) {
    // A download waits for the engine's connection rather than fail on it.
    if (connectionState_.load() != connection_state::kConnected) return;
    const bool loaded = state == EngineState::kInitialDownload ? DownloadAll() : DownloadAfterReconnect();
    if (loaded) CompleteDownload(state);
    return;
  }
  if (idleTick && state == EngineState::kReady && connectionState_.load() == connection_state::kConnected) {
    OnIdleTick();
  }
}

void COperationEngine::OnIdleTick() { RefreshPrices(); }

}  // namespace engine
