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

// A whole number of a field; false for anything else.
bool ReadNumber(const std::string& field, std::int64_t& number);

}  // namespace simbackend
