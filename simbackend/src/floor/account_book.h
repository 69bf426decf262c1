// What the management of the accounts changes while the back end runs:
// the accounts' status, their deposits and withdrawals, their passwords,
// the settlement statements they confirmed and their last logins. Starts
// from the data folder and keeps each change in the day's journal, when
// one is given, before the call returns; their trading is the trading
// floor's (trading_floor.h). Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "journal/day_journal.h"
#include "simbackend/backend_data.h"

namespace simbackend {

// An account's status that lets it close positions only.
inline constexpr const char* kCloseOnlyStatus = "4";

// The kinds of an account's passwords, as the terminal numbers them. The
// trading password is the one that logs in and signs the requests.
enum class PasswordKind { kTrading = 1, kFund = 2, kOrder = 3 };

// Where, when and how a customer logged in.
struct LoginRecord {
  std::string address;
  std::string date;  // "YYYYMMDD": the trading day, as a night session dates it
  std::string time;  // "HH:MM:SS" of the clock
  std::string channel;
};

class AccountBook {
 public:
  explicit AccountBook(const BackendData& data);

  // Whether the change set of a line of the journal takes no deposit or
  // withdrawal back to an earlier state than the lines before it left: one
  // reviewed never waits for its review again, nor becomes another.
  bool TakesNothingBack(const std::vector<JournalRecord>& changeSet) const;
  // Replays the journal over the data folder's accounts as DayJournal::Open
  // reads it, a change set at a time, once TakesNothingBack said it may; a
  // record that does not fit is skipped. The book's records of `changeSet`
  // are taken (left empty); the marks of damaged lines stay for the other
  // keepers. Where a line could not be read, what it may have changed never
  // goes back to what it was before: a password it may have changed is lost
  // (the account cannot log in for the rest of the day), a status it may
  // have changed is "close only", and no serial number it may have given out
  // is given again; the deposits, withdrawals, confirmations and logins it
  // held are lost.
  void ReplayChangeSet(std::vector<JournalRecord>& changeSet);
  // Ends the replay, with a line to `log` for the records skipped; false
  // when a record did not fit. Called once, before KeepIn.
  bool EndReplay(const DayJournal::Log& log);
  // The records that give the book as it stands when replayed over the
  // data folder: what a fresh journal begins with.
  std::vector<JournalRecord> StateRecords() const;
  // Keeps each change in the journal from now on. Called once, before the
  // first request.
  void KeepIn(DayJournal& journal);

  // Keeps `current` as the customer's last login; the one kept before
  // (empty fields at the first).
  LoginRecord ReplaceLastLogin(const std::string& customer, LoginRecord current);

  // Whether `password` is the account's password of that kind; every one
  // starts as the password of the data folder. False for no account and
  // for a password lost.
  bool HasPassword(const std::string& customer, PasswordKind kind, const std::string& password) const;
  // Whether the account's trading password was lost with a damaged journal.
  bool PasswordLost(const std::string& customer) const;
  void SetPassword(const std::string& customer, PasswordKind kind, std::string password);

  // Whether the account confirmed its settlement statement of the trading day.
  bool StatementConfirmed(const std::string& customer, const std::string& tradingDay) const;
  void ConfirmStatement(const std::string& customer, const std::string& tradingDay);

  // "0" normal unless set otherwise.
  std::string Status(const std::string& customer) const;
  void SetStatus(const std::string& customer, std::string status);

  // Enters a deposit or withdrawal that counts once reviewed; its serial
  // number (the entry's own is replaced); empty when the journal could not
  // keep it, and the entry is not entered.
  std::string AddMoneyEntry(MoneyEntry entry);
  enum class ReviewResult { kReviewed, kUnknown, kAlreadyReviewed };
  // Reviews the entry with that serial number when it belongs to one of `customers`.
  ReviewResult Review(const std::string& serial, const std::vector<std::string>& customers);
  // The entry with that serial number of one of `customers` while it waits
  // for its review; none otherwise.
  std::optional<MoneyEntry> Unreviewed(const std::string& serial, const std::vector<std::string>& customers) const;
  // The reviewed entries of the customer dated from `first` to `last`
  // ("YYYYMMDD"), of one direction or both, in the order they were entered.
  std::vector<MoneyEntry> MoneyHistory(const std::string& customer, const std::string& first, const std::string& last,
                                       std::optional<MoneyDirection> direction) const;

 private:
  struct MoneyRecord {
    MoneyEntry entry;
    bool reviewed = false;
  };

  // Under the lock: the place in money_ of the entry with that serial number
  // of one of `customers`, or money_'s size.
  std::size_t FindMoney(const std::string& serial, const std::vector<std::string>& customers) const;

  // Replays one record of the book's kinds; false when it does not fit.
  bool ReplayRecord(const JournalRecord& record);
  // Makes safe what the damaged line may have changed.
  void ReplayDamage(const JournalRecord& mark);
  // Writes the record to the journal, if one keeps the book; under the lock.
  // False when it could not be written: the caller leaves the book as it was.
  bool Keep(JournalRecord record);
  bool KeepMoney(std::size_t place);

  const BackendData& data_;
  mutable std::mutex mutex_;                     // guards everything below
  std::map<std::string, std::string> statuses_;  // by customer
  // None: lost with a damaged journal.
  std::map<std::pair<std::string, PasswordKind>, std::optional<std::string>> passwords_;
  std::set<std::pair<std::string, std::string>> confirmedStatements_;  // customer and trading day
  std::vector<MoneyRecord> money_;
  std::int64_t lastSerial_ = 0;
  std::map<std::string, LoginRecord> lastLogins_;  // by customer
  DayJournal* journal_ = nullptr;
  // Of the replay: where the journal's places of money entries stand in
  // money_, which holds them without the gaps of lines lost, and how many
  // records did not fit.
  std::map<std::size_t, std::size_t> moneyPlaces_;
  std::size_t skipped_ = 0;
};

}  // namespace simbackend
