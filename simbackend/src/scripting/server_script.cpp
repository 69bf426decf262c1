// The script's calls, each on the part of the serving it drives or looks at.
#include "simbackend/server_script.h"

#include <algorithm>
#include <utility>

#include "answers/message_lines.h"
#include "scripting/combination_orders.h"
#include "serving.h"

namespace simbackend {
namespace {

// The account of a customer number that names a trading account.
const Account* TradingAccount(const BackendData& data, std::string_view customer) {
  // Gives null for an unknown customer and for any account that is not a trading one. Book,
  // Positions and WorkingOrders then answer none or an empty list.
  const Account* account = data.FindAccount(customer);
  return account == nullptr || account->kind != AccountKind::kTrading ? nullptr : account;
}

// Shuts down the connections that `matches`; the number.
template <typename Matches>
std::size_t Drop(const ConnectionTable& connections, const Matches& matches) {
  std::size_t dropped = 0;
  // Only connections that Live listed and that matched are shut down and counted.
  for (const auto& connection : connections.Live())
    if (matches(*connection)) {
      connection->Shutdown();
      ++dropped;
    }
  return dropped;
}

}  // namespace

void ServerScript::RefuseFunction(int function, int code, std::string text) {
  // Replaces any earlier rule for the function. The refusal carries the script's code and text,
  // and the delay and holdsReading keep their defaults.
  serving_.Rules().Set(function, {AnswerRule::Kind::kRefuse, code, std::move(text), {}});
}

// Answers of this function wait in the deferred queue until ReleaseHeld lets them out.
void ServerScript::HoldAnswers(int function) { serving_.Rules().Set(function, {AnswerRule::Kind::kHold, 0, {}, {}}); }

void ServerScript::DelayAnswers(int function, std::chrono::milliseconds delay) {
  // The delay is clamped to between 0 and kMaxDelay, so a negative 5 ms becomes 0. holdsReading
  // stays false, so the connection goes on being read while the answer waits.
  serving_.Rules().Set(function,
                       {AnswerRule::Kind::kDelay, 0, {}, std::clamp(delay, std::chrono::milliseconds{0}, kMaxDelay)});
}

// Only the script's rules are cleared. Serving::RuleFor still falls back to a fault-plan delay
// whenever no rule is found.
void ServerScript::ClearRule(int function) { serving_.Rules().Clear(function); }
void ServerScript::ClearRules() { serving_.Rules().ClearAll(); }

std::size_t ServerScript::ReleaseHeld(int function) { return serving_.Deferred().Release(function); }
std::size_t ServerScript::HeldCount() const { return serving_.Deferred().HeldCount(); }
bool ServerScript::WaitForHeld(std::size_t count, std::chrono::milliseconds timeout) const {
  return serving_.Deferred().WaitForHeld(count, timeout);
}

void ServerScript::Pause() { serving_.Pause(); }
void ServerScript::Resume() { serving_.Resume(); }

std::size_t ServerScript::DropConnections() {
  // Every live connection is dropped, logged in or not.
  return Drop(serving_.Connections(), [](const Connection&) { return true; });
}

std::size_t ServerScript::DropConnections(std::string_view customer) {
  return Drop(serving_.Connections(), [&](const Connection& c) {
    const Session session = c.CurrentSession();
    // Any logged-in session kind of that customer matches, not only trading sessions.
    return session.kind != SessionKind::kNone && session.customer == customer;
  });
}

std::size_t ServerScript::Push(std::string_view customer, const std::vector<std::string>& lines) {
  return serving_.Connections().Push(customer, lines);
}

std::size_t ServerScript::PushMessage(std::string_view customer, const MessagePush& message) {
  return Push(customer, {MessagePushLine(message)});
}

std::size_t ServerScript::PushMessageBox(std::string_view customer, std::string_view title, std::string_view text) {
  return Push(customer, {MessageBoxPushLine(title, text)});
}

// Setting a plan restarts its schedule and zeroes the counts that Faults reports.
void ServerScript::SetFaults(const FaultPlan& plan) { serving_.Faults().Set(plan); }
FaultCounts ServerScript::Faults() const { return serving_.Faults().Counts(); }
// While held, no fault strikes and no draw is spent, so the schedule resumes where it stopped.
void ServerScript::HoldFaults(bool held) { serving_.Faults().Hold(held); }

std::size_t ServerScript::AdvanceQuotes() { return serving_.Feed().Advance(); }

void ServerScript::SetFillBehaviour(FillBehaviour fills) { serving_.Floor().SetFillBehaviour(fills); }

std::optional<std::string> ServerScript::PlaceSpecialOrder(std::string_view customer, const SpecialOrder& order,
                                                           std::string& refusal) {
  // The customer is copied to a std::string because the combination-order functions take one by
  // const reference.
  return simbackend::PlaceSpecialOrder(serving_.Data(), serving_.Floor(), std::string(customer), order, refusal);
}

bool ServerScript::CancelSpecialOrder(std::string_view customer, std::string_view number, std::string& refusal) {
  return simbackend::CancelSpecialOrder(serving_.Floor(), std::string(customer), number, refusal);
}

// An unknown customer and a non-trading account both answer none here, and an empty list from
// Positions or WorkingOrders, so callers cannot tell them from an empty book.
std::optional<AccountView> ServerScript::Book(std::string_view customer) const {
  const Account* account = TradingAccount(serving_.Data(), customer);
  if (account == nullptr) return std::nullopt;
  return serving_.Floor().View(*account);
}

std::vector<PositionView> ServerScript::Positions(std::string_view customer) const {
  const Account* account = TradingAccount(serving_.Data(), customer);
  return account == nullptr ? std::vector<PositionView>{} : serving_.Floor().Positions(*account);
}

std::vector<OrderView> ServerScript::WorkingOrders(std::string_view customer) const {
  const Account* account = TradingAccount(serving_.Data(), customer);
  return account == nullptr ? std::vector<OrderView>{} : serving_.Floor().WorkingOrders(*account);
}

// Returns a copy of the log as it stands, bounded by the log's limits.
std::vector<ReceivedRequest> ServerScript::Requests() const { return serving_.Requests().Requests(); }
bool ServerScript::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  // The count covers every request added since the last ClearRequests, evicted ones included.
  return serving_.Requests().WaitFor(count, timeout);
}
// Also resets the count that WaitForRequests compares against.
void ServerScript::ClearRequests() { serving_.Requests().Clear(); }

}  // namespace simbackend
