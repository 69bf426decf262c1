/*
 * Validates and submits the login dialog and drives its shuffled number keypad. SubmitLogin runs
 * CheckLoginInput and finds the chosen gateway row. It rejects a row whose address or port is
 * unusable. It then marks the row selected, logs the attempt, cuts the texts to the record's
 * length and calls the login service. KeypadModel::Open clears the text and reshuffles which digit
 * each button types. PressButton and Backspace then edit that text, up to maxDigits_ digits.
 */
#include "shell/login_model.h"

#include <algorithm>
#include <vector>

#include "platform/gbk.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "transport/program_log.h"

namespace shell {

namespace {

// A host name or an IPv4 or IPv6 address holds letters, digits, ".", "-"
// and ":" only.
bool IsHostText(std::string_view host) {
  // An empty host fails, and so does any character outside the set, such as a space or '/'.
  return !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':';
  });
}

// What keeps the gateway's row from being connected to; "" when nothing.
std::string GatewayFault(const TraderServerRecord& gateway, const std::string& file) {
  const std::string named =
      "设置文件 " + file + " 中网关“" + platform::VisibleText(trader_server::Name(gateway)) + "”的";
  if (!IsHostText(gateway.Address())) {
    return named + "地址“" + platform::VisibleText(gateway.Address()) +
           "”不是有效的主机名或IP地址，请在“设置网关”中改正。";
  }
  // The area loaders store 0 for a port outside 0..65535, so this check catches those ports too.
  if (gateway.Port() == 0) return named + "端口不是1到65535之间的数，请在“设置网关”中改正。";
  return {};
}

}  // namespace

LoginCheck CheckLoginInput(LoginInput& input, const std::string& drawnCode) {
  // The trimmed values are written back into input, so SubmitLogin sends them without surrounding
  // blanks.
  input.customerNo = std::string(transport::TrimBlanks(input.customerNo));
  input.password = std::string(transport::TrimBlanks(input.password));
  if (input.customerNo.empty()) return {false, "账号不能为空", LoginField::kCustomerNo};
  if (input.password.empty()) return {false, "密码不能为空", LoginField::kPassword};
  if (input.code.empty()) return {false, "请输入校验码", LoginField::kCode};
  // The code is compared exactly with the one drawn for the dialog. It is checked after the empty
  // case, so each case gets its own message.
  if (input.code != drawnCode) return {false, "校验码输入错误，请重新输入。", LoginField::kCode};
  if (input.gateway.empty()) return {false, "请先设置网关！", LoginField::kGateway};
  return {};
}

std::string MakeVerificationCode(std::mt19937& random) {
  std::uniform_int_distribution<int> digit(0, 9);
  // The first digit is 1 to 9, so the code always has four characters and runs from 1000 to 9999.
  std::string code(1, static_cast<char>('1' + std::uniform_int_distribution<int>(0, 8)(random)));
  for (int i = 0; i < 3; ++i) code += static_cast<char>('0' + digit(random));
  return code;
}

std::int32_t LoginRoleOf(std::string_view roleText) {
  // Any text other than the management role text, including empty text, logs in as trading.
  return roleText == kManagementRoleText ? transport::kManagementLogin : transport::kTradingLogin;
}

LoginResult SubmitLogin(LoginInput input, const std::string& drawnCode, TraderServerSettings& servers,
                        const LoginServices& services) {
  const LoginCheck check = CheckLoginInput(input, drawnCode);
  if (!check.passed) {
    // When the gateway is missing and the service reports a fault in the gateway file, that fault
    // replaces the generic message.
    const std::string fault =
        check.focus == LoginField::kGateway && services.gatewayFileFault ? services.gatewayFileFault() : "";
    return {LoginOutcome::kInputRejected, fault.empty() ? check.message : fault, check.focus};
  }
  const int row = trader_server::FindTraderServer(servers.gateways, input.gateway);
  if (row < 0) {
    return {LoginOutcome::kUnknownGateway, "网关“" + input.gateway + "”不在网关列表中，请先设置网关！",
            LoginField::kGateway};
  }
  if (const std::string fault = GatewayFault(servers.gateways[static_cast<std::size_t>(row)], services.gatewayFile);
      !fault.empty()) {
    return {LoginOutcome::kUnknownGateway, fault, LoginField::kGateway};
  }
  // selected is set only after the row has passed both checks.
  servers.selected = row;
  const std::int32_t role = LoginRoleOf(input.role);
  services.log(transport::kLogNote,
               std::string(role == transport::kManagementLogin ? kManagementLoginLogText : kLoginLogText));
  // Texts longer than the login record holds are cut as it would cut them.
  input.customerNo.resize(platform::GbkFitLength(input.customerNo, kLoginTextMax));
  input.password.resize(platform::GbkFitLength(input.password, kLoginTextMax));
  std::string message;
  if (!services.login(message, {role, input.customerNo, input.password})) {
    // A refusal passes the service's message through and puts the focus on the customer number.
    return {LoginOutcome::kRefused, message, LoginField::kCustomerNo};
  }
  return {LoginOutcome::kLoggedIn, {}, LoginField::kNone};
}

void KeypadModel::Open() {
  text_.clear();
  std::vector<int> left{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int& label : digits_) {
    // Draws without replacement: each button takes a random digit from those left, so no digit
    // appears on two buttons.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random_);
    label = left[at];
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

void KeypadModel::PressButton(int button) {
  // Presses outside buttons 0..9, or past maxDigits_, are ignored. Button 3 types whatever digit
  // Open gave it, not necessarily 3.
  if (button < 0 || button >= 10 || text_.size() >= maxDigits_) return;
  text_ += static_cast<char>('0' + digits_[static_cast<std::size_t>(button)]);
}

void KeypadModel::Backspace() {
  if (!text_.empty()) text_.pop_back();
}

}  // namespace shell
