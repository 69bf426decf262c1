#include "keyed_ids.h"

namespace engine {

std::optional<std::uint32_t> KeyedIds::Find(const EngineTable& table, std::string_view key) {
  bool readAfresh = false;
  while (true) {
    Follow(table);
    const auto found = ids_.find(key);
    if (found == ids_.end()) return std::nullopt;
    if (const std::optional<std::uint32_t> index = table.IndexOfId(found->second)) {
      key_.clear();
      if (keyOf_(table.GetValue(*index), key_) && key_ == key) return index;
    }
    // The row was removed, or its key written over, without a word: the
    // table is read afresh, once, and asked again.
    if (readAfresh) return std::nullopt;
    Forget();
    readAfresh = true;
  }
}

void KeyedIds::Removed(std::string_view key) {
  if (const auto found = ids_.find(key); found != ids_.end()) ids_.erase(found);
}

void KeyedIds::Follow(const EngineTable& table) {
  if (numbering_ != table.Numbering()) {
    ids_.clear();
    lastId_.reset();
    numbering_ = table.Numbering();
  }
  // The ids rise along the table: the rows appended since are at its end.
  std::uint32_t first = table.GetCount();
  while (first > 0) {
    const std::optional<std::uint32_t> id = table.GetId(first - 1);
    if (!id || (lastId_ && *id <= *lastId_)) break;
    --first;
  }
  for (std::uint32_t index = first; index < table.GetCount(); ++index) {
    key_.clear();
    if (keyOf_(table.GetValue(index), key_)) ids_.try_emplace(key_, *table.GetId(index));
    lastId_ = table.GetId(index);
  }
}

}  // namespace engine
