/*
 * Turns the day's kept things (orders, trades, applications, standing orders, money entries,
 * quotes and index levels) into journal records and back. For each kind of thing a single Visit
 * lists its fields in record order: FieldWriter appends each one as text, and FieldReader parses
 * each one back, failing on a missing, extra or unreadable field. Contracts travel by the name
 * ContractNames gives them, and an all-digit field is still read as a place in the list. Readers
 * of older record forms append a default last field and read again. ReadDamagedLine turns a
 * kDamagedLine mark into the groups of records that the damaged line may have held.
 */
#include "journal/kept_records.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <functional>
#include <numeric>
#include <type_traits>
#include <vector>

namespace simbackend {
namespace {

// True when T is U with or without const, so one Visit template accepts a const thing for the
// writer and a mutable one for the reader.
template <typename T, typename U>
concept Of = std::same_as<std::remove_const_t<T>, U>;

// A contract of a kept thing: its index into the data's contracts, in a
// record its name.
template <typename Index>
struct ContractOf {
  // Index is const std::size_t when writing and std::size_t when reading; through the reference,
  // the reader sets the thing's contract in place.
  Index& index;
};
// Deduces the constness of Index from the field passed in, so ContractOf{o.contract} picks the
// writer's or the reader's overload.
template <typename Index>
ContractOf(Index&) -> ContractOf<Index>;

// Appends each field it is shown.
class FieldWriter {
 public:
  // Only the ContractOf overload uses names; the writers that pass none (money, quote and index
  // records) visit no contract field.
  explicit FieldWriter(JournalRecord& record, const ContractNames* names = nullptr) : record_(record), names_(names) {}

  void operator()(const std::string& text) { record_.push_back(text); }
  void operator()(double number) {
    // The shortest text that reads back as the same number.
    char text[32];
    // Without a precision, to_chars gives the shortest text that parses back to the same double
    // (0.1 gives "0.1"), and 32 bytes hold the longest such text.
    const auto result = std::to_chars(text, text + sizeof text, number);
    record_.emplace_back(text, result.ptr);
  }
  // bool also lands here and is written as "0" or "1", the only texts that the reader's bool
  // overload accepts.
  template <typename T>
  requires std::integral<T>
  void operator()(T number) { record_.push_back(std::to_string(number)); }
  template <typename T>
  requires std::is_enum_v<T>
  void operator()(T value) { (*this)(static_cast<std::underlying_type_t<T>>(value)); }
  // The count goes first so the reader knows how many fields follow: {4, 7} is written as "2",
  // "4", "7".
  void operator()(const std::vector<std::size_t>& numbers) {
    (*this)(numbers.size());
    for (const std::size_t number : numbers) (*this)(number);
  }
  void operator()(ContractOf<const std::size_t> contract) { record_.push_back(names_->NameOf(contract.index)); }

 private:
  JournalRecord& record_;
  const ContractNames* names_;
};

// Reads each field it is shown from the record, in turn; never past its end.
class FieldReader {
 public:
  // first is the index of the field to read first: 1 skips the record's kind, and 0 reads a slice
  // that has no kind.
  FieldReader(const JournalRecord& record, std::size_t first, const ContractNames* names = nullptr,
              ContractReading* reading = nullptr)
      : record_(record), next_(first), names_(names), reading_(reading) {}

  // Every field read and readable, and no more there.
  bool Done() const { return ok_ && next_ == record_.size(); }

