// The trading floor's day in the journal: what changed, written before it is
// told, and the day replayed at start.
#include <algorithm>
#include <iterator>
#include <utility>

#include "kept_records.h"
#include "trading_floor.h"

namespace simbackend {
namespace {

// The records of the things of one kind that differ from what the journal
// holds.
template <typename Thing>
void NoteChanged(const char* kind, const std::vector<Thing>& now, const std::vector<Thing>& kept,
                 std::vector<JournalRecord>& records) {
  // Compares place by place, so a thing is only ever added at the end or changed where it stands:
  // with 3 orders now and 2 kept, where order 1 changed, records go out for places 1 and 2 and
  // none for place 0.
  for (std::size_t place = 0; place < now.size(); ++place)
    if (place >= kept.size() || !(now[place] == kept[place])) records.push_back(PlacedRecord(kind, place, now[place]));
}

// What the journal holds once the records of NoteChanged are written.
template <typename Thing>
void TakeOn(const std::vector<Thing>& now, std::vector<Thing>& kept) {
  // Mirrors NoteChanged step for step, so after a successful append the kept copy equals what the
  // journal now holds.
  for (std::size_t place = 0; place < now.size(); ++place)
    if (place >= kept.size())
      kept.push_back(now[place]);
    else if (!(now[place] == kept[place]))
      kept[place] = now[place];
}

// Puts the thing at its place: over the one there, or after the last.
template <typename Thing>
bool Place(std::size_t place, Thing thing, std::vector<Thing>& things) {
  // A place past the end is refused, so a replay only accepts places in order: holding 2 things,
  // places 0 to 2 are taken, but a record for place 3 fails.
  if (place > things.size()) return false;
  if (place == things.size())
    things.push_back(std::move(thing));
  else
    things[place] = std::move(thing);
  return true;
}

// Reads a placed record into a default-made thing; false when the record does not read or its
// place skips ahead.
template <typename Thing>
bool PlaceRead(const JournalRecord& record, std::vector<Thing>& things) {
  std::size_t place = 0;
  Thing thing;
  return ReadPlaced(record, place, thing) && Place(place, std::move(thing), things);
}

// The kinds this keeper writes; SetAsideLocked carries every other kind over to the fresh journal.
bool IsTradingFloorRecord(const std::string& kind) {
  return kind == kOrderRecord || kind == kTradeRecord || kind == kApplicationRecord || kind == kProfitLossRecord ||
         kind == kConditionRecord || kind == kNumbersRecord || kind == kRequestRecord || kind == kOrderNumberRecord;
}

bool IsOrder(const DayBusiness& business, std::size_t order) { return order < business.orders.size(); }
// kNoOrder marks a reference that names no order, such as a profit-loss order with no closing
// order yet.
bool IsOrderOrNone(const DayBusiness& business, std::size_t order) {
  return order == kNoOrder || IsOrder(business, order);
}

// A state read from a record: one of the enumeration's, up to `last`.
template <typename State>
bool IsState(State state, State last) {
  // The cast rejects negative values read from a damaged record, and `last` must be the
  // enumeration's highest state.
  return static_cast<int>(state) >= 0 && state <= last;
}

}  // namespace

// The order here is the order of the numbers record's fields and of the pointer arrays in
// UndoLocked and Replay; change all of them together.
std::vector<std::int64_t> TradingFloor::NumbersLocked() const {
  return {lastDealNumber_, lastApplicationNumber_, lastProfitLossNumber_, lastConditionNumber_, lastQuestionNumber_};
}

// Gathers every change since the last settle into one append, so the journal takes them all or
// none.
bool TradingFloor::SettleLocked() {
  if (journal_ != nullptr) {
    std::vector<JournalRecord> records;
    // Orders first: a trade, application or standing order names its order,
    // which the replay finds in its place.
    NoteChanged(kOrderRecord, business_.orders, kept_.orders, records);
    NoteChanged(kTradeRecord, business_.trades, kept_.trades, records);
    NoteChanged(kApplicationRecord, business_.exercises, kept_.exercises, records);
    NoteChanged(kProfitLossRecord, business_.profitLossOrders, kept_.profitLossOrders, records);
    NoteChanged(kConditionRecord, business_.conditionOrders, kept_.conditionOrders, records);
    std::vector<std::int64_t> numbers = NumbersLocked();
    // A numbers record goes out only when some number moved since the last write.
    if (numbers != keptNumbers_) {
      JournalRecord record{kNumbersRecord};
      for (const std::int64_t number : numbers) record.push_back(std::to_string(number));
      records.push_back(std::move(record));
    }
    for (const auto& [customer, sequence] : requestsToKeep_) records.push_back({kRequestRecord, customer, sequence});
    // On a failed write the business falls back to what the journal holds, and the queued pushes
    // are dropped unsent.
    if (!journal_->Append(records)) {
      UndoLocked();
      return false;
    }
    // The kept copy moves forward only after the append succeeds, so a failed append leaves the
    // changes to be noted again.
    TakeOn(business_.orders, kept_.orders);
    TakeOn(business_.trades, kept_.trades);
    TakeOn(business_.exercises, kept_.exercises);
    TakeOn(business_.profitLossOrders, kept_.profitLossOrders);
    TakeOn(business_.conditionOrders, kept_.conditionOrders);
    keptNumbers_ = std::move(numbers);
    requestsToKeep_.clear();
  }
  // Pushes go out only once the journal holds what they tell; exchange leaves pushes_ empty before
  // publishing.
  for (const auto& [customer, lines] : std::exchange(pushes_, {})) Publish(customer, lines);
  return true;
}

void TradingFloor::UndoLocked() {
  business_ = kept_;
  std::int64_t* const numbers[] = {&lastDealNumber_, &lastApplicationNumber_, &lastProfitLossNumber_,
                                   &lastConditionNumber_, &lastQuestionNumber_};
  // Relies on keptNumbers_ holding the five numbers in NumbersLocked's order, set in KeepIn before
  // any settle.
  for (std::size_t i = 0; i < std::size(numbers); ++i) *numbers[i] = keptNumbers_[i];
  // Each unwritten request was counted when it was taken; its count goes down and the entry is
  // erased at zero.
  for (const auto& request : requestsToKeep_)
    if (const auto counted = requestCounts_.find(request); counted != requestCounts_.end() && --counted->second == 0)
      requestCounts_.erase(counted);
  requestsToKeep_.clear();
  pushes_.clear();
  // The days were replayed up to trades that are no more.
  replayedDays_.clear();
  UpdateWaitedFor();
}

// Only queues the push; SettleLocked sends it after the journal write, or UndoLocked drops it.
void TradingFloor::PublishLocked(const std::string& customer, const std::vector<std::string>& lines) const {
  pushes_.emplace_back(customer, lines);
}

// Runs under the floor's mutex: replays the journal over the business, attaches the journal, and
// checks that the replayed day holds together before taking it as kept.
void TradingFloor::KeepIn(DayJournal& journal, const std::vector<JournalRecord>& records, const DayJournal::Log& log) {
  std::lock_guard lock(mutex_);
  ReplayRecords(
      records, [this](const JournalRecord& record) { return Replay(record); }, log, "the trading day");
  journal_ = &journal;
  if (!ReferencesHold()) {
    // Only a damaged journal gets here: the data folder's day is sound, and
    // the numbers given out stay given.
    if (log) log("simbackend: the journal's day does not hold together; the day starts again from the data folder");
    business_ = OpeningBusiness(data_);
    // The requests counted during replay belong to the day just dropped.
    requestCounts_.clear();
    SetAsideLocked(journal, records, log);
  }
  // Taken after any fallback, so NoteChanged later writes only what changes from here on.
  kept_ = business_;
  keptNumbers_ = NumbersLocked();
  replayedDays_.clear();
  for (const Account& account : data_.accounts)
    if (account.kind == AccountKind::kTrading) DayLocked(account.customer);
  // An order received just before the back end stopped, and answered or
  // not, is taken by the exchange now, as it would have been; those of the
  // data folder wait as the data tells.
  for (std::size_t order = 0; order < business_.orders.size(); ++order)
    if (business_.orders[order].received && business_.orders[order].order.state == "n") untaken_.insert(order);
  TakeUntakenLocked();
  UpdateWaitedFor();
  // When the journal refuses the write, the business returns to kept_ and the orders stay in
  // untaken_.
  if (SettleLocked()) untaken_.clear();
}

void TradingFloor::SetAsideLocked(DayJournal& journal, const std::vector<JournalRecord>& records,
                                  const DayJournal::Log& log) {
  // The fresh journal begins with what the other keepers hold and the
  // numbers given out.
  std::vector<JournalRecord> carried;
  // Empty records are dropped as well as this keeper's own.
  for (const JournalRecord& record : records)
    if (!record.empty() && !IsTradingFloorRecord(record[0])) carried.push_back(record);
  // The highest order number per customer is carried, so numbers already given out are not given
  // again.
  for (const auto& [customer, number] : orderNumbersGiven_)
    carried.push_back({kOrderNumberRecord, customer, std::to_string(number)});
  JournalRecord numbers{kNumbersRecord};
  for (const std::int64_t number : NumbersLocked()) numbers.push_back(std::to_string(number));
  carried.push_back(std::move(numbers));
  std::string error;
  // A failed set-aside is only logged; the day goes on in memory from the data folder.
  if (!journal.SetAside(carried, error) && log) log("simbackend: " + error);
}

// A new customer starts at 0 and only a higher number replaces the one held: noting 5 then 3
// leaves 5.
void TradingFloor::NoteOrderNumber(const std::string& customer, std::int64_t number) {
  std::int64_t& given = orderNumbersGiven_[customer];
  given = std::max(given, number);
}

// False for a record of this keeper's kinds that does not read; kinds of other keepers pass
// untouched.
bool TradingFloor::Replay(const JournalRecord& record) {
  if (record.empty()) return false;
  const std::string& kind = record[0];
  if (kind == kOrderRecord) {
    std::size_t place = 0;
    BookOrder order;
    if (!ReadPlaced(record, place, order)) return false;
    // The order's own number counts as given, even when no order-number record was written for it.
    NoteOrderNumber(order.order.customer, order.order.number);
    return Place(place, std::move(order), business_.orders);
  }
  if (kind == kOrderNumberRecord) {
    std::int64_t number = 0;
    // The record must be exactly kind, customer and number.
    if (record.size() != 3 || !ReadNumber(record[2], number)) return false;
    NoteOrderNumber(record[1], number);
    return true;
  }
  if (kind == kTradeRecord) return PlaceRead(record, business_.trades);
  if (kind == kApplicationRecord) return PlaceRead(record, business_.exercises);
  if (kind == kProfitLossRecord) return PlaceRead(record, business_.profitLossOrders);
  if (kind == kConditionRecord) return PlaceRead(record, business_.conditionOrders);
  if (kind == kRequestRecord) {
    if (record.size() != 3) return false;
    // Each request record adds one, so a request written twice counts twice.
    ++requestCounts_[{record[1], record[2]}];
    return true;
  }
  if (kind == kNumbersRecord) {
    std::int64_t* const numbers[] = {&lastDealNumber_, &lastApplicationNumber_, &lastProfitLossNumber_,
                                     &lastConditionNumber_, &lastQuestionNumber_};
    // The kind plus one field for each of the five numbers.
    if (record.size() != std::size(numbers) + 1) return false;
    // Keeps the larger value, so a later numbers record never lowers one: holding 7, a record with
    // 5 leaves 7.
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      std::int64_t number = 0;
      if (!ReadNumber(record[i + 1], number)) return false;
      *numbers[i] = std::max(*numbers[i], number);
    }
    return true;
  }
  return true;  // another keeper's record
}

