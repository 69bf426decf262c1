#include "simbackend/server.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "answers/functions.h"
#include "answers/message_lines.h"
#include "datafiles/record_kinds.h"
#include "floor/day_clock.h"
#include "floor/password_guard.h"
#include "floor/quote_feed.h"
#include "floor/trading_day.h"
#include "floor/trading_floor.h"
#include "journal/day_journal.h"
#include "journal/kept_records.h"
#include "journal/price_file.h"
#include "network/connection.h"
#include "network/connection_log.h"
#include "network/event_loop.h"
#include "network/listener.h"
#include "network/request.h"
#include "network/thread_failure.h"
#include "portal/frame.h"
#include "scripting/combination_orders.h"
#include "scripting/deferred_answers.h"
#include "scripting/fault_injector.h"
#include "scripting/other_client.h"
#include "scripting/request_log.h"
#include "simbackend/backend_data.h"

namespace simbackend {
namespace {

// What the script does with the requests of one function, or the back end
// with an answer that goes out late.
struct Rule {
  enum class Kind { kRefuse, kHold, kDelay } kind = Kind::kRefuse;
  int code = 0;
  std::string text;
  std::chrono::milliseconds delay{0};
  bool holdsReading = false;  // nothing more of the connection is read until it went out
};

const char* SessionKindName(SessionKind kind) {
  switch (kind) {
    case SessionKind::kTrading: return "trading";
    case SessionKind::kManagement: return "management";
    case SessionKind::kSubAccount: return "sub-account";
    case SessionKind::kQuote: return "quote";
    case SessionKind::kNone: break;
  }
  return "none";
}

std::string AnswerFrame(std::uint32_t sequence, const std::string& text) {
  std::string frame;
  portal::AppendFrame(frame, portal::FrameKind::kAnswer, sequence, text);
  return frame;
}

// Takes a record of the prices that journals written before the price file
// was kept apart hold, into `quotes` and `indexes`, counting one that cannot
// be read in `unread`; false for a record of another kind.
bool TakeOlderPrices(const JournalRecord& record, std::size_t contracts, std::map<std::size_t, Quote>& quotes,
                     std::map<std::size_t, std::int64_t>& indexes, std::size_t& unread) {
  if (record.empty()) return false;
  if (record[0] == kQuotesRecord) {
    if (!TakeQuotes(record, contracts, quotes)) ++unread;
  } else if (record[0] == kIndexesRecord) {
    if (!TakeIndexes(record, indexes)) ++unread;
  } else {
    return false;
  }
  return true;
}

// The account of a customer number that names a trading account.
const Account* TradingAccount(const BackendData& data, std::string_view customer) {
  const Account* account = data.FindAccount(customer);
  return account == nullptr || account->kind != AccountKind::kTrading ? nullptr : account;
}

}  // namespace

class Server::Impl {
 public:
  explicit Impl(ServerOptions options)
      : options_(std::move(options)),
        listener_(loop_),
        connectionLog_(loop_, options_.log, options_.anonymousLogInterval, options_.anonymousLinesPerInterval),
        requests_(kMaxRecordedRequests, kMaxRecordedBytes, kMaxRecordedTextBytes),
        deferred_(kMaxDeferredAnswers) {}
  ~Impl() { Stop(); }