  // A missing field leaves text as it was; the failure shows only in Done.
  void operator()(std::string& text) {
    if (const std::string* field = Next()) text = *field;
  }
  void operator()(double& number) {
    if (const std::string* field = Next()) Parse(*field, number);
  }
  template <typename T>
  requires std::integral<T>
  void operator()(T& number) {
    // A bool is read as an int, and anything but 0 or 1 fails the record, so "2" is not taken as
    // true.
    if constexpr (std::same_as<T, bool>) {
      int value = 0;
      (*this)(value);
      if (value != 0 && value != 1) ok_ = false;
      number = value == 1;
    } else if (const std::string* field = Next()) {
      Parse(*field, number);
    }
  }
  template <typename T>
  requires std::is_enum_v<T>
  void operator()(T& value) {
    std::underlying_type_t<T> number{};
    (*this)(number);
    // The number is cast without a check that it is one of the enum's values.
    value = static_cast<T>(number);
  }
  void operator()(std::vector<std::size_t>& numbers) {
    std::size_t count = 0;
    (*this)(count);
    // Each number takes a field: a count beyond those left is damage.
    if (!ok_ || count > record_.size() - next_) {
      ok_ = false;
      return;
    }
    numbers.assign(count, 0);
    for (std::size_t& number : numbers) (*this)(number);
  }
  // names_ must be set here. Any result other than kListed fails the record. The optional reading
  // collects whether any contract came by place (the older form) and describes the first unlisted
  // one, for the caller's refusal.
  void operator()(ContractOf<std::size_t> contract) {
    const std::string* field = Next();
    if (field == nullptr) return;
    bool byPlace = false;
    const ContractNames::Found found = names_->Find(*field, contract.index, byPlace);
    if (found != ContractNames::Found::kListed) ok_ = false;
    if (reading_ == nullptr) return;
    reading_->byPlace = reading_->byPlace || byPlace;
    if (found == ContractNames::Found::kUnlisted && reading_->unlisted.empty())
      reading_->unlisted = byPlace ? "the contract at place " + *field + " of the list" : "the contract " + *field;
  }

 private:
  // Once a read has failed, every later read fails too, so a record that is short in one field
  // cannot be read shifted and then pass.
  const std::string* Next() {
    if (!ok_ || next_ >= record_.size()) {
      ok_ = false;
      return nullptr;
    }
    return &record_[next_++];
  }
  template <typename T>
  void Parse(const std::string& field, T& number) {
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, number);
    // The whole field must parse: "12x" fails because ptr stops before end, and "+5" fails because
    // from_chars takes no plus sign.
    if (field.empty() || result.ec != std::errc() || result.ptr != end) ok_ = false;
  }

