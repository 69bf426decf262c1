// The records of the day's journal (day_journal.h): each kept thing of the
// back end as the fields of a record, and back. A record of an order, trade,
// application or standing order names its place in the day's business and
// holds the whole of it as it now stands, so that the latest record of a
// place is what replaying gives it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "day_business.h"
#include "day_journal.h"
#include "market.h"
#include "simbackend/backend_data.h"
#include "standing_orders.h"

namespace simbackend {

// Record kinds.
inline constexpr const char* kOrderRecord = "order";
inline constexpr const char* kTradeRecord = "trade";
inline constexpr const char* kApplicationRecord = "application";
inline constexpr const char* kProfitLossRecord = "profitloss";
inline constexpr const char* kConditionRecord = "condition";
inline constexpr const char* kNumbersRecord = "numbers";
// The highest order number a customer was given: its next order's number
// is above it, whatever of the day the journal keeps.
inline constexpr const char* kOrderNumberRecord = "ordernumber";
inline constexpr const char* kRequestRecord = "request";
inline constexpr const char* kPasswordRecord = "password";
inline constexpr const char* kStatusRecord = "status";
inline constexpr const char* kConfirmedRecord = "confirmed";
inline constexpr const char* kMoneyRecord = "money";
inline constexpr const char* kLoginRecord = "login";
inline constexpr const char* kQuotesRecord = "quotes";
inline constexpr const char* kIndexesRecord = "indexes";
// The wrong passwords of a customer from one address (password_guard.h).
inline constexpr const char* kWrongPasswordRecord = "wrongpassword";

// A thing of the day's business at its place.
JournalRecord PlacedRecord(const char* kind, std::size_t place, const BookOrder& order);
JournalRecord PlacedRecord(const char* kind, std::size_t place, const DayTrade& trade);
JournalRecord PlacedRecord(const char* kind, std::size_t place, const ExerciseApplication& application);
JournalRecord PlacedRecord(const char* kind, std::size_t place, const ProfitLossOrder& order);
JournalRecord PlacedRecord(const char* kind, std::size_t place, const ConditionOrder& order);
// A deposit or withdrawal with whether it was reviewed.
JournalRecord MoneyEntryRecord(std::size_t place, const MoneyEntry& entry, bool reviewed);

// Reads a record of those kinds (its kind not looked at); false when its
// fields are not all there and readable.
bool ReadPlaced(const JournalRecord& record, std::size_t& place, BookOrder& order);
bool ReadPlaced(const JournalRecord& record, std::size_t& place, DayTrade& trade);
bool ReadPlaced(const JournalRecord& record, std::size_t& place, ExerciseApplication& application);
bool ReadPlaced(const JournalRecord& record, std::size_t& place, ProfitLossOrder& order);
bool ReadPlaced(const JournalRecord& record, std::size_t& place, ConditionOrder& order);
bool ReadMoney(const JournalRecord& record, std::size_t& place, MoneyEntry& entry, bool& reviewed);

// The quotes of the contracts (indexes into the data's contracts) as a
// market step left them.
JournalRecord QuotesRecord(const std::vector<std::pair<std::size_t, Quote>>& quotes);
// Takes the quotes of a record of that kind over those `kept` holds, of the
// figures that trading moves (last, high, low, volume, turnover, open
// interest), of `contracts` contracts only; false, taking none, for a record
// that cannot be read.
bool TakeQuotes(const JournalRecord& record, std::size_t contracts, std::map<std::size_t, Quote>& kept);
// The levels of the market's indexes, and back: the latest level by
// futures variety; false, taking none, for a record that cannot be read.
JournalRecord IndexesRecord(const std::vector<IndexLevel>& indexes);
bool TakeIndexes(const JournalRecord& record, std::map<std::size_t, std::int64_t>& kept);

// Whether records of the kind are the trading floor's.
bool IsTradingKind(const std::string& kind);

// A whole number of a field; false for anything else.
bool ReadNumber(const std::string& field, std::int64_t& number);

// What a line of the journal that could not be read may have held, as far
// as its mark (kDamagedLine) tells. A kind read with one byte changed is
// taken for the kind it nearly names; one that names none, a line that
// seems to hold several lines, and a record of the accounts among others
// (each stands alone on its line) make it a line that may have held
// anything.
struct DamagedLine {
  std::size_t bytes = 0;
  bool anything = false;
  bool trading = false;  // records of the trading floor
  // The records of the accounts, by kind, with their first field (the
  // customer) as it reads.
  std::vector<std::pair<std::string, std::string>> accounts;

  // Whether it may have held a record of the kind for the customer.
  bool MayHold(const std::string& kind, const std::string& customer) const;
};
// False for a record that is no such mark.
bool ReadDamagedLine(const JournalRecord& record, DamagedLine& line);

// The most numbers of one kind (order, deal, application ... numbers) that
// a damaged line of that many bytes may have given out: every record that
// gives one takes more than this many bytes.
inline constexpr std::size_t kBytesPerNumberGiven = 8;

}  // namespace simbackend
