/*
 * Moves every contract's quote by a seeded random walk. LinkUnderlyings pairs each option with its
 * underlying futures contract or index and fixes the stepping order. The constructor then opens
 * the contracts in index order, and Step moves the index levels first, then the futures, then the
 * options. Quotes live in quotes_ by contract index, and an option reads its underlying's last
 * price from there. All randomness comes from random_, so the same seed and the same calls give
 * the same quotes, while reordering any Draw changes every later number.
 */
#include "floor/market.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

#include "floor/option_pricing.h"

namespace simbackend {
namespace {

// Each step a price or index level moves at most this many ticks either way: Draw(-2, 2) picks one
// of five moves.
constexpr std::int64_t kMaxStepTicks = 2;
constexpr std::int64_t kMaxLotsPerStep = 40;
// Upper bound of the volume drawn for one book level; that level's order count is drawn from 1 to
// its volume.
constexpr std::int64_t kMaxLevelVolume = 200;

}  // namespace

Market::Market(const BackendData& data, std::uint64_t seed)
    : data_(data), random_(seed), quotes_(data.contracts.size()) {
  // Must run before the Open loop, since an option is priced at opening from the indexes and
  // underlyings_ that this fills.
  LinkUnderlyings();
  for (std::size_t contract = 0; contract < quotes_.size(); ++contract) Open(contract);
}

void Market::LinkUnderlyings() {
  const std::size_t count = data_.contracts.size();
  underlyings_.assign(count, kNone);
  indexOf_.assign(count, kNone);
  // Keyed by exchange and code. The views point into data_.contracts, which outlives the market,
  // and on a duplicate key emplace keeps the first contract.
  std::map<std::pair<std::size_t, std::string_view>, std::size_t> futures;
  std::vector<std::size_t> options;
  for (std::size_t contract = 0; contract < count; ++contract) {
    const Contract& c = data_.contracts[contract];
    if (c.kind == ContractKind::kOption) {
      options.push_back(contract);
      continue;
    }
    futures.emplace(std::pair{c.exchange, std::string_view(c.code)}, contract);
    // Futures are pushed in index order ahead of every option, so Step prices options at their
    // underlyings' new prices.
    stepOrder_.push_back(contract);
  }
  for (const std::size_t option : options) {
    stepOrder_.push_back(option);
    const Contract& c = data_.contracts[option];
    const auto found = futures.find({c.exchange, std::string_view(c.underlying)});
    // An option with no listed underlying keeps kNone and still moves by the plain walk.
    if (found == futures.end()) continue;
    underlyings_[option] = found->second;
    const OptionParams* params = data_.OptionParamsOf(c);
    if (params == nullptr || params->underlyingPrice.empty()) continue;
    // An option on an index: the index of its underlying futures variety,
    // whose previous close the option parameters give.
    const std::size_t variety = data_.contracts[found->second].variety;
    const auto index = std::find_if(indexes_.begin(), indexes_.end(),
                                    [&](const IndexLevel& level) { return level.variety == variety; });
    // When no index of that variety exists yet, this equals indexes_.size(), which the push_back
    // below makes the new level's position.
    indexOf_[option] = static_cast<std::size_t>(index - indexes_.begin());
    if (index != indexes_.end()) continue;
    // The previous close in ticks of the futures variety: "4000.2" at a tick of 0.2 gives 20001.
    const double close = std::strtod(params->underlyingPrice.c_str(), nullptr) / data_.varieties[variety].tick;
    IndexLevel level{variety, std::llround(close), 0};
    level.last = ClampIndex(level.close + Draw(-3, 3), level);
    indexes_.push_back(level);
  }
}

void Market::Step() {
  // Indexes move before any contract, so options on an index are priced at the new level in this
  // same step.
  for (IndexLevel& index : indexes_) index.last = ClampIndex(index.last + Draw(-kMaxStepTicks, kMaxStepTicks), index);
  for (const std::size_t contract : stepOrder_) StepOne(contract);
}

void Market::StepOne(std::size_t contract) {
  Quote& quote = quotes_[contract];
  // For an option, PriceOption overwrites this walk, but the draw is still taken so that the
  // random sequence never depends on pricing.
  quote.last = Clamp(quote.last + Draw(-kMaxStepTicks, kMaxStepTicks), data_.contracts[contract]);
  PriceOption(contract, quote.last);
  quote.high = std::max(quote.high, quote.last);
  quote.low = std::min(quote.low, quote.last);
  Trade(contract, Draw(1, kMaxLotsPerStep));
  FillBook(contract);
}

std::int64_t Market::Draw(std::int64_t low, std::int64_t high) {
  // The 64-bit draw modulo the size of the range: Draw(-3, 3) has 7 outcomes.
  return low + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(high - low + 1));
}

std::int64_t Market::Clamp(std::int64_t ticks, const Contract& contract) const {
  return std::clamp(ticks, contract.lowerLimit, contract.upperLimit);
}

