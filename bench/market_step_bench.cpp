// One step of the simulated back end's market, which moves every listed
// contract whether or not anybody watches (the options priced at their
// underlyings' new prices), over the demo data and over a data set of ten
// times as many contracts: a step must stay well inside the half second
// between steps, and must not hold up the feed's lock, which every quote
// query of the back end waits for. And the whole step of the back end: the
// market, then its working orders matched against it, with a resting order
// on every contract.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "figures.h"
#include "floor/account_book.h"
#include "floor/market.h"
#include "floor/quote_feed.h"
#include "floor/trading_floor.h"
#include "simbackend/backend_data.h"

namespace {

// A step over this many contracts or more carries the target.
constexpr std::size_t kTargetContracts = 1500;
constexpr double kTargetMicroseconds = 1000;

// The demo data with its contracts listed `copies` times over, each copy's
// codes (and the underlyings its options name) marked with its number, at
// the rates of the contract it copies.
bool LoadCopies(int copies, simbackend::BackendData& data, std::string& error) {
  if (!simbackend::LoadBackendData(simbackend::DefaultDataFolder(), data, error)) return false;
  const std::vector<simbackend::Contract> listed = data.contracts;
  const std::vector<simbackend::ContractRates> rates = data.rates;
  for (int copy = 1; copy < copies; ++copy) {
    const std::string mark = "x" + std::to_string(copy);
    for (simbackend::Contract contract : listed) {
      contract.code += mark;
      if (!contract.underlying.empty()) contract.underlying += mark;
      data.contracts.push_back(std::move(contract));
    }
    data.rates.insert(data.rates.end(), rates.begin(), rates.end());
  }
  return true;
}

void BM_MarketStep(benchmark::State& state) {
  simbackend::BackendData data;
  std::string error;
  if (!LoadCopies(static_cast<int>(state.range(0)), data, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  simbackend::Market market(data, 20261210);
  std::chrono::duration<double, std::micro> spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    market.Step();
    spent += std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(market.QuoteOf(data.contracts.size() - 1).last);
  }
  const std::size_t contracts = data.contracts.size();
  state.counters["contracts"] = static_cast<double>(contracts);
  const double microseconds = spent.count() / static_cast<double>(state.iterations());
  bench::ReportFigure(state, microseconds, "us/step", contracts >= kTargetContracts ? kTargetMicroseconds : 0,
                      bench::Better::kLower);
}

BENCHMARK(BM_MarketStep)->ArgName("copies")->Arg(1)->Arg(10);

// A buy of one lot at the contract's lower limit, which rests: the market
// never trades below it.
simbackend::TradingFloor::OrderRequest RestingBuy(const simbackend::BackendData& data, std::size_t contract,
                                                  const std::string& customer) {
  simbackend::TradingFloor::OrderRequest request;
  request.customer = customer;
  request.contract = contract;
  request.buySell = "0";
  request.openClose = "0";
  request.hedge = "0";
  request.lots = 1;
  request.price = data.contracts[contract].lowerLimit;
  for (const simbackend::TradeCode& code : data.tradeCodes)
    if (code.customer == customer && code.exchange == data.contracts[contract].exchange && code.Takes("0")) {
      request.tradeCode = code.code;
      request.seat = code.seat;
      break;
    }
  return request;
}

void BM_BackEndStep(benchmark::State& state) {
  simbackend::BackendData data;
  std::string error;
  if (!LoadCopies(static_cast<int>(state.range(0)), data, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string customer = "10001";
  // Money enough for an order on every contract.
  for (simbackend::Account& account : data.accounts)
    if (account.customer == customer) account.yesterdayBalance = std::int64_t{1} << 50;
  simbackend::QuoteFeed feed(data, 20261210, std::chrono::milliseconds(0));
  const simbackend::AccountBook accounts(data);
  simbackend::TradingFloor floor(data, "20261210", feed, accounts, simbackend::FillBehaviour{}, {});
  feed.SetStepListener([&] { floor.MatchMarket(); });
  for (std::size_t contract = 0; contract < data.contracts.size(); ++contract) {
    simbackend::BookOrder entered;
    simbackend::OrderProgress progress;
    if (const auto refused = floor.Enter(RestingBuy(data, contract, customer), entered, progress)) {
      state.SkipWithError(refused->text.c_str());
      return;
    }
    floor.Take(customer, entered.order.number);
  }
  std::chrono::duration<double, std::micro> spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    feed.Advance();
    spent += std::chrono::steady_clock::now() - start;
  }
  const std::size_t contracts = data.contracts.size();
  state.counters["contracts"] = static_cast<double>(contracts);
  state.counters["working"] = static_cast<double>(floor.WorkingOrders(*data.FindAccount(customer)).size());
  const double microseconds = spent.count() / static_cast<double>(state.iterations());
  bench::ReportFigure(state, microseconds, "us/step", contracts >= kTargetContracts ? kTargetMicroseconds : 0,
                      bench::Better::kLower);
}

BENCHMARK(BM_BackEndStep)->ArgName("copies")->Arg(1)->Arg(10);

}  // namespace
