// What the engine keeps beside its fund and position-summary tables so that
// a fill changes an account's funds without a walk over its positions: where
// each account's fund row is; the value of each account's positions that its
// funds take (the floating profit, the option market value and the option
// floating margin, summed over its summary rows) in whole cents; and how many
// summary rows hold each contract, which keeps its price followed.
//
// The summary table stays the truth. The sums take in the rows appended
// since they last looked, and sum the table afresh when rows were removed or
// moved behind their back. Every row the engine writes in place or removes
// goes through Rewrite or Remove, which take out the row's old contribution
// and add its new one; whoever empties and loads the table afresh calls
// Forget. Used under the engine lock, like the tables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/account_sums.h"
#include "engine/engine_table.h"
#include "engine/trading_rows.h"
#include "keyed_rows.h"
#include "seen_rows.h"

namespace engine {

class FundBook {
 public:
  FundBook();

  // The index of the account's first fund row.
  std::optional<std::uint32_t> FindFund(const EngineTable& funds, std::string_view account);

  // The value of the account's positions as the summary holds them now.
  OptionValueSums ValuesOf(const EngineTable& summary, std::string_view account);
  // Whether a summary row holds the exchange's contract.
  bool Holds(const EngineTable& summary, std::string_view exchangeCode, std::string_view contractCode);

  // The engine's writes of the summary: `row` over row `index`, `row`
  // appended (false when the table cannot grow), row `index` removed.
  void Rewrite(EngineTable& summary, std::uint32_t index, const PositionSummaryRow& row);
  bool Append(EngineTable& summary, const PositionSummaryRow& row);
  void Remove(EngineTable& summary, std::uint32_t index);

  // Every account's values summed afresh from the summary and kept from now
  // on; false when the sums kept up to now were not the same to the cent.
  bool Resum(const EngineTable& summary);

  // The next use reads both tables afresh.
  void Forget();

 private:
  // One row's contribution, or an account's sum, in cents.
  struct Cents {
    std::int64_t floatingProfit = 0;
    std::int64_t marketValue = 0;
    std::int64_t sellersFloatingMargin = 0;

    void Add(const Cents& other, int sign);
    bool operator==(const Cents&) const = default;
  };
  // Hashes a key and a view of one alike, so that a lookup builds no string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  template <typename Value>
  using ByKey = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
  // What the summary's rows add up to: the values by account, the rows by
  // exchange and contract.
  struct Totals {
    ByKey<Cents> values;
    ByKey<std::int64_t> contractRows;
  };

  static Cents CentsOf(std::span<const std::uint8_t> row);
  // What a row written over another of the same holder changes.
  static Cents ChangeOf(std::span<const std::uint8_t> held, std::span<const std::uint8_t> written);
  // The exchange and contract of a row, in `contractKey_`.
  const std::string& ContractKeyOf(std::string_view exchangeCode, std::string_view contractCode);
  const std::string& ContractKeyOf(std::span<const std::uint8_t> row);
  // Adds (sign 1) or takes out (-1) what one row adds to the totals.
  void Count(Totals& totals, std::span<const std::uint8_t> row, int sign);
  Totals SumAfresh(const EngineTable& summary);
  // Brings the totals up to the summary.
  void Follow(const EngineTable& summary);

  KeyedRows fundRows_;
  SeenRows seen_;
  Totals totals_;
  std::string contractKey_;
};

}  // namespace engine
