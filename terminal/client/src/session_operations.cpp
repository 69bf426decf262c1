/*
 * Session requests: the password-rules query, password changes and log-out of every account. Each
 * request is built from an account key plus positional parameters. Queries and changes run
 * synchronously through RunSync, while log-out builds one request per account and hands each to
 * the operation engine. After a successful change of the untyped or trading password,
 * UseNewPassword records the new password for slot 0's customer.
 */
#include "client/session_operations.h"

#include <cstring>

#include "client/login.h"
#include "client/operation_frame.h"
#include "engine/operation_engine.h"
#include "protocol/function_numbers.h"
#include "transport/account_table.h"
#include "transport/program_log.h"

namespace client {
namespace {

constexpr Operation kPasswordRulesQuery{.title = "查询密码规则",
                                        .functionNo = protocol::function_no::kQueryPasswordRules};
constexpr Operation kKindPasswordChange{.title = "修改密码", .functionNo = protocol::function_no::kChangeKindPassword};
constexpr Operation kPasswordChange{.title = "修改密码", .functionNo = protocol::function_no::kChangePassword};
constexpr Operation kLogoutRequest{
    .title = "客户录出", .functionNo = protocol::function_no::kLogout, .singlePacket = true};

// The field of an account's log-in answer that its log-out carries.
constexpr int kSessionField = 42;
// The log-out's role parameter after a management log-in.
constexpr std::string_view kManagementRole = "1";
// Role sent for accounts in slots other than 0 after a non-trading log-in.
constexpr std::string_view kSubAccountRole = "2";
constexpr int kTradingPasswordKind = 1;

std::string_view CustomerOf(const transport::AccountKey& key) {
  // strnlen keeps the read inside the array when the customer number fills it with no terminator.
  return {key.customerNo, strnlen(key.customerNo, sizeof key.customerNo)};
}

OperationParameters LogoutParameters(const transport::AccountRecord& account, const std::string& onlineSeconds,
                                     std::string_view manager) {
  OperationParameters parameters(account.key);
  // Online seconds first, then field 42 of this account's log-in answer.
  parameters.Add(onlineSeconds).Add(account.Field(kSessionField));
  if (transport::GetLoginType() == transport::kTradingLogin) {
    // A trading log-in still sends the two last positions, left empty.
    parameters.Add("").Add("");
  } else {
    parameters.Add(account.key.slot == 0 ? kManagementRole : kSubAccountRole).Add(manager);
  }
  return parameters;
}

}  // namespace

transport::RequestPtr QueryPasswordRules(std::string_view passwordKind, std::string& message) {
  // Signed by the first trading account and sent on that account's slot.
  const transport::AccountKey signer = FirstTradingAccount();
  OperationParameters parameters(signer);
  parameters.Add(passwordKind);
  return RunSync(kPasswordRulesQuery, signer.slot, parameters, message);
}

bool ChangePassword(std::string_view oldPassword, int passwordKind, std::string_view newPassword,
                    std::string& message) {
  const transport::AccountKey stored = SlotAccount(0);
  if (passwordKind != 0) {
    // Works on a copy of slot 0's key, so the old password signs only this request and the stored
    // key stays unchanged.
    transport::AccountKey signer = stored;
    const std::string password(oldPassword);
    transport::CopyTextBounded(password.c_str(), signer.password, sizeof signer.password);
    OperationParameters parameters(signer);
    // The kind goes as decimal text, so kind 2 is sent as "2".
    parameters.Add(newPassword).Add(std::to_string(passwordKind));
    if (!RunSync(kKindPasswordChange, 0, parameters, message)) return false;
  } else {
    OperationParameters parameters(stored);
    // The untyped change sends the customer number twice, then the old and the new password.
    parameters.Add(CustomerOf(stored)).Add(CustomerOf(stored)).Add(oldPassword).Add(newPassword);
    if (!RunSync(kPasswordChange, 0, parameters, message)) return false;
  }
  // The untyped change and the trading kind change the password the
  // account logs in and signs its requests with.
  if (passwordKind == 0 || passwordKind == kTradingPasswordKind) UseNewPassword(CustomerOf(stored), newPassword);
  // The success text replaces the message only after the request and any password update are done.
  message = kPasswordChangedText;
  return true;
}

bool Logout() {
  const std::string onlineSeconds = std::to_string(OnlineSeconds());
  transport::WriteLogLine(transport::kLogNote, ("上线时间" + onlineSeconds + "秒。").c_str());
  const transport::AccountTable& accounts = transport::TheAccountTable();
  // Every non-trading log-out names the first account's code as its manager.
  const std::string manager(accounts.GetFirstAccountCode());
  bool sent = true;
  for (std::size_t index = 0; index < accounts.Count(); ++index) {
    const transport::AccountRecord& account = accounts.At(index);
    std::string message;
    const transport::RequestPtr record = BuildOperationRequest(
        kLogoutRequest, account.key.slot, LogoutParameters(account, onlineSeconds, manager), message);
    // A build failure returns false at once, and accounts after this one get no log-out.
    if (!record) return false;
    engine::COperationEngine* engine = TheOperationEngine();
    // Each pass overwrites the result, so the return value is that of the last account's send; an
    // empty table returns true with nothing sent.
    sent = engine != nullptr && engine->SendRequest(*record, message);
  }
  return sent;
}

}  // namespace client