  bool Start(std::string& error) {
    if (options_.dataFolder.empty()) options_.dataFolder = DefaultDataFolder();
    if (!LoadBackendData(options_.dataFolder, data_, error) || !listener_.Open(options_.port, error)) return false;
    std::string tradingDay = DateNow();
    if (!options_.journalFolder.empty() && !DayInProgress(options_.journalFolder, tradingDay, error)) return false;
    feed_.emplace(data_, options_.quoteSeed, options_.quoteInterval);
    accounts_.emplace(data_);
    // The quote account's password goes to every customer who logs in.
    guard_.emplace(options_.passwords, std::set<std::string>{data_.quoteUser});
    floor_.emplace(data_, tradingDay, *feed_, *accounts_, FillBehaviour{},
                   [this](const std::string& customer, const std::vector<std::string>& lines) {
                     Push(customer, faults_.Garble(lines));
                   });
    if (!options_.journalFolder.empty() && !ResumeDay(tradingDay, error)) return false;
    feed_->SetStepListener([this] {
      KeepPrices();
      floor_->MatchMarket();
    });
    functions_.emplace(data_, listener_.Port(), *feed_, *accounts_, *guard_, *floor_);
    const ThreadFailure failed = [this](const std::string& what) { Fail(what); };
    deferred_.Start(failed);
    feed_->Start(failed);
    listener_.Start([this](int descriptor, const std::string& peer) { Admit(descriptor, peer); },
                    [this](const std::string& reason) { return OnShortage(reason); });
    loop_.Start(failed);
    return true;
  }

  // A thread of the server cannot go on (memory ran out): nothing more is
  // kept in the journal, which holds the day as last told, and whoever runs
  // the server is told to end it.
  void Fail(const std::string& what) {
    if (journal_) journal_->Seal(what);
    if (options_.log) options_.log("simbackend: " + what + "; the back end must end, its journal is kept as it was");
    if (options_.onFailure) options_.onFailure(what);
  }

  std::uint16_t Port() const { return listener_.Port(); }

  bool CloseDay(std::string& error) {
    Stop();
    if (!journal_) {
      error = "no journal keeps the day";
      return false;
    }
    return journal_->Close(error);
  }

  // Replays the day's journal, as it is read (a long day's journal is never
  // held whole; what the password guard keeps is held for it), goes on from
  // the market's prices and keeps every change from now on.
  bool ResumeDay(const std::string& tradingDay, std::string& error) {
    std::vector<JournalRecord> kept;
    // Only the latest of each contract and index.
    std::map<std::size_t, Quote> quotes;
    std::map<std::size_t, std::int64_t> indexes;
    std::size_t unread = 0;
    bool olderForm = false;
    const auto take = [&](std::vector<JournalRecord>& changeSet, std::string& refusal) {
      if (!floor_->TakesNothingBack(changeSet) || !accounts_->TakesNothingBack(changeSet)) return false;
      if (!floor_->ReplayChangeSet(changeSet, refusal)) return false;
      accounts_->ReplayChangeSet(changeSet);
      for (JournalRecord& record : changeSet)
        if (TakeOlderPrices(record, data_.contracts.size(), quotes, indexes, unread)) {
          record.clear();
          olderForm = true;
        }
      return true;
    };
    journal_ =
        DayJournal::Open(options_.journalFolder, tradingDay, options_.syncJournal, options_.log, take, kept, error);
    if (!journal_) return false;
    prices_.emplace(options_.journalFolder, tradingDay, floor_->Names(), options_.log);
    prices_->Read(quotes, indexes);
    feed_->Resume(quotes, indexes);
    if (unread > 0 && options_.log)
      options_.log("simbackend: " + std::to_string(unread) + " journal records of quotes cannot be read, skipped");
    // From now on the prices are the price file's.
    KeepPrices();
    guard_->Replay(kept, options_.log);
    olderForm = olderForm || floor_->NamesContractsByPlace();
    const bool accountsHold = accounts_->EndReplay(options_.log);
    const bool dayHolds = floor_->EndReplay(options_.log);
    if (journal_->DamagedLines() > 0 || !accountsHold || !dayHolds) {
      if (!SetJournalAside(error)) return false;
    } else if (olderForm) {
      RewriteOlderJournal();
    }
    accounts_->KeepIn(*journal_);
    guard_->KeepIn(*journal_);
    floor_->KeepIn(*journal_);
    return true;
  }

  // The day as the keepers replayed it: what a fresh journal begins with.
  std::vector<JournalRecord> CarriedDay() const {
    std::vector<JournalRecord> carried = accounts_->StateRecords();
    for (std::vector<JournalRecord> records : {guard_->StateRecords(), floor_->StateRecords()})
      for (JournalRecord& record : records) carried.push_back(std::move(record));
    return carried;
  }

