// The wrong passwords of each customer from each address, and what the back
// end does about them (PasswordPolicy, simbackend/server.h): answers them
// late, then refuses the customer at that address for a while. An account
// whose password the back end hands to every customer (the quote account)
// is never refused: a lock of it would keep every customer out, so its
// wrong passwords are only answered late. Kept in the day's journal, so
// that a restart starts no count afresh. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/day_journal.h"
#include "simbackend/server.h"

namespace simbackend {

// The address that a password comes from, of a peer "address:port": every
// address of this machine (127.0.0.0/8) is one.
std::string GuardedAddress(const std::string& peer);

class PasswordGuard {
 public:
  // `shared`: the accounts whose password every customer is handed.
  explicit PasswordGuard(PasswordPolicy policy, std::set<std::string> shared = {})
      : policy_(policy), shared_(std::move(shared)) {}

  // Replays the journal's records of the counts. Where a line could not be
  // read that may have held one, the customer's next wrong password, from
  // any address, locks it at once. Called once, before KeepIn.
  void Replay(const std::vector<JournalRecord>& records, const DayJournal::Log& log);
  // The records that give the counts as they stand: what a fresh journal
  // begins with.
  std::vector<JournalRecord> StateRecords() const;
  // Keeps each change of a count in the journal from now on.
  void KeepIn(DayJournal& journal);

  // Whether the customer is refused at the address now, unchecked.
  bool Locked(const std::string& customer, const std::string& address) const;
  // Counts a password of the customer from the address that was checked:
  // a right one clears the count (not a shared account's, which anyone may
  // know); how late the answer of a wrong one goes out. A count the journal
  // cannot take still counts (the caller refuses the request as not kept).
  std::chrono::milliseconds Checked(const std::string& customer, const std::string& address, bool right);

  // How many passwords, and wrong ones, any guard checked on the calling
  // thread since it started: a caller that compares them before and after
  // a request knows whether it checked one, and whether that was wrong.
  struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t wrong = 0;
  };
  static Tally TallyOnThisThread();

 private:
  struct Count {
    std::int64_t wrong = 0;  // in a row
    // When its lock ends, 0 for none: by the calendar (NowSeconds), as the
    // journal keeps it for a restart to read...
    std::int64_t lockedUntil = 0;
    // ...and, while the back end runs, by the tick count, which a calendar
    // stepped back or forth does not move.
    std::uint32_t lockEnds = 0;
  };
  using Key = std::pair<std::string, std::string>;  // customer and address

  bool ReplayRecord(const JournalRecord& record);
  // Locks the count for the lockout from now.
  void Lock(Count& count) const;
  static bool IsLocked(const Count& count);
  // The customer's count at the address; one not kept yet starts as the
  // customer's count of every address when a lost line may have held one.
  Count& CountOf(const Key& key);
  JournalRecord RecordOf(const Key& key, const Count& count) const;

  const PasswordPolicy policy_;
  const std::set<std::string> shared_;
  mutable std::mutex mutex_;  // guards everything below
  std::map<Key, Count> counts_;
  DayJournal* journal_ = nullptr;
};

}  // namespace simbackend
