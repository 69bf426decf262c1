/*
 * Keeps the accounts' passwords, statuses, confirmed statements, deposits and withdrawals, and
 * last logins in maps and a vector under one mutex, seeded from BackendData. Each change first
 * writes a journal record through Keep, and memory changes only when that write succeeds. At
 * start, the journal's change sets pass through TakesNothingBack and ReplayChangeSet, with
 * moneyPlaces_ mapping the journal's money places onto money_. EndReplay reports skipped records
 * and drops that map, then KeepIn attaches the journal. StateRecords writes what differs from the
 * data folder for a fresh journal.
 */
#include "floor/account_book.h"

#include <algorithm>
#include <utility>

#include "journal/kept_records.h"

namespace simbackend {

namespace {

// Every account holds one password of each of these three kinds.
constexpr PasswordKind kPasswordKinds[] = {PasswordKind::kTrading, PasswordKind::kFund, PasswordKind::kOrder};

// The record kinds that ReplayChangeSet takes for the book; any other kind is left in the change
// set.
bool IsBookKind(const std::string& kind) {
  for (const char* book : {kPasswordRecord, kStatusRecord, kConfirmedRecord, kMoneyRecord, kLoginRecord})
    if (kind == book) return true;
  return false;
}

}  // namespace

// Data-folder entries sit at their own index, reviewed, and each maps to itself in moneyPlaces_;
// lastSerial_ starts at their highest serial, which std::stoll must parse as a number or it
// throws.
AccountBook::AccountBook(const BackendData& data) : data_(data) {
  for (const Account& account : data.accounts)
    for (const PasswordKind kind : kPasswordKinds) passwords_[{account.customer, kind}] = account.password;
  for (const MoneyEntry& entry : data.moneyHistory) {
    moneyPlaces_[money_.size()] = money_.size();
    money_.push_back({entry, true});
    lastSerial_ = std::max<std::int64_t>(lastSerial_, std::stoll(entry.serial));
  }
}

bool AccountBook::HasPassword(const std::string& customer, PasswordKind kind, const std::string& password) const {
  std::lock_guard lock(mutex_);
  const auto found = passwords_.find({customer, kind});
  return found != passwords_.end() && found->second == password;
}

bool AccountBook::PasswordLost(const std::string& customer) const {
  std::lock_guard lock(mutex_);
  const auto found = passwords_.find({customer, PasswordKind::kTrading});
  // A present but empty entry is a lost password; an unknown customer does not count as lost.
  return found != passwords_.end() && !found->second;
}

void AccountBook::SetPassword(const std::string& customer, PasswordKind kind, std::string password) {
  std::lock_guard lock(mutex_);
  // The kind is written as its number, 1 to 3, which ReplayRecord checks.
  if (Keep({kPasswordRecord, customer, std::to_string(static_cast<int>(kind)), password}))
    passwords_[{customer, kind}] = std::move(password);
}

bool AccountBook::StatementConfirmed(const std::string& customer, const std::string& tradingDay) const {
  std::lock_guard lock(mutex_);
  return confirmedStatements_.count({customer, tradingDay}) > 0;
}

void AccountBook::ConfirmStatement(const std::string& customer, const std::string& tradingDay) {
  std::lock_guard lock(mutex_);
  // A statement already confirmed writes no second record.
  if (!confirmedStatements_.contains({customer, tradingDay}) && Keep({kConfirmedRecord, customer, tradingDay}))
    confirmedStatements_.insert({customer, tradingDay});
}

std::string AccountBook::Status(const std::string& customer) const {
  std::lock_guard lock(mutex_);
  const auto found = statuses_.find(customer);
  return found == statuses_.end() ? "0" : found->second;
}

void AccountBook::SetStatus(const std::string& customer, std::string status) {
  std::lock_guard lock(mutex_);
  if (Keep({kStatusRecord, customer, status})) statuses_[customer] = std::move(status);
}

std::string AccountBook::AddMoneyEntry(MoneyEntry entry) {
  std::lock_guard lock(mutex_);
  // The serial is taken before the write; when the write fails the entry is removed but
  // lastSerial_ stays advanced, so that serial is not handed out again.
  entry.serial = std::to_string(++lastSerial_);
  money_.push_back({std::move(entry), false});
  // The entry's place in its journal record is its index in money_.
  if (KeepMoney(money_.size() - 1)) return money_.back().entry.serial;
  money_.pop_back();
  return {};
}

std::size_t AccountBook::FindMoney(const std::string& serial, const std::vector<std::string>& customers) const {
  // A linear search; the serial and one of customers must both match, so another customer's serial
  // reads as unknown.
  const auto found = std::find_if(money_.begin(), money_.end(), [&](const MoneyRecord& r) {
    return r.entry.serial == serial &&
           std::find(customers.begin(), customers.end(), r.entry.customer) != customers.end();
  });
  return static_cast<std::size_t>(found - money_.begin());
}

std::optional<MoneyEntry> AccountBook::Unreviewed(const std::string& serial,
                                                  const std::vector<std::string>& customers) const {
  std::lock_guard lock(mutex_);
  const std::size_t place = FindMoney(serial, customers);
  if (place == money_.size() || money_[place].reviewed) return std::nullopt;
  return money_[place].entry;
}

AccountBook::ReviewResult AccountBook::Review(const std::string& serial, const std::vector<std::string>& customers) {
  std::lock_guard lock(mutex_);
  const std::size_t place = FindMoney(serial, customers);
  if (place == money_.size()) return ReviewResult::kUnknown;
  MoneyRecord& found = money_[place];
  if (found.reviewed) return ReviewResult::kAlreadyReviewed;
  // Set before KeepMoney so the written record carries reviewed; reset when the write fails.
  found.reviewed = true;
  if (!KeepMoney(place)) found.reviewed = false;
  return ReviewResult::kReviewed;
}

std::vector<MoneyEntry> AccountBook::MoneyHistory(const std::string& customer, const std::string& first,
                                                  const std::string& last,
                                                  std::optional<MoneyDirection> direction) const {
  std::lock_guard lock(mutex_);
  std::vector<MoneyEntry> entries;
  // Dates of eight digits compare as texts.
  for (const MoneyRecord& record : money_)
    if (record.reviewed && record.entry.customer == customer && record.entry.date >= first &&
        record.entry.date <= last && (!direction || record.entry.direction == *direction))
      entries.push_back(record.entry);
  return entries;
}

LoginRecord AccountBook::ReplaceLastLogin(const std::string& customer, LoginRecord current) {
  std::lock_guard lock(mutex_);
  // When the journal refuses the login, the stored one stays and is returned; operator[] yields an
  // empty LoginRecord for a first login.
  if (!Keep({kLoginRecord, customer, current.address, current.date, current.time, current.channel}))
    return lastLogins_[customer];
  return std::exchange(lastLogins_[customer], std::move(current));
}

bool AccountBook::TakesNothingBack(const std::vector<JournalRecord>& changeSet) const {
  std::lock_guard lock(mutex_);
  // Only money records that read well and whose place is already known are judged; all others
  // pass. Example: place 4 was reviewed, and a later record for place 4 says unreviewed, so the
  // set is refused.
  return std::all_of(changeSet.begin(), changeSet.end(), [&](const JournalRecord& record) {
    std::size_t place = 0;
    MoneyRecord read;
    if (record.empty() || record[0] != kMoneyRecord || !ReadMoney(record, place, read.entry, read.reviewed))
      return true;
    const auto placed = moneyPlaces_.find(place);
    if (placed == moneyPlaces_.end()) return true;
    const MoneyRecord& was = money_[placed->second];
    // The entry must be unchanged, and reviewed may go from false to true but never back.
    return read.entry == was.entry && (read.reviewed || !was.reviewed);
  });
}

void AccountBook::ReplayChangeSet(std::vector<JournalRecord>& changeSet) {
  std::lock_guard lock(mutex_);
  for (JournalRecord& record : changeSet) {
    if (record.empty()) continue;
    // A damage mark is applied first; only records that IsBookKind accepts are cleared below.
    if (record[0] == kDamagedLine) ReplayDamage(record);
    if (!IsBookKind(record[0])) continue;
    if (!ReplayRecord(record)) ++skipped_;
    // Cleared whether it fit or not, so a skipped book record never reaches another keeper.
    record.clear();
  }
}

bool AccountBook::EndReplay(const DayJournal::Log& log) {
  std::lock_guard lock(mutex_);
  if (skipped_ > 0 && log)
    log("simbackend: " + std::to_string(skipped_) + " journal records of the accounts do not fit, skipped");
  // moneyPlaces_ serves only the replay; later entries use their index in money_ as their place.
  moneyPlaces_.clear();
  return skipped_ == 0;
}

void AccountBook::KeepIn(DayJournal& journal) {
  std::lock_guard lock(mutex_);
  // Until this call, Keep writes nothing and every change counts as kept.
  journal_ = &journal;
}

std::vector<JournalRecord> AccountBook::StateRecords() const {
  std::lock_guard lock(mutex_);
  std::vector<JournalRecord> records;
  for (const auto& [key, password] : passwords_) {
    const Account* account = data_.FindAccount(key.first);
    // Passwords still equal to the data folder's need no record; a lost password is written
    // without a fourth field, which replays as lost.
    if (password && account != nullptr && *password == account->password) continue;
    JournalRecord record{kPasswordRecord, key.first, std::to_string(static_cast<int>(key.second))};
    if (password) record.push_back(*password);
    records.push_back(std::move(record));
  }
  for (const auto& [customer, status] : statuses_) records.push_back({kStatusRecord, customer, status});
  for (const auto& [customer, day] : confirmedStatements_) records.push_back({kConfirmedRecord, customer, day});
  // The constructor rebuilds the data folder's entries, so only later ones are recorded, each with
  // its index in money_ as its place.
  for (std::size_t place = data_.moneyHistory.size(); place < money_.size(); ++place)
    records.push_back(MoneyEntryRecord(place, money_[place].entry, money_[place].reviewed));
  for (const auto& [customer, login] : lastLogins_)
    records.push_back({kLoginRecord, customer, login.address, login.date, login.time, login.channel});
  return records;
}

void AccountBook::ReplayDamage(const JournalRecord& mark) {
  DamagedLine line;
  ReadDamagedLine(mark, line);
  // A customer number that names no account may be any account's, damaged.
  const auto mayHold = [&](const char* kind, const std::string& customer) {
    return line.MayHold(kind, customer) ||
           std::any_of(line.accounts.begin(), line.accounts.end(), [&](const auto& record) {
             return record.first == kind && data_.FindAccount(record.second) == nullptr;
           });
  };
  for (const Account& account : data_.accounts) {
    // All three password kinds are lost, since the mark does not say which kind changed.
    if (mayHold(kPasswordRecord, account.customer))
      for (const PasswordKind kind : kPasswordKinds) passwords_[{account.customer, kind}].reset();
    // Only a manager sets the status of its accounts.
    if (data_.FindManager(account.customer) != nullptr && mayHold(kStatusRecord, account.customer))
      statuses_[account.customer] = kCloseOnlyStatus;
  }
  // lastSerial_ advances by the line's bytes divided by kBytesPerNumberGiven, so serials the lost
  // line may have handed out are not given again.
  if (line.anything || std::any_of(line.accounts.begin(), line.accounts.end(),
                                   [](const auto& record) { return record.first == kMoneyRecord; }))
    lastSerial_ += static_cast<std::int64_t>(line.bytes / kBytesPerNumberGiven);
}

bool AccountBook::ReplayRecord(const JournalRecord& record) {
  const std::string& kind = record[0];
  if (kind == kPasswordRecord) {
    std::int64_t number = 0;
    // Three fields mean a lost password and four a set one; the kind must be 1 to 3.
    if ((record.size() != 3 && record.size() != 4) || !ReadNumber(record[2], number) || number < 1 || number > 3)
      return false;
    std::optional<std::string>& password = passwords_[{record[1], static_cast<PasswordKind>(number)}];
    if (record.size() == 4)
      password = record[3];
    else
      password.reset();
    return true;
  }
  if (kind == kStatusRecord) {
    if (record.size() != 3) return false;
    statuses_[record[1]] = record[2];
    return true;
  }
  if (kind == kConfirmedRecord) {
    if (record.size() != 3) return false;
    confirmedStatements_.insert({record[1], record[2]});
    return true;
  }
  if (kind == kLoginRecord) {
    if (record.size() != 6) return false;
    // The four fields are stored in LoginRecord's order: address, date, time, channel.
    lastLogins_[record[1]] = {record[2], record[3], record[4], record[5]};
    return true;
  }
  // The last of the book's kinds: a deposit or withdrawal.
  std::size_t place = 0;
  MoneyRecord read;
  std::int64_t serial = 0;
  // Refused when the serial is not a number or the direction falls outside the range up to
  // kWithdrawal.
  if (!ReadMoney(record, place, read.entry, read.reviewed) || !ReadNumber(read.entry.serial, serial) ||
      static_cast<int>(read.entry.direction) < 0 || read.entry.direction > MoneyDirection::kWithdrawal)
    return false;
  lastSerial_ = std::max(lastSerial_, serial);
  // After a line lost, an entry's place may be further on than money_ goes.
  const auto [placed, added] = moneyPlaces_.try_emplace(place, money_.size());
  if (added)
    money_.push_back(std::move(read));
  else
    money_[placed->second] = std::move(read);
  return true;
}

// With no journal, every change counts as kept; when Append returns false, the caller leaves its
// state as it was.
bool AccountBook::Keep(JournalRecord record) { return journal_ == nullptr || journal_->Append({std::move(record)}); }

bool AccountBook::KeepMoney(std::size_t place) {
  // The record carries the entry's index in money_ as its place, so a later record for that entry,
  // such as its review, replaces it on replay.
  return Keep(MoneyEntryRecord(place, money_[place].entry, money_[place].reviewed));
}

}  // namespace simbackend
