// The output pane shown on the offscreen platform, already holding as many
// lines as it keeps: the GUI thread's time to take one tick's burst of
// 10,000 lines (a storm of fills) into it, laid out and painted, and the
// time of an ordinary tick of a few lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "figures.h"
#include "gui_thread.h"
#include "shell/views/output_pane.h"

namespace {

using Clock = bench::ThreadClock;

std::vector<shell::OutputLine> Lines(int count, int first) {
  std::vector<shell::OutputLine> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = first; i < first + count; ++i) {
    lines.push_back({"20261212 09:30:01 > 委托单：" + std::to_string(100000 + i) +
                         "|委托1手,本次成交1手,共成交1手|cu2701|买入|开仓|投机|76000[S001]",
                     2});
  }
  return lines;
}

struct ShownPane {
  ShownPane() {
    pane.resize(1200, 200);
    pane.show();
    pane.Append(Lines(static_cast<int>(shell::kOutputPaneMax), 0));
    Settle();
  }
  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
  std::unique_ptr<QApplication> application = bench::MakeOffscreenApplication();  // before any window
  shell::COutputViewBar pane;
};

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The time of one tick that takes the burst: within the 100 ms between
// ticks, the window stays answering.
void Burst(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ShownPane shown;
  int next = static_cast<int>(shell::kOutputPaneMax);
  double total = 0;
  for (auto _ : state) {
    const std::vector<shell::OutputLine> burst = Lines(count, next);
    next += count;
    const auto start = Clock::now();
    shown.pane.Append(burst);
    ShownPane::Settle();
    total += Milliseconds(Clock::now() - start);
  }
  bench::ReportFigure(state, total / static_cast<double>(state.iterations()), "ms/burst", 100, bench::Better::kLower);
}

// An ordinary tick of a few lines into the full pane.
void Tick(benchmark::State& state) {
  ShownPane shown;
  int next = static_cast<int>(shell::kOutputPaneMax);
  double total = 0;
  for (auto _ : state) {
    const std::vector<shell::OutputLine> lines = Lines(5, next);
    next += 5;
    const auto start = Clock::now();
    shown.pane.Append(lines);
    ShownPane::Settle();
    total += Milliseconds(Clock::now() - start);
  }
  bench::ReportFigure(state, total / static_cast<double>(state.iterations()), "ms/tick", 5, bench::Better::kLower);
}

BENCHMARK(Burst)
    ->Name("OutputPane/burst_in_one_tick")
    ->ArgName("lines")
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Quick() ? 1 : 10);
BENCHMARK(Tick)
    ->Name("OutputPane/tick_of_five_lines")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Quick() ? 5 : 200);

}  // namespace
