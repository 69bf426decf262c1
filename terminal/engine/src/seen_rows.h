// How far a structure kept beside an engine table has read the table. The
// table gives each appended entry a rising id, so while the table keeps its
// numbering (EngineTable::Numbering) and the last row read still holds its
// id, the rows before it are where they were and only the rows after it are
// new; otherwise rows were removed or moved, or the table was emptied or
// replaced, and it is read again. A table sorted in place keeps its ids on
// other values: that does not show here, so whoever sorts one has the
// reader forget.
#pragma once

#include <cstdint>

#include "engine/engine_table.h"

namespace engine {

class SeenRows {
 public:
  // Whether the rows read are still where they were: if not, the reader
  // forgets what it made of them and reads the table from the start.
  bool InPlace(const EngineTable& table) const {
    return count_ == 0 ||
           (table.Numbering() == numbering_ && table.GetCount() >= count_ && table.GetId(count_ - 1) == lastId_);
  }
  // The rows read: the first `Count()` rows of the table.
  std::uint32_t Count() const { return count_; }
  // Notes every row of the table as read.
  void ReadAll(const EngineTable& table) {
    numbering_ = table.Numbering();
    count_ = table.GetCount();
    lastId_ = count_ == 0 ? 0 : table.GetId(count_ - 1).value_or(0);
  }
  void Forget() { count_ = 0; }

 private:
  std::uint64_t numbering_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t lastId_ = 0;
};

}  // namespace engine
