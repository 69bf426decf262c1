// The arithmetic of a fund row: its money fields moved by what an order
// freezes, a position holds and a trade pays, its available funds and
// dynamic equity computed from its balances, the value of its positions
// booked, and its risk degrees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/account_sums.h"
#include "engine/engine_table.h"
#include "engine/reference_rows.h"
#include "engine/table_change_record.h"

namespace engine::fund_balances {

// The stored amount, money-rounded, plus `amount`, stored as money.
template <std::size_t Width>
void AddMoney(char (&field)[Width], double amount) {
  SetMoney(field, ReadMoney(field) + amount);
}

// Moves frozen amounts into (`sign` 1: an order freezes them) or out of
// (-1: they are given back) the frozen fields and their total; the available
// funds move the other way.
void ShiftFrozen(FundRow& fund, const FrozenSums& frozen, int sign);
// Moves margin into (`sign` 1: positions hold it) or out of (-1: it is
// freed) the margin fields of each side and their total; the available funds
// move the other way.
void HoldMargin(FundRow& fund, const MarginSums& margin, int sign);
// The premium of an option trade: a buy ("0") pays it, a sell takes it; the
// available funds and the equity follow.
void TradePremium(FundRow& fund, std::string_view buySell, double premium);
// The fee of a trade, and the profit of a close, each in the day's figures,
// the available funds and the equity.
void ChargeFee(FundRow& fund, double fee);
void BookClosingProfit(FundRow& fund, double profit);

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
// Stores balances and the value of the positions they were computed with.
void WriteBalances(FundRow& fund, const Balances& balances, const OptionValueSums& positions);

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

// The 'u' record of a fund row: the fund table's records always name row 0
// of 1.
TableChangeRecord Change(const FundRow& fund);

}  // namespace engine::fund_balances
