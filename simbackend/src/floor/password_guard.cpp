/*
 * Counts wrong passwords per customer and address in counts_, under one mutex, and turns those
 * counts into delays and timed locks. Replay rebuilds counts_ from journal records before KeepIn
 * attaches the journal. From then on, Checked appends one record per change, in the same five
 * fields that ReplayRecord reads back. Keys with "*" as customer or address hold counts that a
 * damaged line may have held: Locked falls back to them, and CountOf seeds new keys from them.
 */
#include "floor/password_guard.h"

#include <algorithm>

#include "floor/day_clock.h"
#include "journal/kept_records.h"
#include "platform/clock.h"

namespace simbackend {
namespace {

// Stands for every address of a customer, or every customer, whose count a
// lost line may have held.
constexpr const char* kEvery = "*";

// Twice as late with each wrong one, at most as late as an answer may wait.
constexpr int kMostDoublings = 6;
constexpr std::chrono::milliseconds kLatest{60000};

// Per thread rather than per guard, and never locked, since only the calling thread reads or
// writes it.
thread_local PasswordGuard::Tally tallyOnThisThread;

}  // namespace

std::string GuardedAddress(const std::string& peer) {
  const std::string address = peer.substr(0, peer.rfind(':'));
  return address.starts_with("127.") ? "127.0.0.1" : address;
}

void PasswordGuard::Replay(const std::vector<JournalRecord>& records, const DayJournal::Log& log) {
  std::lock_guard lock(mutex_);
  ReplayRecords(
      records, [this](const JournalRecord& record) { return ReplayRecord(record); }, log, "wrong passwords");
}

bool PasswordGuard::ReplayRecord(const JournalRecord& record) {
  if (record.empty()) return false;
  if (record[0] == kDamagedLine) {
    DamagedLine line;
    if (!ReadDamagedLine(record, line)) return false;
    std::vector<std::string> customers;
    if (line.anything) customers.push_back(kEvery);
    for (const auto& [kind, customer] : line.accounts)
      if (kind == kWrongPasswordRecord) customers.push_back(customer);
    for (const std::string& customer : customers) {
      Count& count = counts_[{customer, kEvery}];
      // Raised to one short of lockAfter and never lowered, so one more wrong password reaches the
      // lock.
      count.wrong = std::max<std::int64_t>(count.wrong, policy_.lockAfter - 1);
    }
    return true;
  }
  if (record[0] != kWrongPasswordRecord) return true;  // another keeper's record
  Count count;
  // Fields: kind, customer, address, wrong count, and the calendar second at which the lock ends.
  if (record.size() != 5 || !ReadNumber(record[3], count.wrong) || !ReadNumber(record[4], count.lockedUntil))
    return false;
  // What is left of its lock, never more than a lockout however the
  // calendar was set meanwhile.
  const std::int64_t left = std::clamp<std::int64_t>(count.lockedUntil - NowSeconds(), 0, policy_.lockout.count());
  // A lockedUntil of 0 gives left 0 and stays unlocked, because IsLocked tests lockedUntil first.
  count.lockEnds = platform::TickCount() + static_cast<std::uint32_t>(left * 1000);
  counts_[{record[1], record[2]}] = count;
  return true;
}

std::vector<JournalRecord> PasswordGuard::StateRecords() const {
  std::lock_guard lock(mutex_);
  std::vector<JournalRecord> records;
  for (const auto& [key, count] : counts_) records.push_back(RecordOf(key, count));
  return records;
}

void PasswordGuard::KeepIn(DayJournal& journal) {
  std::lock_guard lock(mutex_);
  journal_ = &journal;
}

bool PasswordGuard::Locked(const std::string& customer, const std::string& address) const {
  // A shared account is never refused, so it skips the mutex.
  if (shared_.contains(customer)) return false;
  std::lock_guard lock(mutex_);
  // The first key found decides: an exact count that is unlocked answers false without looking at
  // the "*" counts.
  for (const Key& key : {Key{customer, address}, Key{customer, kEvery}, Key{kEvery, kEvery}})
    if (const auto found = counts_.find(key); found != counts_.end()) return IsLocked(found->second);
  return false;
}

void PasswordGuard::Lock(Count& count) const {
  count.lockedUntil = NowSeconds() + policy_.lockout.count();
  count.lockEnds =
      platform::TickCount() +
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(policy_.lockout).count());
}

bool PasswordGuard::IsLocked(const Count& count) {
  // The tick count wraps: what is left of the lock, as a signed distance.
  return count.lockedUntil != 0 && static_cast<std::int32_t>(count.lockEnds - platform::TickCount()) > 0;
}

PasswordGuard::Tally PasswordGuard::TallyOnThisThread() { return tallyOnThisThread; }

std::chrono::milliseconds PasswordGuard::Checked(const std::string& customer, const std::string& address, bool right) {
  // Tallied before anything else, shared accounts included.
  ++tallyOnThisThread.checked;
  if (!right) ++tallyOnThisThread.wrong;
  std::lock_guard lock(mutex_);
  const Key key{customer, address};
  const bool shared = shared_.contains(customer);
  Count& count = CountOf(key);
  // A right password on a clean count changes nothing and writes no record.
  if (right && (shared || (count.wrong == 0 && count.lockedUntil == 0))) return {};
  if (right) {
    count = {};
  } else if (++count.wrong >= policy_.lockAfter && !shared) {
    Lock(count);
  }
  if (journal_ != nullptr) journal_->Append({RecordOf(key, count)});
  const std::int64_t late = count.wrong - policy_.answeredAtOnce;
  if (right || late <= 0) return {};
  // With answeredAtOnce 3 and firstDelay 500 ms, the 4th wrong password waits 500 ms, the 5th 1000
  // ms, and the 10th on 32000 ms after six doublings. kLatest caps the delay when firstDelay is
  // larger.
  return std::min(policy_.firstDelay * (std::int64_t{1} << std::min<std::int64_t>(late - 1, kMostDoublings)), kLatest);
}

PasswordGuard::Count& PasswordGuard::CountOf(const Key& key) {
  if (const auto found = counts_.find(key); found != counts_.end()) return found->second;
  Count start;
  // The customer's "*" count is tried first, then the count for every customer, and the new key
  // starts as a copy of the first one found.
  for (const Key& every : {Key{key.first, kEvery}, Key{kEvery, kEvery}})
    if (const auto found = counts_.find(every); found != counts_.end()) {
      start = found->second;
      break;
    }
  return counts_.emplace(key, start).first->second;
}

JournalRecord PasswordGuard::RecordOf(const Key& key, const Count& count) const {
  return {kWrongPasswordRecord, key.first, key.second, std::to_string(count.wrong), std::to_string(count.lockedUntil)};
}

}  // namespace simbackend
