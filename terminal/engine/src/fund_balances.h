// The arithmetic of a fund row: its money fields changed by amounts, its
// available funds and dynamic equity computed from its balances, the values
// of its positions booked, and its risk degrees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/account_sums.h"
#include "engine/engine_table.h"
#include "engine/reference_rows.h"

namespace engine::fund_balances {

// The stored amount, money-rounded, plus `amount`, stored as money.
template <std::size_t Width>
void AddMoney(char (&field)[Width], double amount) {
  SetMoney(field, ReadMoney(field) + amount);
}

// The day's figures of an account that the balances are made of besides
// the fund row's own balance fields.
struct DayFigures {
  double closingProfit = 0.0;
  double fees = 0.0;
  double totalFrozen = 0.0;
  double totalMargin = 0.0;
};

struct Balances {
  double usable = 0.0;
  double equity = 0.0;
};

// The available funds take the option floating margin of the positions. A
// floating loss always takes from them, a floating profit adds to them only
// when `floatingProfitCounts`; the equity holds the floating result and the
// option market value.
Balances ComputeBalances(const FundRow& fund, const DayFigures& day, const OptionValueSums& positions,
                         bool floatingProfitCounts);

// The account's positions valued anew at `now` (the sums of its summary
// rows): the floating result and the option market value the row holds are
// replaced in its equity, and the option floating margin and the floating
// result in its available funds, by the rule of ComputeBalances; the row
// then shows the new three.
void Revalue(FundRow& fund, const OptionValueSums& now, bool floatingProfitCounts);

// Stores a changed fund row at `index`, its company and exchange risk
// degrees first taken from its own figures: the total margin over the
// dynamic equity, as a fraction to four decimals, 0 without equity.
void Store(EngineTable& funds, std::uint32_t index, FundRow& fund);

}  // namespace engine::fund_balances
