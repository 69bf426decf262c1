// The row of each key of an engine table whose rows come and go (the
// contracts to price), found through the key's entry id, which neither an
// append nor the removal of another row changes: a lookup walks no table,
// and a key the table lacks is known to be lacking. The index takes in the
// rows appended since it last looked, and reads the table afresh when its
// ids were numbered anew (EngineTable::Numbering); whoever removes a row
// tells the index (Removed). Keys are not held by two rows, and whoever
// writes one in place has the index forget. Used under the engine lock, like
// the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/engine_table.h"
#include "engine/string_map.h"
#include "row_index.h"

namespace engine {

class KeyedIds {
 public:
  explicit KeyedIds(RowIndex::KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

  // The index of the row of `key`; nothing when the table holds none.
  std::optional<std::uint32_t> Find(const EngineTable& table, std::string_view key);
  // The row of `key` was removed from the table.
  void Removed(std::string_view key);
  // Takes in the rows appended since the index last looked, so that the
  // next lookup finds the index made.
  void Follow(const EngineTable& table);
  // The next lookup reads the table afresh: for a key written in place.
  void Forget() { numbering_ = 0; }

 private:
  RowIndex::KeyOf keyOf_;
  StringMap<std::uint32_t> ids_;
  std::uint64_t numbering_ = 0;
  // The ids above this one are of rows appended since the index last looked.
  std::optional<std::uint32_t> lastId_;
  std::string key_;  // the key being read, kept for its buffer
};

}  // namespace engine