  const JournalRecord& record_;
  std::size_t next_;
  const ContractNames* names_;
  ContractReading* reading_;
  bool ok_ = true;
};

// The fields of each kept thing, in their order in its record; one list
// serves the writer and the reader.
template <typename V, Of<PerLot> T>
void Visit(V& v, T& p) {
  v(p.margin), v(p.fee), v(p.premium);
}

template <typename V, Of<DayOrder> T>
void Visit(V& v, T& o) {
  // Adding, removing or reordering a v(...) call changes the record's form for writing and reading
  // alike. Journals already written then stop reading unless a fallback such as ReadOlder covers
  // the change.
  v(o.customer), v(o.number), v(ContractOf{o.contract}), v(o.buySell), v(o.openClose), v(o.hedge), v(o.lots);
  v(o.price), v(o.state), v(o.time), v(o.cancelTime), v(o.tradeCode), v(o.seat);
}

// An order of one contract has no second leg: its field stays 0, as it
// always was. Its strategy, read before, tells.
template <typename V, Of<BookOrder> T>
void VisitSecondLeg(V& v, T& o) {
  // On reading, strategy has already been read by the time this runs, so the reader knows which
  // form the field takes before it reads it.
  if (o.IsSpecial())
    v(ContractOf{o.secondLeg});
  else
    v(o.secondLeg);
}

template <typename V, Of<BookOrder> T>
void Visit(V& v, T& o) {
  Visit(v, o.order);
  v(o.priceType), v(o.validity), v(o.kind), v(o.strategy);
  VisitSecondLeg(v, o);
  Visit(v, o.frozen);
  Visit(v, o.secondFrozen);
  // trigger must stay the last field: ReadPlaced reads an older order by appending "0" in its
  // place.
  v(o.stateSequence), v(o.received), v(o.requestSequence), v(o.fills), v(o.trigger);
}

template <typename V, Of<DayTrade> T>
void Visit(V& v, T& t) {
  // underlyingPrice must stay last for the same reason, since the older form of a trade lacks only
  // this field.
  v(t.customer), v(t.order), v(t.dealNumber), v(t.lots), v(t.price), v(t.time), v(t.leg), v(t.underlyingPrice);
}

template <typename V, Of<ExerciseApplication> T>
void Visit(V& v, T& a) {
  // a.contract is visited as a plain value, not wrapped in ContractOf, so it is not translated
  // through ContractNames.
  v(a.customer), v(a.number), v(a.exchange), v(a.contract), v(a.state), v(a.buySell), v(a.hedge), v(a.lots);
  v(a.tradingCode), v(a.seat), v(a.orderSeat), v(a.type), v(a.orderTime), v(a.applyTime), v(a.cancelTime);
}

template <typename V, Of<ProfitLossOrder> T>
void Visit(V& v, T& p) {
  v(p.number), v(p.customer), v(p.opening), v(p.stopLoss), v(p.takeProfit), v(p.closeMethod), v(p.closeDifference);
  v(p.priceMode), v(p.triggerPrice), v(p.triggerCount), v(p.floatingStop), v(p.state), v(p.stopPrice);
  v(p.takePrice), v(p.best), v(p.metInARow), v(p.closing), v(p.time), v(p.triggerTime), v(p.message);
}

template <typename V, Of<ConditionOrder> T>
void Visit(V& v, T& c) {
  v(c.number), v(c.customer), v(ContractOf{c.contract}), v(c.buySell), v(c.openClose), v(c.hedge), v(c.lots);
  v(c.price);
  v(c.tradeCode), v(c.seat), v(c.triggerPrice), v(c.comparison), v(c.trigger), v(c.askFirst), v(c.choice);
  v(c.carried[0]), v(c.carried[1]), v(c.state), v(c.waitsForChange), v(c.question), v(c.questionKind);
  v(c.order), v(c.time), v(c.triggerTime), v(c.message);
}

// What the day's trading moved of a quote: what journals written before the
// price file was kept apart keep of it. Its book is drawn afresh.
template <typename V, Of<Quote> T>
void VisitMoved(V& v, T& q) {
  // These six fields, with the contract's place in front of them, make up the 7 fields of each
  // quote that TakeQuotes reads.
  v(q.high), v(q.low), v(q.last), v(q.volume), v(q.turnover), v(q.openInterest);
}

// And what the day opened with, which the price file keeps too: a list that
// grew or shrank draws the openings of the others in another order.
template <typename V, Of<Quote> T>
void Visit(V& v, T& q) {
  // The opening figures come before the moved ones, so a quote record holds a name and then 9
  // fields.
  v(q.preClose), v(q.open), v(q.preOpenInterest);
  VisitMoved(v, q);
}

template <typename V, Of<MoneyEntry> T>
void Visit(V& v, T& e) {
  v(e.customer), v(e.date), v(e.serial), v(e.direction), v(e.cents), v(e.moneyType), v(e.bank), v(e.summary);
}

template <typename T>
JournalRecord Written(const ContractNames* names, const char* kind, std::size_t place, const T& thing) {
  // The record is the kind, then the place, then the thing's fields: a trade at place 3 begins
  // {kTradeRecord, "3", customer, ...}.
  JournalRecord record{kind};
  FieldWriter writer(record, names);
  writer(place);
  Visit(writer, thing);
  return record;
}

template <typename T>
bool Read(const JournalRecord& record, const ContractNames& names, ContractReading* reading, std::size_t& place,
          T& thing) {
  // Reading starts after the kind, which it does not check; the caller has already chosen this
  // reader by the kind.
  FieldReader reader(record, 1, &names, reading);
  reader(place);
  Visit(reader, thing);
  return reader.Done();
}

// Reads a record as kept before its last field was: that field as `older`.
template <typename T>
bool ReadOlder(JournalRecord record, const ContractNames& names, ContractReading* reading, std::size_t& place, T& thing,
               const char* older) {
  // The record is taken by value, so appending leaves the caller's record unchanged. This works
  // only when the field that is missing is the last one visited.
  record.push_back(older);
  return Read(record, names, reading, place, thing);
}

}  // namespace

