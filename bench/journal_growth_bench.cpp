// The day's journal over an hour of market with one terminal logged in and
// following 40 contracts, the back end as the program runs it (its journal
// synced, its prices kept at every step): the journal holds the day's
// changes only, so the market grows it by at most 64 KiB an hour (the fills
// of the demo's orders that the market meets); its prices are kept beside it
// in a file the size of the market. The price file's size and the cost of a
// step, prices kept, are reported beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend_client.h"
#include "figures.h"
#include "platform/separated_fields.h"
#include "platform/testing/temporary_folder.h"
#include "simbackend/backend_data.h"
#include "simbackend/field_line.h"
#include "simbackend/server.h"

namespace {

constexpr double kTargetKibibytesPerHour = 64;
constexpr double kStepsPerHour = 3600 / 0.5;
constexpr std::size_t kFollowed = 40;

// An hour of steps, or a tenth of one for the quick check.
std::size_t Steps() { return static_cast<std::size_t>(bench::Quick() ? kStepsPerHour / 10 : kStepsPerHour); }

// A terminal logged in as the demo customer that follows the first
// contracts of the list and reads whatever comes, as long as it is open.
class Terminal {
 public:
  Terminal(std::uint16_t port, const simbackend::BackendData& data) : wire_(port) {
    following_ = wire_.Connected() && Field(wire_.TradingLogin("10001", "111111", "127.0.0.1"), 4) == "Y";
    if (!following_) return;
    std::string followed;
    for (std::size_t contract = 0; contract < kFollowed && contract < data.contracts.size(); ++contract) {
      followed += data.ExchangeOf(data.contracts[contract]).id;
      followed += ',';
      followed += data.contracts[contract].code;
      followed += ';';
    }
    const std::string subscribed = wire_.Call(simbackend::FieldLine()
                                                  .AddAll({"R", bench::BackEndClient::kMachine, "2", "5450", "",
                                                           "Pellora", "10001", "111111", followed, "-1", "3", "1"})
                                                  .Text());
    following_ = Field(subscribed, 4) == "Y";
    reader_ = std::thread([this] { wire_.ReadToTheEnd(); });
  }
  ~Terminal() {
    wire_.Shutdown();
    if (reader_.joinable()) reader_.join();
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether it logged in and follows its contracts.
  bool Following() const { return following_; }

 private:
  static std::string Field(std::string_view line, int n) { return platform::FieldValue(line, n); }

  bench::BackEndClient wire_;
  bool following_ = false;
  std::thread reader_;
};

void BM_JournalOverAnHourOfMarket(benchmark::State& state) {
  simbackend::BackendData data;
  std::string error;
  if (!simbackend::LoadBackendData(simbackend::DefaultDataFolder(), data, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double journalGrowth = 0;
  double priceFile = 0;
  std::chrono::duration<double, std::micro> stepping{0};
  std::size_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const platform_testing::TemporaryFolder day("journal-growth");
    simbackend::ServerOptions options;
    options.quoteInterval = std::chrono::milliseconds(0);
    options.journalFolder = day.Path();
    const std::unique_ptr<simbackend::Server> server = simbackend::Server::Start(options, error);
    if (!server) {
      state.SkipWithError(error.c_str());
      return;
    }
    const Terminal terminal(server->Port(), data);
    if (!terminal.Following()) {
      state.SkipWithError("the terminal cannot log in and follow its contracts");
      return;
    }
    // The login was answered, so it is in the journal before its size is taken.
    const std::string journal = day.Path() + "/day-" + server->TradingDay() + ".journal";
    const auto before = std::filesystem::file_size(journal);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t step = 0; step < Steps(); ++step) server->AdvanceQuotes();
    stepping += std::chrono::steady_clock::now() - start;
    steps += Steps();
    state.PauseTiming();
    journalGrowth += static_cast<double>(std::filesystem::file_size(journal) - before);
    priceFile =
        static_cast<double>(std::filesystem::file_size(day.Path() + "/day-" + server->TradingDay() + ".prices"));
    state.ResumeTiming();
  }
  const double hours = static_cast<double>(steps) / kStepsPerHour;
  state.counters["price file KiB"] = priceFile / 1024;
  state.counters["us/step"] = stepping.count() / static_cast<double>(steps);
  bench::ReportFigure(state, journalGrowth / 1024 / hours, "KiB/h", kTargetKibibytesPerHour, bench::Better::kLower);
}

BENCHMARK(BM_JournalOverAnHourOfMarket)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