  // Goes on in a fresh journal that holds the day as replayed: the damaged
  // one would be replayed the same way at every start, and the day's next
  // change sets would follow lines that do not hold together. A back end
  // that cannot do so does not start: the changes it would answer could not
  // be replayed.
  bool SetJournalAside(std::string& error) {
    std::string why;
    if (journal_->SetAside(CarriedDay(), why)) return true;
    error = "the day's journal does not hold together and cannot be set aside: " + why;
    return false;
  }

  // A sound journal that an earlier back end wrote, naming contracts by
  // their place in the list or holding the market's prices, goes on in a
  // fresh one that names them and leaves the prices to the price file: a
  // contract list changed later keeps its day on its contracts, and the
  // market takes nothing of its bound. One that cannot be rewritten is
  // read as before at the next start.
  void RewriteOlderJournal() {
    std::string why;
    if (!journal_->Rewrite(CarriedDay(), why) && options_.log)
      options_.log("simbackend: the journal written by an earlier back end is kept as it is: " + why);
  }

  // The market's prices now, kept so that a back end started again goes on
  // from them and values the accounts as before.
  void KeepPrices() {
    if (prices_) prices_->Write(feed_->Quotes(), feed_->Indexes());
  }

  // Blocks the network thread until Resume(); returns once it is blocked.
  void Pause() {
    std::unique_lock lock(pauseMutex_);
    if (paused_ || stopping_) return;
    paused_ = true;
    loop_.Post([this] {
      std::unique_lock blocked(pauseMutex_);
      ++blockedLoops_;
      pauseChanged_.notify_all();
      pauseChanged_.wait(blocked, [&] { return !paused_; });
      --blockedLoops_;
    });
    pauseChanged_.wait(lock, [&] { return blockedLoops_ > 0; });
  }

  void Resume() {
    std::lock_guard lock(pauseMutex_);
    paused_ = false;
    pauseChanged_.notify_all();
  }

  void Stop() {
    {
      std::lock_guard lock(pauseMutex_);
      stopping_ = true;
    }
    Resume();
    std::lock_guard stopping(stopMutex_);
    if (stopped_) return;
    stopped_ = true;
    // No quote or late answer goes out to connections that are closing.
    if (feed_) feed_->Stop();
    deferred_.Stop();
    loop_.Post([this] {
      listener_.Close();
      for (const auto& connection : LiveConnections()) connection->Abort("closed by the server");
      connectionLog_.Close();
    });
    loop_.Stop();
    connectionsChanged_.notify_all();
  }

  void SetRule(int function, Rule rule) {
    std::lock_guard lock(rulesMutex_);
    rules_[function] = std::move(rule);
  }

  void ClearRules(std::optional<int> function) {
    std::lock_guard lock(rulesMutex_);
    if (function)
      rules_.erase(*function);
    else
      rules_.clear();
  }

  DeferredAnswers& Deferred() { return deferred_; }
  const DeferredAnswers& Deferred() const { return deferred_; }

  // Shuts down the connections that `matches`; the number.
  template <typename Matches>
  std::size_t Drop(const Matches& matches) {
    std::size_t dropped = 0;
    for (const auto& connection : LiveConnections())
      if (matches(*connection)) {
        connection->Shutdown();
        ++dropped;
      }
    return dropped;
  }

  std::size_t Push(std::string_view customer, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
      if (!portal::AppendPushLine(text, line)) return 0;
    std::string frame;
    if (!portal::AppendFrame(frame, portal::FrameKind::kPush, 0, text)) return 0;
    std::size_t reached = 0;
    for (const auto& connection : LiveConnections()) {
      const Session session = connection->CurrentSession();
      if (session.kind != SessionKind::kNone && session.customer == customer && connection->Send(frame)) ++reached;
    }
    return reached;
  }

  FaultInjector& Faults() { return faults_; }
  const FaultInjector& Faults() const { return faults_; }

