// The demo market's option prices across a strike ladder: at the open and
// after many steps of the market, on every exchange, calls never rise and
// puts never fall with the strike, and each follows its underlying (its
// index for options on an index).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "floor/account_day.h"
#include "floor/market.h"
#include "simbackend/backend_data.h"

namespace {

using simbackend::BackendData;
using simbackend::ContractKind;

// The options of one series, by strike.
using Ladder = std::map<std::int64_t, std::size_t>;

std::map<std::tuple<std::size_t, std::string, char>, Ladder> Ladders(const BackendData& data) {
  std::map<std::tuple<std::size_t, std::string, char>, Ladder> ladders;
  for (std::size_t i = 0; i < data.contracts.size(); ++i) {
    const simbackend::Contract& c = data.contracts[i];
    if (c.kind == ContractKind::kOption) ladders[{c.variety, c.period, c.optionType}][c.strike] = i;
  }
  return ladders;
}

// Where a ladder's prices go the wrong way, else empty.
std::string Disorder(const BackendData& data, const simbackend::Market& market, const Ladder& ladder, char type) {
  std::string problem;
  std::int64_t before = 0;
  std::string beforeCode;
  for (const auto& [strike, contract] : ladder) {
    const std::int64_t price = market.QuoteOf(contract).last;
    if (!beforeCode.empty() && (type == 'C' ? price > before : price < before))
      problem += data.contracts[contract].code + " at " + std::to_string(price) + " after " + beforeCode + " at " +
                 std::to_string(before) + "; ";
    before = price;
    beforeCode = data.contracts[contract].code;
  }
  return problem;
}

TEST(OptionLadder, CallsFallAndPutsRiseWithTheStrikeAsTheUnderlyingMovesOnEveryExchange) {
  BackendData data;
  std::string error;
  ASSERT_TRUE(simbackend::LoadBackendData(SIMBACKEND_SOURCE_DATA_FOLDER, data, error)) << error;
  const auto ladders = Ladders(data);
  std::set<std::size_t> exchanges;
  for (const auto& [series, ladder] : ladders) {
    ASSERT_GE(ladder.size(), 3u);
    exchanges.insert(data.contracts[ladder.begin()->second].exchange);
  }
  EXPECT_EQ(exchanges.size(), 4u) << "the demo lists options on every exchange";

  simbackend::Market market(data, 20261212);
  // The price each series is priced at, as it opened, and its largest move
  // since (an index's for options on an index).
  std::map<std::size_t, double> opened;
  std::map<std::size_t, double> underlyingsMoved;
  for (const auto& [series, ladder] : ladders)
    opened[ladder.begin()->second] = market.UnderlyingPrice(ladder.begin()->second);
  for (int step = 0; step <= 300; ++step) {
    if (step > 0) market.Step();
    for (const auto& [series, ladder] : ladders) {
      const char type = std::get<2>(series);
      const std::string problem = Disorder(data, market, ladder, type);
      ASSERT_TRUE(problem.empty()) << "step " << step << ": " << problem;
      const std::size_t first = ladder.begin()->second;
      underlyingsMoved[first] =
          std::max(underlyingsMoved[first], std::abs(market.UnderlyingPrice(first) - opened[first]));
    }
  }
  for (const auto& [option, moved] : underlyingsMoved)
    EXPECT_GT(moved, 0) << "the underlying of " << data.contracts[option].code << " never moved";

  // The middle call of each ladder follows its underlying: up when it rose
  // well beyond a tick's rounding, down when it fell.
  for (const auto& [series, ladder] : ladders) {
    if (std::get<2>(series) != 'C') continue;
    auto middle = ladder.begin();
    std::advance(middle, static_cast<long>(ladder.size() / 2));
    const simbackend::Quote& option = market.QuoteOf(middle->second);
    const double moved = market.UnderlyingPrice(middle->second) - opened[ladder.begin()->second];
    const std::size_t underlying = simbackend::UnderlyingOf(data, middle->second);
    const double wellBeyond = 10 * data.VarietyOf(data.contracts[underlying]).tick;
    const std::string& code = data.contracts[middle->second].code;
    if (moved > wellBeyond) {
      EXPECT_GE(option.last, option.open) << code;
    } else if (moved < -wellBeyond) {
      EXPECT_LE(option.last, option.open) << code;
    }
  }
}

}  // namespace
