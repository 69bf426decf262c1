// The floating profit and option values of one position-summary row at a
// price: what the price refresh writes, and what a closing fill writes into
// the row it leaves.
#pragma once

#include <optional>
#include <string>

#include "engine/money.h"
#include "engine/trading_rows.h"

namespace engine {

// The price at which a refresh values the rows of one contract: the price
// listed for it, else the quote's; with neither its rows show no value.
struct RefreshPrice {
  std::string listed;            // the listed price's text; empty when none (or 0) is listed
  std::optional<double> quoted;  // asked only when nothing is listed
};

// The rule the refresh takes a price and a position's costs by: thousandths,
// or the contract's price decimals where they are finer.
RoundingRule RefreshRounding(int priceDecimals);

// Rewrites the profit fields of the row at `price`, which the row takes,
// with its costs, by `rule`.
void RefreshSummaryProfit(PositionSummaryRow& row, int multiplier, double price, RoundingRule rule);
// Marks the profit fields of a row that has no price as not known.
void MarkSummaryUnpriced(PositionSummaryRow& row);
// Values a row of a contract of `multiplier` and `priceDecimals` at the
// refresh's price: a listed price is shown and taken by the refresh's rule; a
// quoted one, shown as "-", by the contract's own decimals for a bought
// futures position, else by the refresh's rule.
void ValueAt(PositionSummaryRow& row, const RefreshPrice& price, int multiplier, int priceDecimals);

}  // namespace engine
