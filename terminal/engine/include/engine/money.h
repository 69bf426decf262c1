// Rounding of the engine's amounts and prices, and the text form of money.
//
// Every amount the engine computes passes through one of these rules before
// it is stored or compared, so that the local tables agree to the cent with
// what the back end reports. Each rule scales, adds a bias that is not one
// half, takes floor and scales back, on the value as computed in double
// precision (negative values floor toward minus infinity):
//
//   money         floor(x * 100    + 0.55)    / 100
//   price         floor(x * 1000   + 0.55)    / 1000
//   last price    floor(x * 10000  + 0.5555)  / 10000
//   per-lot       floor(x * 100000 + 0.55555) / 100000
//
// A value that is not a finite number (what a division by zero upstream
// would leave) rounds to 0 under every rule, so no "nan" or "inf" ever
// reaches a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct RoundingRule {
  double scale;
  double bias;
};

// Money amounts: margins, fees, premiums, frozen amounts, profit and loss,
// balances, and average prices.
inline constexpr RoundingRule kMoneyRounding{100.0, 0.55};
// Prices and cost sums of the floating-profit refresh.
inline constexpr RoundingRule kPriceRounding{1000.0, 0.55};
// The last price of a contract as the engine looks it up.
inline constexpr RoundingRule kLastPriceRounding{10000.0, 0.5555};
// Per-lot margin, fee and premium, and per-lot sums.
inline constexpr RoundingRule kPerLotRounding{100000.0, 0.55555};

double Round(double value, RoundingRule rule);
inline double RoundMoney(double value) { return Round(value, kMoneyRounding); }

// A looked-up price whose absolute value is below this counts as no price.
inline constexpr double kNoPriceThreshold = 1e-6;
bool IsNoPrice(double price);

// The most decimals a price keeps: a last price is looked up to four
// decimals, so no finer tick can be told apart.
inline constexpr int kMaxPriceDecimals = 4;

// The decimals every price of a contract of this tick keeps, and every sum
// of its prices times lots: the tick's own (three for 0.005), at least two,
// so that prices of coarser ticks keep the cents they always showed, and at
// most kMaxPriceDecimals. A tick that is no positive number gives two.
int PriceDecimals(double tick);

// floor(x * 10^decimals + 0.55) / 10^decimals: a price kept to its
// contract's decimals (0 to kMaxPriceDecimals). Two decimals are the money
// rule, three the price rule.
constexpr RoundingRule PriceRounding(int decimals) {
  double scale = 1.0;
  for (int place = 0; place < decimals && place < kMaxPriceDecimals; ++place) scale *= 10.0;
  return {scale, kMoneyRounding.bias};
}

// "%.<decimals>f" of the value rounded by PriceRounding(decimals), in a
// buffer of its own, for the paths that store it straight into a field.
// Decimals run from 0 to kMaxPriceDecimals.
class DecimalChars {
 public:
  DecimalChars(double value, int decimals);
  std::string_view View() const { return {text_, length_}; }

 private:
  // Room for the largest finite double in fixed notation.
  char text_[400];
  std::size_t length_ = 0;
};

// The text of a price kept to `decimals`.
std::string PriceText(double price, int decimals);

// "%.2f" of the money-rounded amount: the stored form of every money field.
class MoneyChars : public DecimalChars {
 public:
  explicit MoneyChars(double amount) : DecimalChars(amount, 2) {}
};

// The same of an amount in whole cents, written from the cents themselves.
class CentsChars {
 public:
  explicit CentsChars(std::int64_t cents);
  std::string_view View() const { return {text_, length_}; }

 private:
  // Room for a sign, the digits of any int64 and the point.
  char text_[24];
  std::size_t length_ = 0;
};
std::string MoneyText(double amount);

// The value rounded by PriceRounding(decimals) in whole units of
// 10^-decimals, and such units as a value: sums of units come out the same
// in any order, so a sum kept up step by step equals one taken afresh.
std::int64_t WholeUnits(double value, int decimals);
double UnitsValue(std::int64_t units, int decimals);

// The money-rounded amount in whole cents, and cents as an amount.
inline std::int64_t MoneyCents(double amount) { return WholeUnits(amount, 2); }
inline double CentsAmount(std::int64_t cents) { return UnitsValue(cents, 2); }

}  // namespace engine
