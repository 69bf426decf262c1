// The records of the day's journal (day_journal.h): each kept thing of the
// back end as the fields of a record, and back. A record of an order, trade,
// application or standing order names its place in the day's business and
// holds the whole of it as it now stands, so that the latest record of a
// place is what replaying gives it. A contract is named by its exchange and
// code, never by its place in the contract list, which may grow or shrink
// from one start to the next.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "floor/market.h"
#include "floor/standing_orders.h"
#include "journal/day_business.h"
#include "journal/day_journal.h"
#include "simbackend/backend_data.h"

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
// The prices of a market step, which journals written before the price
// file was kept apart hold; and the records of the price file.
inline constexpr const char* kQuotesRecord = "quotes";
inline constexpr const char* kIndexesRecord = "indexes";
inline constexpr const char* kQuoteRecord = "quote";
inline constexpr const char* kIndexRecord = "index";
// The wrong passwords of a customer from one address (password_guard.h).
inline constexpr const char* kWrongPasswordRecord = "wrongpassword";

// The names by which records know the contracts of the data and their
// varieties: exchange code and code, "czce SR705P5800", "cffex IF".
class ContractNames {
 public:
  explicit ContractNames(const BackendData& data);

  const std::string& NameOf(std::size_t contract) const { return names_[contract]; }
  std::string VarietyNameOf(std::size_t variety) const;

  // What a field names: a listed contract (`contract`), one the data no
  // longer lists, or nothing readable. A journal written before contracts
  // were named gives a contract's place in the list instead: `byPlace`;
  // a place beyond the list names no contract listed.
  enum class Found { kListed, kUnlisted, kUnreadable };
  Found Find(const std::string& field, std::size_t& contract, bool& byPlace) const;
  // The futures variety that a field names; false for none listed.
  bool FindVariety(const std::string& field, std::size_t& variety) const;

 private:
  const BackendData& data_;
  std::vector<std::string> names_;                      // by contract
  std::unordered_map<std::string, std::size_t> found_;  // contracts by name
  // Futures varieties by name, for each index record of the price file.
  std::unordered_map<std::string, std::size_t> futuresVarieties_;
};

// What reading records found of the contracts they name, besides the
// things: the first contract named that the data no longer lists (as the
// record names it), and whether any was named by its place in the list.
struct ContractReading {
  std::string unlisted;
  bool byPlace = false;
};

// A thing of the day's business at its place.
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place, const BookOrder& order);
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place, const DayTrade& trade);
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ExerciseApplication& application);
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ProfitLossOrder& order);
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ConditionOrder& order);
// A deposit or withdrawal with whether it was reviewed.
JournalRecord MoneyEntryRecord(std::size_t place, const MoneyEntry& entry, bool reviewed);

// Reads a record of those kinds (its kind not looked at); false when its
// fields are not all there and readable, or it names a contract that the
// data no longer lists. `reading`, when given, hears of the contracts named.
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, BookOrder& order,
                ContractReading* reading = nullptr);
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, DayTrade& trade,
                ContractReading* reading = nullptr);
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place,
                ExerciseApplication& application, ContractReading* reading = nullptr);
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, ProfitLossOrder& order,
                ContractReading* reading = nullptr);
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, ConditionOrder& order,
                ContractReading* reading = nullptr);
bool ReadMoney(const JournalRecord& record, std::size_t& place, MoneyEntry& entry, bool& reviewed);

// The market's prices as the price file keeps them (price_file.h): the
// quote of one contract, its opening figures (previous close, open,
// previous open interest) and those that trading moves (high, low, last,
// volume, turnover, open interest), and the level of the index of one
// futures variety. A quote's book is not kept: it is drawn afresh.
JournalRecord QuoteRecord(const ContractNames& names, std::size_t contract, const Quote& quote);
JournalRecord IndexRecord(const ContractNames& names, const IndexLevel& index);
// Takes the quote or level of such a record over those `kept` holds; false,
// taking none, for a record that cannot be read or names what the data no
// longer lists.
bool TakeQuote(const JournalRecord& record, const ContractNames& names, std::map<std::size_t, Quote>& kept);
bool TakeIndex(const JournalRecord& record, const ContractNames& names, std::map<std::size_t, std::int64_t>& kept);

// The prices that journals written before the price file was kept apart
// hold, contracts and varieties by their places: the quotes of a market
// step, of `contracts` contracts only, and the index levels; false, taking
// none, for a record that cannot be read.
bool TakeQuotes(const JournalRecord& record, std::size_t contracts, std::map<std::size_t, Quote>& kept);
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
