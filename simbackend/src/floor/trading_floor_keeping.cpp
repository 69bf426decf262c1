// The trading floor's day in the journal: what changed, written before it is
// told, and the day replayed at start.
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "floor/day_clock.h"
#include "floor/trading_floor.h"
#include "journal/kept_records.h"
#include "journal/placed_things.h"
#include "network/thread_failure.h"

namespace simbackend {
namespace {

// The records of the things of one kind that differ from those of `base`.
template <typename Things>
void NoteChanged(const ContractNames& names, const char* kind, const Things& now, const Things& base,
                 std::vector<JournalRecord>& records) {
  for (std::size_t place = 0; place < now.size(); ++place)
    if (place >= base.size() || !(now[place] == base[place]))
      records.push_back(PlacedRecord(names, kind, place, now[place]));
}

// The records of the things of the day that differ from those of `base`,
// orders first, as KeptDay::NoteChanged writes them.
void NoteChanged(const ContractNames& names, const DayBusiness& now, const DayBusiness& base,
                 std::vector<JournalRecord>& records) {
  NoteChanged(names, kOrderRecord, now.orders, base.orders, records);
  NoteChanged(names, kTradeRecord, now.trades, base.trades, records);
  NoteChanged(names, kApplicationRecord, now.exercises, base.exercises, records);
  NoteChanged(names, kProfitLossRecord, now.profitLossOrders, base.profitLossOrders, records);
  NoteChanged(names, kConditionRecord, now.conditionOrders, base.conditionOrders, records);
}

JournalRecord NumbersRecord(const std::vector<std::int64_t>& numbers) {
  JournalRecord record{kNumbersRecord};
  for (const std::int64_t number : numbers) record.push_back(std::to_string(number));
  return record;
}

// Removes the things added since the journal last took a change set.
template <typename Thing>
void DropAdded(std::vector<Thing>& now, const KeptThings<Thing>& kept) {
  now.erase(now.begin() + static_cast<std::ptrdiff_t>(kept.Count()), now.end());
}

// Whether a lost line may have changed each thing of these places: one
// before `lostBefore`.
std::vector<bool> LostOf(const std::vector<std::size_t>& places, std::size_t lostBefore) {
  std::vector<bool> lost;
  lost.reserve(places.size());
  for (const std::size_t place : places) lost.push_back(place < lostBefore);
  return lost;
}

// Where the thing of that place went among those gathered from `places`
// (ascending); `none` when it did not.
std::size_t GatheredAt(const std::vector<std::size_t>& places, std::size_t place, std::size_t none) {
  const auto found = std::lower_bound(places.begin(), places.end(), place);
  return found == places.end() || *found != place ? none : static_cast<std::size_t>(found - places.begin());
}

std::size_t BytesOf(const JournalRecord& record) {
  std::size_t bytes = 0;
  for (const std::string& field : record) bytes += field.size() + 1;
  return bytes;
}

bool IsOrder(const DayBusiness& business, std::size_t order) { return order < business.orders.size(); }
bool IsOrderOrNone(const DayBusiness& business, std::size_t order) {
  return order == kNoOrder || IsOrder(business, order);
}

// Whether `now`, read from a record, is the thing placed before it (`was`)
// as it was, or a later state of it: never an earlier one, nor another
// thing in its place.
bool GoesOn(const BookOrder& was, const BookOrder& now) {
  return now == was || (now.order.customer == was.order.customer && now.order.number == was.order.number &&
                        now.stateSequence > was.stateSequence);
}
bool GoesOn(const DayTrade& was, const DayTrade& now) { return now == was; }
bool GoesOn(const ExerciseApplication& was, const ExerciseApplication& now) {
  return now == was ||
         (now.customer == was.customer && now.number == was.number && now.StateSequence() > was.StateSequence());
}
// A standing order changes as it waits and watches, and never again once
// it ended.
int Stage(const ProfitLossOrder& order) {
  using State = ProfitLossOrder::State;
  return order.state == State::kWaiting ? 0 : order.state == State::kWatching ? 1 : 2;
}
int Stage(const ConditionOrder& order) {
  using State = ConditionOrder::State;
  return order.state == State::kSent || order.state == State::kCancelled ? 2 : 0;
}
template <typename Standing>
bool GoesOn(const Standing& was, const Standing& now) {
  return now == was ||
         (now.number == was.number && (Stage(now) > Stage(was) || (Stage(now) == Stage(was) && Stage(was) < 2)));
}

// Whether the thing of the record goes on from the one at its place; a
// record that does not read takes nothing back (it does not fit, and is
// skipped).
template <typename Thing>
bool GoesOn(const JournalRecord& record, const ContractNames& names, const Placed<Thing>& placed) {
  std::size_t place = 0;
  Thing read;
  if (!ReadPlaced(record, names, place, read)) return true;
  const Thing* was = placed.Find(place);
  return was == nullptr || GoesOn(*was, read);
}

// A state read from a record: one of the enumeration's, up to `last`.
template <typename State>
bool IsState(State state, State last) {
  return static_cast<int>(state) >= 0 && state <= last;
}

}  // namespace

struct TradingFloor::Replaying {
  explicit Replaying(const DayBusiness& opening)
      : orders(opening.orders),
        trades(opening.trades),
        exercises(opening.exercises),
        profitLossOrders(opening.profitLossOrders),
        conditionOrders(opening.conditionOrders) {}

