/*
 * Finds table rows by key. A lookup first catches up with rows appended since the last one, then
 * walks the chain of the key's hash and rereads each row's key to drop rows of another key. Chains
 * sit in an open-addressed table whose size is a power of two, kept at most half full. nextOfRow_
 * links the rows of one hash in table order.
 */
#include "row_index.h"

#include <bit>
#include <utility>

namespace engine {
namespace {

// The slot count the first Link into an empty index takes.
constexpr std::size_t kFirstChains = 64;

std::uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

const std::vector<std::uint32_t>& RowIndex::RowsOf(const EngineTable& table, std::string_view key) {
  CatchUp(table);
  found_.clear();
  if (chains_.empty()) return found_;
  const std::uint64_t hash = HashOf(key);
  const HashChain& chain = chains_[SlotOf(hash)];
  const EngineTable& entries = table;
  // Keys of another hash may share the chain's hash: each row's key is read
  // again.
  for (std::uint32_t row = chain.first; row != kNoRow; row = nextOfRow_[row]) {
    key_.clear();
    // A row whose key can no longer be read is skipped.
    if (keyOf_(entries.GetValue(row), key_) && key_ == key) found_.push_back(row);
  }
  return found_;
}

void RowIndex::Forget() {
  seen_.Forget();
  nextOfRow_.clear();
  chains_.clear();
  chainCount_ = 0;
}

void RowIndex::Rebuild(const EngineTable& table) {
  Forget();
  CatchUp(table);
}

void RowIndex::CatchUp(const EngineTable& table) {
  const EngineTable& entries = table;
  // When SeenRows finds the table changed since it was last read, everything is dropped, and the
  // loop below links every row again from row 0.
  if (!seen_.InPlace(entries)) Forget();
  const std::uint32_t count = entries.GetCount();
  if (seen_.Count() == 0) {
    nextOfRow_.reserve(count);
    // Room for a key per row, so that a long table's keys are not moved
    // as their table grows.
    if (chains_.size() < 2 * std::size_t{count}) ResizeChains(std::bit_ceil(2 * std::size_t{count}));
  }
  for (std::uint32_t row = seen_.Count(); row < count; ++row) {
    nextOfRow_.push_back(kNoRow);
    key_.clear();
    if (keyOf_(entries.GetValue(row), key_)) Link(row, HashOf(key_));
  }
  seen_.ReadAll(entries);
}

void RowIndex::Link(std::uint32_t row, std::uint64_t hash) {
  // Grows before one more chain would fill more than half the slots. For example, 64 slots take 32
  // chains, and the 33rd doubles the table to 128. The empty slots left keep SlotOf's probe loop
  // finite.
  if (2 * (chainCount_ + 1) > chains_.size()) ResizeChains(chains_.empty() ? kFirstChains : 2 * chains_.size());
  HashChain& chain = chains_[SlotOf(hash)];
  if (chain.first == kNoRow) {
    chain = {hash, row, row};
    ++chainCount_;
    return;
  }
  nextOfRow_[chain.last] = row;
  chain.last = row;
}

std::size_t RowIndex::SlotOf(std::uint64_t hash) const {
  const std::size_t mask = chains_.size() - 1;
  std::size_t slot = hash & mask;
  while (chains_[slot].first != kNoRow && chains_[slot].hash != hash) slot = (slot + 1) & mask;
  return slot;
}

void RowIndex::ResizeChains(std::size_t slots) {
  std::vector<HashChain> old = std::exchange(chains_, std::vector<HashChain>(slots));
  for (const HashChain& chain : old) {
    // Each chain keeps its rows and its ends; only its slot changes under the wider mask.
    if (chain.first != kNoRow) chains_[SlotOf(chain.hash)] = chain;
  }
}

}  // namespace engine
