// The things of one kind of the trading day as the journal's records
// place them while it is replayed (trading_floor_keeping.cpp).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <numeric>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "journal/day_journal.h"
#include "journal/kept_records.h"

namespace simbackend {

// Each thing is held once, in the order its place first came: the order in
// which a day that lost no line added them, whose things are then gathered
// without a copy.
template <typename Thing>
class Placed {
 public:
  template <typename Things>
  explicit Placed(const Things& opening) : dense_(opening.begin(), opening.end()) {}

  const Thing* Find(std::size_t place) const {
    if (place < dense_.size()) return &dense_[place];
    const auto found = beyond_.find(place);
    return found == beyond_.end() ? nullptr : &found->second;
  }

  // Puts the thing at its place, over the one there.
  void Put(std::size_t place, Thing thing) {
    if (place < dense_.size())
      dense_[place] = std::move(thing);
    else if (place == dense_.size() && beyond_.empty())
      dense_.push_back(std::move(thing));
    else
      beyond_[place] = std::move(thing);
  }

  // Puts the thing read from the record at its place; false when it does not read.
  bool PutRead(const JournalRecord& record, const ContractNames& names, ContractReading& reading) {
    std::size_t place = 0;
    Thing thing;
    if (!ReadPlaced(record, names, place, thing, &reading)) return false;
    Put(place, std::move(thing));
    return true;
  }

  // The place after the last one taken.
  std::size_t End() const { return beyond_.empty() ? dense_.size() : beyond_.rbegin()->first + 1; }

  // Calls `visit` with each place and its thing, in the order of the places.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (std::size_t place = 0; place < dense_.size(); ++place)
      if (!dropped_.contains(place)) visit(place, dense_[place]);
    for (auto& [place, thing] : beyond_) visit(place, thing);
  }

  template <typename Drop>
  void EraseIf(Drop&& drop) {
    for (std::size_t place = 0; place < dense_.size(); ++place)
      if (drop(std::as_const(dense_[place]))) dropped_.insert(place);
    std::erase_if(beyond_, [&](const auto& placed) { return drop(placed.second); });
  }

  // Moves the things out in the order of their places, into `gathered`
  // (empty); their places.
  template <typename Things>
  std::vector<std::size_t> Gather(Things& gathered) {
    std::vector<std::size_t> places;
    if constexpr (std::is_same_v<Things, std::deque<Thing>>) {
      if (dropped_.empty()) {
        places.resize(dense_.size());
        std::iota(places.begin(), places.end(), std::size_t{0});
        gathered = std::exchange(dense_, {});
      }
    }
    ForEach([&](std::size_t place, Thing& thing) {
      places.push_back(place);
      gathered.push_back(std::move(thing));
    });
    dense_.clear();
    beyond_.clear();
    dropped_.clear();
    return places;
  }

 private:
  // Of places 0 on while each came next, then those further on (after a
  // line lost); those erased.
  std::deque<Thing> dense_;
  std::map<std::size_t, Thing> beyond_;
  std::set<std::size_t> dropped_;
};

}  // namespace simbackend
