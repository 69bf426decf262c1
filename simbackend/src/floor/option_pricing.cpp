/*
 * Prices options by the undiscounted Black formula and turns their premiums into ticks.
 */
#include "floor/option_pricing.h"

#include <algorithm>
#include <cmath>

namespace simbackend {
namespace {

// The standard normal distribution function, through erfc.
double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

}  // namespace

double OptionPremium(char type, double forward, double strike, double spread) {
  const double d1 = std::log(forward / strike) / spread + spread / 2;
  const double d2 = d1 - spread;
  if (type == 'C') return forward * NormalCdf(d1) - strike * NormalCdf(d2);
  return strike * NormalCdf(-d2) - forward * NormalCdf(-d1);
}

std::int64_t OptionTicks(const Contract& option, double tick, double forward) {
  const double premium = OptionPremium(option.optionType, forward, static_cast<double>(option.strike), option.spread);
  // A premium of 12.34 at tick 0.2 is 61.7, rounded to 62 ticks; anything under half a tick still
  // gives 1.
  const std::int64_t ticks = std::max<std::int64_t>(1, std::llround(premium / tick));
  // A non-positive upper limit means the option has no limits yet.
  if (option.upperLimit <= 0) return ticks;
  return std::clamp(ticks, option.lowerLimit, option.upperLimit);
}

}  // namespace simbackend