// Every index or name that one part of the day uses for another must land inside the data folder
// or the business, or the day is refused.
bool TradingFloor::ReferencesHold() const {
  const std::size_t contracts = data_.contracts.size();
  const auto isAccount = [&](const std::string& customer) { return data_.FindAccount(customer) != nullptr; };
  for (const BookOrder& order : business_.orders) {
    if (!isAccount(order.order.customer) || order.order.contract >= contracts ||
        (order.IsSpecial() && order.secondLeg >= contracts))
      return false;
    for (const std::size_t fill : order.fills)
      if (fill >= business_.trades.size()) return false;
  }
  for (const DayTrade& trade : business_.trades)
    if (!IsOrder(business_, trade.order) || (trade.leg != 1 && trade.leg != 2)) return false;
  for (const ProfitLossOrder& order : business_.profitLossOrders)
    if (!IsOrder(business_, order.opening) || !IsOrderOrNone(business_, order.closing) ||
        !IsState(order.state, ProfitLossOrder::State::kFailed))
      return false;
  for (const ConditionOrder& order : business_.conditionOrders)
    if (order.contract >= contracts || !IsOrderOrNone(business_, order.order) ||
        !IsState(order.state, ConditionOrder::State::kCancelled))
      return false;
  // True when there are no exercise applications.
  return std::all_of(business_.exercises.begin(), business_.exercises.end(),
                     [&](const ExerciseApplication& a) { return isAccount(a.customer); });
}

}  // namespace simbackend