// A contract's name is its exchange's code, a blank and its own code. If two contracts share a
// name, emplace keeps the first one's index.
ContractNames::ContractNames(const BackendData& data) : data_(data) {
  names_.reserve(data.contracts.size());
  for (std::size_t contract = 0; contract < data.contracts.size(); ++contract) {
    names_.push_back(data.ExchangeOf(data.contracts[contract]).code + " " + data.contracts[contract].code);
    found_.emplace(names_.back(), contract);
  }
  for (std::size_t variety = 0; variety < data.varieties.size(); ++variety)
    if (!data.varieties[variety].options) futuresVarieties_.emplace(VarietyNameOf(variety), variety);
}

std::string ContractNames::VarietyNameOf(std::size_t variety) const {
  return data_.exchanges[data_.varieties[variety].exchange].code + " " + data_.varieties[variety].code;
}

ContractNames::Found ContractNames::Find(const std::string& field, std::size_t& contract, bool& byPlace) const {
  // An all-digit field is the older form, which gives a place in the list. With 10 contracts, "12"
  // is kUnlisted, and a number too large for size_t is kUnreadable.
  byPlace = !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (byPlace) {
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, contract);
    if (result.ec != std::errc() || result.ptr != end) return Found::kUnreadable;
    return contract < names_.size() ? Found::kListed : Found::kUnlisted;
  }
  // An exchange code is letters only: the first blank ends it.
  if (field.find(' ') == std::string::npos) return Found::kUnreadable;
  const auto found = found_.find(field);
  if (found == found_.end()) return Found::kUnlisted;
  contract = found->second;
  return Found::kListed;
}

bool ContractNames::FindVariety(const std::string& field, std::size_t& variety) const {
  const auto found = futuresVarieties_.find(field);
  if (found == futuresVarieties_.end()) return false;
  variety = found->second;
  return true;
}

JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place, const BookOrder& order) {
  return Written(&names, kind, place, order);
}
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place, const DayTrade& trade) {
  return Written(&names, kind, place, trade);
}
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ExerciseApplication& application) {
  return Written(&names, kind, place, application);
}
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ProfitLossOrder& order) {
  return Written(&names, kind, place, order);
}
JournalRecord PlacedRecord(const ContractNames& names, const char* kind, std::size_t place,
                           const ConditionOrder& order) {
  return Written(&names, kind, place, order);
}

JournalRecord MoneyEntryRecord(std::size_t place, const MoneyEntry& entry, bool reviewed) {
  JournalRecord record = Written(nullptr, kMoneyRecord, place, entry);
  FieldWriter writer(record);
  // The reviewed flag goes after the entry's fields, and ReadMoney reads it last.
  writer(reviewed);
  return record;
}

bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, BookOrder& order,
                ContractReading* reading) {
  // An order kept before orders kept a trigger price has none.
  return Read(record, names, reading, place, order) || ReadOlder(record, names, reading, place, order, "0");
}
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, DayTrade& trade,
                ContractReading* reading) {
  if (Read(record, names, reading, place, trade)) return true;
  // A trade kept before trades kept their underlying's price: its margin
  // takes the underlying's price where the day resumes, as it did then.
  static const std::size_t fields = Written(nullptr, kTradeRecord, 0, DayTrade{}).size();
  return record.size() + 1 == fields && ReadOlder(record, names, reading, place, trade, "0");
}
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place,
                ExerciseApplication& application, ContractReading* reading) {
  return Read(record, names, reading, place, application);
}
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, ProfitLossOrder& order,
                ContractReading* reading) {
  return Read(record, names, reading, place, order);
}
bool ReadPlaced(const JournalRecord& record, const ContractNames& names, std::size_t& place, ConditionOrder& order,
                ContractReading* reading) {
  return Read(record, names, reading, place, order);
}

