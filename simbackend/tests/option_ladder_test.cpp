// The demo market's option prices across a strike ladder: at the open and
// after many steps of the underlying, on every exchange, calls never rise
// and puts never fall with the strike, and each follows its underlying.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "account_day.h"
#include "market.h"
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
  // The options and their underlyings, as the option board follows them,
  // the options first.
  std::vector<std::size_t> followed;
  std::set<std::size_t> underlyings;
  for (const auto& [series, ladder] : ladders) {
    ASSERT_GE(ladder.size(), 3u);
    for (const auto& [strike, contract] : ladder) followed.push_back(contract);
    exchanges.insert(data.contracts[ladder.begin()->second].exchange);
    underlyings.insert(simbackend::UnderlyingOf(data, ladder.begin()->second));
  }
  followed.insert(followed.end(), underlyings.begin(), underlyings.end());
  EXPECT_EQ(exchanges.size(), 4u) << "the demo lists options on every exchange";

  simbackend::Market market(data, 20261212);
  std::map<std::size_t, std::int64_t> underlyingsMoved;  // the largest move of each underlying
  for (int step = 0; step <= 300; ++step) {
    if (step > 0) market.Step(followed);
    for (const auto& [series, ladder] : ladders) {
      const char type = std::get<2>(series);
      const std::string problem = Disorder(data, market, ladder, type);
      ASSERT_TRUE(problem.empty()) << "step " << step << ": " << problem;
      const std::size_t underlying = simbackend::UnderlyingOf(data, ladder.begin()->second);
      const std::int64_t moved = market.QuoteOf(underlying).last - market.QuoteOf(underlying).open;
      underlyingsMoved[underlying] = std::max(underlyingsMoved[underlying], moved < 0 ? -moved : moved);
    }
  }
  for (const auto& [underlying, moved] : underlyingsMoved)
    EXPECT_GT(moved, 0) << data.contracts[underlying].code << " never moved";

  // The middle call of each ladder follows its underlying: up when it rose
  // well beyond a tick's rounding, down when it fell.
  for (const auto& [series, ladder] : ladders) {
    if (std::get<2>(series) != 'C') continue;
    auto middle = ladder.begin();
    std::advance(middle, static_cast<long>(ladder.size() / 2));
    const simbackend::Quote& option = market.QuoteOf(middle->second);
    const simbackend::Quote& future = market.QuoteOf(simbackend::UnderlyingOf(data, middle->second));
    const std::string& code = data.contracts[middle->second].code;
    if (future.last > future.open + 10) {
      EXPECT_GE(option.last, option.open) << code;
    } else if (future.last < future.open - 10) {
      EXPECT_LE(option.last, option.open) << code;
    }
  }
}

}  // namespace
