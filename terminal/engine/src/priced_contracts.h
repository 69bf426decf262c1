// The contracts to price (those of the positions held, whose last prices
// the refresh asks for), found by exchange and contract through their rows'
// entry ids: a fill, the price refresh and a close that ends a contract's
// last position walk no table. Used under the engine lock, like the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine_table.h"
#include "keyed_ids.h"

namespace engine {

class PricedContracts {
 public:
  explicit PricedContracts(EngineTable& prices);

  // The row of the exchange's contract.
  std::optional<std::uint32_t> Find(std::string_view exchangeCode, std::string_view contractCode);
  // Lists a contract that is not listed yet, with its last price when one is
  // known (0 when none is), kept to `priceDecimals`.
  void List(std::string_view exchangeCode, std::string_view contractCode, double lastPrice, int priceDecimals);
  // Takes the contract off the list.
  void Remove(std::string_view exchangeCode, std::string_view contractCode);

 private:
  EngineTable& prices_;
  KeyedIds ids_;
  std::string key_;  // the key being looked up
};

}  // namespace engine
