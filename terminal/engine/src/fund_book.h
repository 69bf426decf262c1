// What the engine keeps beside its fund and position-summary tables so that
// a fill changes an account's funds without a walk over its positions: where
// each account's fund row is, and the value of each account's positions that
// its funds take (the floating profit, the option market value and the
// option floating margin, summed over its summary rows) in whole cents.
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
    std::int64_t inTheMoney = 0;

    void Add(const Cents& other, int sign);
    bool operator==(const Cents&) const = default;
  };
  // Hashes a key and a view of one alike, so that a lookup builds no string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using AccountCents = std::unordered_map<std::string, Cents, KeyHash, std::equal_to<>>;

  static Cents CentsOf(std::span<const std::uint8_t> row);
  // The account's sum, 0 until something is added.
  static Cents& AccountSum(AccountCents& sums, std::string_view account);
  // Adds (sign 1) or takes out (-1) the contribution of one row.
  static void Count(AccountCents& sums, std::span<const std::uint8_t> row, int sign);
  static AccountCents SumAfresh(const EngineTable& summary);
  // Brings the sums up to the summary.
  void Follow(const EngineTable& summary);

  KeyedRows fundRows_;
  SeenRows seen_;
  AccountCents values_;
};

}  // namespace engine
