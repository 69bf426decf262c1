/*
 * Keeps one quote per contract, opened in the constructor, moved by Step and reset by Resume.
 * Every random value is taken from the one seeded generator through Draw, so the same seed and the
 * same calls in the same order give the same quotes. A step moves the last price, reprices an
 * option from its underlying's last price, widens high and low, trades a random number of lots and
 * draws the book afresh. Prices are kept in ticks, and a randomly moved price is clamped to the
 * contract's limits.
 */
#include "market.h"

#include <algorithm>

#include "account_day.h"
#include "option_pricing.h"

namespace simbackend {
namespace {

// The last price moves by -2 to 2 ticks a step, both included, so there are five outcomes.
constexpr std::int64_t kMaxStepTicks = 2;
// Lots traded at the open and at each step are drawn from 1 to this number.
constexpr std::int64_t kMaxLotsPerStep = 40;
// Orders at a level are drawn from 1 to the level's volume, so they never exceed it.
constexpr std::int64_t kMaxLevelVolume = 200;

}  // namespace

Market::Market(const BackendData& data, std::uint64_t seed)
    : data_(data), random_(seed), quotes_(data.contracts.size()) {
  // Contracts open in index order, and an option's opening price reads its underlying's quote,
  // which has been opened only if the underlying has a lower index.
  for (std::size_t contract = 0; contract < quotes_.size(); ++contract) Open(contract);
}

void Market::Step(const std::vector<std::size_t>& contracts) {
  // The futures first: the options are priced at their underlyings' new
  // prices. An underlying that nobody follows or waits for stays.
  std::vector<std::size_t> ordered = contracts;
  // Options move behind all other contracts, and each group keeps its given order; a contract
  // listed twice is stepped twice.
  std::stable_partition(ordered.begin(), ordered.end(), [this](std::size_t contract) {
    return data_.contracts[contract].kind != ContractKind::kOption;
  });
  for (const std::size_t contract : ordered) StepOne(contract);
}

void Market::StepOne(std::size_t contract) {
  Quote& quote = quotes_[contract];
  // For example, a last of 100 with limits 95 to 101 and a draw of +2 gives 102, which is clamped
  // to 101.
  quote.last = Clamp(quote.last + Draw(-kMaxStepTicks, kMaxStepTicks), data_.contracts[contract]);
  // For an option this replaces the walked price with the model price, but the draw above has
  // still used the generator, so the sequence of draws stays the same.
  PriceOption(contract, quote.last);
  quote.high = std::max(quote.high, quote.last);
  quote.low = std::min(quote.low, quote.last);
  // The trade comes after the price move, so turnover is counted at the new last price.
  Trade(contract, Draw(1, kMaxLotsPerStep));
  FillBook(contract);
}

std::int64_t Market::Draw(std::int64_t low, std::int64_t high) {
  // Needs high >= low. The span is high - low + 1, so Draw(-2, 2) gives -2 + r % 5.
  return low + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(high - low + 1));
}

std::int64_t Market::Clamp(std::int64_t ticks, const Contract& contract) const {
  return std::clamp(ticks, contract.lowerLimit, contract.upperLimit);
}

void Market::Resume(std::size_t contract, const Quote& kept) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  // Only the prices moved by trading are taken over; preClose and open stay as they were.
  quote.last = Clamp(kept.last, c);
  // High and low are widened to take in the clamped last price, so low <= last <= high still
  // holds: with a kept high of 90 and a last of 95, the high becomes 95.
  quote.high = std::max(Clamp(kept.high, c), quote.last);
  quote.low = std::min(Clamp(kept.low, c), quote.last);
  quote.volume = std::max<std::int64_t>(0, kept.volume);
  quote.turnover = std::max(0.0, kept.turnover);
  quote.openInterest = std::max<std::int64_t>(0, kept.openInterest);
  // The book is not taken from `kept`; it is drawn around the new last price.
  FillBook(contract);
}

void Market::PriceOption(std::size_t contract, std::int64_t& price) const {
  const Contract& option = data_.contracts[contract];
  // A futures contract, or an option without an underlying, leaves `price` unchanged.
  if (option.kind != ContractKind::kOption) return;
  const std::size_t underlying = UnderlyingOf(data_, contract);
  if (underlying == BackendData::kNoContract) return;
  // The forward is the underlying's last price in ticks times the underlying's tick size;
  // OptionTicks then gets the option's own tick size.
  const double forward =
      static_cast<double>(quotes_[underlying].last) * data_.VarietyOf(data_.contracts[underlying]).tick;
  price = OptionTicks(option, data_.VarietyOf(option).tick, forward);
}

void Market::Open(std::size_t contract) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  // The previous close falls within 5 ticks of the settlement, and the open within 3 ticks of that
  // close, both clamped to the limits.
  quote.preClose = Clamp(c.preSettlement + Draw(-5, 5), c);
  quote.open = Clamp(quote.preClose + Draw(-3, 3), c);
  // An option opens where its underlying opened (which is listed before it)
  // and closed at its settlement, both priced across its strikes in order.
  if (c.kind == ContractKind::kOption) quote.preClose = c.preSettlement;
  PriceOption(contract, quote.open);
  quote.last = quote.high = quote.low = quote.open;
  // Futures draw a larger open interest than other contracts.
  quote.preOpenInterest = c.kind == ContractKind::kFutures ? Draw(20'000, 200'000) : Draw(100, 5'000);
  quote.openInterest = quote.preOpenInterest;
  // An opening trade, so the volume starts between 1 and kMaxLotsPerStep.
  Trade(contract, Draw(1, kMaxLotsPerStep));
  FillBook(contract);
}

void Market::Trade(std::size_t contract, std::int64_t lots) {
  const Variety& variety = data_.VarietyOf(data_.contracts[contract]);
  Quote& quote = quotes_[contract];
  quote.volume += lots;
  // For example, 3 lots with a multiplier of 10 at a last of 5000 ticks of 0.2 give 3 × 10 × 5000
  // × 0.2 = 30000.
  quote.turnover += static_cast<double>(lots * variety.multiplier) * static_cast<double>(quote.last) * variety.tick;
  // Open interest moves by at most the lots traded, either way, and stays at 0 or above.
  quote.openInterest = std::max<std::int64_t>(0, quote.openInterest + Draw(-lots, lots));
}

void Market::FillBook(std::size_t contract) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  // Levels at or past the exchange's book depth stay empty.
  const std::size_t depth = static_cast<std::size_t>(data_.ExchangeOf(c).bookDepth);
  // The best bid is at the last price or one tick below; the best ask one tick above it.
  const std::int64_t bestBid = std::max(quote.last - Draw(0, 1), c.lowerLimit);
  for (std::size_t level = 0; level < kBookLevels; ++level) {
    const auto offset = static_cast<std::int64_t>(level);
    for (auto [side, price] :
         {std::pair{&quote.bids, bestBid - offset}, std::pair{&quote.asks, bestBid + 1 + offset}}) {
      BookLevel& entry = (*side)[level];
      // Each level is reset first, so a level that is skipped reads as volume 0 rather than
      // keeping its old order.
      entry = {};
      if (level >= depth || price < c.lowerLimit || price > c.upperLimit) continue;
      entry.price = price;
      entry.volume = Draw(1, kMaxLevelVolume);
      entry.orders = Draw(1, entry.volume);
    }
  }
}

}  // namespace simbackend
