// An account's passwords: their rules and their changes. A new trading
// password logs in and signs the requests from then on.
#include <algorithm>

#include "answers/functions.h"

namespace simbackend {
namespace {

// 5013: signed by the old password of the kind.
constexpr std::size_t kNewKindPasswordParameter = 5;
constexpr std::size_t kKindParameter = 6;
// 5050: signed by the trading password.
constexpr std::size_t kChangedCustomerParameter = 5;
// Both copies of the customer must equal the request's customer field, so one that names another
// account is refused before any password is read.
constexpr std::size_t kRepeatedCustomerParameter = 6;
constexpr std::size_t kOldPasswordParameter = 7;
constexpr std::size_t kNewPasswordParameter = 8;
// 5126
constexpr std::size_t kRulesKindParameter = 5;

// One rule per password kind the terminal can name; the length bounds are inclusive.
struct PasswordRule {
  PasswordKind kind;
  const char* code;  // the kind as the terminal names it
  const char* name;
  std::size_t minLength;
  std::size_t maxLength;
  bool digitsOnly;
};

// RuleOf(PasswordKind) dereferences what it finds without a check, so each kind passed to it must
// have an entry here.
constexpr PasswordRule kRules[] = {
    {PasswordKind::kTrading, "1", "交易密码", 6, 8, false},
    {PasswordKind::kFund, "2", "资金密码", 6, 6, true},
    {PasswordKind::kOrder, "3", "委托密码", 6, 8, false},
};

const PasswordRule& RuleOf(PasswordKind kind) {
  return *std::find_if(std::begin(kRules), std::end(kRules), [&](const PasswordRule& r) { return r.kind == kind; });
}

// Null for a code not in the table; each caller turns that into a kBadParameter refusal that
// quotes the code.
const PasswordRule* RuleOf(const std::string& code) {
  const auto found =
      std::find_if(std::begin(kRules), std::end(kRules), [&](const PasswordRule& r) { return code == r.code; });
  return found == std::end(kRules) ? nullptr : found;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters and digits count, so any other byte, such as part of a multi-byte character,
// breaks the characters rule.
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The rules as the terminal shows them, one a line; a new password must
// keep each.
enum RuleLine : std::size_t { kCharacters, kNotTheOld, kNotOneCharacter };

// The length text is a single number when both bounds agree: "6" for the fund password, and "6"
// and "8" joined by the connective for the trading password. The line's index must stay in step
// with the RuleLine enum above.
std::vector<std::string> RuleLines(const PasswordRule& rule) {
  const std::string lengths = rule.minLength == rule.maxLength
                                  ? std::to_string(rule.minLength)
                                  : std::to_string(rule.minLength) + "到" + std::to_string(rule.maxLength);
  return {std::string(rule.name) + "由" + lengths + "位" + (rule.digitsOnly ? "数字" : "数字或英文字母") + "组成",
          "新密码不能与原密码相同", "新密码不能全部是同一个字符"};
}

// The line of the first rule that the new password breaks; none when it keeps them all.
std::optional<std::string> BrokenRule(const PasswordRule& rule, const std::string& old, const std::string& next) {
  const std::vector<std::string> lines = RuleLines(rule);
  // IsDigit and IsLetterOrDigit are passed as plain function pointers, chosen by the rule's
  // digitsOnly flag.
  const bool characters = std::all_of(next.begin(), next.end(), rule.digitsOnly ? IsDigit : IsLetterOrDigit);
  // Length and characters are checked first. An empty password fails here because 0 is below every
  // minimum, which also keeps next.front() below from being reached on an empty string.
  if (next.size() < rule.minLength || next.size() > rule.maxLength || !characters) return lines[kCharacters];
  if (next == old) return lines[kNotTheOld];
  // Example for a trading password: old "123456" and new "777777" keep the length and characters,
  // differ from the old one, and are all one character, so the third line is returned.
  if (std::all_of(next.begin(), next.end(), [&](char c) { return c == next.front(); })) return lines[kNotOneCharacter];
  return std::nullopt;
}

}  // namespace

// 5013. The old password comes in the request's password field, and the new one and its kind come
// as parameters. A wrong old password is refused before the new one is judged. The answer carries
// "0" once the book holds the new password.
Answer Functions::ChangeKindPassword(const Request& request, Session& session) {
  const std::string& customer = request.Field(kCustomerField);
  if (customer != session.customer) return Refusal(request, kCredentialsMismatch, "只能修改登录账号的密码！");
  const std::string& kindCode = Parameter(request, kKindParameter);
  const PasswordRule* rule = RuleOf(kindCode);
  if (rule == nullptr) return Refusal(request, kBadParameter, "密码类型'" + kindCode + "'无效！");
  const std::string& old = request.Field(kPasswordField);
  const std::string& next = Parameter(request, kNewKindPasswordParameter);
  if (std::optional<Answer> refused =
          GuardedCheck(request, session, customer, book_.HasPassword(customer, rule->kind, old), kWrongPassword,
                       std::string("原") + rule->name + "错误！"))
    return std::move(*refused);
  if (const std::optional<std::string> broken = BrokenRule(*rule, old, next))
    return Refusal(request, kBadParameter, "新密码不符合规则：" + *broken + "！");
  book_.SetPassword(customer, rule->kind, next);
  return OneLine(AcceptedLine(request, {"0"}));
}

// 5050 changes only the trading password. Unlike 5013, it reads the old password from a parameter
// rather than the password field.
Answer Functions::ChangePassword(const Request& request, Session& session) {
  const std::string& customer = request.Field(kCustomerField);
  if (Parameter(request, kChangedCustomerParameter) != customer ||
      Parameter(request, kRepeatedCustomerParameter) != customer)
    return Refusal(request, kCredentialsMismatch, "只能修改登录账号的密码！");
  const PasswordRule& rule = RuleOf(PasswordKind::kTrading);
  const std::string& old = Parameter(request, kOldPasswordParameter);
  const std::string& next = Parameter(request, kNewPasswordParameter);
  if (std::optional<Answer> refused = GuardedCheck(
          request, session, customer, book_.HasPassword(customer, rule.kind, old), kWrongPassword, "原密码错误！"))
    return std::move(*refused);
  if (const std::optional<std::string> broken = BrokenRule(rule, old, next))
    return Refusal(request, kBadParameter, "新密码不符合规则：" + *broken + "！");
  book_.SetPassword(customer, rule.kind, next);
  return OneLine(AcceptedLine(request, {"0"}));
}

// 5126 answers one single-value row per rule line, so three rows under a count of "3".
Answer Functions::PasswordRules(const Request& request, Session&) {
  const std::string& kindCode = Parameter(request, kRulesKindParameter);
  const PasswordRule* rule = RuleOf(kindCode);
  if (rule == nullptr) return Refusal(request, kBadParameter, "密码类型'" + kindCode + "'无效！");
  std::vector<std::vector<std::string>> rows;
  // RuleLines returns a temporary that the loop keeps alive, so moving its strings out leaves
  // nothing else without them.
  for (std::string& line : RuleLines(*rule)) rows.push_back({std::move(line)});
  return RowsAnswer(request, rows);
}

}  // namespace simbackend
