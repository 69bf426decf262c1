/*
 * Scripts an OpenEngine's back-end and quote lookups for tests. The constructor installs callbacks
 * that record log lines, refusals and quote asks. The query overrides answer from the public
 * tables or maps, count each call and report through NoteQuery whether the engine lock was held at
 * the time. Tests fill the public members before driving the engine, then read the counters and
 * records afterwards.
 */
#include "engine/testing/calculation_engine.h"

#include <utility>

namespace engine_testing {

using engine::Text;

CalculationEngine::CalculationEngine() {
  BaseCallbacks callbacks;
  // The log level is ignored, and only the text is kept.
  callbacks.log = [this](int, const char* text) { logLines.emplace_back(text); };
  callbacks.refused = [this](const std::string& text) { refusals.push_back(text); };
  callbacks.quoteLastPrice = [this](std::string_view exchange, std::string_view contract, double& price) {
    ++quoteAsks;
    // This records whether other threads could take the lock at the moment of each quote ask, so a
    // test can check that quotes are read outside the lock.
    lockFreeDuringQuote = LockFreeForOtherThreads();
    // The key joins the exchange and the contract with a comma, as in "X,cu2609". On a miss the
    // callback returns false and leaves `price` untouched.
    const auto quote = quotes.find(std::string(exchange) + "," + std::string(contract));
    if (quote == quotes.end()) return false;
    price = quote->second;
    return true;
  };
  InstallBaseCallbacks(std::move(callbacks));
  SetLoginTexts({.tradingDate = std::string(kToday)});
}

void CalculationEngine::NoteQuery() {
  // The back end may take long to answer, and every other thread would wait
  // for the tables meanwhile.
  EXPECT_FALSE(lock_.HeldByThisThread()) << "a query to the back end with the engine's lock held";
  // The bool adds 0 or 1, so a query made while other threads are locked out is counted even after
  // the expectation has failed.
  backEndQueriesUnderLock += !LockFreeForOtherThreads();
}

engine::LegList CalculationEngine::Close(const engine::ClosingTrade& trade, std::string_view openClose) {
  engine::LegList legs;
  // CloseByStrategy fills `legs` in place. The strategy depends only on the trade's exchange code
  // and `openClose`.
  CloseByStrategy(CloseStrategyOf(trade.exchangeCode, openClose), legs, trade);
  return legs;
}

void CalculationEngine::NotifyTableChange(const engine::TableChangeRecord& record) {
  // The summary count is read at the moment of notification, so a test can tell whether the
  // summary table had already changed when the GUI was told.
  notified.push_back({record, TableAt(engine::Table::kPositionSummary).GetCount()});
}

bool CalculationEngine::QueryFeeRate(std::string_view exchange, std::string_view seat, std::string_view contract,
                                     std::string_view customer, engine::FeeRateRow& row) {
  ++feeRateQueries;
  NoteQuery();
  // The first row matching all four keys wins. A miss returns false and leaves `row` unchanged.
  for (const engine::FeeRateRow& rates : backEndFeeRates) {
    if (Text(rates.szExchangeCode) == exchange && Text(rates.szSeatCode) == seat &&
        Text(rates.szContractCode) == contract && Text(rates.szTradeAccount) == customer) {
      row = rates;
      return true;
    }
  }
  return false;
}

bool CalculationEngine::QueryOptionParams(std::string_view exchange, std::string_view, std::string_view contract,
                                          std::string_view, engine::OptionParamsRow& row) {
  ++optionParamQueries;
  NoteQuery();
  // The option kind and the customer are ignored, so rows are matched by exchange and contract
  // alone.
  for (const engine::OptionParamsRow& params : backEndOptionParams) {
    if (Text(params.szExchangeCode) == exchange && Text(params.szContractCode) == contract) {
      row = params;
      return true;
    }
  }
  return false;
}

bool CalculationEngine::QueryLastPrice(std::string_view contracts, std::string& answer) {
  lastPriceQueries.emplace_back(contracts);
  NoteQuery();
  // When set, `lastPrices` takes precedence over the map entirely. Otherwise the map is keyed by
  // the exact contract list text the engine asks with.
  if (lastPrices) {
    const std::optional<std::string> prices = lastPrices(contracts);
    if (prices) answer = *prices;
    return prices.has_value();
  }
  const auto found = backEndLastPrices.find(std::string(contracts));
  if (found == backEndLastPrices.end()) return false;
  answer = found->second;
  return true;
}

void CalculationEngine::UpsertExercisableQuantity(const engine::PositionSummaryRow* position) {
  // `position` is dereferenced, so it must not be null. Only the contract code is recorded.
  exercisableUpdates.emplace_back(Text(position->szContractCode));
}

void AddCombinationPosition(OpenEngine& engine) {
  struct LegOpened {
    std::string_view legNumber, dealNo, contract, buySell, price, margin;
  };
  for (const LegOpened& leg :
       {LegOpened{"1", "11", "cu2609", "0", "3000", "6000.00"}, LegOpened{"2", "12", "cu2612", "1", "3100", "0.00"}}) {
    engine.Add(engine::Table::kPositionDetails, Detail({.openDate = kToday,
                                                        .dealNo = leg.dealNo,
                                                        .buySell = leg.buySell,
                                                        .lots = "2",
                                                        .price = leg.price,
                                                        .margin = leg.margin,
                                                        .kind = "0",
                                                        .contract = leg.contract}));
    engine.Add(engine::Table::kCombinationDetails, Leg({.openDate = kToday,
                                                        .kind = "0",
                                                        .legNumber = leg.legNumber,
                                                        .combinationNo = "S9",
                                                        .dealNo = leg.dealNo,
                                                        .contract = leg.contract,
                                                        .lots = "2",
                                                        .strategy = "SPD"}));
  }
}

engine::ClosingTrade Closing(std::string_view buySell, int lots, std::string_view contract) {
  return {.account = kAccount,
          .exchangeCode = kExchange,
          .seatCode = kSeat,
          .tradeCode = kTradeCode,
          .contractCode = contract,
          .buySell = buySell,
          .hedge = "0",
          .lots = lots};
}

engine::PositionKey Position(std::string_view buySell, std::string_view contract) {
  return {.account = std::string(kAccount),
          .exchangeCode = std::string(kExchange),
          .seatCode = std::string(kSeat),
          .tradeCode = std::string(kTradeCode),
          .contractCode = std::string(contract),
          .hedge = "0",
          .buySell = std::string(buySell)};
}

}  // namespace engine_testing
