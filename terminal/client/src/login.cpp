/*
 * Logs the client in: a trading or management account on the trading gateway, then a management
 * account's sub-accounts, and the market gateway for quotes. Each log-in finds a free slot and
 * fills a connect block with the proxy settings and server. It connects with a separated-field
 * log-in text and checks the answer; an accepted trading log-in enters its account into the
 * account table. Login clears that table and records the start time that OnlineSeconds measures
 * from. QueryQuoteServerInfo, signed by the first trading account, supplies the server list and
 * credentials that LoginQuoteGateway uses, and UseNewPassword rewrites stored log-in texts after a
 * password change.
 */
#include "client/login.h"

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "client/management_operations.h"
#include "client/operation_frame.h"
#include "client/shell_services.h"
#include "engine/operation_engine.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace client {
namespace {

// Field 27 of the trading log-in text: who logs in.
constexpr std::string_view kManagementRole = "1";
// Sent by each sub-account, which also names its management account in field 28.
constexpr std::string_view kSubAccountRole = "2";
// Sent as field 13 of both the trading and the market gateway log-in texts.
constexpr std::string_view kProtocolDate = "20091204";

// Multi-packet: the status line holds the gateway credentials, and each follow-up row describes
// one quote server.
constexpr Operation kQuoteServersQuery{.title = "查询行情服务器信息",
                                       .functionNo = protocol::function_no::kQueryQuoteServerInfo};
// Widths of the 5451 fields as the list keeps them.
constexpr int kGatewayUserField = 6;
constexpr int kGatewayPasswordField = 7;
constexpr int kServerAddressField = 3;
constexpr int kServerPortField = 4;
constexpr std::size_t kServerAddressWidth = 16;
constexpr std::size_t kServerPortWidth = 8;

// The log-in start time is shared by Login and OnlineSeconds, so it is guarded; it stays empty
// until the first Login.
struct LoginClock {
  std::mutex mutex;  // guards start
  std::optional<platform::LocalTime> start;
};

LoginClock& TheLoginClock() {
  static LoginClock clock;
  return clock;
}

// Seconds since the epoch, counting the local time as if it had no zone; only differences are
// used. Example: 1970-01-02 00:00:01 gives 86400 + 1 = 86401.
std::int64_t CalendarSeconds(const platform::LocalTime& time) {
  using namespace std::chrono;
  const sys_days day = year{time.year} / month{static_cast<unsigned>(time.month)} / static_cast<unsigned>(time.day);
  return static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400 + time.hour * 3600 + time.minute * 60 +
         time.second;
}

// The fields as one separated-field line, each value's "|" bytes written as
// 0x01.
template <std::size_t N>
std::string JoinFields(const std::array<std::string_view, N>& fields) {
  std::string line;
  for (const std::string_view field : fields) platform::AppendField(line, field);
  return line;
}

// The trading log-in text: 28 fields. `role` and `manager` (fields 27 and
// 28) stay empty for a trading account's own log-in.
std::string TradingLoginText(std::string_view customerNo, std::string_view password, std::string_view role = {},
                             std::string_view manager = {}) {
  // These values live in locals because fields holds only views of them, and those views must stay
  // valid until JoinFields returns.
  const std::string machine = transport::LocalMachineAddress();
  const std::string sequence = std::to_string(transport::GetNextSequenceNo());
  const std::string ip = transport::LocalIpAddress();
  const ShellServices* shell = TheShellServices();
  // Without a shell, the version field is left empty.
  const std::string version = shell == nullptr ? std::string() : shell->ProgramVersionText();
  const std::string function = std::to_string(protocol::function_no::kLogin);
  // Value-initialised, so every field not set below is an empty view that still counts toward the
  // 28.
  std::array<std::string_view, 28> fields{};
  fields[0] = "R";
  fields[1] = machine;
  fields[2] = sequence;
  fields[3] = function;
  fields[4] = kReservedLeadingText;
  fields[5] = kApplicationTag;
  fields[6] = customerNo;
  fields[7] = password;
  fields[8] = ip;
  fields[9] = "1";
  fields[10] = "1";
  fields[12] = kProtocolDate;
  fields[13] = version;
  fields[20] = "1";
  fields[26] = role;
  fields[27] = manager;
  return JoinFields(fields);
}

// The market gateway's log-in text: 14 fields.
std::string QuoteLoginText(std::string_view user, std::string_view password) {
  const std::string machine = transport::LocalMachineAddress();
  const std::string sequence = std::to_string(transport::GetNextSequenceNo());
  const std::string ip = transport::LocalIpAddress();
  const std::string function = std::to_string(protocol::function_no::kLogin);
  // Fields 9 and 10 stay empty and field 11 is "1", unlike the trading text, which sets fields 9
  // and 10.
  return JoinFields(std::array<std::string_view, 14>{"R", machine, sequence, function, kReservedLeadingText,
                                                     kApplicationTag, user, password, ip, "", "", "1", kProtocolDate,
                                                     kQuoteLoginVersion});
}

template <std::size_t N>
void SetBoundedText(char (&field)[N], std::string_view text) {
  // GbkFitLength bounds the length to at most N-1 bytes, which leaves one byte of the field for a
  // terminator.
  orvanet::SetText(field, text.substr(0, platform::GbkFitLength(text, N - 1)));
}

transport::AccountKey MakeKey(std::string_view customerNo, std::string_view password, int slot) {
  transport::AccountKey key;
  // Copied into strings because CopyTextBounded takes terminated text and a view carries no
  // terminator.
  const std::string customer(customerNo);
  const std::string secret(password);
  transport::CopyTextBounded(customer.c_str(), key.customerNo, sizeof key.customerNo);
  transport::CopyTextBounded(secret.c_str(), key.password, sizeof key.password);
  key.slot = slot;
  return key;
}

void CloseSlots(const std::vector<int>& slots) {
  for (const int slot : slots) {
    // Disconnect errors are ignored, since the caller is already reporting its own failure.
    std::string ignored;
    transport::DisconnectSlot(slot, ignored);
  }
}

// Connects the key's slot with the log-in text and judges the answer: a
// refused log-in closes the slot again; an accepted one enters the account
// into the account table with its answer.
bool LogInAccount(OV_ConnectBlock& block, const std::string& loginText, const transport::AccountKey& key,
                  std::string& message) {
  // Only the slot changes, so sub-accounts reuse the server and proxy settings of the first
  // log-in.
  orvanet::SetI32(block.connection, key.slot);
  std::string answer;
  // A failed connect returns with ConnectSlot's message.
  if (!transport::ConnectSlot(block, answer, message, loginText)) return false;
  if (!CheckLoginAnswer(answer, message)) {
    CloseSlots({key.slot});
    return false;
  }
  transport::AccountTable& accounts = transport::TheAccountTable();
  // Added first; the update that follows names the account by customer number.
  accounts.AddAccount(key);
  accounts.UpdateAccountFromAnswer(key.customerNo, answer);
  return true;
}

void Note(const std::string& text) { transport::WriteLogLine(transport::kLogNote, text.c_str()); }

// Logs in every trading sub-account of the management account on `slot`,
// each on the lowest free slot, signed by the management account's
// password. On failure every slot this log-in opened is closed again.
bool LogInSubAccounts(OV_ConnectBlock& block, const LoginRequest& request, int managementSlot, std::string& message) {
  // Starts with the management slot, so every failure path closes it together with each
  // sub-account slot already logged in.
  std::vector<int> opened{managementSlot};
  std::vector<std::string> subAccounts;
  if (!QueryManagedTradingAccounts(subAccounts, message, managementSlot)) {
    CloseSlots(opened);
    return false;
  }
  // A management account without sub-accounts counts as a failed log-in.
  if (subAccounts.empty()) {
    CloseSlots(opened);
    message = kNoSubAccountsText;
    return false;
  }
  for (const std::string& subAccount : subAccounts) {
    // Searched for again for each sub-account; running out of slots closes everything opened so
    // far.
    const int slot = transport::FindFreeSlot();
    if (slot < 0) {
      CloseSlots(opened);
      message = kNoFreeConnectionText;
      return false;
    }
    // Signed with the management account's password, with the management account named as manager.
    const std::string loginText = TradingLoginText(subAccount, request.password, kSubAccountRole, request.customerNo);
    Note("交易子账号登录：" + subAccount + "。");
    // A refused answer has already closed this sub-account's slot inside LogInAccount; the slots
    // in opened are closed here.
    if (!LogInAccount(block, loginText, MakeKey(subAccount, request.password, slot), message)) {
      CloseSlots(opened);
      return false;
    }
    opened.push_back(slot);
  }
  return true;
}

std::vector<transport::ServerRow> GatewayRows(const TraderServerConfigData& settings) {
  std::vector<transport::ServerRow> rows;
  // Every configured gateway is copied in its configured order, so the selected index still points
  // at the same entry.
  for (const GatewayRow& gateway : settings.gateways) rows.push_back({std::string(gateway.Address()), gateway.Port()});
  return rows;
}

// A 5451 row as a quote server; nothing for a blank address or a port that
// is no TCP port.
std::optional<QuoteServerRow> QuoteServerOf(std::string_view row) {
  // Example: a row whose address is blank after trimming, or whose port reads as 0 or 70000, gives
  // nothing.
  const std::string address = FieldOf(row, kServerAddressField, kServerAddressWidth);
  const std::string_view trimmed = transport::TrimBlanks(address);
  const std::optional<int> port = transport::ParseDecimal(FieldOf(row, kServerPortField, kServerPortWidth));
  if (trimmed.empty() || !port || *port <= 0 || *port > 0xFFFF) return std::nullopt;
  return QuoteServerRow{std::string(trimmed), static_cast<std::uint16_t>(*port)};
}

}  // namespace

