// The serving of the simulated back end: it loads the data folder, resumes
// the trading day from its journal, listens, admits connections, answers
// each request through the functions of src/answers as the script's rules
// and faults have it, and moves the market. The server owns it; the server's
// script (scripting/server_script.cpp) reaches the parts it scripts through
// the accessors at the end of the interface.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/functions.h"
#include "floor/account_book.h"
#include "floor/password_guard.h"
#include "floor/quote_feed.h"
#include "floor/trading_floor.h"
#include "journal/day_journal.h"
#include "journal/price_file.h"
#include "network/connection.h"
#include "network/connection_log.h"
#include "network/connection_table.h"
#include "network/deferred_answers.h"
#include "network/event_loop.h"
#include "network/listener.h"
#include "network/request.h"
#include "portal/frame.h"
#include "scripting/answer_rules.h"
#include "scripting/fault_injector.h"
#include "scripting/request_log.h"
#include "simbackend/backend_data.h"
#include "simbackend/server.h"

namespace simbackend {

class Serving {
 public:
  explicit Serving(ServerOptions options);
  ~Serving() { Stop(); }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

  // Loads the data folder, resumes the day and starts every thread; false,
  // with the reason in `error`, when the data, the port or the journal fails.
  bool Start(std::string& error);
  // Closes the listener and every connection and joins every thread; safe to
  // call twice.
  void Stop();
  // Stops and closes the trading day in its journal.
  bool CloseDay(std::string& error);

  std::uint16_t Port() const { return listener_.Port(); }
  const std::string& TradingDay() const { return floor_->TradingDay(); }

  // Blocks the network thread until Resume(); returns once it is blocked.
  void Pause();
  void Resume();

  // The parts that the script drives and looks at.
  ConnectionTable& Connections() { return connections_; }
  AnswerRules& Rules() { return rules_; }
  DeferredAnswers& Deferred() { return deferred_; }
  FaultInjector& Faults() { return faults_; }
  RequestLog& Requests() { return requests_; }
  QuoteFeed& Feed() { return *feed_; }
  TradingFloor& Floor() { return *floor_; }
  const BackendData& Data() const { return data_; }

 private:
  void Fail(const std::string& what);

  // --- The day kept in the journal
  bool ResumeDay(const std::string& tradingDay, std::string& error);
  std::vector<JournalRecord> CarriedDay() const;
  bool SetJournalAside(std::string& error);
  void RewriteOlderJournal();
  void KeepPrices();

  // --- Connections, on the loop thread
  void Admit(int descriptor, const std::string& peer);
  bool OnShortage(const std::string& reason);
  bool MakeRoom();
  void OnClosed(Connection& connection, const std::string& reason);

  // --- Requests, on the loop thread
  void OnRequest(Connection& connection, portal::Frame& frame);
  Answer Respond(Connection& connection, const std::optional<Request>& request, Session& session,
                 const std::optional<AnswerRule>& rule);
  std::optional<AnswerRule> RuleFor(std::uint64_t connection, int function);
  bool Defer(Connection& connection, const AnswerRule& rule, int function, const std::string& bytes);
  void Pace(Connection& connection, std::chrono::milliseconds delay, const std::string& bytes);
  void HoldGuess(const Connection& connection, const PasswordGuard::Tally& before, Answer& answer);

  ServerOptions options_;
  BackendData data_;
  // Declared before everything that holds connections, so that it outlives
  // their sockets.
  EventLoop loop_;
  Listener listener_;
  // Outlive the account book, the trading floor and the market, which write to them.
  std::unique_ptr<DayJournal> journal_;
  std::optional<PriceFile> prices_;
  std::mutex keepingPrices_;  // makes each step's prices written before the next step's are taken
  std::optional<QuoteFeed> feed_;
  std::optional<AccountBook> accounts_;
  std::optional<PasswordGuard> guard_;
  std::optional<TradingFloor> floor_;
  std::optional<Functions> functions_;

  std::mutex stopMutex_;  // makes Stop run once
  bool stopped_ = false;

  std::mutex pauseMutex_;  // guards the three below
  std::condition_variable pauseChanged_;
  bool paused_ = false;
  bool stopping_ = false;  // no pause from now on
  int blockedLoops_ = 0;   // pausing handlers waiting on the network thread

  ConnectionTable connections_;
  std::uint64_t lastConnectionId_ = 0;    // loop thread only
  std::set<std::uint64_t> anonymous_;     // loop thread only: the connections not logged in, oldest first
  std::set<std::uint64_t> loggedInOnce_;  // loop thread only: the open connections that have logged in
  // Loop thread only: the open connections that guessed a password wrong,
  // with how late the last wrong one was answered.
  std::map<std::uint64_t, std::chrono::milliseconds> guessing_;
  // Loop thread only: accepts that failed for want of a descriptor since
  // one succeeded on a descriptor free, and whether the last made room.
  std::uint64_t refusedForShortage_ = 0;
  bool roomMade_ = false;
  ConnectionLog connectionLog_;  // loop thread only

  // What the script sets, and what it keeps of the requests and answers.
  AnswerRules rules_;
  RequestLog requests_;
  DeferredAnswers deferred_;
  DeferredAnswers paced_;  // the late answers to wrong passwords
  FaultInjector faults_;
};

}  // namespace simbackend