  QuoteFeed& Feed() { return *feed_; }
  TradingFloor& Floor() { return *floor_; }
  const TradingFloor& Floor() const { return *floor_; }
  const BackendData& Data() const { return data_; }

  RequestLog& Received() { return requests_; }
  const RequestLog& Received() const { return requests_; }

  std::size_t ConnectionCount() const {
    std::lock_guard lock(connectionsMutex_);
    return CountLiveLocked();
  }

  bool WaitForConnectionCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(connectionsMutex_);
    return connectionsChanged_.wait_for(lock, timeout, [&] { return CountLiveLocked() == count; });
  }

 private:
  std::size_t CountLiveLocked() const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c.second->Closed(); }));
  }

  std::vector<std::shared_ptr<Connection>> LiveConnections() const {
    std::lock_guard lock(connectionsMutex_);
    std::vector<std::shared_ptr<Connection>> live;
    for (const auto& [id, connection] : connections_)
      if (!connection->Closed()) live.push_back(connection);
    return live;
  }

  // On the loop thread, for each accepted socket.
  void Admit(int descriptor, const std::string& peer) {
    // Accepted on a descriptor that the shortage freed: it goes on.
    if (!std::exchange(roomMade_, false) && refusedForShortage_ > 0)
      connectionLog_.Whole("connections are accepted again; " + std::to_string(std::exchange(refusedForShortage_, 0)) +
                           " found no descriptor free");
    const std::uint64_t id = ++lastConnectionId_;
    if (anonymous_.size() >= options_.maxAnonymousConnections || ConnectionCount() >= options_.maxConnections)
      MakeRoom();
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(connectionsMutex_);
      if (CountLiveLocked() < options_.maxConnections) {
        connection = std::make_shared<Connection>(
            loop_, id, descriptor, peer, Connection::Limits{kMaxRequestBytes, kMaxQueuedBytes, options_.loginDeadline});
        connections_.emplace(id, connection);
      }
    }
    if (!connection) {
      ::close(descriptor);
      connectionLog_.Anonymous(ConnectionLog::Event::kRefused, "connection " + std::to_string(id) + " from " + peer +
                                                                   " refused: too many connections logged in");
      return;
    }
    anonymous_.insert(id);
    connectionLog_.Anonymous(ConnectionLog::Event::kOpened,
                             "connection " + std::to_string(id) + " opened from " + peer);
    connection->Start([this](Connection& c, portal::Frame& frame) { OnRequest(c, frame); },
                      [this](Connection& c, const std::string& reason) { OnClosed(c, reason); });
    connectionsChanged_.notify_all();
  }

  // On the loop thread: a connection cannot be accepted for want of a
  // descriptor. A connection that has not logged in makes room, so that a
  // genuine login is answered; said once, with why, until one is accepted.
  bool OnShortage(const std::string& reason) {
    const bool room = MakeRoom();
    roomMade_ = room;
    if (refusedForShortage_++ == 0)
      connectionLog_.Whole("cannot accept a connection: " + reason +
                           (room ? "; the oldest connection that has not logged in is closed to make room"
                                 : "; every connection has logged in, none is closed to make room"));
    return room;
  }

  // On the loop thread: closes the oldest connection that has not logged
  // in, one whose login is not on its way if there is such; false when
  // there is none.
  bool MakeRoom() {
    std::shared_ptr<Connection> oldest;
    for (const std::uint64_t id : anonymous_) {
      std::shared_ptr<Connection> connection;
      {
        std::lock_guard lock(connectionsMutex_);
        const auto found = connections_.find(id);
        if (found != connections_.end()) connection = found->second;
      }
      if (!connection || connection->Closed()) continue;
      if (!oldest) oldest = connection;
      if (!connection->HasInput()) {
        oldest = connection;
        break;
      }
    }
    if (oldest) oldest->Abort("closed: room made for a newer connection, not logged in");
    return oldest != nullptr;
  }

  void OnClosed(Connection& connection, const std::string& reason) {
    const std::string line = "connection " + std::to_string(connection.Id()) + " " + reason;
    if (loggedInOnce_.erase(connection.Id()) > 0)
      connectionLog_.Whole(line);
    else
      connectionLog_.Anonymous(ConnectionLog::Event::kClosed, line);
    feed_->Unsubscribe(connection.Id());
    faults_.Forget(connection.Id());
    anonymous_.erase(connection.Id());
    guessing_.erase(connection.Id());
    // Under the lock, so that a waiter cannot miss the change between its
    // count and its wait.
    std::lock_guard lock(connectionsMutex_);
    connections_.erase(connection.Id());
    connectionsChanged_.notify_all();
  }

  void OnRequest(Connection& connection, portal::Frame& frame) {
    const std::optional<Request> request = ParseRequest(frame.text);
    const Session before = connection.CurrentSession();
    Session session = before;
    std::optional<Rule> rule = request ? RuleFor(connection.Id(), request->function) : std::nullopt;
    Answer answer = Respond(connection, request, session, rule);
    // Kept before the answer goes out, so that a client that has its answer
    // finds its request. Only logins and what logged-in sessions send are
    // kept: anything else an anonymous client sends leaves no trace.
    if (before.kind != SessionKind::kNone || (request && request->function == kLoginFunction))
      requests_.Add({connection.Id(), request ? request->function : -1, before.customer, frame.text});
    if (request) {
      connection.SetSession(session);
      if (session.kind == SessionKind::kNone)
        anonymous_.insert(connection.Id());
      else
        anonymous_.erase(connection.Id());
      if (faults_.DropsAt(connection.Id(), request->function, answer.rows.size())) {
        // The request takes its full effect (the book is settled when the
        // client sees the drop); only its answer is lost with the connection.
        if (answer.then) answer.then();
        connection.Shutdown();
        return;
      }
      if (!answer.rows.empty()) connection.KeepRows(request->Sequence(), std::move(answer.rows));
      // Its pushes go out before the answer, on every connection of the
      // account: a client that downloads it sees them while it downloads.
      if (session.kind == SessionKind::kTrading && faults_.OtherClientActsAt(request->function))
        ActAsOtherClient(data_, *floor_, session.customer);
    }
    const std::string bytes = AnswerFrame(frame.sequence, answer.line);
    if (!rule && answer.delay.count() > 0)
      rule = Rule{Rule::Kind::kDelay, 0, {}, answer.delay, guessing_.contains(connection.Id())};
    // The pushes of what the request changed come after its answer, or
    // before it when the script holds or delays the answer: then they are
    // queued before the answer is kept back, so that however long they
    // take, the late answer never overtakes them.
    const bool late = rule && rule->kind != Rule::Kind::kRefuse;
    if (late && answer.then) std::exchange(answer.then, nullptr)();
    const auto sendAnswer = [&] {
      if (!late || !Defer(connection, *rule, request->function, bytes)) connection.Send(bytes);
    };
    if (answer.subscription)
      feed_->Subscribe(connection.shared_from_this(), std::move(*answer.subscription), sendAnswer);
    else
      sendAnswer();
    if (answer.then) answer.then();
  }

  // True when the rule keeps the answer back to send it later.
  bool Defer(Connection& connection, const Rule& rule, int function, const std::string& bytes) {
    switch (rule.kind) {
      case Rule::Kind::kHold: return deferred_.Hold(connection.weak_from_this(), function, bytes);
      case Rule::Kind::kDelay:
        if (!deferred_.Delay(connection.weak_from_this(), bytes, rule.delay, rule.holdsReading)) return false;
        if (rule.holdsReading) connection.HoldReading();
        return true;
      case Rule::Kind::kRefuse: break;
    }
    return false;
  }

  // Once a connection guessed a password wrong, each of its answers that
  // checks one goes out no sooner than its last wrong one did, right or
  // wrong, and nothing more it sent is read until it went out: a guesser
  // that sends many guesses at once learns of each, the right one too, only
  // at the pace of the wrong ones.
  void HoldGuess(const Connection& connection, const PasswordGuard::Tally& before, Answer& answer) {
    const PasswordGuard::Tally after = PasswordGuard::TallyOnThisThread();
    if (after.checked == before.checked) return;
    const bool wrong = after.wrong != before.wrong;
    const auto guessed = guessing_.find(connection.Id());
    if (guessed == guessing_.end() && !wrong) return;
    if (guessed != guessing_.end()) answer.delay = std::max(answer.delay, guessed->second);
    if (wrong) guessing_[connection.Id()] = answer.delay;
  }

  Answer Respond(Connection& connection, const std::optional<Request>& request, Session& session,
                 const std::optional<Rule>& rule) {
    if (!request) return OneLine(RefusedLine(nullptr, kMalformedRequest, "请求格式错误！"));
    if (rule && rule->kind == Rule::Kind::kRefuse) return Refusal(*request, rule->code, rule->text);
    if (request->function == kFollowUpFunction) {
      std::optional<std::string> row = connection.TakeRow(request->Sequence());
      if (!row) return Refusal(*request, kNoMoreRows, "没有待取的后续数据！");
      return OneLine(std::move(*row));
    }
    const Session before = session;
    const std::uint64_t unwritten = DayJournal::FailuresOnThisThread();
    const PasswordGuard::Tally checked = PasswordGuard::TallyOnThisThread();
    Answer answer = functions_->Handle(*request, session, connection.Id());
    HoldGuess(connection, checked, answer);
    // A change the journal could not take did not happen (each keeper undid
    // its own): not answered as done, and nothing of it follows.
    if (DayJournal::FailuresOnThisThread() != unwritten) {
      session = before;
      return Refusal(*request, NotKept());
    }
    if (session.kind != before.kind || session.customer != before.customer) {
      // Its opening may have been counted only: the login names its peer.
      if (session.kind != SessionKind::kNone) loggedInOnce_.insert(connection.Id());
      connectionLog_.Whole("connection " + std::to_string(connection.Id()) + " from " + connection.Peer() + ": " +
                           (session.kind == SessionKind::kNone ? "logged out"
                                                               : "customer " + session.customer + " logged in (" +
                                                                     SessionKindName(session.kind) + ")"));
    }
    return answer;
  }

  // The script's rule, else a delay when the fault plan draws one.
  std::optional<Rule> RuleFor(std::uint64_t connection, int function) {
    std::optional<Rule> rule = FindRule(function);
    if (!rule && faults_.Delays(connection, function)) rule = Rule{Rule::Kind::kDelay, 0, {}, faults_.Delay()};
    return rule;
  }

  std::optional<Rule> FindRule(int function) const {
    std::lock_guard lock(rulesMutex_);
    const auto found = rules_.find(function);
    return found == rules_.end() ? std::nullopt : std::optional<Rule>(found->second);
  }

  ServerOptions options_;
  BackendData data_;
  // Declared before everything that holds connections, so that it outlives
  // their sockets.
  EventLoop loop_;
  Listener listener_;
  // Outlive the account book, the trading floor and the market, which write to them.
  std::unique_ptr<DayJournal> journal_;
  std::optional<PriceFile> prices_;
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

  mutable std::mutex connectionsMutex_;  // guards connections_
  mutable std::condition_variable connectionsChanged_;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;  // by id, until closed
  std::uint64_t lastConnectionId_ = 0;                                // loop thread only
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

  mutable std::mutex rulesMutex_;  // guards rules_
  std::map<int, Rule> rules_;

  RequestLog requests_;
  DeferredAnswers deferred_;
  FaultInjector faults_;
};