bool ReadMoney(const JournalRecord& record, std::size_t& place, MoneyEntry& entry, bool& reviewed) {
  FieldReader reader(record, 1);
  reader(place);
  Visit(reader, entry);
  reader(reviewed);
  return reader.Done();
}

JournalRecord QuoteRecord(const ContractNames& names, std::size_t contract, const Quote& quote) {
  // The contract goes by name, without FieldWriter's names, because Visit of a quote holds no
  // contract field.
  JournalRecord record{kQuoteRecord, names.NameOf(contract)};
  FieldWriter writer(record);
  Visit(writer, quote);
  return record;
}

JournalRecord IndexRecord(const ContractNames& names, const IndexLevel& index) {
  JournalRecord record{kIndexRecord, names.VarietyNameOf(index.variety)};
  FieldWriter writer(record);
  writer(index.last);
  return record;
}

bool TakeQuote(const JournalRecord& record, const ContractNames& names, std::map<std::size_t, Quote>& kept) {
  std::size_t contract = 0;
  // Quote's remaining members keep their defaults.
  Quote quote;  // its book unread: drawn afresh
  FieldReader reader(record, 1, &names);
  reader(ContractOf{contract});
  Visit(reader, quote);
  if (!reader.Done()) return false;
  // kept changes only when the whole record reads, and a later record of the same contract
  // replaces an earlier one.
  kept[contract] = quote;
  return true;
}

bool TakeIndex(const JournalRecord& record, const ContractNames& names, std::map<std::size_t, std::int64_t>& kept) {
  std::size_t variety = 0;
  std::int64_t last = 0;
  // The record must be exactly the kind, a futures variety's name and a whole integer.
  if (record.size() != 3 || !names.FindVariety(record[1], variety) || !ReadNumber(record[2], last)) return false;
  kept[variety] = last;
  return true;
}

bool TakeQuotes(const JournalRecord& record, std::size_t contracts, std::map<std::size_t, Quote>& kept) {
  constexpr std::size_t kFieldsPerQuote = 7;
  // An older form: a kind, then 7 fields per quote (the contract's place and the six moved
  // figures). For example, 15 fields hold two quotes.
  if (record.empty() || (record.size() - 1) % kFieldsPerQuote != 0) return false;
  std::map<std::size_t, Quote> read;
  for (std::size_t first = 1; first < record.size(); first += kFieldsPerQuote) {
    const JournalRecord one(record.begin() + static_cast<std::ptrdiff_t>(first),
                            record.begin() + static_cast<std::ptrdiff_t>(first + kFieldsPerQuote));
    FieldReader reader(one, 0);
    std::size_t contract = 0;
    Quote quote;  // its opening figures unread
    reader(contract);
    VisitMoved(reader, quote);
    // Every quote is read into read first, so a bad record or a place beyond the list leaves kept
    // untouched.
    if (!reader.Done() || contract >= contracts) return false;
    read[contract] = quote;
  }
  for (auto& [contract, quote] : read) kept[contract] = quote;
  return true;
}

