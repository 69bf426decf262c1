/*
 * Dispatches each terminal request by its function number and keeps the login state of a
 * connection's Session. Handle lets a login through at once; any other request needs a logged-in
 * session, a handler in handlers_, and, except for a password-kind change, a customer and password
 * that Authorized accepts for that session. CheckLogin chooses among the quote, trading,
 * management and sub-account kinds, and every password it checks passes through GuardedCheck, so
 * the PasswordGuard counts wrong tries per customer and client address. Login writes the kind and
 * customer into the Session; Logout clears them. Account lookups come from data_, passwords and
 * last logins from book_, and the trading day and funds from floor_.
 */
#include "answers/functions.h"

#include <utility>

#include "floor/settlement_statement.h"
#include "platform/clock.h"
#include "simbackend/field_line.h"

namespace simbackend {
namespace {

// The function numbers the terminal sends. Every number except kLogin has an entry in handlers_;
// Handle answers kLogin before it looks at the table.
enum Function : int {
  kLogin = 5001,
  kFundsQuery = 5002,
  kTradesQuery = 5003,
  kOrderStateQuery = 5010,
  kOrderSend = 5011,
  kOrderCancel = 5012,
  kKindPasswordChange = 5013,
  kBulletinsQuery = 5017,
  kPasswordChange = 5050,
  kMoneyHistoryQuery = 5006,
  kQuoteQuery = 5007,
  kManagedAccountsQuery = 5056,
  kCustomerStatusChange = 5057,
  kMoneyEdit = 5058,
  kMoneyReview = 5059,
  kContractsQuery = 5008,
  kFeeRatesQuery = 5016,
  kSystemDateQuery = 5122,
  kSeatTimeQuery = 5125,
  kPasswordRulesQuery = 5126,
  kLastPriceQuery = 5128,
  kTradingParametersQuery = 5127,
  kCloseStrategiesQuery = 5131,
  kPositionDetailsQuery = 5132,
  kCombinationDetailsQuery = 5133,
  kOrdersQuery = 5134,
  kCtpCheckIn = 5137,
  kExerciseSend = 5240,
  kExerciseCancel = 5241,
  kExercisableQuery = 5242,
  kAbandonApply = 5243,
  kAbandonableQuery = 5244,
  kOptionParametersQuery = 5245,
  kExerciseOrdersQuery = 5246,
  kTradeCodesQuery = 5300,
  kOrderTypesQuery = 5323,
  kQuoteSubscription = 5450,
  kQuoteServersQuery = 5451,
  kMonitorKeyQuery = 5406,
  kExchangeSeatsQuery = 5454,
  kLogoutRequest = 5461,
  kStatementConfirmation = 5471,
  kStatementQuery = 5472,
  kProfitLossOrder = 5473,
  kConditionOrder = 5477,
  kConditionConfirmation = 5482,
  kConditionChoice = 5483,
  kImportantNoticesQuery = 5491,
};

// Fields of the login text beyond the business frame.
constexpr std::size_t kClientAddressField = 9;
// Role 1 logs in as management and role 2 as a sub-account, whose managing account is named in
// field 28.
constexpr std::size_t kLoginRoleField = 27;
constexpr std::size_t kManagerField = 28;
// Login roles of field 27: empty for a customer's own login.
constexpr const char* kManagementRole = "1";
constexpr const char* kSubAccountRole = "2";

// The login answer carries the account from field 5 to field 43.
constexpr std::size_t kFirstAccountField = 5;
// 43 − 5 + 1 = 39 values. Fields with no name in AccountField stay as empty strings.
constexpr std::size_t kLastAccountField = 43;
// Fields of the login answer.
enum AccountField : std::size_t {
  // Each field is stored at index field − kFirstAccountField of the values vector, so kNameField
  // sits at index 0 and kSessionField at index 37.
  kNameField = 5,
  kRiskDegreeField = 6,
  kRiskLevelField = 8,
  kTradingDateField = 9,
  kLastAddressField = 10,
  kLastDateField = 11,
  kLastTimeField = 12,
  kLastChannelField = 13,
  kStatementModeField = 14,
  kStatementConfirmedField = 15,
  kNoticesWaitingField = 16,
  kVersionField = 19,
  kSessionField = 42,
};

// Sent back in kVersionField of every non-quote login answer.
constexpr const char* kBackendVersion = "SIM 1.0";
// Risk levels of the login answer, as the funds answer gives them too.
constexpr const char* kNormalLevel = "0";
// Forced-close level is sent when the risk ratio reaches 1. The funds answer uses the same codes.
constexpr const char* kForcedCloseLevel = "2";
// Login channels as the customer information shows them: single and multi-account.
constexpr const char* kSingleAccountChannel = "5";
// A trading login records channel 5; management and sub-account logins record channel 6.
constexpr const char* kMultiAccountChannel = "6";

// Fields of the CTP check-in request.
constexpr std::size_t kCtpUserParameter = 6;
// The user is trimmed before use, but the password and the automatic flag are used as sent.
constexpr std::size_t kCtpPasswordParameter = 7;
constexpr std::size_t kCtpAutomaticParameter = 8;

}  // namespace

// Trims only spaces and tabs. Text of blanks alone gives an empty string. For "  ab\t", first is 2
// and the last kept character is at 3, so the substring has length 2 and reads "ab".
std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Wraps one refusal line into an Answer that holds only that line.
Answer Refusal(const Request& request, int code, const std::string& text) {
  return OneLine(RefusedLine(&request, code, text));
}

// The handler table is fixed here. A new function number needs both an enum entry and a row in
// this table, or Handle refuses it as unknown.
Functions::Functions(const BackendData& data, std::uint16_t ownPort, const QuoteFeed& quotes, AccountBook& accounts,
                     PasswordGuard& guard, TradingFloor& floor)
    : data_(data),
      ownPort_(ownPort),
      quotes_(quotes),
      handlers_{
          {kOrderStateQuery, &Functions::OrderState},
          {kOrderSend, &Functions::SendOrder},
          {kOrderCancel, &Functions::CancelOrder},
          {kKindPasswordChange, &Functions::ChangeKindPassword},
          {kPasswordChange, &Functions::ChangePassword},
          {kPasswordRulesQuery, &Functions::PasswordRules},
          {kBulletinsQuery, &Functions::Bulletins},
          {kImportantNoticesQuery, &Functions::ImportantNotices},
          {kSeatTimeQuery, &Functions::SeatTimeDifferences},
          {kMonitorKeyQuery, &Functions::MonitorCentreKey},
          {kStatementQuery, &Functions::SettlementStatement},
          {kStatementConfirmation, &Functions::ConfirmStatement},
          {kProfitLossOrder, &Functions::PlaceProfitLoss},
          {kConditionOrder, &Functions::PlaceCondition},
          {kConditionConfirmation, &Functions::ConfirmCondition},
          {kConditionChoice, &Functions::ChooseConditionAction},
          {kMoneyHistoryQuery, &Functions::MoneyHistory},
          {kQuoteQuery, &Functions::QuoteQuery},
          {kManagedAccountsQuery, &Functions::ManagedAccounts},
          {kCustomerStatusChange, &Functions::CustomerStatus},
          {kMoneyEdit, &Functions::EditMoney},
          {kMoneyReview, &Functions::ReviewMoney},
          {kCtpCheckIn, &Functions::CheckInToCtp},
          {kExerciseSend, &Functions::SendExercise},
          {kExerciseCancel, &Functions::CancelExercise},
          {kAbandonApply, &Functions::ApplyAbandon},
          {kAbandonableQuery, &Functions::AbandonableOptions},
          {kQuoteSubscription, &Functions::Subscribe},
          {kQuoteServersQuery, &Functions::QuoteServers},
          {kSystemDateQuery, &Functions::SystemDate},
          {kExchangeSeatsQuery, &Functions::ExchangeSeats},
          {kTradingParametersQuery, &Functions::TradingParameters},
          {kCloseStrategiesQuery, &Functions::CloseStrategies},
          {kOrderTypesQuery, &Functions::OrderTypes},
          {kContractsQuery, &Functions::Contracts},
          {kTradeCodesQuery, &Functions::TradeCodes},
          {kFundsQuery, &Functions::FundsQuery},
          {kPositionDetailsQuery, &Functions::PositionDetails},
          {kCombinationDetailsQuery, &Functions::CombinationDetails},
          {kOrdersQuery, &Functions::Orders},
          {kExerciseOrdersQuery, &Functions::ExerciseOrders},
          {kTradesQuery, &Functions::Trades},
          {kFeeRatesQuery, &Functions::FeeRates},
          {kExercisableQuery, &Functions::ExercisableQuantity},
          {kOptionParametersQuery, &Functions::OptionParameters},
          {kLastPriceQuery, &Functions::LastPriceQuery},
          {kLogoutRequest, &Functions::Logout},
      },
      book_(accounts),
      guard_(guard),
      floor_(floor) {}

// A login is answered before any session check, and every other function needs a session kind
// other than kNone.
Answer Functions::Handle(const Request& request, Session& session, std::uint64_t connection) {
  if (request.function == kLogin) return Login(request, session, connection);
  if (session.kind == SessionKind::kNone) return Refusal(request, kNotLoggedIn, "尚未登录，请先登录！");
  const auto handler = handlers_.find(request.function);
  if (handler == handlers_.end())
    return Refusal(request, kUnknownFunction, "模拟后台不支持功能号" + std::to_string(request.function) + "！");
  // A change of a password kind is signed by the old password of that kind,
  // which the change checks itself.
  const bool signedHere = request.function == kKindPasswordChange;
  if (!signedHere)
    if (std::optional<Answer> refused = Authorized(request, session)) return std::move(*refused);
  // Calls the member function stored for this function number on this object.
  return (this->*handler->second)(request, session);
}

// Checks the lock before recording the try, so a customer who is already locked out is refused
// without the guard counting another attempt. Checked records the outcome and returns a delay. A
// wrong answer checks the lock again, because this very try may have set it, and only a refusal
// carries the delay.
std::optional<Answer> Functions::GuardedCheck(const Request& request, const Session& session,
                                              const std::string& customer, bool right, int wrongCode,
                                              const std::string& wrongText) {
  const auto lockedOut = [&] { return Refusal(request, kTooManyWrongPasswords, "密码错误次数过多，请稍后再试！"); };
  if (guard_.Locked(customer, session.address)) return lockedOut();
  const std::chrono::milliseconds late = guard_.Checked(customer, session.address, right);
  if (right) return std::nullopt;
  Answer refused = guard_.Locked(customer, session.address) ? lockedOut() : Refusal(request, wrongCode, wrongText);
  refused.delay = late;
  return refused;
}

// The quote user with an empty role is handled first and gets a quote session. For an account, the
// role must fit its kind: empty for trading, "1" for management, "2" for a sub-account that the
// manager in field 28 really manages. Any other role string ends in kNone and a wrong-role
// refusal.
SessionKind Functions::CheckLogin(const Request& request, const Session& session, Answer& refusal) {
  const std::string& customer = request.Field(kCustomerField);
  const std::string& password = request.Field(kPasswordField);
  const std::string& role = request.Field(kLoginRoleField);
  if (role.empty() && customer == data_.quoteUser) {
    std::optional<Answer> refused =
        GuardedCheck(request, session, customer, password == data_.quotePassword, kWrongPassword, "密码错误！");
    if (!refused) return SessionKind::kQuote;
    refusal = std::move(*refused);
    return SessionKind::kNone;
  }
  const Account* const account = data_.FindAccount(customer);
  if (account == nullptr) {
    refusal = Refusal(request, kNoSuchCustomer, "客户号" + customer + "不存在！");
    return SessionKind::kNone;
  }
  SessionKind kind = SessionKind::kNone;
  // The management account's password signs the login of its sub-accounts.
  const Account* signer = account;
  if (role.empty()) {
    if (account->kind == AccountKind::kTrading) kind = SessionKind::kTrading;
  } else if (role == kManagementRole) {
    if (account->kind == AccountKind::kManagement) kind = SessionKind::kManagement;
  } else if (role == kSubAccountRole) {
    const std::string& manager = request.Field(kManagerField);
    signer = data_.FindAccount(manager);
    if (signer == nullptr || data_.FindManager(customer) != signer) {
      refusal = Refusal(request, kNotManaged, "交易账号" + customer + "不属于管理账号" + manager + "！");
      return SessionKind::kNone;
    }
    kind = SessionKind::kSubAccount;
  }
  if (kind == SessionKind::kNone) {
    refusal =
        Refusal(request, kWrongRole,
                account->kind == AccountKind::kManagement ? "管理账号请以管理角色登录！" : "该账号不能以此角色登录！");
    return kind;
  }
  // Refused before GuardedCheck, so a lost password record does not count as a wrong try.
  if (book_.PasswordLost(signer->customer)) {
    refusal = Refusal(request, kWrongPassword, "该账户的密码记录已损坏，今日不能登录！");
    return SessionKind::kNone;
  }
  std::optional<Answer> refused =
      GuardedCheck(request, session, signer->customer,
                   book_.HasPassword(signer->customer, PasswordKind::kTrading, password), kWrongPassword, "密码错误！");
  if (!refused) return kind;
  refusal = std::move(*refused);
  return SessionKind::kNone;
}

// The session changes only on success. The account is dereferenced without a check because
// CheckLogin returns a non-quote kind only after FindAccount has found it.
Answer Functions::Login(const Request& request, Session& session, std::uint64_t connection) {
  Answer refusal;
  const SessionKind kind = CheckLogin(request, session, refusal);
  if (kind == SessionKind::kNone) return refusal;
  session.kind = kind;
  session.customer = request.Field(kCustomerField);
  if (kind == SessionKind::kQuote) return OneLine(AcceptedLine(request, {}));
  const Account& account = *data_.FindAccount(session.customer);
  return OneLine(AcceptedLine(request, AccountValues(account, kind, request, connection)));
}

// ReplaceLastLogin stores this login and returns the one before it. The answer therefore shows the
// previous login, and two logins in a row make the second one show the first one's address and
// time.
std::vector<std::string> Functions::AccountValues(const Account& account, SessionKind kind, const Request& request,
                                                  std::uint64_t connection) {
  const LoginRecord current{request.Field(kClientAddressField), floor_.TradingDay(), NowText(),
                            kind == SessionKind::kTrading ? kSingleAccountChannel : kMultiAccountChannel};
  const LoginRecord last = book_.ReplaceLastLogin(account.customer, current);
  std::vector<std::string> values(kLastAccountField - kFirstAccountField + 1);
  const auto set = [&](AccountField field, std::string value) {
    values[field - kFirstAccountField] = std::move(value);
  };
  set(kNameField, account.name);
  // The risk of a trading account as its funds and statement give it now.
  const double risk = kind == SessionKind::kManagement ? 0 : floor_.FundsOf(account).RiskRatio();
  set(kRiskDegreeField, RiskFractionText(risk));
  set(kRiskLevelField, risk >= 1 ? kForcedCloseLevel : kNormalLevel);
  set(kTradingDateField, floor_.TradingDay());
  set(kLastAddressField, last.address);
  set(kLastDateField, last.date);
  set(kLastTimeField, last.time);
  set(kLastChannelField, last.channel);
  set(kStatementModeField, kind == SessionKind::kManagement ? "0" : account.statementMode);
  set(kStatementConfirmedField, book_.StatementConfirmed(account.customer, floor_.TradingDay()) ? "1" : "0");
  set(kNoticesWaitingField, NoticesOf(account.customer).empty() ? "0" : "1");
  set(kVersionField, kBackendVersion);
  set(kSessionField, std::to_string(connection));
  return values;
}

// The header carries the server count together with the quote user and password. Rows are numbered
// from 1, and a server with port 0 is given this back end's own port.
Answer Functions::QuoteServers(const Request& request, Session&) {
  Answer answer{
      AcceptedLine(request, {std::to_string(data_.quoteServers.size()), data_.quoteUser, data_.quotePassword}),
      {},
      {},
      {}};
  // The terminal reads a server's address from field 3 and its port from field 4.
  int number = 0;
  for (const QuoteServer& server : data_.quoteServers)
    answer.rows.push_back(FieldLine()
                              .AddNumber(++number)
                              .Add(server.name)
                              .Add(server.address)
                              .AddNumber(server.port != 0 ? server.port : ownPort_)
                              .Text());
  return answer;
}

// Only a management session may ask. Rows follow the order of manager.managed and are numbered
// from 1.
Answer Functions::ManagedAccounts(const Request& request, Session& session) {
  if (session.kind != SessionKind::kManagement)
    return Refusal(request, kNotManagement, "只有管理账号可以查询对应的交易账号！");
  const Account& manager = *data_.FindAccount(session.customer);
  Answer answer{AcceptedLine(request, {std::to_string(manager.managed.size())}), {}, {}, {}};
  // The terminal reads the sub-account from field 6 of each row.
  int number = 0;
  for (const std::string& customer : manager.managed)
    answer.rows.push_back(
        RowLine(request, {manager.customer, std::to_string(++number), customer, data_.FindAccount(customer)->name}));
  return answer;
}

// After this, Handle refuses every request except a login as not logged in.
Answer Functions::Logout(const Request& request, Session& session) {
  session.kind = SessionKind::kNone;
  session.customer.clear();
  return OneLine(AcceptedLine(request, {}));
}

// An unknown or management user gets the same text as a wrong password. Only a known trading
// account reaches GuardedCheck, which counts tries against the trimmed user name.
Answer Functions::CheckInToCtp(const Request& request, Session& session) {
  // The simulated CTP system knows the back end's own trading accounts.
  const std::string user = TrimBlanks(Parameter(request, kCtpUserParameter));
  if (user.empty()) return Refusal(request, kBadParameter, "CTP用户名不能为空！");
  const Account* const account = data_.FindAccount(user);
  const std::string refusal = "CTP用户名或密码错误！";
  if (account == nullptr || account->kind != AccountKind::kTrading) return Refusal(request, kCtpLoginFailed, refusal);
  if (std::optional<Answer> refused =
          GuardedCheck(request, session, user,
                       book_.HasPassword(user, PasswordKind::kTrading, Parameter(request, kCtpPasswordParameter)),
                       kCtpLoginFailed, refusal))
    return std::move(*refused);
  return OneLine(AcceptedLine(
      request, {user, Parameter(request, kCtpAutomaticParameter), floor_.TradingDay(), "签入CTP系统成功！"}));
}

// Returns the contract only if it exists on that exchange and is an option. Otherwise it fills
// `refusal` with no-such-contract or not-an-option and returns nullptr.
const Contract* Functions::FindOption(const Request& request, const std::string& exchange, const std::string& code,
                                      std::string& refusal) const {
  const std::size_t index = data_.FindContract(exchange, code);
  if (index == BackendData::kNoContract) {
    refusal = RefusedLine(&request, kNoSuchContract, "合约" + code + "不存在！");
    return nullptr;
  }
  const Contract& contract = data_.contracts[index];
  if (contract.kind != ContractKind::kOption) {
    refusal = RefusedLine(&request, kBadParameter, "合约" + code + "不是期权！");
    return nullptr;
  }
  return &contract;
}

// Passes only when the session is a management one and FindManager names that same account as the
// manager of `customer`. On success it returns the manager.
const Account* Functions::ManagerOf(const Request& request, const Session& session, const std::string& customer,
                                    std::string& refusal) const {
  if (session.kind != SessionKind::kManagement) {
    refusal = RefusedLine(&request, kNotManagement, "只有管理账号可以管理交易账号！");
    return nullptr;
  }
  const Account* const manager = data_.FindAccount(session.customer);
  if (data_.FindManager(customer) != manager) {
    refusal = RefusedLine(&request, kNotManaged, "交易账号" + customer + "不属于管理账号" + session.customer + "！");
    return nullptr;
  }
  return manager;
}

// On a quote session, a request that names any known account is treated as a password guess and
// counted by the guard. Any other request passes only if it names the session's own customer with
// a password that signs for it.
std::optional<Answer> Functions::Authorized(const Request& request, const Session& session) {
  const std::string& customer = request.Field(kCustomerField);
  const bool signs = SignsFor(customer, request.Field(kPasswordField));
  const std::string refusal = "客户号或密码与登录的账号不符！";
  // The quote connection carries requests signed by any trading account:
  // each is a guess at its password, unless it is right.
  if (session.kind == SessionKind::kQuote && data_.FindAccount(customer) != nullptr)
    return GuardedCheck(request, session, customer, signs, kCredentialsMismatch, refusal);
  if (customer == session.customer && signs) return std::nullopt;
  return Refusal(request, kCredentialsMismatch, refusal);
}

// Accepts the account's own trading password or the trading password of its managing account. This
// is why a sub-account session whose login was signed by its manager can sign later requests the
// same way.
bool Functions::SignsFor(const std::string& customer, const std::string& password) const {
  if (book_.HasPassword(customer, PasswordKind::kTrading, password)) return true;
  const Account* const manager = data_.FindManager(customer);
  return manager != nullptr && book_.HasPassword(manager->customer, PasswordKind::kTrading, password);
}

}  // namespace simbackend
