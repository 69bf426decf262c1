// The log-ins: the trading log-in of a plain or a management account (with
// every trading sub-account the management account serves on further
// connection slots), the list of quote servers, and the log-in to the market
// (quote) gateway.
//
// The log-ins do not use request records: each builds its log-in text, fills
// a connect block and lets the connection slot's connect step send the text
// as the connection's first request. They run on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/server_settings.h"
#include "portal/Orvanet.h"
#include "transport/account_table.h"
#include "transport/server_rotation.h"

namespace client {

inline constexpr std::string_view kNoFreeConnectionText = "无空闲连接！";
inline constexpr std::string_view kChooseGatewayText = "请选择正确的网关！";
inline constexpr std::string_view kNoSubAccountsText = "请设置管理角色对应的交易角色账号！";
// The version the market gateway is told, whatever the program's own.
inline constexpr std::string_view kQuoteLoginVersion = "9.0.20110712.1";

// What the log-in dialog asks for.
struct LoginRequest {
  // transport::kTradingLogin (a trading account) or transport::kManagementLogin.
  std::int32_t role = transport::kTradingLogin;
  std::string customerNo;
  std::string password;
};

using QuoteServerRow = transport::ServerRow;

// The market gateway's servers and account, from function 5451.
struct QuoteServerInfo {
  std::int32_t quoteSlot = 1;  // written by start-up
  std::string gatewayUser;
  std::string gatewayPassword;
  std::int32_t selectedServer = 0;
  std::vector<QuoteServerRow> servers;

  // The selected row, or null when the index lies outside the list.
  const QuoteServerRow* SelectedServer() const;
};

// Logs in the account of the request on the lowest free connection slot,
// through the gateway selected in the shell's settings. A management account
// then logs in each of its trading sub-accounts on a further slot. Empties
// the account table first and fills it with every account logged in; sets
// the log-in type to the role. False with the reason in `message`; a
// management log-in that fails part-way closes every slot it opened.
bool Login(std::string& message, const LoginRequest& request);

// Asks the back end for the market gateway's account and servers (function
// 5451) and appends the servers to `info` (blank addresses and unusable ports
// left out). True when the list came, even without rows.
bool QueryQuoteServerInfo(QuoteServerInfo& info, std::string& message);

// Logs in to the market gateway at the selected quote server on the lowest
// free slot (through the shell's proxy), which then becomes the quote
// connection. False with the reason;
// a refused log-in closes its slot again.
bool LoginQuoteGateway(std::string& message, const QuoteServerInfo& info);

// The customer's password changed: every later request of the account, on
// every connection, carries the new one: the account table's key, the
// engine's requests, and the log-in text each of its connections sends
// again when it reconnects.
void UseNewPassword(std::string_view customerNo, std::string_view password);

// Seconds between the start of the last Login and now, on the calendar:
// a session across midnight counts on, and a clock set back gives 0, never
// a negative time. 0 before any log-in.
std::int64_t OnlineSeconds();

// The connect block of a log-in (everything else zero): the slot, the proxy
// settings and the server. The market gateway is reached through the same
// proxy as the trading gateway: behind a proxy, it is the only way out.
void FillConnectBlock(OV_ConnectBlock& block, int slot, const ProxyServerConfigData& proxy, std::string_view address,
                      std::uint16_t port);

}  // namespace client