namespace {

// The kinds of the records of the account book, of the trading floor, and of
// the market, each a group that writes lines of its own.
const std::vector<std::string>& AccountKinds() {
  static const std::vector<std::string> kinds = {kPasswordRecord, kStatusRecord, kConfirmedRecord,
                                                 kMoneyRecord,    kLoginRecord,  kWrongPasswordRecord};
  return kinds;
}
const std::vector<std::string>& TradingKinds() {
  static const std::vector<std::string> kinds = {kOrderRecord,       kTradeRecord,     kApplicationRecord,
                                                 kProfitLossRecord,  kConditionRecord, kNumbersRecord,
                                                 kOrderNumberRecord, kRequestRecord};
  return kinds;
}

const std::vector<std::string>& MarketKinds() {
  static const std::vector<std::string> kinds = {kQuotesRecord, kIndexesRecord};
  return kinds;
}

// The kind that the text names, or nearly names (one byte changed); empty
// for none.
std::string NearestKind(const std::string& text) {
  // Kinds are compared only with texts of the same length, and inner_product counts the bytes that
  // differ. The first kind within one byte wins, in group order.
  for (const std::vector<std::string>& kinds : {AccountKinds(), TradingKinds(), MarketKinds()})
    for (const std::string& kind : kinds) {
      if (kind.size() != text.size()) continue;
      const auto differing = std::inner_product(kind.begin(), kind.end(), text.begin(), std::size_t{0}, std::plus<>(),
                                                std::not_equal_to<>());
      if (differing <= 1) return kind;
    }
  return {};
}

bool IsOneOf(const std::vector<std::string>& kinds, const std::string& kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

bool IsTradingKind(const std::string& kind) { return IsOneOf(TradingKinds(), kind); }

bool DamagedLine::MayHold(const std::string& kind, const std::string& customer) const {
  // A line that may hold anything may hold every kind and customer; otherwise only an account
  // record seen in the mark matches.
  return anything || std::find(accounts.begin(), accounts.end(), std::pair{kind, customer}) != accounts.end();
}

bool ReadDamagedLine(const JournalRecord& record, DamagedLine& line) {
  std::int64_t bytes = 0;
  // The mark is the kind, the line's length in bytes, then a pair (kind, first field) for each
  // record, so its size is even.
  if (record.size() < 2 || record[0] != kDamagedLine || !ReadNumber(record[1], bytes) || bytes < 0 ||
      record.size() % 2 != 0)
    return false;
  line = {};
  line.bytes = static_cast<std::size_t>(bytes);
  bool market = false;
  for (std::size_t at = 2; at < record.size(); at += 2) {
    const std::string kind = NearestKind(record[at]);
    // A kind that matches no known kind within one byte could be anything, so the line is treated
    // as possibly holding any record.
    if (kind.empty()) line.anything = true;
    if (IsOneOf(MarketKinds(), kind)) market = true;
    if (IsOneOf(TradingKinds(), kind)) line.trading = true;
    // For an account kind, the pair's second field is taken as the customer it concerns, which
    // MayHold then matches.
    if (IsOneOf(AccountKinds(), kind)) line.accounts.emplace_back(kind, record[at + 1]);
  }
  const int groups = (market ? 1 : 0) + (line.trading ? 1 : 0) + (line.accounts.empty() ? 0 : 1);
  // Records of more than one group, or more than one account record, make the line count as
  // possibly holding anything, and anything counts as trading too.
  if (groups > 1 || line.accounts.size() > 1) line.anything = true;
  if (line.anything) line.trading = true;
  return true;
}

bool TakeIndexes(const JournalRecord& record, std::map<std::size_t, std::int64_t>& kept) {
  // The form is a kind, then pairs of a variety's place and its last level.
  if (record.empty() || (record.size() - 1) % 2 != 0) return false;
  std::map<std::size_t, std::int64_t> read;
  FieldReader reader(record, 1);
  for (std::size_t field = 1; field < record.size(); field += 2) {
    std::size_t variety = 0;
    std::int64_t last = 0;
    reader(variety);
    reader(last);
    read[variety] = last;
  }
  // The reader has already failed on any bad pair, so one check here covers the whole record, and
  // kept changes only if all of it reads.
  if (!reader.Done()) return false;
  for (const auto& [variety, last] : read) kept[variety] = last;
  return true;
}

bool ReadNumber(const std::string& field, std::int64_t& number) {
  const char* end = field.data() + field.size();
  const auto result = std::from_chars(field.data(), end, number);
  // Only a whole, non-empty decimal field is accepted: " 7" and "7 " both fail.
  return !field.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace simbackend
