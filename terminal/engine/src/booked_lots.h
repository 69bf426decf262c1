// The lots of the day's trades summed per order, kept beside the trades
// table so that a fill is checked against its order's lots by one lookup
// rather than by a walk over every trade of the order. An order is its
// account, exchange and order number, numbers compared as SameOrderNo
// compares them. The table stays the truth: the sums take in the rows
// appended since the last lookup and are counted again when rows were
// removed or moved, or the table emptied or replaced (SeenRows); whoever
// sorts it in place calls Forget. Lots written over in place are not seen.
// Used under the engine lock, like the table.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/engine_table.h"
#include "seen_rows.h"

namespace engine {

class BookedLots {
 public:
  // The lots of the trades of `trades` booked to the order.
  long long Of(const EngineTable& trades, std::string_view account, std::string_view exchangeCode,
               std::string_view orderNo);

  // The next lookup counts the table again.
  void Forget();
  void Rebuild(const EngineTable& trades);

 private:
  void CatchUp(const EngineTable& trades);
  // Writes the order's key into key_.
  void KeyOf(std::string_view account, std::string_view exchangeCode, std::string_view orderNo);

  SeenRows seen_;
  std::unordered_map<std::string, long long> lotsByOrder_;
  std::string key_;  // the key being made, kept for its buffer
};

}  // namespace engine
