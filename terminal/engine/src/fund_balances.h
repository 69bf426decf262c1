// The arithmetic of a fund row: its money fields in whole cents, moved by
// what an order freezes, a position holds and a trade pays; its available
// funds and dynamic equity computed from its balances; the value of its
// positions booked; and its risk degrees.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/account_sums.h"
#include "engine/engine_table.h"
#include "engine/reference_rows.h"
#include "engine/table_change_record.h"

namespace engine::fund_balances {

// The money fields of a fund row.
enum class Money : std::uint8_t {
  kDepositYesterday,
  kBuyFrozen,
  kSellFrozen,
  kBuyMargin,
  kSellMargin,
  kUsable,
  kEquity,
  kFees,
  kFloatingProfit,
  kClosingProfit,
  kDepositsToday,
  kFrozenFee,
  kTotalFrozen,
  kTotalMargin,
  kCredit,
  kPremiumPaid,
  kPremiumReceived,
  kFrozenPremium,
  kOptionValue,
  kFloatingMargin,
};
inline constexpr std::size_t kMoneyFieldCount = 20;

// The money of one fund row in whole cents: each money field an event uses
// read from the row once, changed by the event's amounts, and written back
// once if its amount changed, so that an event of many steps reads and
// writes each text of the row at most once. An amount is money-rounded as it
// comes in, as SetMoney rounds it.
class FundMoney {
 public:
  explicit FundMoney(FundRow& fund) : fund_(fund) {}

  double operator[](Money field) const { return CentsAmount(Cents(Slot(field))); }
  void Add(Money field, double amount);
  void Set(Money field, double amount);
  // The row, for the texts that are no money; its money fields are written
  // by Write.
  FundRow& Row() { return fund_; }
  // Writes every money field whose amount changed, as "%.2f"; a field set
  // without being read first is written whatever it held.
  void Write();

 private:
  static std::size_t Slot(Money field) { return static_cast<std::size_t>(field); }
  // The field's cents, read from the row on first use.
  std::int64_t Cents(std::size_t slot) const;

  FundRow& fund_;
  mutable std::array<std::int64_t, kMoneyFieldCount> cents_{};
  // What the row held, for the fields read from it.
  mutable std::array<std::int64_t, kMoneyFieldCount> held_{};
  mutable std::bitset<kMoneyFieldCount> read_;   // from the row: held_ is known
  mutable std::bitset<kMoneyFieldCount> known_;  // cents_ is known, read or set
};

// Moves frozen amounts into (`sign` 1: an order freezes them) or out of
// (-1: they are given back) the frozen fields and their total; the available
// funds move the other way.
void ShiftFrozen(FundMoney& fund, const FrozenSums& frozen, int sign);
// Moves margin into (`sign` 1: positions hold it) or out of (-1: it is
// freed) the margin fields of each side and their total; the available funds
// move the other way.
void HoldMargin(FundMoney& fund, const MarginSums& margin, int sign);
// The premium of an option trade: a buy ("0") pays it, a sell takes it; the
// available funds and the equity follow.
void TradePremium(FundMoney& fund, std::string_view buySell, double premium);
// The fee of a trade, and the profit of a close, each in the day's figures,
// the available funds and the equity.
void ChargeFee(FundMoney& fund, double fee);
void BookClosingProfit(FundMoney& fund, double profit);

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
Balances ComputeBalances(const FundMoney& fund, const DayFigures& day, const OptionValueSums& positions,
                         bool floatingProfitCounts);
// Stores balances and the value of the positions they were computed with.
void WriteBalances(FundMoney& fund, const Balances& balances, const OptionValueSums& positions);

// The account's positions valued anew at `now` (the sums of its summary
// rows): the floating result and the option market value the row holds are
// replaced in its equity, and the option floating margin and the floating
// result in its available funds, by the rule of ComputeBalances; the row
// then shows the new three.
void Revalue(FundMoney& fund, const OptionValueSums& now, bool floatingProfitCounts);

// Writes the changed money into the row at `index`, its company and exchange
// risk degrees first taken from its own figures: the total margin over the
// dynamic equity, as a fraction to four decimals, 0 without equity.
void Store(EngineTable& funds, std::uint32_t index, FundMoney& fund);

// The 'u' record of a fund row: the fund table's records always name row 0
// of 1.
TableChangeRecord Change(const FundRow& fund);

}  // namespace engine::fund_balances
