/*
 * Computes one lot's margin, fee and premium from the rate strings in BackendData, then rounds
 * them with fixed offsets. Futures take margin from one rate-and-amount pair chosen by the side.
 * An option sold to open takes one of SoldOption's two rules, chosen by its exchange. Fees sum
 * three rate-and-amount pairs, and every rate is parsed where it is used.
 */
#include "floor/per_lot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace simbackend {
namespace {

// strtod: text that does not begin with a number reads as 0.
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Index of the margin pair of a side: buy and sell speculation, buy and sell hedge.
std::size_t MarginPair(const Side& side) { return (side.hedge == "0" ? 0 : 4) + (side.buySell == "0" ? 0 : 2); }

double FuturesMargin(const ContractRates& rates, const Side& side, double amount) {
  if (side.openClose != "0") return 0;
  const std::size_t pair = MarginPair(side);
  // A rate on the contract's value plus a fixed amount per lot; a hedge sell uses pair 6, so
  // margin[6] × amount + margin[7].
  return Number(rates.margin[pair]) * amount + Number(rates.margin[pair + 1]);
}

// A sold option's margin: r and c are the sell-speculation rate and amount
// per lot, m the multiplier, k the strike, premium the option's value.
struct SoldOption {
  double r, c, m, k, premium;
  bool call;

  double OutOfTheMoney(double underlying) const {
    // How far out of the money the option is, in money per lot; 0 when it is in or at the money.
    const double value = (call ? k - underlying : underlying - k) * m;
    return value > 0 ? value : 0;
  }

  // The guarantee rule of options on an index: q is the guarantee coefficient.
  double Guaranteed(double underlying, double q) const {
    const double otm = OutOfTheMoney(underlying);
    const double a = r * underlying * m - otm;
    const double b = call ? r * q * underlying * m : r * q * k * m;
    // o and cover each take the larger of two candidates, and the margin is their sum plus the
    // premium.
    const double o = b < a ? a : b;
    const double cover = q * c < c - otm ? c - otm : q * c;
    return cover + o + premium;
  }

  // The rule of options on futures.
  double General(double underlying) const {
    const double n = c + r * (m * underlying);
    const double q = n + premium - 0.5 * OutOfTheMoney(underlying);
    // The larger of premium + n/2 and n + premium − otm/2.
    return premium + 0.5 * n < q ? q : premium + 0.5 * n;
  }
};

}  // namespace

// 1.2345 becomes 123.45 + 0.55 = 124, so 1.24, while 1.234 becomes 1.23: a third decimal of .45 or
// more rounds up.
double RoundMoney(double x) { return std::floor(x * 100 + 0.55) / 100; }
int PriceDecimals(const Variety& variety) {
  // The decimals the tick is written with, less those that are trailing zeros.
  int decimals = variety.decimals;
  // A tick of 0.005 kept with 4 decimals: 0.005 × 1000 = 5 is whole, so 3; 0.005 × 100 = 0.5 is
  // not, so 3 stays.
  while (decimals > 2) {
    const double scaled = variety.tick * std::pow(10.0, decimals - 1);
    if (std::fabs(scaled - std::round(scaled)) > 1e-6) break;
    --decimals;
  }
  return std::max(2, decimals);
}

double RoundPrice(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(x * scale + 0.55) / scale;
}
int RefreshDecimals(const Variety& variety) { return std::max(3, PriceDecimals(variety)); }
double RoundPrice4(double x) { return std::floor(x * 10000 + 0.5555) / 10000; }
double RoundPerLot(double x) { return std::floor(x * 100000 + 0.55555) / 100000; }

std::string MoneyText(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

// Rounds as printf's "%.2f" does, which can differ from RoundMoney's +0.55 offset.
double Fixed2(double x) { return Number(MoneyText(x)); }

bool MarginTakesUnderlying(const BackendData& data, std::size_t contract, const Side& side) {
  return data.contracts[contract].kind == ContractKind::kOption && side.openClose == "0" && side.buySell == "1";
}

PerLot PerLotAmounts(const BackendData& data, std::size_t contract, const Side& side, double price, double underlying) {
  const Contract& c = data.contracts[contract];
  const ContractRates& rates = data.rates[contract];
  const auto m = static_cast<double>(data.VarietyOf(c).multiplier);
  PerLot amounts;
  if (c.kind == ContractKind::kFutures) {
    amounts.margin = FuturesMargin(rates, side, price * m);
  } else {
    amounts.premium = price * m;
    if (MarginTakesUnderlying(data, contract, side)) {
      // Indexes 2 and 3 are the sell-speculation pair, whatever the side's hedge code.
      const SoldOption sold{Number(rates.margin[2]),       Number(rates.margin[3]), m,
                            static_cast<double>(c.strike), amounts.premium,         c.optionType == 'C'};
      const OptionParams* params = data.OptionParamsOf(c);
      if (data.ExchangeOf(c).code != "cffex") {
        amounts.margin = sold.General(underlying);
      } else if (params != nullptr && std::atoi(params->denominator.c_str()) != 0) {
        // The index's previous close from the parameters when it is given, else the price passed
        // in; q is numerator over denominator.
        const double index = params->underlyingPrice.empty() ? underlying : Number(params->underlyingPrice);
        amounts.margin = sold.Guaranteed(index, Number(params->numerator) / Number(params->denominator));
      }
    }
  }
  // Open and close share one fee set; any other code, such as "2" for close today, takes the
  // other.
  const auto& fees = side.openClose == "0" || side.openClose == "1" ? rates.openCloseFee : rates.closeTodayFee;
  for (std::size_t pair = 0; pair < 3; ++pair)
    amounts.fee += Number(fees[2 * pair]) * price * m + Number(fees[2 * pair + 1]);
  amounts.margin = RoundPerLot(amounts.margin);
  amounts.fee = RoundPerLot(amounts.fee);
  amounts.premium = RoundPerLot(amounts.premium);
  return amounts;
}

}  // namespace simbackend
