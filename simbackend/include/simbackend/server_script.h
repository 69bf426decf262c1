// What tests script of a running back end (simbackend/server.h), in-process:
// refuse a function, hold or delay its answers, pause all serving, drop
// connections, inject faults on a seeded schedule, push lines or messages to
// an account, move the quotes a step, set how orders fill, place special
// orders as another client of an account would, read an account's book, and
// look at the requests that came in.
//
// Every call is thread-safe and every wait is bounded by its time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simbackend/account_view.h"
#include "simbackend/fault_plan.h"
#include "simbackend/fill_behaviour.h"

namespace simbackend {

// A message push (15006) as the terminal reads it.
struct MessagePush {
  std::string category = "0";  // "0" notice, "1" message once a run, "2" exchange state, "7" none, else a message
  std::string addressee;       // a notice's customer number; empty or " " for everybody
  std::string level = "1";     // a notice's level: "1" normal, "2" warning, "3" danger, "4" rolling, "5" risk
  std::string text;
  std::string exchange;  // an exchange state's exchange
  std::string state;     // an exchange state's market state code
};

// A special (two-legged) order as another client of an account places it;
// the terminal places none. On a combination strategy of the exchange
// ("SPD", "DS"), with two futures contracts of one variety: its first leg
// takes the order's side, its second the other side. A limit order of the
// day, priced as the first leg's price less the second's.
struct SpecialOrder {
  std::string exchange;  // id or code
  std::string strategy;
  std::string firstLeg;
  std::string secondLeg;
  std::string buySell = "0";
  std::string openClose = "0";  // "0" open, "1" close
  std::string hedge = "0";
  std::string lots = "1";
  std::string price;  // may be 0 or below
};

// A login, or a request of a logged-in session, as the tests look at it.
struct ReceivedRequest {
  std::uint64_t connection = 0;  // 1 for the first connection accepted, 2 for the next ...
  int function = 0;              // field 4 of the text; 0 for a follow-up; -1 when unreadable
  std::string customer;          // the customer logged in on the connection, empty before
  std::string text;              // its first kMaxRecordedTextBytes bytes
};

class Serving;

class ServerScript {
 public:
  ServerScript(const ServerScript&) = delete;
  ServerScript& operator=(const ServerScript&) = delete;

  // --- Rules per function number (0 names the follow-ups) ---------------
  // A rule replaces the one set before for the same function.

  // Answers every request of `function` with "N", `code` and `text`.
  void RefuseFunction(int function, int code, std::string text);
  // Keeps the answers of `function` until ReleaseHeld().
  void HoldAnswers(int function);
  // Sends the answers of `function` `delay` late (at most kMaxDelay).
  void DelayAnswers(int function, std::chrono::milliseconds delay);
  // Back to normal answers; answers already held or delayed stay so.
  void ClearRule(int function);
  void ClearRules();

  // Sends the held answers of `function`; the number sent.
  std::size_t ReleaseHeld(int function);
  std::size_t HeldCount() const;
  bool WaitForHeld(std::size_t count, std::chrono::milliseconds timeout) const;

  // --- The network and the market ----------------------------------------
  // Stops serving as a back end whose process is stopped would: nothing is
  // read, answered, accepted or written until Resume(), while the market
  // goes on moving and what it pushes waits with the rest. Returns once
  // nothing is served. Stop() resumes first.
  void Pause();
  void Resume();

  // Drops connections as a failing network would; the number dropped.
  std::size_t DropConnections();
  std::size_t DropConnections(std::string_view customer);

  // Sends the lines as one push to every connection on which `customer` is
  // logged in; the number of connections reached. None when a line holds a
  // zero byte.
  std::size_t Push(std::string_view customer, const std::vector<std::string>& lines);

  // Message pushes to every connection on which `customer` is logged in;
  // the number of connections reached.
  std::size_t PushMessage(std::string_view customer, const MessagePush& message);
  std::size_t PushMessageBox(std::string_view customer, std::string_view title, std::string_view text);

  // Injects the plan's faults from now on, its schedule started afresh and
  // the counts from 0; a plan of no chances injects none.
  void SetFaults(const FaultPlan& plan);
  FaultCounts Faults() const;
  // Holds the faults off (a checker looking at both sides) and lets them
  // strike again; the schedule goes on where it stopped.
  void HoldFaults(bool held);

  // Moves the whole market one step, pushes the updates to the connections
  // that subscribed and fills the working orders that the new quotes
  // cross; the number of connections reached.
  std::size_t AdvanceQuotes();

  // --- The exchange --------------------------------------------------------
  // How orders that cross the market fill from now on; whole at start.
  void SetFillBehaviour(FillBehaviour fills);
  // Places a special order of the trading account at the account's own
  // trade code and seat of the exchange: the exchange takes it at once
  // (15008) and fills both legs as the market crosses it (15005 of each leg,
  // then 15009). Its number, or none with the refusal's text in `refusal`.
  std::optional<std::string> PlaceSpecialOrder(std::string_view customer, const SpecialOrder& order,
                                               std::string& refusal);
  // Cancels the account's working special order with that number (15009).
  bool CancelSpecialOrder(std::string_view customer, std::string_view number, std::string& refusal);
  // The book of a trading account as it stands: funds, orders (with how
  // many times each was received), fills and positions. None for a
  // customer number that is no trading account.
  std::optional<AccountView> Book(std::string_view customer) const;
  // Parts of that book, which cost what they hold rather than the whole
  // day: the positions, and the orders that still work (entered, taken,
  // partly filled, ...). Empty for a customer number that is no trading
  // account.
  std::vector<PositionView> Positions(std::string_view customer) const;
  std::vector<OrderView> WorkingOrders(std::string_view customer) const;

  // --- What came in --------------------------------------------------------
  // The logins and the requests of logged-in sessions, oldest first: the
  // latest kMaxRecordedRequests, and fewer when their texts take more than
  // kMaxRecordedBytes. Nothing else that a connection sends before it logs
  // in is kept.
  std::vector<ReceivedRequest> Requests() const;
  // Waits until `count` such requests have arrived since the start or the
  // last ClearRequests().
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  void ClearRequests();

  static constexpr std::chrono::milliseconds kMaxDelay{60000};
  static constexpr std::size_t kMaxRecordedRequests = 4096;
  static constexpr std::size_t kMaxRecordedBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxRecordedTextBytes = 2048;
  // Answers held or delayed at once; beyond it an answer goes out at once.
  static constexpr std::size_t kMaxDeferredAnswers = 1024;

 protected:
  // Scripts the serving of the server, the derived class, which owns it.
  explicit ServerScript(Serving& serving) : serving_(serving) {}
  ~ServerScript() = default;

 private:
  Serving& serving_;
};

}  // namespace simbackend
