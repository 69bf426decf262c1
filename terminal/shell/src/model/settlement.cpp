/*
 * Turns an account record into display texts and decides at login whether the settlement statement
 * must be shown and confirmed before the program may go on. DescribeCustomer fills nine slots from
 * numbered record fields, mapping codes to labels and a ratio to a percentage. It queries notices
 * through its callback only for a trading login whose field 16 is "1".
 * ConfirmSettlementStatementAtLogin drives the services bundle in a fixed order: query, log, show
 * the report, then confirm only when field 14 is 2. A false result means the login must stop.
 */
#include "shell/settlement.h"

#include <cstdio>
#include <cstring>

#include "shell/login_model.h"
#include "transport/field_text.h"
#include "transport/program_log.h"

namespace shell {
namespace {

constexpr const char* kPromptCaption = "提示";

std::string RiskLevelText(std::string_view code) {
  if (code == "1") return "追加";
  if (code == "2") return "强平";
  if (code == "3") return "穿仓";
  if (code == "4") return "低权";
  return "正常";
}

std::string ChannelText(std::string_view code) {
  static constexpr const char* kChannels[] = {"DOS嵌套", "电话委托", "网上交易", "WEB查询", "单帐户版", "多帐户版"};
  // A single digit '1' to '6' picks kChannels[0..5], so "3" gives kChannels[2]; any other code,
  // such as "", "7" or "12", is shown as received.
  if (code.size() == 1 && code[0] >= '1' && code[0] <= '6') return kChannels[code[0] - '1'];
  return std::string(code);
}

std::string RiskDegreeText(std::string_view field) {
  double degree = 0;
  // When the field holds no number, sscanf leaves degree at 0, so the text reads "0.00%"; a field
  // of 0.1234 gives "12.34%".
  std::sscanf(std::string(field).c_str(), "%lf", &degree);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", degree * 100);
  return text;
}

// An empty or unparsable field counts as 0.
int NumberOf(std::string_view field) { return transport::ParseDecimal(field).value_or(0); }

}  // namespace

CustomerInformation DescribeCustomer(const transport::AccountRecord& account, int role,
                                     const std::function<bool(std::string& notices)>& queryNotices) {
  CustomerInformation texts;
  texts[0] = account.Field(5);
  // customerNo may fill its array with no terminator, so strnlen stops at the array size.
  texts[1] = std::string(account.key.customerNo, strnlen(account.key.customerNo, sizeof account.key.customerNo));
  texts[2] = RiskLevelText(account.Field(8));
  texts[3] = RiskDegreeText(account.Field(6));
  texts[4] = account.Field(10);
  texts[5] = account.Field(11);
  texts[6] = account.Field(12);
  texts[7] = ChannelText(account.Field(13));
  if (role == transport::kTradingLogin && account.Field(16) == "1") {
    std::string notices;
    // If the callback fails, slot 8 stays empty.
    if (queryNotices(notices)) texts[8] = notices;
  }
  return texts;
}

bool ConfirmSettlementStatementAtLogin(const transport::AccountRecord& account, int role,
                                       const StatementServices& services) {
  if (role == transport::kManagementLogin) return true;
  const int mode = NumberOf(account.Field(14));
  // Mode 0 skips the statement step, and so does any nonzero field 15; both let the login
  // continue.
  if (mode == 0 || NumberOf(account.Field(15)) != 0) return true;

  std::vector<std::string> lines;
  std::string message;
  if (!services.query(lines, message)) {
    services.log(transport::kLogTransportError, message);
    services.message("查询结算单不成功，可能原因为结算单不存在或结算单服务器未启动。", kPromptCaption);
    // A failed query does not block the login: the user is told, and true is returned.
    return true;
  }
  services.log(transport::kLogNote, "查询结算单成功。");
  // A true result from showReport means the user accepted the report; only mode 2 then goes on to
  // confirm it.
  if (services.showReport(lines)) {
    if (mode != 2) {
      services.log(transport::kLogNote, "下载了结算单但不需要确认结算单。");
      return true;
    }
    if (!services.confirm(message)) {
      const std::string text = "需要确认结算单，但确认结算单失败：" + message;
      services.log(transport::kLogTransportError, text);
      services.message(text, kPromptCaption);
      return false;
    }
    services.log(transport::kLogNote, "下载了结算单并确认成功。");
    return true;
  }
  services.log(transport::kLogNote, "没有选择确认结算单。");
  // Declining blocks the login only in mode 2.
  if (mode != 2) return true;
  const std::string text = "需要确认结算单但未确认，退出程序。";
  services.message(text, kPromptCaption);
  services.log(transport::kLogNote, text);
  return false;
}

}  // namespace shell
