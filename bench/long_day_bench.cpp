// A long trading day at the simulated back end, run as the program that the
// terminal talks to: four clients of the demo account place orders and
// cancel them over loopback, 200,000 operations in all, each waiting for its
// answer, every change journalled and synced before it is answered. An
// exchange's cost per order does not grow with the day: the last 10,000
// operations may cost at most 1.5 times the first 10,000 of the same run,
// and every 10,000 answer within 10 ms at the 99th percentile. Then the back
// end starts again on the day's journal, which it replays: within 2 s, and
// within 150 MB at its peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend_client.h"
#include "figures.h"
#include "platform/separated_fields.h"
#include "simbackend/field_line.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 4;
constexpr const char* kCustomer = "10001";
constexpr const char* kPassword = "111111";
// A buy of cu2701 at its lower limit rests all day: the market never trades below it.
constexpr const char* kExchange = "sfe";
constexpr const char* kContract = "cu2701";
constexpr const char* kOrderSeat = "S001";

constexpr double kTargetCostRatio = 1.5;
constexpr double kTargetP99Milliseconds = 10;
constexpr double kTargetRestartSeconds = 2;
constexpr double kTargetRestartMegabytes = 150;

// The day's operations and the window of its first and last: the full day,
// or a small one for the quick check.
std::size_t Operations() { return bench::Quick() ? 2'000 : 200'000; }
std::size_t Window() { return bench::Quick() ? 500 : 10'000; }
// A back end that slows down with the day ends it early: the clients start
// no operation after this long, and the figures are those of the day so far.
constexpr auto kDayBound = std::chrono::minutes(10);

// The back end running now, ended with the benchmark when it fails.
pid_t runningBackEnd = -1;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "long_day_bench: %s\n", message.c_str());
  if (runningBackEnd > 0) ::kill(runningBackEnd, SIGKILL);
  std::exit(1);
}

// The simbackend program built beside this benchmark, started on a data
// folder of its own; its output is read all along, so that it never waits
// on it.
class BackEnd {
 public:
  explicit BackEnd(const std::string& dataFolder) {
    std::vector<std::string> arguments = {ProgramPath(), "--port", "0", "--data", dataFolder};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) Fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // It takes no commands.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!spawned) Fail("cannot start " + arguments[0]);
    runningBackEnd = pid_;
    reader_ = std::thread([this, descriptor = out[0]] { Read(descriptor); });
  }

  ~BackEnd() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    runningBackEnd = -1;
    reader_.join();
  }
  BackEnd(const BackEnd&) = delete;
  BackEnd& operator=(const BackEnd&) = delete;

  // Waits until it listens; its port.
  std::uint16_t Port() {
    std::unique_lock lock(mutex_);
    if (!said_.wait_for(lock, std::chrono::minutes(10), [&] { return port_ != 0 || ended_; }) || port_ == 0)
      Fail("the back end did not start");
    return port_;
  }

  // Its memory now, and the most it held, in megabytes.
  double ResidentMegabytes() const { return StatusMegabytes("VmRSS:"); }
  double PeakMegabytes() const { return StatusMegabytes("VmHWM:"); }

 private:
  static std::string ProgramPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../simbackend/simbackend").string();
  }

  void Read(int descriptor) {
    constexpr std::string_view kListening = "simbackend listening on 127.0.0.1:";
    std::string output;
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count <= 0) break;
      output.append(buffer, static_cast<std::size_t>(count));
      for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n')) {
        const std::string line = output.substr(0, end);
        output.erase(0, end + 1);
        if (line.starts_with(kListening)) {
          std::lock_guard lock(mutex_);
          port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + kListening.size()));
          said_.notify_all();
        }
      }
    }
    ::close(descriptor);
    std::lock_guard lock(mutex_);
    ended_ = true;
    said_.notify_all();
  }

  double StatusMegabytes(const std::string& key) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with(key)) return std::atof(line.c_str() + key.size()) / 1024;
    return 0;
  }

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;  // guards port_ and ended_
  std::condition_variable said_;
  std::uint16_t port_ = 0;
  bool ended_ = false;
};

// A client of the demo account on the wire as the terminal's transport is.
class Client {
 public:
  Client(std::uint16_t port, int number) : wire_(port), number_(number) {
    if (!wire_.Connected()) Fail("cannot connect");
    if (Field(wire_.TradingLogin(kCustomer, kPassword, "192.168.1.20"), 4) != "Y") Fail("the login was refused");
  }

