// The things of one kind of the trading day as the journal's records
// place them while it is replayed (trading_floor_keeping.cpp).
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "day_journal.h"
#include "kept_records.h"

namespace simbackend {

// Each thing is held once, in the order its place first came: the order in
// which a day that lost no line added them, whose things are then gathered
// without a copy.
template <typename Thing>
class Placed {
 public:
  explicit Placed(const std::vector<Thing>& opening) {
    for (std::size_t place = 0; place < opening.size(); ++place) Put(place, opening[place]);
  }

  const Thing* Find(std::size_t place) const {
    const auto found = slotOf_.find(place);
    return found == slotOf_.end() ? nullptr : &things_[found->second];
  }

  // Puts the thing at its place, over the one there.
  void Put(std::size_t place, Thing thing) {
    const auto [slot, added] = slotOf_.try_emplace(place, things_.size());
    if (added)
      things_.push_back(std::move(thing));
    else
      things_[slot->second] = std::move(thing);
  }

  // Puts the thing read from the record at its place; false when it does not read.
  bool PutRead(const JournalRecord& record) {
    std::size_t place = 0;
    Thing thing;
    if (!ReadPlaced(record, place, thing)) return false;
    Put(place, std::move(thing));
    return true;
  }

  // The place after the last one taken.
  std::size_t End() const { return slotOf_.empty() ? 0 : slotOf_.rbegin()->first + 1; }

  // Calls `visit` with each place and its thing, in the order of the places.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (const auto& [place, slot] : slotOf_) visit(place, things_[slot]);
  }

  template <typename Drop>
  void EraseIf(Drop&& drop) {
    std::erase_if(slotOf_, [&](const auto& placed) { return drop(things_[placed.second]); });
  }

  // Moves the things out in the order of their places; their places.
  std::vector<std::size_t> Gather(std::vector<Thing>& gathered) {
    std::vector<std::size_t> places;
    places.reserve(slotOf_.size());
    bool inOrder = slotOf_.size() == things_.size();
    for (const auto& [place, slot] : slotOf_) {
      inOrder = inOrder && slot == places.size();
      places.push_back(place);
    }
    if (inOrder) {
      gathered = std::move(things_);
    } else {
      gathered.reserve(slotOf_.size());
      for (const auto& [place, slot] : slotOf_) gathered.push_back(std::move(things_[slot]));
    }
    slotOf_.clear();
    things_ = {};
    return places;
  }

 private:
  std::map<std::size_t, std::size_t> slotOf_;  // by place, into things_
  std::vector<Thing> things_;
};

}  // namespace simbackend
