/*
 * Connects the operation engine's notifications to the client. Connection changes close dead slots
 * and keep the quote subscription in step. A finished download loads contract groups into the
 * quote store and starts watching it. Table changes and refusals are passed on to the shell or the
 * output. BindTo installs these handlers, and since they capture this, the object must outlive the
 * engine's use of them.
 */
#include "client/engine_callbacks.h"

#include "client/quote_operations.h"
#include "client/shell_services.h"
#include "platform/files.h"
#include "quotes/group_tables.h"
#include "quotes/optional_contract.h"
#include "transport/transport.h"

namespace client {

// The folder is resolved through the platform layer on each call.
std::string ContractGroupsFolder() { return platform::ResolvePath("\\Config\\Common"); }

void TellRefusal(const std::string& reason) { PostOutputLine(kFailureLine, reason); }

EngineGuiCallbacks::EngineGuiCallbacks(engine::COperationEngine& engine, quotes::CtbOptionalContract& quotes)
    : engine_(engine), quotes_(quotes) {}

void EngineGuiCallbacks::OnEngineConnectionState(int slot, int flag, int state) {
  // A slot whose connection is gone for good is closed, so that its waiting
  // requests end and it can be connected again.
  if (state == engine::connection_state::kDisconnected && flag != engine::connection_state::kDisconnected &&
      slot >= 0 && slot < transport::kSlotCount && transport::IsSlotConnected(slot)) {
    // The close's own message is not used.
    std::string message;
    transport::CloseSlot(slot, message);
  }
  // The quote connection is judged on its own: a change to connected from any other state resends
  // the subscription, and every state but connected marks quotes stale.
  if (slot == engine_.QuoteConnectionIndex()) {
    const bool connected = state == engine::connection_state::kConnected;
    if (connected && flag != engine::connection_state::kConnected) quotes_.ResendSubscription();
    quotes_.SetQuotesStale(!connected);
  }
  // With no shell registered, nothing is shown.
  if (ShellServices* shell = TheShellServices()) shell->ShowConnectionState(state, slot);
}

void EngineGuiCallbacks::OnEngineDownloadDone() {
  // The group tables are read from the engine before the quote store is loaded; watching starts
  // only after loading.
  quotes_.Load(ContractGroupsFolder(), quotes::ReadGroupTables(engine_));
  quotes_.StartWatching();
  if (ShellServices* shell = TheShellServices()) shell->OnContractsReady();
}

void EngineGuiCallbacks::OnEngineTableChange(const engine::TableChangeRecord& record) {
  if (ShellServices* shell = TheShellServices()) shell->OnTableChanged(record);
}

void EngineGuiCallbacks::BindTo(engine::EngineCallbacks& callbacks) {
  callbacks.connectionState = [this](int connection, int flag, int state) {
    OnEngineConnectionState(connection, flag, state);
  };
  callbacks.downloadDone = [this] { OnEngineDownloadDone(); };
  callbacks.tableChanged = [this](const engine::TableChangeRecord& record) { OnEngineTableChange(record); };
  callbacks.refused = TellRefusal;
  // Takes the price from the quote store or from a query; on failure lastPrice is left as it was
  // and false is returned.
  callbacks.quoteLastPrice = [](std::string_view exchangeCode, std::string_view contractCode, double& lastPrice) {
    transport::QuoteRecord quote{};
    std::string message;
    if (!GetQuoteOrQuery(exchangeCode, contractCode, quote, message)) return false;
    lastPrice = quote.fNewPrice;
    return true;
  };
}

}  // namespace client
