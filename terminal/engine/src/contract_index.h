// The contracts by exchange and contract code, found through an index beside
// the contract table: every row a download loads, every fill and every trade
// the recalculation replays looks its contract up, and none walks the table.
// Used under the engine lock, like the table.
#pragma once

#include <string_view>

#include "engine/engine_table.h"
#include "engine/reference_rows.h"
#include "keyed_rows.h"

namespace engine {

class ContractIndex {
 public:
  explicit ContractIndex(const EngineTable& contracts);

  // Copies into `contract` the first row whose exchange code and contract
  // code equal the two texts byte for byte; false, with `contract`
  // unchanged, when there is none.
  bool Find(std::string_view exchangeCode, std::string_view contractCode, ContractRow& contract);

  // The next lookup walks the table: it was emptied or loaded afresh.
  void Forget() { rows_.Forget(); }

 private:
  const EngineTable& contracts_;
  KeyedRows rows_;
};

}  // namespace engine
