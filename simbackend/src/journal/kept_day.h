// What the journal holds of the trading floor's day, kept as what changed
// since it last took a change set rather than as a copy of the day: a
// change set writes, or undoes, only the things it changed, however long
// the day.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "journal/day_business.h"
#include "journal/day_journal.h"
#include "journal/kept_records.h"

namespace simbackend {

// One kind of the day's things: how many there were when the journal last
// took a change set, and those of them changed since, as it holds them.
template <typename Thing>
class KeptThings {
 public:
  // The thing at `place`, about to change: noted first as the journal holds
  // it. Every change of a thing the journal holds goes through here.
  template <typename Things>
  Thing& Changing(Things& now, std::size_t place) {
    if (place < count_) before_.try_emplace(place, now[place]);
    return now[place];
  }

  // The records of the things of `now` that differ from what the journal
  // holds, by place.
  template <typename Things>
  void NoteChanged(const ContractNames& names, const char* kind, const Things& now,
                   std::vector<JournalRecord>& records) const {
    for (const auto& [place, thing] : before_)
      if (!(now[place] == thing)) records.push_back(PlacedRecord(names, kind, place, now[place]));
    for (std::size_t place = count_; place < now.size(); ++place)
      records.push_back(PlacedRecord(names, kind, place, now[place]));
  }

  // The journal holds `now`.
  template <typename Things>
  void Kept(const Things& now) {
    count_ = now.size();
    before_.clear();
  }

  // Puts the things changed back as the journal holds them, calling
  // `restored` with each place; those added since (from Count() on) are
  // the caller's to remove.
  template <typename Things, typename Restored>
  void Undo(Things& now, Restored&& restored) {
    for (auto& [place, thing] : before_) {
      now[place] = std::move(thing);
      restored(place);
    }
    before_.clear();
  }

  std::size_t Count() const { return count_; }

 private:
  std::size_t count_ = 0;
  std::map<std::size_t, Thing> before_;
};

struct KeptDay {
  KeptThings<BookOrder> orders;
  KeptThings<DayTrade> trades;  // never changed, only added
  KeptThings<ExerciseApplication> exercises;
  KeptThings<ProfitLossOrder> profitLossOrders;
  KeptThings<ConditionOrder> conditionOrders;

  // The records of what changed, orders first: a trade, application or
  // standing order names its order, which the replay finds in its place.
  void NoteChanged(const ContractNames& names, const DayBusiness& now, std::vector<JournalRecord>& records) const {
    orders.NoteChanged(names, kOrderRecord, now.orders, records);
    trades.NoteChanged(names, kTradeRecord, now.trades, records);
    exercises.NoteChanged(names, kApplicationRecord, now.exercises, records);
    profitLossOrders.NoteChanged(names, kProfitLossRecord, now.profitLossOrders, records);
    conditionOrders.NoteChanged(names, kConditionRecord, now.conditionOrders, records);
  }

  void Kept(const DayBusiness& now) {
    orders.Kept(now.orders);
    trades.Kept(now.trades);
    exercises.Kept(now.exercises);
    profitLossOrders.Kept(now.profitLossOrders);
    conditionOrders.Kept(now.conditionOrders);
  }
};

}  // namespace simbackend
