// One fill at a time through the path of a real push (the receive callback,
// the result queue, the GUI thread's pump, the engine: the order's state, the
// trade, the positions, the margins, fees and funds, the change records),
// for accounts of growing size: the time per fill should not grow with them,
// and no single fill should pause the GUI thread. The accounts grow by
// position details with orders, by working orders, by option positions each
// in a summary row of its own, and by positions one per contract and side,
// each filled once by an order of its own; and beside as many option
// positions, fills open a position that has no summary row yet and close it
// out again, so that its row comes and goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "figures.h"
#include "push_pipeline.h"
#include "thread_clock.h"

namespace {

using push_bench::Clock;
using push_bench::Pipeline;

// The sizes the per-fill target holds at: a fill must not grow with the account.
constexpr int kTargetSizes[] = {10000, 100000};
constexpr double kTargetMicroseconds = 3.0;
// Nor does a single fill hold up the GUI thread longer than this, the first
// close of a position of many details included.
constexpr double kPauseTargetMilliseconds = 1.0;
// A fill beside 10,000 option positions, each a summary row of its own, may
// cost at most this much more than one beside 10.
constexpr int kFewOptionPositions = 10;
constexpr int kManyOptionPositions = 10000;
constexpr double kTargetGrowth = 1.3;

// Every run books the same number of fills, so that the trades they add
// weigh alike at every size; fewer for the largest account, whose fills are
// slow, and a few for the quick check.
benchmark::IterationCount FillsFor(int size) {
  if (bench::Quick()) return 20;
  return size >= 100000 ? 200 : 2000;
}

// One fill after another on one clock: the time they took, and the longest.
template <typename FillClock>
struct FillTimes {
  typename FillClock::duration spent{};
  typename FillClock::duration longest{};
  std::size_t fills = 0;
};

// The next fill of the load's stream: the paired positions' orders one
// after another where the account has them, else the two working orders'
// fills in turn.
std::vector<std::string> NextFillOf(const push_bench::AccountLoad& load, push_bench::PushLines& lines) {
  if (load.pairedPositions > 0) return {lines.NextPairedFill()};
  return lines.NextFill(false);
}

// What the path had told before the fills: the engine's load may ask the
// back end (for the exercisable lots of the options held), the fills may not.
struct Told {
  std::size_t tableChanges;
  std::size_t failedSends;
};

Told TellingSoFar(const Pipeline& pipeline) { return {pipeline.Counter().TableChanges(), pipeline.FailedSends()}; }

// Each fill changes at least its trade, its order and the funds, and tells
// the output pane.
bool AllArrived(const Pipeline& pipeline, std::size_t fills, const Told& before) {
  return pipeline.Counter().OutputLines() == fills &&
         pipeline.Counter().TableChanges() - before.tableChanges >= 3 * fills &&
         pipeline.FailedSends() == before.failedSends;
}

constexpr const char* kAstray =
    "a fill did not reach the output pane and the views, or made the engine ask the back end";

// Books the run's fills into an account of `load`; false, with the run
// marked failed, when one went astray.
template <typename FillClock>
bool BookFills(benchmark::State& state, const push_bench::AccountLoad& load, FillTimes<FillClock>& times) {
  Pipeline pipeline(load);
  push_bench::PushLines lines(push_bench::kDefaultWatchedContracts, load);
  const Told before = TellingSoFar(pipeline);
  for (auto _ : state) {
    const std::vector<std::string> fill = NextFillOf(load, lines);
    const typename FillClock::time_point start = FillClock::now();
    Pipeline::Receive(fill);
    pipeline.PumpTick();
    const typename FillClock::duration took = FillClock::now() - start;
    times.spent += took;
    times.longest = std::max(times.longest, took);
    ++times.fills;
  }
  if (!AllArrived(pipeline, times.fills, before)) {
    state.SkipWithError(kAstray);
    return false;
  }
  return true;
}

// The median time of `fills` fills into an account of `load`, in
// microseconds; nothing when one went astray.
std::optional<double> MedianFill(const push_bench::AccountLoad& load, int fills) {
  Pipeline pipeline(load);
  push_bench::PushLines lines(push_bench::kDefaultWatchedContracts, load);
  const Told before = TellingSoFar(pipeline);
  std::vector<double> took;
  took.reserve(static_cast<std::size_t>(fills));
  while (took.size() < static_cast<std::size_t>(fills)) {
    const std::vector<std::string> fill = NextFillOf(load, lines);
    const Clock::time_point start = Clock::now();
    Pipeline::Receive(fill);
    pipeline.PumpTick();
    took.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (!AllArrived(pipeline, took.size(), before)) return std::nullopt;
  const auto middle = took.begin() + static_cast<std::ptrdiff_t>(took.size() / 2);
  std::ranges::nth_element(took, middle);
  return *middle;
}

bool Targeted(int size) { return std::ranges::find(kTargetSizes, size) != std::end(kTargetSizes); }

void TimePerFill(benchmark::State& state, const push_bench::AccountLoad& load, int size) {
  FillTimes<Clock> times;
  if (!BookFills(state, load, times)) return;
  const double microseconds =
      std::chrono::duration<double, std::micro>(times.spent).count() / static_cast<double>(times.fills);
  bench::ReportFigure(state, microseconds, "us/fill", Targeted(size) ? kTargetMicroseconds : 0, bench::Better::kLower);
}

// On the thread's own clock: a pause of the fill's own work, not of other
// programs holding the core. Reading it is a system call, which would weigh
// on the fills timed around it, so the mean is taken on the other clock.
void LongestFill(benchmark::State& state, const push_bench::AccountLoad& load, int size) {
  FillTimes<bench::ThreadClock> times;
  if (!BookFills(state, load, times)) return;
  const double milliseconds = std::chrono::duration<double, std::milli>(times.longest).count();
  bench::ReportFigure(state, milliseconds, "ms", Targeted(size) ? kPauseTargetMilliseconds : 0, bench::Better::kLower);
}

// Open position details and the day's finished orders, as many of each.
push_bench::AccountLoad WithPositionsAndOrders(int size) {
  return {.positionDetails = size, .finishedOrders = size, .restingOrders = 0};
}

// Working orders, nothing filled yet, beside a small account.
push_bench::AccountLoad WithRestingOrders(int size) {
  return {.positionDetails = 100, .finishedOrders = 100, .restingOrders = size};
}

// Option positions, each a summary row of its own, beside a small account;
// the fills buy and sell back one of the options.
push_bench::AccountLoad WithOptionPositions(int size) {
  return {.positionDetails = 100, .finishedOrders = 100, .optionPositions = size, .fillsAnOption = true};
}

// Option positions, each a summary row of its own, and no position of the
// futures contract the fills trade: each opening fill makes its position's
// row, and each closing fill takes it out again.
push_bench::AccountLoad WithNewPositions(int size) {
  return {.positionDetails = 0, .finishedOrders = 100, .optionPositions = size};
}

// The shape of the stream a public trading platform's core is measured on:
// positions one per contract and side, each filled once by an order of its
// own.
push_bench::AccountLoad InPeerShape(int size) { return {.pairedPositions = size}; }

// The median fill beside many option positions against the one beside a
// few, measured one after the other in the same run.
void OptionPositionsGrowth(benchmark::State& state) {
  const int fills = static_cast<int>(FillsFor(kManyOptionPositions));
  double growth = 0;
  for (auto _ : state) {
    const std::optional<double> few = MedianFill(WithOptionPositions(kFewOptionPositions), fills);
    const std::optional<double> many = MedianFill(WithOptionPositions(kManyOptionPositions), fills);
    if (!few || !many) {
      state.SkipWithError(kAstray);
      return;
    }
    growth = *many / *few;
  }
  bench::ReportFigure(state, growth, "times", kTargetGrowth, bench::Better::kLower);
}

using Figure = void (*)(benchmark::State&, const push_bench::AccountLoad&, int);

// One benchmark per size, so that each books its own number of fills.
void RegisterSizes(const std::string& name, Figure figure, push_bench::AccountLoad (*load)(int),
                   const std::vector<int>& sizes) {
  for (int size : sizes) {
    benchmark::RegisterBenchmark((name + "/" + std::to_string(size)).c_str(),
                                 [figure, load, size](benchmark::State& state) { figure(state, load(size), size); })
        ->Iterations(FillsFor(size))
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  if (bench::Quick()) {
    RegisterSizes("FillWithPositionsAndOrders", TimePerFill, WithPositionsAndOrders, {100});
    RegisterSizes("FillWithRestingOrders", TimePerFill, WithRestingOrders, {100});
    RegisterSizes("FillWithOptionPositions", TimePerFill, WithOptionPositions, {10});
    RegisterSizes("FillInPeerShape", TimePerFill, InPeerShape, {100});
    RegisterSizes("FillOpeningNewPositions", TimePerFill, WithNewPositions, {10});
    RegisterSizes("LongestFill", LongestFill, WithPositionsAndOrders, {100});
  } else {
    RegisterSizes("FillWithPositionsAndOrders", TimePerFill, WithPositionsAndOrders, {100, 1000, 10000, 100000});
    RegisterSizes("FillWithRestingOrders", TimePerFill, WithRestingOrders, {100, 1000, 10000});
    RegisterSizes("FillWithOptionPositions", TimePerFill, WithOptionPositions, {10, 100, 1000, 10000});
    RegisterSizes("FillInPeerShape", TimePerFill, InPeerShape, {10000});
    RegisterSizes("FillOpeningNewPositions", TimePerFill, WithNewPositions, {10, 10000});
    RegisterSizes("LongestFill", LongestFill, WithPositionsAndOrders, {10000, 100000});
    benchmark::RegisterBenchmark("FillGrowthWithOptionPositions/10000vs10", OptionPositionsGrowth)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