// A negative index, or one past the end of the list, gives null.
const QuoteServerRow* QuoteServerInfo::SelectedServer() const {
  if (selectedServer < 0 || static_cast<std::size_t>(selectedServer) >= servers.size()) return nullptr;
  return &servers[static_cast<std::size_t>(selectedServer)];
}

void FillConnectBlock(OV_ConnectBlock& block, int slot, const ProxyServerConfigData& proxy, std::string_view address,
                      std::uint16_t port) {
  // Reset first, so no value from an earlier use of the block survives.
  block = OV_ConnectBlock{};
  orvanet::SetI32(block.connection, slot);
  orvanet::SetI32(block.proxyKind, proxy.proxyType);
  SetBoundedText(block.proxyHost, transport::FieldText(proxy.proxyIp));
  orvanet::SetU16(block.proxyPort, proxy.proxyPort);
  SetBoundedText(block.proxyUser, transport::FieldText(proxy.user));
  SetBoundedText(block.proxyPassword, transport::FieldText(proxy.userPassword));
  SetBoundedText(block.serverAddress, address);
  orvanet::SetI32(block.serverPort, port);
}

bool Login(std::string& message, const LoginRequest& request) {
  message.clear();
  // Every earlier account is dropped before the new attempt, even one that then fails.
  transport::TheAccountTable().Clear();
  {
    // The start is recorded before the attempt, whether or not the log-in then succeeds.
    LoginClock& clock = TheLoginClock();
    std::lock_guard lock(clock.mutex);
    clock.start = platform::LocalNow();
  }
  const int slot = transport::FindFreeSlot();
  if (slot < 0) {
    message = kNoFreeConnectionText;
    return false;
  }
  const ShellServices* shell = TheShellServices();
  // Without a shell or a chosen gateway there is nothing to connect to.
  const GatewayRow* gateway = shell == nullptr ? nullptr : shell->TraderServerConfig().SelectedGateway();
  if (gateway == nullptr) {
    message = kChooseGatewayText;
    return false;
  }
  OV_ConnectBlock block;
  // shell cannot be null here, because gateway could only have come through it.
  FillConnectBlock(block, slot, shell->ProxyServerConfig(), gateway->Address(), gateway->Port());
  // The rotation gets every configured gateway together with the selected index.
  transport::TheServerRotation().SetGateways(GatewayRows(shell->TraderServerConfig()),
                                             shell->TraderServerConfig().selected);

  const transport::AccountKey key = MakeKey(request.customerNo, request.password, slot);
  switch (request.role) {
    case transport::kTradingLogin:
      transport::SetLoginType(transport::kTradingLogin);
      // A trading account logs in alone, with fields 27 and 28 empty.
      return LogInAccount(block, TradingLoginText(request.customerNo, request.password), key, message);
    case transport::kManagementLogin:
      transport::SetLoginType(transport::kManagementLogin);
      Note("管理账号登录：" + request.customerNo + "。");
      // Sub-accounts log in only after the management account has been accepted, through the same
      // gateway settings.
      return LogInAccount(block, TradingLoginText(request.customerNo, request.password, kManagementRole), key,
                          message) &&
             LogInSubAccounts(block, request, slot, message);
    // Any other role returns false.
    default: return false;
  }
}