  // A business request of the demo account.
  std::string Call(int function, const std::vector<std::string>& parameters) {
    std::vector<std::string> fields = {"R",
                                       bench::BackEndClient::kMachine,
                                       std::to_string(++requests_ * kClients + number_),
                                       std::to_string(function),
                                       "",
                                       "Pellora",
                                       kCustomer,
                                       kPassword};
    fields.insert(fields.end(), parameters.begin(), parameters.end());
    std::string answer = wire_.Call(simbackend::FieldLine().AddAll(fields).Text());
    if (answer.empty()) Fail("the back end closed the connection or sent a broken frame");
    return answer;
  }

  static std::string Field(std::string_view line, std::size_t n) {
    return platform::FieldValue(line, static_cast<int>(n));
  }

 private:
  bench::BackEndClient wire_;
  const int number_;
  int requests_ = 0;
};

// An operation as its client saw it: when its answer came, and how long it took.
struct Operation {
  Clock::time_point answered;
  double milliseconds = 0;
};

// Places a resting order and cancels it, again and again, while the day's
// pairs last (the clients draw them, so that all of them work to the end of
// the day) and until `end`.
std::vector<Operation> PlaceAndCancel(Client& client, std::atomic<std::size_t>& pairsLeft, Clock::time_point end,
                                      const std::string& lowerLimit) {
  std::vector<Operation> operations;
  const auto timed = [&](int function, const std::vector<std::string>& parameters) {
    const Clock::time_point sent = Clock::now();
    std::string answer = client.Call(function, parameters);
    const Clock::time_point answered = Clock::now();
    if (Client::Field(answer, 4) != "Y") Fail("refused: " + answer);
    operations.push_back({answered, std::chrono::duration<double, std::milli>(answered - sent).count()});
    return answer;
  };
  const auto drawn = [&] {
    std::size_t left = pairsLeft;
    while (left > 0 && !pairsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
  };
  while (Clock::now() < end && drawn()) {
    const std::string order =
        timed(5011, {kExchange, kContract, "0", "0", "0", "1", lowerLimit, "", "", "0", "0", "", "", "", "", "A"});
    timed(5012, {"", "", "", "", "", "", "", Client::Field(order, 5), "", "", kOrderSeat, kOrderSeat});
  }
  return operations;
}

struct WindowFigures {
  double seconds = 0;  // from the answer before the window's first to its last
  double rate = 0;     // operations a second
  double p50 = 0;
  double p99 = 0;
};

// The operations [first, first + count) in the order their answers came;
// the window's time starts at `before`.
WindowFigures FiguresOf(const std::vector<Operation>& operations, std::size_t first, std::size_t count,
                        Clock::time_point before) {
  WindowFigures figures;
  figures.seconds = std::chrono::duration<double>(operations[first + count - 1].answered - before).count();
  figures.rate = static_cast<double>(count) / figures.seconds;
  std::vector<double> latencies;
  for (std::size_t at = first; at < first + count; ++at) latencies.push_back(operations[at].milliseconds);
  std::sort(latencies.begin(), latencies.end());
  figures.p50 = latencies[count / 2];
  figures.p99 = latencies[count * 99 / 100];
  return figures;
}

struct DayFigures {
  WindowFigures first;
  WindowFigures last;
  std::size_t operations = 0;
  double worstP99 = 0;  // of every window of the day
  double startMegabytes = 0;
  double endMegabytes = 0;
  double journalMegabytes = 0;
  double restartSeconds = 0;
  double restartMegabytes = 0;
};

double JournalMegabytes(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".journal") bytes += entry.file_size();
  return static_cast<double>(bytes) / (1024 * 1024);
}