  Placed<BookOrder> orders;
  Placed<DayTrade> trades;
  Placed<ExerciseApplication> exercises;
  Placed<ProfitLossOrder> profitLossOrders;
  Placed<ConditionOrder> conditionOrders;
  // The end of each kind's places at the last line lost: what stands before
  // it may have changed there.
  std::size_t ordersLost = 0;
  std::size_t exercisesLost = 0;
  std::size_t profitLossLost = 0;
  std::size_t conditionsLost = 0;
  // How many numbers of each kind the lines lost may have given out.
  std::int64_t numbersLost = 0;
  bool damaged = false;
  std::size_t skipped = 0;  // records that did not fit
  ContractReading contracts;

  // A line (or a record) of the trading floor of that many bytes is lost.
  void Lose(std::size_t bytes) {
    ordersLost = orders.End();
    exercisesLost = exercises.End();
    profitLossLost = profitLossOrders.End();
    conditionsLost = conditionOrders.End();
    numbersLost += static_cast<std::int64_t>(bytes / kBytesPerNumberGiven);
    damaged = true;
  }
};

std::vector<std::int64_t> TradingFloor::NumbersLocked() const {
  return {lastDealNumber_, lastApplicationNumber_, lastProfitLossNumber_, lastConditionNumber_, lastQuestionNumber_};
}

std::array<std::int64_t*, 5> TradingFloor::NumberFields() {
  return {&lastDealNumber_, &lastApplicationNumber_, &lastProfitLossNumber_, &lastConditionNumber_,
          &lastQuestionNumber_};
}

bool TradingFloor::SettleLocked() {
  if (journal_ != nullptr) {
    std::vector<JournalRecord> records;
    kept_.NoteChanged(names_, business_, records);
    std::vector<std::int64_t> numbers = NumbersLocked();
    if (numbers != keptNumbers_) records.push_back(NumbersRecord(numbers));
    for (const auto& [customer, sequence] : requestsToKeep_) records.push_back({kRequestRecord, customer, sequence});
    if (!journal_->Append(records)) {
      UndoLocked();
      return false;
    }
    keptNumbers_ = std::move(numbers);
    requestsToKeep_.clear();
  }
  kept_.Kept(business_);
  for (const auto& [customer, lines] : std::exchange(pushes_, {})) Publish(customer, lines);
  return true;
}

void TradingFloor::UndoLocked() {
  // A day replayed up to trades that are no more goes back to those the
  // journal holds; one that took a trade of its own is replayed afresh.
  const std::size_t keptTrades = kept_.trades.Count();
  for (auto& [customer, replayed] : replayedDays_) {
    for (std::size_t trade = keptTrades; trade < replayed.trades; ++trade)
      if (business_.trades[trade].customer == customer) replayed.replayed = false;
    replayed.trades = std::min(replayed.trades, keptTrades);
  }
  kept_.orders.Undo(business_.orders, [&](std::size_t order) { NoteState(business_, order); });
  kept_.exercises.Undo(business_.exercises, [](std::size_t) {});
  kept_.profitLossOrders.Undo(business_.profitLossOrders, [](std::size_t) {});
  kept_.conditionOrders.Undo(business_.conditionOrders, [](std::size_t) {});
  DropSince(business_, kept_.orders.Count(), keptTrades);
  DropAdded(business_.exercises, kept_.exercises);
  DropAdded(business_.profitLossOrders, kept_.profitLossOrders);
  DropAdded(business_.conditionOrders, kept_.conditionOrders);
  const std::array<std::int64_t*, 5> numbers = NumberFields();
  for (std::size_t i = 0; i < numbers.size(); ++i) *numbers[i] = keptNumbers_[i];
  for (const auto& request : requestsToKeep_)
    if (const auto counted = requestCounts_.find(request); counted != requestCounts_.end() && --counted->second == 0)
      requestCounts_.erase(counted);
  requestsToKeep_.clear();
  pushes_.clear();
}

void TradingFloor::UndoCutShortLocked() noexcept {
  try {
    UndoLocked();
  } catch (const std::exception& exception) {
    if (journal_ != nullptr) journal_->Seal("a change cut short could not be undone: " + FailureText(exception));
  }
}

BookOrder& TradingFloor::OrderToChange(std::size_t order) { return kept_.orders.Changing(business_.orders, order); }

ExerciseApplication& TradingFloor::ApplicationToChange(std::size_t at) {
  return kept_.exercises.Changing(business_.exercises, at);
}

ProfitLossOrder& TradingFloor::ProfitLossToChange(std::size_t at) {
  return kept_.profitLossOrders.Changing(business_.profitLossOrders, at);
}

ConditionOrder& TradingFloor::ConditionToChange(std::size_t at) {
  return kept_.conditionOrders.Changing(business_.conditionOrders, at);
}

void TradingFloor::PublishLocked(const std::string& customer, const std::vector<std::string>& lines) const {
  pushes_.emplace_back(customer, lines);
}

TradingFloor::~TradingFloor() = default;

void TradingFloor::EndReplaying::operator()(Replaying* replaying) const { delete replaying; }

void TradingFloor::BeginReplay() { replaying_.reset(new Replaying(business_)); }

bool TradingFloor::ReplayChangeSet(std::vector<JournalRecord>& changeSet, std::string& refusal) {
  std::lock_guard lock(mutex_);
  for (JournalRecord& record : changeSet) {
    if (record.empty()) continue;
    if (record[0] == kDamagedLine) ReplayDamage(record, *replaying_);
    if (!IsTradingKind(record[0])) continue;
    if (!ReplayRecord(record, *replaying_)) {
      // Never replayed onto another contract, nor dropped with what it held.
      if (const std::string& unlisted = replaying_->contracts.unlisted; !unlisted.empty()) {
        refusal = "its " + record[0] + " names " + unlisted +
                  ", which the data folder no longer lists: the day cannot start without it";
        return false;
      }
      ++replaying_->skipped;
      replaying_->Lose(BytesOf(record));
    }
    record.clear();
  }
  return true;
}

bool TradingFloor::NamesContractsByPlace() const {
  std::lock_guard lock(mutex_);
  return replaying_->contracts.byPlace;
}

bool TradingFloor::TakesNothingBack(const std::vector<JournalRecord>& changeSet) const {
  std::lock_guard lock(mutex_);
  return std::all_of(changeSet.begin(), changeSet.end(), [&](const JournalRecord& record) {
    if (record.empty()) return true;
    const std::string& kind = record[0];
    if (kind == kOrderRecord) return GoesOn(record, names_, replaying_->orders);
    if (kind == kTradeRecord) return GoesOn(record, names_, replaying_->trades);
    if (kind == kApplicationRecord) return GoesOn(record, names_, replaying_->exercises);
    if (kind == kProfitLossRecord) return GoesOn(record, names_, replaying_->profitLossOrders);
    if (kind == kConditionRecord) return GoesOn(record, names_, replaying_->conditionOrders);
    return true;
  });
}

bool TradingFloor::EndReplay(const DayJournal::Log& log) {
  std::lock_guard lock(mutex_);
  if (replaying_->skipped > 0 && log)
    log("simbackend: " + std::to_string(replaying_->skipped) +
        " journal records of the trading day do not fit, skipped");
  Settle(*replaying_, log);
  const bool held = !replaying_->damaged;
  replaying_.reset();
  return held;
}

void TradingFloor::Settle(Replaying& replaying, const DayJournal::Log& log) {
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  DayBusiness day;
  const std::vector<std::size_t> orderPlaces = replaying.orders.Gather(day.orders);
  std::vector<bool> lostOrders = LostOf(orderPlaces, replaying.ordersLost);
  // What names a place lost goes with it.
  const auto orderOf = [&](std::size_t place) { return GatheredAt(orderPlaces, place, kNoOrder); };
  replaying.trades.ForEach([&](std::size_t, DayTrade& trade) { trade.order = orderOf(trade.order); });
  replaying.trades.EraseIf([](const DayTrade& trade) { return trade.order == kNoOrder; });
  const std::vector<std::size_t> tradePlaces = replaying.trades.Gather(day.trades);
  for (BookOrder& order : day.orders)
    std::erase_if(order.fills, [&](std::size_t& fill) {
      fill = GatheredAt(tradePlaces, fill, tradePlaces.size());
      return fill == tradePlaces.size();
    });
  replaying.profitLossOrders.ForEach([&](std::size_t, ProfitLossOrder& order) {
    order.opening = orderOf(order.opening);
    if (order.closing != kNoOrder) order.closing = orderOf(order.closing);
  });
  replaying.profitLossOrders.EraseIf([](const ProfitLossOrder& order) { return order.opening == kNoOrder; });
  replaying.conditionOrders.ForEach([&](std::size_t, ConditionOrder& order) {
    if (order.order != kNoOrder) order.order = orderOf(order.order);
  });
  std::vector<bool> lostExercises = LostOf(replaying.exercises.Gather(day.exercises), replaying.exercisesLost);
  std::vector<bool> lostProfitLoss =
      LostOf(replaying.profitLossOrders.Gather(day.profitLossOrders), replaying.profitLossLost);
  std::vector<bool> lostConditions =
      LostOf(replaying.conditionOrders.Gather(day.conditionOrders), replaying.conditionsLost);
  business_ = std::move(day);
  if (!ReferencesHold()) {
    // The data folder's day is sound, and the numbers given out stay given;
    // what the journal changed of it may have been anything.
    say("simbackend: the journal's day does not hold together; the day starts again from the data folder");
    business_ = OpeningBusiness(data_);
    requestCounts_.clear();
    lostOrders.assign(business_.orders.size(), true);
    lostExercises.clear();
    lostProfitLoss.clear();
    lostConditions.clear();
    replaying.damaged = true;
  }
  IndexBusiness(business_);
  // Whatever works that a lost line may have cancelled or filled stops:
  // it never works again after a cancel, nor fills twice.
  std::size_t cancelled = 0;
  const std::string now = NowText();
  for (std::size_t order = 0; order < business_.orders.size(); ++order)
    if (lostOrders[order] && IsWorkingState(business_.orders[order].order.state)) {
      CancelWorking(order);
      ++cancelled;
    }
  for (std::size_t at = 0; at < business_.exercises.size(); ++at)
    if (lostExercises[at] && business_.exercises[at].state != "d") {
      business_.exercises[at].state = "d";
      business_.exercises[at].cancelTime = now;
      ++cancelled;
    }
  for (std::size_t at = 0; at < business_.profitLossOrders.size(); ++at) {
    ProfitLossOrder& order = business_.profitLossOrders[at];
    if (!lostProfitLoss[at] ||
        (order.state != ProfitLossOrder::State::kWaiting && order.state != ProfitLossOrder::State::kWatching))
      continue;
    order.state = ProfitLossOrder::State::kDeleted;
    order.message = "后台日志损坏，已删除";
    ++cancelled;
  }
  for (std::size_t at = 0; at < business_.conditionOrders.size(); ++at) {
    ConditionOrder& order = business_.conditionOrders[at];
    if (!lostConditions[at] || order.state == ConditionOrder::State::kSent ||
        order.state == ConditionOrder::State::kCancelled)
      continue;
    order.state = ConditionOrder::State::kCancelled;
    order.question.clear();
    order.message = "后台日志损坏，已撤销";
    ++cancelled;
  }
  if (cancelled > 0)
    say("simbackend: " + std::to_string(cancelled) +
        " orders, standing orders and applications that a damaged line may have changed are cancelled");
  if (replaying.numbersLost > 0) {
    for (std::int64_t* number : NumberFields()) *number += replaying.numbersLost;
    for (const Account& account : data_.accounts) {
      if (account.kind != AccountKind::kTrading) continue;
      std::int64_t highest = orderNumbersGiven_[account.customer];
      for (const BookOrder& order : business_.orders)
        if (order.order.customer == account.customer) highest = std::max(highest, order.order.number);
      NoteOrderNumber(account.customer, highest + replaying.numbersLost);
    }
  }
}

std::vector<JournalRecord> TradingFloor::StateRecords() const {
  std::lock_guard lock(mutex_);
  std::vector<JournalRecord> records;
  NoteChanged(names_, business_, OpeningBusiness(data_), records);
  records.push_back(NumbersRecord(NumbersLocked()));
  for (const auto& [customer, number] : orderNumbersGiven_)
    records.push_back({kOrderNumberRecord, customer, std::to_string(number)});
  for (const auto& [request, count] : requestCounts_)
    records.push_back({kRequestRecord, request.first, request.second, std::to_string(count)});
  return records;
}

void TradingFloor::KeepIn(DayJournal& journal) {
  std::lock_guard lock(mutex_);
  journal_ = &journal;
  kept_.Kept(business_);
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
  if (SettleLocked()) untaken_.clear();
}

void TradingFloor::NoteOrderNumber(const std::string& customer, std::int64_t number) {
  std::int64_t& given = orderNumbersGiven_[customer];
  given = std::max(given, number);
}

void TradingFloor::ReplayDamage(const JournalRecord& mark, Replaying& replaying) {
  DamagedLine line;
  if (ReadDamagedLine(mark, line) && line.trading) replaying.Lose(line.bytes);
}

bool TradingFloor::ReplayRecord(const JournalRecord& record, Replaying& replaying) {
  const std::string& kind = record[0];
  ContractReading& reading = replaying.contracts;
  if (kind == kOrderRecord) {
    std::size_t place = 0;
    BookOrder order;
    if (!ReadPlaced(record, names_, place, order, &reading)) return false;
    NoteOrderNumber(order.order.customer, order.order.number);
    replaying.orders.Put(place, std::move(order));
    return true;
  }
  if (kind == kOrderNumberRecord) {
    std::int64_t number = 0;
    if (record.size() != 3 || !ReadNumber(record[2], number)) return false;
    NoteOrderNumber(record[1], number);
    return true;
  }
  if (kind == kTradeRecord) return replaying.trades.PutRead(record, names_, reading);
  if (kind == kApplicationRecord) {
    std::size_t place = 0;
    ExerciseApplication application;
    if (!ReadPlaced(record, names_, place, application, &reading)) return false;
    if (data_.FindContract(application.exchange, application.contract) == BackendData::kNoContract) {
      reading.unlisted = "the option " + application.contract + " of " + application.exchange;
      return false;
    }
    replaying.exercises.Put(place, std::move(application));
    return true;
  }
  if (kind == kProfitLossRecord) return replaying.profitLossOrders.PutRead(record, names_, reading);
  if (kind == kConditionRecord) return replaying.conditionOrders.PutRead(record, names_, reading);
  if (kind == kRequestRecord) {
    // One request, or as many as a fresh journal carries.
    std::int64_t count = 1;
    if ((record.size() != 3 && record.size() != 4) ||
        (record.size() == 4 && (!ReadNumber(record[3], count) || count < 1)))
      return false;
    requestCounts_[{record[1], record[2]}] += static_cast<std::size_t>(count);
    return true;
  }
  // The last of the floor's kinds: the numbers given out.
  const std::array<std::int64_t*, 5> numbers = NumberFields();
  if (record.size() != numbers.size() + 1) return false;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::int64_t number = 0;
    if (!ReadNumber(record[i + 1], number)) return false;
    *numbers[i] = std::max(*numbers[i], number);
  }
  return true;
}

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
  return std::all_of(business_.exercises.begin(), business_.exercises.end(),
                     [&](const ExerciseApplication& a) { return isAccount(a.customer); });
}

}  // namespace simbackend
