// The simulated trading back end: a TCP server on the loopback interface
// that speaks the portal's frames and answers the terminal's requests from
// the accounts and contracts of its data folder, with a market whose every
// contract moves by a seeded random walk, pushed to the connections that
// subscribe to it.
//
// It is also a small exchange: working orders fill against the quotes at
// each step, whoever follows their contracts, and every change of an order,
// fill, cancel or option application is pushed to the account's
// connections. Profit/loss and condition orders wait at it for the market
// and become orders; special (two-legged) orders, which the terminal does
// not place, are placed by the script.
//
// Tests start it in-process on port 0 and script it (simbackend/
// server_script.h). Stop() (or the destructor) closes every connection and
// joins every thread the server started.
//
// Connections are served by one network thread; none waits for another, nor
// does the market or its matching wait for any client: each connection
// writes from a bounded queue of its own (see kMaxQueuedBytes).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simbackend/server_script.h"

namespace simbackend {

// How the back end answers wrong passwords of a customer from one address:
// at logins, and wherever a request carries the password of another
// customer than its session's (a quote session's requests), the old
// password of a change, or a CTP check-in's. A few wrong ones in a row are
// answered at once, the next ones late (the first by `firstDelay`, each
// one after it twice as late), and `lockAfter` in a row refuse the
// customer at that address for `lockout`, whatever the password, with
// "密码错误次数过多，请稍后再试！"; after the wait the right password works, a
// wrong one locks again at once. The right password clears the count.
// Every address of this machine counts as one.
struct PasswordPolicy {
  int answeredAtOnce = 2;
  int lockAfter = 5;
  std::chrono::milliseconds firstDelay{1000};
  std::chrono::seconds lockout{300};
};

struct ServerOptions {
  std::string dataFolder;  // empty: DefaultDataFolder()
  std::uint16_t port = 0;  // 0: a free port, see Server::Port()
  // Receives one line per connection event (opened, logged in, closed); may
  // be empty. Called from the server's threads.
  std::function<void(const std::string&)> log;
  // The events of connections that have not logged in are logged one by
  // one up to this many an interval, then counted, and the counts logged
  // at the interval's end (or at the stop).
  std::size_t anonymousLinesPerInterval = 20;
  std::chrono::milliseconds anonymousLogInterval{10000};
  // The market's random walk: the same seed and the same steps give the
  // same quotes.
  std::uint64_t quoteSeed = 20261210;
  // How often the market moves, its working orders meet it and the
  // subscribed contracts' updates go out; 0: only on AdvanceQuotes().
  std::chrono::milliseconds quoteInterval{500};
  // A connection that has not logged in this long after it opened (or after
  // its logout) is closed. A logged-in one is never closed for being quiet.
  std::chrono::milliseconds loginDeadline{10000};
  // Connections served at once, and of them those that have not logged in
  // (or logged out). A newcomer beyond either closes the oldest connection
  // that has not logged in, one with nothing it sent waiting to be read
  // first, so that connections that never log in keep nobody from logging
  // in; only when every connection served is logged in is a newcomer closed
  // as soon as it is accepted.
  std::size_t maxConnections = 4096;
  std::size_t maxAnonymousConnections = 256;
  // The folder of the journal that keeps the day (orders, trades, cancels,
  // applications, deposits, password changes, logins), replayed at start;
  // empty: the day is kept in memory only. The program keeps it in its data
  // folder.
  std::string journalFolder{};
  // Whether each change of the day reaches the disk (fdatasync) before it
  // is answered, and not only the system, from which a killed process
  // loses nothing.
  bool syncJournal = true;
  PasswordPolicy passwords{};
  // Late answers to wrong passwords waiting at once. A guess that finds no
  // room is not answered: its connection is shut down, so that no guesser
  // gets past the pace by making many guesses wait.
  std::size_t maxPacedAnswers = 1024;
  // Called once a thread of the server has ended on what it cannot go on
  // from (memory ran out), with what ran out and where: the server serves
  // no more in full, keeps nothing more in its journal and must be stopped.
  // Called from the thread that failed.
  std::function<void(const std::string& what)> onFailure{};
};

// The server that the program runs and tests start; tests script it through
// the interface it inherits.
class Server : public ServerScript {
 public:
  // Loads the data folder and listens on 127.0.0.1. Null, with the reason in
  // `error`, when the data cannot be loaded or the port cannot be bound.
  static std::unique_ptr<Server> Start(ServerOptions options, std::string& error);

  ~Server();

  std::uint16_t Port() const;
  // The trading day ("YYYYMMDD") that the back end keeps, answers with and
  // names its journal by: the day in progress in its journal folder, which
  // goes on through midnight and any restart until it is closed; a new day
  // begins on the date it starts on (or on the day after the last one
  // closed, when that is later). Without a journal, the date it started on.
  const std::string& TradingDay() const;
  // Closes the listener and every connection and joins every thread. Answers
  // held or delayed are dropped. Safe to call twice.
  void Stop();
  // Stops (as Stop) and closes the trading day in its journal: the next
  // start on the folder begins a new day. False, with the reason in
  // `error`, when there is no journal or it cannot take the closing line;
  // the day then goes on at the next start.
  bool CloseDay(std::string& error);

  // The connections served now, and a wait for their number.
  std::size_t ConnectionCount() const;
  bool WaitForConnectionCount(std::size_t count, std::chrono::milliseconds timeout) const;

  // A request frame's text beyond this (the terminal's longest, its login,
  // takes about 1 KiB) or with more fields than this (no function takes
  // more than 30) gets the refusal of a malformed request, unread; the
  // connection goes on.
  static constexpr std::size_t kMaxRequestBytes = 64 * 1024;
  static constexpr std::size_t kMaxRequestFields = 256;
  // Bytes that may wait to be written to one connection. Quote updates of a
  // contract replace each other while they wait; answers and pushes of
  // orders, cancels and fills are never dropped, so past the bound the
  // connection is closed.
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{4} << 20;

 private:
  explicit Server(std::unique_ptr<Serving> serving);
  std::unique_ptr<Serving> serving_;
};

}  // namespace simbackend