bool QueryQuoteServerInfo(QuoteServerInfo& info, std::string& message) {
  const transport::AccountKey signer = FirstTradingAccount();
  // A null record means there is no answer to read; message comes from RunSync.
  const transport::RequestPtr record = RunSync(kQuoteServersQuery, signer.slot, OperationParameters(signer), message);
  if (!record) return false;
  const std::string_view status = StatusLine(*record);
  // Gateway user and password are read from fields 6 and 7 of the status line.
  info.gatewayUser = platform::FieldValue(status, kGatewayUserField);
  info.gatewayPassword = platform::FieldValue(status, kGatewayPasswordField);
  const int rows = AnswerRowCount(*record);
  // Rows are numbered from 1. Rows with a blank address or an invalid port are skipped, so servers
  // can end up shorter than the row count.
  for (int row = 1; row <= rows; ++row) {
    if (const std::optional<QuoteServerRow> server = QuoteServerOf(AnswerRow(*record, row))) {
      info.servers.push_back(*server);
    }
  }
  return true;
}

bool LoginQuoteGateway(std::string& message, const QuoteServerInfo& info) {
  message.clear();
  const int slot = transport::FindFreeSlot();
  if (slot < 0) {
    message = kNoFreeConnectionText;
    return false;
  }
  const QuoteServerRow* server = info.SelectedServer();
  if (server == nullptr) {
    message = kChooseGatewayText;
    return false;
  }
  const ShellServices* shell = TheShellServices();
  OV_ConnectBlock block;
  // Without a shell, the block carries default proxy settings.
  FillConnectBlock(block, slot, shell == nullptr ? ProxyServerConfigData{} : shell->ProxyServerConfig(),
                   server->address, server->port);
  std::string answer;
  if (!transport::ConnectSlot(block, answer, message, QuoteLoginText(info.gatewayUser, info.gatewayPassword))) {
    return false;
  }
  if (!CheckLoginAnswer(answer, message)) {
    // The slot must not stay taken by a connection nobody uses.
    CloseSlots({slot});
    return false;
  }
  transport::ServerRotation& rotation = transport::TheServerRotation();
  // Only an accepted log-in updates the rotation and tells the engine which slot carries quotes.
  rotation.SetQuoteServers(info.servers, info.selectedServer);
  rotation.SetQuoteSlot(slot);
  if (engine::COperationEngine* engine = TheOperationEngine()) engine->SetQuoteConnectionIndex(slot);
  return true;
}

