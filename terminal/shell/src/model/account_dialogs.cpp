/*
 * Checks the input of the CTP check-in and change-password dialogs, maps a password kind's label
 * to its number, and joins the password rule rows of an answer into text. PasswordRules caches the
 * rules fetched for kinds 1 and 2. A successful fetch is kept, and a failed one leaves the cache
 * empty so that the next call fetches again.
 */
#include "shell/account_dialogs.h"

#include "client/operation_frame.h"
#include "platform/separated_fields.h"
#include "transport/account_table.h"
#include "transport/field_text.h"

namespace shell {
namespace {

constexpr int kRulesField = 4;

}  // namespace

std::optional<std::string> CheckCtpCheckIn(std::string_view userName, std::string_view password) {
  if (transport::TrimBlanks(userName).empty()) return "客户号不能为空！";
  if (password.empty()) return "密码不能为空！";
  return std::nullopt;
}

int PasswordKindOf(std::string_view text) {
  for (const PasswordKind& kind : kPasswordKinds) {
    if (text == kind.text) return kind.number;
  }
  return 0;
}

std::string PasswordRulesText(const transport::RequestRecord& answer) {
  std::string text;
  // Answer rows are numbered from 1. Each row adds its field kRulesField and a newline, so two
  // rows give two lines.
  for (int row = 1; row <= client::AnswerRowCount(answer); ++row) {
    text += platform::FieldValue(client::AnswerRow(answer, row), kRulesField);
    text += "\n";
  }
  return text;
}

std::string PasswordRules::FetchPasswordRules(int kind, std::string& failure) {
  if (kind != 1 && kind != 2) return {};
  std::string& rules = cached_[kind];
  // The fetch writes straight into the cached string. On failure the string is cleared so that no
  // partial text is kept and the next call tries again.
  if (rules.empty() && !fetch_(kind, rules, failure)) rules.clear();
  return rules;
}

std::optional<PasswordProblem> CheckPasswordChange(std::string_view oldPassword, std::string_view newPassword,
                                                   std::string_view confirmation, int role, int kind) {
  if (transport::TrimBlanks(oldPassword).empty()) return PasswordProblem{"原密码不能为空", PasswordField::kOld};
  if (transport::TrimBlanks(newPassword).empty()) return PasswordProblem{"新密码不能为空", PasswordField::kNew};
  if (transport::TrimBlanks(confirmation).empty()) {
    return PasswordProblem{"确认密码不能为空", PasswordField::kConfirmation};
  }
  if (newPassword != confirmation) return PasswordProblem{"新密码和确认密码不一致", PasswordField::kConfirmation};
  // Only a trading login must pick a password kind. Kind 0 is what PasswordKindOf returns for a
  // label it does not know.
  if (role == transport::kTradingLogin && kind == 0)
    return PasswordProblem{"请选择需要修改的密码类型", PasswordField::kUnchanged};
  return std::nullopt;
}

}  // namespace shell
