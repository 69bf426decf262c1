// The simulated market: one quote per contract that moves by a seeded random
// walk inside the contract's price limits, so that the same seed and the
// same steps always give the same quotes. The market moves every listed
// contract whether or not anybody watches, and with them the indexes that
// options are written on (an index is no contract: its level moves all the
// same). Not thread-safe: its owner locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "simbackend/backend_data.h"

namespace simbackend {

// One price level of the book; a volume of 0 means no order at this level.
struct BookLevel {
  std::int64_t price = 0;  // ticks
  std::int64_t volume = 0;
  std::int64_t orders = 0;  // how many orders make up the volume
};

inline constexpr std::size_t kBookLevels = 5;

struct Quote {
  // Prices in ticks of the contract.
  std::int64_t preClose = 0;
  std::int64_t open = 0;
  std::int64_t high = 0;
  std::int64_t low = 0;
  std::int64_t last = 0;
  std::int64_t volume = 0;
  double turnover = 0;
  std::int64_t openInterest = 0;
  std::int64_t preOpenInterest = 0;
  std::array<BookLevel, kBookLevels> bids;  // best first
  std::array<BookLevel, kBookLevels> asks;  // best first
};

// The level of an index that options are written on: the options of the
// variety whose option parameters give their underlying's price (the index's
// previous close, in ticks of the futures variety `variety`).
struct IndexLevel {
  std::size_t variety = 0;  // the futures variety of the index
  std::int64_t close = 0;   // ticks
  std::int64_t last = 0;    // ticks
};

// The market's prices as one step left them: the quote of every contract,
// by contract, and the level of every index.
struct MarketPrices {
  std::vector<Quote> quotes;
  std::vector<IndexLevel> indexes;
};

class Market {
 public:
  // Opens the market of every contract of `data`, which must outlive it.
  Market(const BackendData& data, std::uint64_t seed);

  // Trades every contract once: an index level and a futures price move by
  // at most two ticks, never beyond their limits, and the book follows the
  // price. An option is then priced at its underlying's price after the
  // step (its index's for an option on an index), so that across the
  // strikes calls fall and puts rise.
  void Step();

  const Quote& QuoteOf(std::size_t contract) const { return quotes_[contract]; }
  // The price an option is priced at: its index's level or its underlying
  // futures contract's last price; 0 for a contract that is no option.
  double UnderlyingPrice(std::size_t contract) const;
  const std::vector<IndexLevel>& Indexes() const { return indexes_; }

  // The contract's market goes on from the quote (as a back end started
  // again goes on from where it stopped): its opening figures when it has
  // them (an opening price), and what trading moved: its last, high and low
  // prices, held inside the limits, its volume, turnover and open interest;
  // its book is drawn afresh around them.
  void Resume(std::size_t contract, const Quote& quote);
  // The index of that futures variety goes on from `last`, held inside its
  // limits; no index of that variety: nothing.
  void ResumeIndex(std::size_t variety, std::int64_t last);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // A number from `low` to `high`, both included.
  std::int64_t Draw(std::int64_t low, std::int64_t high);
  std::int64_t Clamp(std::int64_t ticks, const Contract& contract) const;
  std::int64_t ClampIndex(std::int64_t ticks, const IndexLevel& index) const;
  // Finds what each option is priced from and opens the indexes.
  void LinkUnderlyings();
  void StepOne(std::size_t contract);
  // An option's price (else `price` as it is) at its underlying's price.
  void PriceOption(std::size_t contract, std::int64_t& price) const;
  void Open(std::size_t contract);
  void Trade(std::size_t contract, std::int64_t lots);
  void FillBook(std::size_t contract);

  const BackendData& data_;
  std::mt19937_64 random_;
  std::vector<Quote> quotes_;
  std::vector<IndexLevel> indexes_;
  // By contract: the underlying futures contract and the index (into
  // indexes_) that an option is priced from, kNone for none.
  std::vector<std::size_t> underlyings_;
  std::vector<std::size_t> indexOf_;
  // The futures first, so that the options are priced at their new prices.
  std::vector<std::size_t> stepOrder_;
};

}  // namespace simbackend
