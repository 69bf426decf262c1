// The fair premium of an option on a futures price (the Black model), from
// which the back end sets its options' previous settlement prices and moves
// their quotes with their underlyings.
#pragma once

#include <cstdint>

#include "simbackend/backend_data.h"

namespace simbackend {

// `type` 'C' or 'P'; `spread` is the volatility over the option's remaining
// life (sigma times the square root of the time), e.g. 0.05 for 5 %.
double OptionPremium(char type, double forward, double strike, double spread);

// The option's premium in ticks of `tick` with its underlying at `forward`,
// at least one tick and, once the option has its limits, inside them. Calls
// never rise and puts never fall as the strike rises, since the premium
// does not and rounding and the limits (which follow the previous
// settlement) keep that order.
std::int64_t OptionTicks(const Contract& option, double tick, double forward);

}  // namespace simbackend