// Where the day is kept: $TMPDIR when set, else a memory file system where
// there is one, so that the figures are the back end's own and not those
// of a disk that other programs share (each change is still synced before
// its answer).
std::filesystem::path TemporaryFolder() {
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The shipped data folder, with money enough in the demo account for the
// orders of every client at once.
std::filesystem::path DataFolder() {
  const std::filesystem::path folder = TemporaryFolder() / ("long-day-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::copy(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../simbackend/data", folder);
  const std::filesystem::path accounts = folder / "accounts.txt";
  std::string text;
  {
    std::ifstream in(accounts, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string funds = std::string("\nfunds|") + kCustomer + "|";
  const std::size_t at = text.find(funds);
  if (at == std::string::npos) Fail("no funds of the demo account in " + accounts.string());
  const std::size_t balance = at + funds.size();
  text.replace(balance, text.find('|', balance) - balance, "100000000.00");
  std::ofstream(accounts, std::ios::binary | std::ios::trunc) << text;
  return folder;
}

DayFigures RunDay() {
  const std::filesystem::path folder = DataFolder();
  DayFigures figures;
  std::vector<Operation> operations;
  {
    BackEnd backEnd(folder.string());
    const std::uint16_t port = backEnd.Port();
    std::vector<std::unique_ptr<Client>> clients;
    for (int number = 0; number < kClients; ++number) clients.push_back(std::make_unique<Client>(port, number));
    const std::string quote = clients[0]->Call(5007, {kExchange, kContract});
    const std::string lowerLimit = Client::Field(quote, 22);
    if (lowerLimit.empty()) Fail("no quote: " + quote);
    figures.startMegabytes = backEnd.ResidentMegabytes();
    std::atomic<std::size_t> pairsLeft = Operations() / 2;
    std::vector<std::vector<Operation>> done(kClients);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int number = 0; number < kClients; ++number)
      threads.emplace_back(
          [&, number] { done[number] = PlaceAndCancel(*clients[number], pairsLeft, start + kDayBound, lowerLimit); });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<Operation>& some : done) operations.insert(operations.end(), some.begin(), some.end());
    std::sort(operations.begin(), operations.end(),
              [](const Operation& a, const Operation& b) { return a.answered < b.answered; });
    const std::size_t window = Window();
    figures.operations = operations.size();
    if (operations.size() < 2 * window) Fail("the day ended before two windows of operations were done");
    figures.first = FiguresOf(operations, 0, window, start);
    figures.last =
        FiguresOf(operations, operations.size() - window, window, operations[operations.size() - window - 1].answered);
    for (std::size_t first = 0; first + window <= operations.size(); first += window)
      figures.worstP99 = std::max(figures.worstP99, FiguresOf(operations, first, window, start).p99);
    figures.endMegabytes = backEnd.ResidentMegabytes();
  }
  figures.journalMegabytes = JournalMegabytes(folder);
  {
    const Clock::time_point start = Clock::now();
    BackEnd backEnd(folder.string());
    backEnd.Port();
    figures.restartSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.restartMegabytes = backEnd.PeakMegabytes();
  }
  std::filesystem::remove_all(folder);
  return figures;
}

// The day runs once; each figure is a benchmark of its own that reports it.
const DayFigures& TheDay() {
  static const DayFigures figures = RunDay();
  return figures;
}

struct Figure {
  const char* name;
  const char* unit;
  double (*measured)(const DayFigures&);
  double target;  // 0: kept without one
  bench::Better better = bench::Better::kLower;
};

const Figure kFigures[] = {
    {"cost_of_last_over_first_window", "ratio", [](const DayFigures& d) { return d.last.seconds / d.first.seconds; },
     kTargetCostRatio},
    {"p99_worst_window", "ms", [](const DayFigures& d) { return d.worstP99; }, kTargetP99Milliseconds},
    {"rate_first_window", "ops/s", [](const DayFigures& d) { return d.first.rate; }, 0, bench::Better::kHigher},
    {"rate_last_window", "ops/s", [](const DayFigures& d) { return d.last.rate; }, 0, bench::Better::kHigher},
    {"p50_first_window", "ms", [](const DayFigures& d) { return d.first.p50; }, 0},
    {"p99_first_window", "ms", [](const DayFigures& d) { return d.first.p99; }, 0},
    {"p50_last_window", "ms", [](const DayFigures& d) { return d.last.p50; }, 0},
    {"p99_last_window", "ms", [](const DayFigures& d) { return d.last.p99; }, 0},
    {"memory_at_start", "MB", [](const DayFigures& d) { return d.startMegabytes; }, 0},
    {"memory_at_end", "MB", [](const DayFigures& d) { return d.endMegabytes; }, 0},
    {"journal_size", "MB", [](const DayFigures& d) { return d.journalMegabytes; }, 0},
    {"restart_time", "s", [](const DayFigures& d) { return d.restartSeconds; }, kTargetRestartSeconds},
    {"restart_peak_memory", "MB", [](const DayFigures& d) { return d.restartMegabytes; }, kTargetRestartMegabytes},
};

void LongDay(benchmark::State& state, const Figure& figure) {
  for (auto _ : state) benchmark::DoNotOptimize(TheDay());
  state.counters["operations"] = static_cast<double>(TheDay().operations);
  state.counters["window"] = static_cast<double>(Window());
  bench::ReportFigure(state, figure.measured(TheDay()), figure.unit, figure.target, figure.better);
}

const bool kRegistered = [] {
  for (const Figure& figure : kFigures)
    benchmark::RegisterBenchmark((std::string("LongDay/") + figure.name).c_str(), LongDay, figure)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