// An index keeps within the daily limit of its futures around its close.
std::int64_t Market::ClampIndex(std::int64_t ticks, const IndexLevel& index) const {
  // Truncated to whole ticks. A close of 20001 with a 10 % limit gives 2000, so the level stays
  // within [18001, 22001], and the floor is never under 1 tick.
  const auto limit =
      static_cast<std::int64_t>(static_cast<double>(index.close) * data_.varieties[index.variety].limitPercent / 100);
  return std::clamp(ticks, std::max<std::int64_t>(1, index.close - limit), index.close + limit);
}

void Market::Resume(std::size_t contract, const Quote& kept) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  // Opening figures are taken only when the kept quote had opened; otherwise those drawn by Open
  // stay.
  if (kept.open > 0) {
    quote.preClose = Clamp(kept.preClose, c);
    quote.open = Clamp(kept.open, c);
    quote.preOpenInterest = std::max<std::int64_t>(0, kept.preOpenInterest);
  }
  quote.last = Clamp(kept.last, c);
  // High and low are widened to include the clamped last price, so last never lies outside them.
  quote.high = std::max(Clamp(kept.high, c), quote.last);
  quote.low = std::min(Clamp(kept.low, c), quote.last);
  quote.volume = std::max<std::int64_t>(0, kept.volume);
  quote.turnover = std::max(0.0, kept.turnover);
  quote.openInterest = std::max<std::int64_t>(0, kept.openInterest);
  FillBook(contract);
}

void Market::ResumeIndex(std::size_t variety, std::int64_t last) {
  for (IndexLevel& index : indexes_)
    if (index.variety == variety) index.last = ClampIndex(last, index);
}

double Market::UnderlyingPrice(std::size_t contract) const {
  // An index takes precedence over a futures underlying. A futures contract has kNone for both and
  // gets 0.
  if (indexOf_[contract] != kNone) {
    const IndexLevel& index = indexes_[indexOf_[contract]];
    return static_cast<double>(index.last) * data_.varieties[index.variety].tick;
  }
  const std::size_t underlying = underlyings_[contract];
  if (underlying == kNone) return 0;
  return static_cast<double>(quotes_[underlying].last) * data_.VarietyOf(data_.contracts[underlying]).tick;
}

void Market::PriceOption(std::size_t contract, std::int64_t& price) const {
  const double forward = UnderlyingPrice(contract);
  // With no underlying price the price passed in stays unchanged, which is how futures pass
  // through.
  if (forward <= 0) return;
  const Contract& option = data_.contracts[contract];
  price = OptionTicks(option, data_.VarietyOf(option).tick, forward);
}

void Market::Open(std::size_t contract) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  // The previous close lands within 5 ticks of the previous settlement and the open within 3 of
  // that, both inside the limits. The option branch below still consumes these draws.
  quote.preClose = Clamp(c.preSettlement + Draw(-5, 5), c);
  quote.open = Clamp(quote.preClose + Draw(-3, 3), c);
  // An option opens where its underlying opened (a futures contract listed
  // before it, or its index) and closed at its settlement, both priced
  // across its strikes in order.
  if (c.kind == ContractKind::kOption) quote.preClose = c.preSettlement;
  PriceOption(contract, quote.open);
  quote.last = quote.high = quote.low = quote.open;
  quote.preOpenInterest = c.kind == ContractKind::kFutures ? Draw(20'000, 200'000) : Draw(100, 5'000);
  quote.openInterest = quote.preOpenInterest;
  Trade(contract, Draw(1, kMaxLotsPerStep));
  FillBook(contract);
}

void Market::Trade(std::size_t contract, std::int64_t lots) {
  const Variety& variety = data_.VarietyOf(data_.contracts[contract]);
  Quote& quote = quotes_[contract];
  quote.volume += lots;
  // Turnover in money: 10 lots at multiplier 10 and a last of 20000 ticks of 0.2 add 10 × 10 ×
  // 4000 = 400000.
  quote.turnover += static_cast<double>(lots * variety.multiplier) * static_cast<double>(quote.last) * variety.tick;
  // Open interest moves by at most the lots traded and never goes below 0.
  quote.openInterest = std::max<std::int64_t>(0, quote.openInterest + Draw(-lots, lots));
}

void Market::FillBook(std::size_t contract) {
  const Contract& c = data_.contracts[contract];
  Quote& quote = quotes_[contract];
  const std::size_t depth = static_cast<std::size_t>(data_.ExchangeOf(c).bookDepth);
  // The best bid is at the last price or one tick below; the best ask one tick above it.
  const std::int64_t bestBid = std::max(quote.last - Draw(0, 1), c.lowerLimit);
  for (std::size_t level = 0; level < kBookLevels; ++level) {
    const auto offset = static_cast<std::int64_t>(level);
    for (auto [side, price] :
         {std::pair{&quote.bids, bestBid - offset}, std::pair{&quote.asks, bestBid + 1 + offset}}) {
      BookLevel& entry = (*side)[level];
      entry = {};
      // Levels deeper than the exchange's book depth, or outside the limits, stay zeroed, and a
      // volume of 0 means no orders there.
      if (level >= depth || price < c.lowerLimit || price > c.upperLimit) continue;
      entry.price = price;
      entry.volume = Draw(1, kMaxLevelVolume);
      // Orders never exceed volume, so each order holds at least one lot.
      entry.orders = Draw(1, entry.volume);
    }
  }
}

}  // namespace simbackend
