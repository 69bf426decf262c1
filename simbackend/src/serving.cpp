#include "serving.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "answers/message_lines.h"
#include "datafiles/record_kinds.h"
#include "floor/day_clock.h"
#include "floor/trading_day.h"
#include "journal/kept_records.h"
#include "network/thread_failure.h"
#include "scripting/other_client.h"

namespace simbackend {
namespace {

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

}  // namespace

Serving::Serving(ServerOptions options)
    : options_(std::move(options)),
      listener_(loop_),
      connectionLog_(loop_, options_.log, options_.anonymousLogInterval, options_.anonymousLinesPerInterval),
      requests_(ServerScript::kMaxRecordedRequests, ServerScript::kMaxRecordedBytes,
                ServerScript::kMaxRecordedTextBytes),
      deferred_(ServerScript::kMaxDeferredAnswers),
      paced_(options_.maxPacedAnswers) {}

bool Serving::Start(std::string& error) {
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
                   connections_.Push(customer, faults_.Garble(lines));
                 });
  if (!options_.journalFolder.empty() && !ResumeDay(tradingDay, error)) return false;
  feed_->SetStepListener([this] {
    KeepPrices();
    floor_->MatchMarket();
  });
  functions_.emplace(data_, listener_.Port(), *feed_, *accounts_, *guard_, *floor_);
  const ThreadFailure failed = [this](const std::string& what) { Fail(what); };
  deferred_.Start(failed);
  paced_.Start(failed);
  feed_->Start(failed);
  listener_.Start([this](int descriptor, const std::string& peer) { Admit(descriptor, peer); },
                  [this](const std::string& reason) { return OnShortage(reason); });
  loop_.Start(failed);
  return true;
}

// A thread of the server cannot go on (memory ran out): nothing more is
// kept in the journal, which holds the day as last told, and whoever runs
// the server is told to end it.
void Serving::Fail(const std::string& what) {
  if (journal_) journal_->Seal(what);
  if (options_.log) options_.log("simbackend: " + what + "; the back end must end, its journal is kept as it was");
  if (options_.onFailure) options_.onFailure(what);
}

