/*
 * Decides what one look at the quote gives an order. Cross checks whether the order reaches the
 * other side's best level; LotsFilled picks how many working lots fill there, and Pieces splits
 * those lots into fills. Both draw at random unless the mode fills whole. The result also says
 * whether the lots left unfilled are cancelled.
 */
#include "floor/fill_rules.h"

#include <algorithm>

namespace simbackend {
namespace {

std::int64_t Draw(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
  // Both ends are included: low 1 and high 3 give 1, 2 or 3.
  return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
}

// How many of the `working` lots fill now when the other side offers `offered`.
std::int64_t LotsFilled(const BookOrder& order, std::int64_t working, std::int64_t offered, FillBehaviour::Mode mode,
                        std::mt19937_64& random) {
  if (mode == FillBehaviour::Mode::kWhole) return working;
  // A fill-or-kill fills all its working lots or none, whatever the volume drawn.
  if (order.validity == kFillOrKill) return offered >= working ? working : 0;
  return Draw(random, 1, std::min(working, offered));
}

std::vector<std::int64_t> Pieces(std::int64_t lots, FillBehaviour::Mode mode, std::mt19937_64& random) {
  if (mode == FillBehaviour::Mode::kWhole) return {lots};
  std::vector<std::int64_t> pieces;
  // Each piece draws from 1 to the lots left, so the pieces always add up to `lots`; 5 may split
  // as 2 then 3.
  for (std::int64_t left = lots; left > 0; left -= pieces.back()) pieces.push_back(Draw(random, 1, left));
  return pieces;
}

}  // namespace

Crossing Cross(const BookOrder& order, std::int64_t working, const Quote& quote, FillBehaviour::Mode mode,
               std::mt19937_64& random) {
  const bool buy = order.order.buySell == "0";
  const bool limit = IsLimitType(order.priceType);
  const BookLevel& other = buy ? quote.asks[0] : quote.bids[0];
  Crossing crossing;
  crossing.price = other.price;
  const bool crosses =
      other.volume > 0 && (!limit || (buy ? order.order.price >= other.price : order.order.price <= other.price));
  const std::int64_t lots = crosses && working > 0 ? LotsFilled(order, working, other.volume, mode, random) : 0;
  if (lots > 0) crossing.fills = Pieces(lots, mode, random);
  // Market orders, and any order not good for the day, lose their unfilled lots, including all of
  // them when nothing crossed.
  crossing.cancelRest = (!limit || order.validity != kGoodForDay) && lots < working;
  return crossing;
}

}  // namespace simbackend