std::unique_ptr<Server> Server::Start(ServerOptions options, std::string& error) {
  auto impl = std::make_unique<Impl>(std::move(options));
  if (!impl->Start(error)) return nullptr;
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

std::uint16_t Server::Port() const { return impl_->Port(); }
const std::string& Server::TradingDay() const { return impl_->Floor().TradingDay(); }
void Server::Stop() { impl_->Stop(); }
bool Server::CloseDay(std::string& error) { return impl_->CloseDay(error); }

void Server::RefuseFunction(int function, int code, std::string text) {
  impl_->SetRule(function, {Rule::Kind::kRefuse, code, std::move(text), {}});
}

void Server::HoldAnswers(int function) { impl_->SetRule(function, {Rule::Kind::kHold, 0, {}, {}}); }

void Server::DelayAnswers(int function, std::chrono::milliseconds delay) {
  impl_->SetRule(function, {Rule::Kind::kDelay, 0, {}, std::clamp(delay, std::chrono::milliseconds{0}, kMaxDelay)});
}

void Server::ClearRule(int function) { impl_->ClearRules(function); }
void Server::ClearRules() { impl_->ClearRules(std::nullopt); }

std::size_t Server::ReleaseHeld(int function) { return impl_->Deferred().Release(function); }
std::size_t Server::HeldCount() const { return impl_->Deferred().HeldCount(); }
bool Server::WaitForHeld(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->Deferred().WaitForHeld(count, timeout);
}

void Server::Pause() { impl_->Pause(); }
void Server::Resume() { impl_->Resume(); }

std::size_t Server::DropConnections() {
  return impl_->Drop([](const Connection&) { return true; });
}

std::size_t Server::DropConnections(std::string_view customer) {
  return impl_->Drop([&](const Connection& c) {
    const Session session = c.CurrentSession();
    return session.kind != SessionKind::kNone && session.customer == customer;
  });
}

std::size_t Server::Push(std::string_view customer, const std::vector<std::string>& lines) {
  return impl_->Push(customer, lines);
}

std::size_t Server::PushMessage(std::string_view customer, const MessagePush& message) {
  return impl_->Push(customer, {MessagePushLine(message)});
}

std::size_t Server::PushMessageBox(std::string_view customer, std::string_view title, std::string_view text) {
  return impl_->Push(customer, {MessageBoxPushLine(title, text)});
}

std::size_t Server::AdvanceQuotes() { return impl_->Feed().Advance(); }

void Server::SetFaults(const FaultPlan& plan) { impl_->Faults().Set(plan); }
FaultCounts Server::Faults() const { return impl_->Faults().Counts(); }
void Server::HoldFaults(bool held) { impl_->Faults().Hold(held); }

void Server::SetFillBehaviour(FillBehaviour fills) { impl_->Floor().SetFillBehaviour(fills); }

std::optional<std::string> Server::PlaceSpecialOrder(std::string_view customer, const SpecialOrder& order,
                                                     std::string& refusal) {
  return simbackend::PlaceSpecialOrder(impl_->Data(), impl_->Floor(), std::string(customer), order, refusal);
}

bool Server::CancelSpecialOrder(std::string_view customer, std::string_view number, std::string& refusal) {
  return simbackend::CancelSpecialOrder(impl_->Floor(), std::string(customer), number, refusal);
}

std::optional<AccountView> Server::Book(std::string_view customer) const {
  const Account* account = TradingAccount(impl_->Data(), customer);
  if (account == nullptr) return std::nullopt;
  return impl_->Floor().View(*account);
}

std::vector<PositionView> Server::Positions(std::string_view customer) const {
  const Account* account = TradingAccount(impl_->Data(), customer);
  return account == nullptr ? std::vector<PositionView>{} : impl_->Floor().Positions(*account);
}

std::vector<OrderView> Server::WorkingOrders(std::string_view customer) const {
  const Account* account = TradingAccount(impl_->Data(), customer);
  return account == nullptr ? std::vector<OrderView>{} : impl_->Floor().WorkingOrders(*account);
}

std::vector<ReceivedRequest> Server::Requests() const { return impl_->Received().Requests(); }
bool Server::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->Received().WaitFor(count, timeout);
}
void Server::ClearRequests() { impl_->Received().Clear(); }
std::size_t Server::ConnectionCount() const { return impl_->ConnectionCount(); }
bool Server::WaitForConnectionCount(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitForConnectionCount(count, timeout);
}

}  // namespace simbackend