bool Serving::CloseDay(std::string& error) {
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
bool Serving::ResumeDay(const std::string& tradingDay, std::string& error) {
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
std::vector<JournalRecord> Serving::CarriedDay() const {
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
bool Serving::SetJournalAside(std::string& error) {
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
void Serving::RewriteOlderJournal() {
  std::string why;
  if (!journal_->Rewrite(CarriedDay(), why) && options_.log)
    options_.log("simbackend: the journal written by an earlier back end is kept as it is: " + why);
}

// The market's prices now, kept so that a back end started again goes on
// from them and values the accounts as before. The feed's thread and the
// script both step the market: the prices of one step are taken and written
// before another's are taken, so that an older step never overwrites a
// newer one.
void Serving::KeepPrices() {
  if (!prices_) return;
  std::lock_guard lock(keepingPrices_);
  prices_->Write(feed_->Prices());
}

void Serving::Pause() {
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

void Serving::Resume() {
  std::lock_guard lock(pauseMutex_);
  paused_ = false;
  pauseChanged_.notify_all();
}

void Serving::Stop() {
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
  paced_.Stop();
  loop_.Post([this] {
    listener_.Close();
    for (const auto& connection : connections_.Live()) connection->Abort("closed by the server");
    connectionLog_.Close();
  });
  loop_.Stop();
  connections_.Changed();
}

// On the loop thread, for each accepted socket.
void Serving::Admit(int descriptor, const std::string& peer) {
  // Accepted on a descriptor that the shortage freed: it goes on.
  if (!std::exchange(roomMade_, false) && refusedForShortage_ > 0)
    connectionLog_.Whole("connections are accepted again; " + std::to_string(std::exchange(refusedForShortage_, 0)) +
                         " found no descriptor free");
  const std::uint64_t id = ++lastConnectionId_;
  if (anonymous_.size() >= options_.maxAnonymousConnections || connections_.CountLive() >= options_.maxConnections)
    MakeRoom();
  const std::shared_ptr<Connection> connection = connections_.AddIfRoom(options_.maxConnections, [&] {
    return std::make_shared<Connection>(
        loop_, id, descriptor, peer,
        Connection::Limits{Server::kMaxRequestBytes, Server::kMaxQueuedBytes, options_.loginDeadline});
  });
  if (!connection) {
    ::close(descriptor);
    connectionLog_.Anonymous(ConnectionLog::Event::kRefused, "connection " + std::to_string(id) + " from " + peer +
                                                                 " refused: too many connections logged in");
    return;
  }
  anonymous_.insert(id);
  connectionLog_.Anonymous(ConnectionLog::Event::kOpened, "connection " + std::to_string(id) + " opened from " + peer);
  connection->Start([this](Connection& c, portal::Frame& frame) { OnRequest(c, frame); },
                    [this](Connection& c, const std::string& reason) { OnClosed(c, reason); });
  connections_.Changed();
}

// On the loop thread: a connection cannot be accepted for want of a
// descriptor. A connection that has not logged in makes room, so that a
// genuine login is answered; said once, with why, until one is accepted.
bool Serving::OnShortage(const std::string& reason) {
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
bool Serving::MakeRoom() {
  std::shared_ptr<Connection> oldest;
  for (const std::uint64_t id : anonymous_) {
    const std::shared_ptr<Connection> connection = connections_.Find(id);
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

void Serving::OnClosed(Connection& connection, const std::string& reason) {
  const std::string line = "connection " + std::to_string(connection.Id()) + " " + reason;
  if (loggedInOnce_.erase(connection.Id()) > 0)
    connectionLog_.Whole(line);
  else
    connectionLog_.Anonymous(ConnectionLog::Event::kClosed, line);
  feed_->Unsubscribe(connection.Id());
  faults_.Forget(connection.Id());
  anonymous_.erase(connection.Id());
  guessing_.erase(connection.Id());
  connections_.Remove(connection.Id());
}

void Serving::OnRequest(Connection& connection, portal::Frame& frame) {
  const std::optional<Request> request = ParseRequest(frame.text);
  const Session before = connection.CurrentSession();
  Session session = before;
  std::optional<AnswerRule> rule = request ? RuleFor(connection.Id(), request->function) : std::nullopt;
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
  // The pushes of what the request changed come after its answer, or
  // before it when the answer goes out late (paced, or held or delayed by
  // the script): then they are queued before the answer is kept back, so
  // that however long they take, the late answer never overtakes them.
  const bool paced = !rule && answer.delay.count() > 0;
  const bool late = paced || (rule && rule->kind != AnswerRule::Kind::kRefuse);
  if (late && answer.then) std::exchange(answer.then, nullptr)();
  const auto sendAnswer = [&] {
    if (paced)
      Pace(connection, answer.delay, bytes);
    else if (!late || !Defer(connection, *rule, request->function, bytes))
      connection.Send(bytes);
  };
  if (answer.subscription)
    feed_->Subscribe(connection.shared_from_this(), std::move(*answer.subscription), sendAnswer);
  else
    sendAnswer();
  if (answer.then) answer.then();
}

// True when the rule keeps the answer back to send it later.
bool Serving::Defer(Connection& connection, const AnswerRule& rule, int function, const std::string& bytes) {
  switch (rule.kind) {
    case AnswerRule::Kind::kHold: return deferred_.Hold(connection.weak_from_this(), function, bytes);
    case AnswerRule::Kind::kDelay:
      if (!deferred_.Delay(connection.weak_from_this(), bytes, rule.delay, rule.holdsReading)) return false;
      if (rule.holdsReading) connection.HoldReading();
      return true;
    case AnswerRule::Kind::kRefuse: break;
  }
  return false;
}

// A paced answer goes out after `delay`, and nothing more the connection sent
// is read until it went out (see HoldGuess). One that cannot wait is not
// sent at once, which would let the guess past the pace: the connection is
// shut down instead.
void Serving::Pace(Connection& connection, std::chrono::milliseconds delay, const std::string& bytes) {
  if (!paced_.Delay(connection.weak_from_this(), bytes, delay, true)) return connection.Shutdown();
  connection.HoldReading();
}

// Once a connection guessed a password wrong, each of its answers that
// checks one goes out no sooner than its last wrong one did, right or
// wrong, and nothing more it sent is read until it went out: a guesser
// that sends many guesses at once learns of each, the right one too, only
// at the pace of the wrong ones.
void Serving::HoldGuess(const Connection& connection, const PasswordGuard::Tally& before, Answer& answer) {
  const PasswordGuard::Tally after = PasswordGuard::TallyOnThisThread();
  if (after.checked == before.checked) return;
  const bool wrong = after.wrong != before.wrong;
  const auto guessed = guessing_.find(connection.Id());
  if (guessed == guessing_.end() && !wrong) return;
  if (guessed != guessing_.end()) answer.delay = std::max(answer.delay, guessed->second);
  if (wrong) guessing_[connection.Id()] = answer.delay;
}

Answer Serving::Respond(Connection& connection, const std::optional<Request>& request, Session& session,
                        const std::optional<AnswerRule>& rule) {
  if (!request) return OneLine(RefusedLine(nullptr, kMalformedRequest, "请求格式错误！"));
  if (rule && rule->kind == AnswerRule::Kind::kRefuse) return Refusal(*request, rule->code, rule->text);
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
                         (session.kind == SessionKind::kNone
                              ? "logged out"
                              : "customer " + session.customer + " logged in (" + SessionKindName(session.kind) + ")"));
  }
  return answer;
}

// The script's rule, else a delay when the fault plan draws one.
std::optional<AnswerRule> Serving::RuleFor(std::uint64_t connection, int function) {
  std::optional<AnswerRule> rule = rules_.Find(function);
  if (!rule && faults_.Delays(connection, function))
    rule = AnswerRule{AnswerRule::Kind::kDelay, 0, {}, faults_.Delay()};
  return rule;
}

}  // namespace simbackend