void UseNewPassword(std::string_view customerNo, std::string_view password) {
  transport::AccountTable& accounts = transport::TheAccountTable();
  engine::COperationEngine* engine = TheOperationEngine();
  // A management account's sub-accounts log in with its password too.
  const bool management = transport::GetLoginType() == transport::kManagementLogin;
  // A management log-in rewrites the text of every logged-in account; a trading log-in rewrites
  // only the account whose number matches.
  for (int slot = 0; slot < transport::kSlotCount; ++slot) {
    const transport::AccountRecord* account = accounts.FindAccountBySlot(slot);
    if (account == nullptr) continue;
    const std::string customer(transport::FieldText(account->key.customerNo));
    const bool own = customer == customerNo;
    if (!own && !management) continue;
    // Built the same three ways Login builds them: a plain trading text, the management account
    // with role 1, or a sub-account with role 2 naming the management account.
    const std::string loginText = !management ? TradingLoginText(customer, password)
                                  : own       ? TradingLoginText(customer, password, kManagementRole)
                                              : TradingLoginText(customer, password, kSubAccountRole, customerNo);
    // The table, the engine and the slot's stored log-in text all take the new password.
    accounts.SetPassword(customer, password);
    if (engine != nullptr) engine->ChangePassword(customer, password);
    OV_SetLoginText(slot, loginText.c_str());
  }
}

std::int64_t OnlineSeconds() {
  std::optional<platform::LocalTime> start;
  {
    LoginClock& clock = TheLoginClock();
    std::lock_guard lock(clock.mutex);
    start = clock.start;
  }
  // Zero before any Login.
  if (!start) return 0;
  // Clamped at 0, so a clock set back after log-in gives 0 instead of a negative value. Example: a
  // start at 09:00:00 and now at 09:01:30 give 90.
  return std::max<std::int64_t>(0, CalendarSeconds(platform::LocalNow()) - CalendarSeconds(*start));
}

}  // namespace client
