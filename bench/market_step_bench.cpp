// One step of the simulated back end's market, which moves every listed
// contract whether or not anybody watches (the options priced at their
// underlyings' new prices), over the demo data and over a data set of ten
// times as many contracts: a step must stay well inside the half second
// between steps, and must not hold up the feed's lock, which every quote
// query of the back end waits for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "figures.h"
#include "market.h"
#include "simbackend/backend_data.h"

namespace {

// A step over this many contracts or more carries the target.
constexpr std::size_t kTargetContracts = 1500;
constexpr double kTargetMicroseconds = 1000;

// The demo data with its contracts listed `copies` times over, each copy's
// codes (and the underlyings its options name) marked with its number.
bool LoadCopies(int copies, simbackend::BackendData& data, std::string& error) {
  if (!simbackend::LoadBackendData(simbackend::DefaultDataFolder(), data, error)) return false;
  const std::vector<simbackend::Contract> listed = data.contracts;
  for (int copy = 1; copy < copies; ++copy) {
    const std::string mark = "x" + std::to_string(copy);
    for (simbackend::Contract contract : listed) {
      contract.code += mark;
      if (!contract.underlying.empty()) contract.underlying += mark;
      data.contracts.push_back(std::move(contract));
    }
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

}  // namespace
