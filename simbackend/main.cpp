// simbackend: the simulated trading back end as a program.
//
//   simbackend [--port PORT] [--data FOLDER]
//
// Listens on 127.0.0.1:PORT (0, the default, picks a free port) and prints
// "simbackend listening on 127.0.0.1:PORT" once it accepts connections. Runs
// until SIGINT or SIGTERM, then closes every connection and ends; one that
// comes while it starts, or a second one while it stops, ends it at once.
// Its log goes to standard output; once it serves, lines that the output
// does not take in time are left out and counted, so that an output nobody
// reads never holds the serving up.
//
// Reads commands from its standard input, one a line, in GBK as its data
// files are: "box CUSTOMER TITLE TEXT" pushes a message box (15007) with
// that title and text to every connection of the customer; "close" stops it
// in order and closes its trading day, so that the next start begins a new
// one. The end of the input ends no more than the commands.
//
// The day is kept in the data folder ("day-YYYYMMDD.journal", synced before
// each answer) and replayed at start, so a restart, or a kill, loses
// nothing; the day goes on through midnight and every restart until it is
// closed, and removing its file starts it afresh.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "network/line_output.h"
#include "network/thread_failure.h"
#include "simbackend/backend_data.h"
#include "simbackend/server.h"

namespace {

constexpr const char* kUsage =
    "usage: simbackend [--port PORT] [--data FOLDER]\n"
    "  --port PORT    loopback port to listen on; 0 (the default) picks a free one\n"
    "  --data FOLDER  data folder, where the day is kept too (default: the data folder\n"
    "                 shipped with simbackend)\n";

bool ParsePort(const char* text, std::uint16_t& port) {
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// False when the command line is not understood.
bool ParseArguments(int argc, char** argv, simbackend::ServerOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) {
      if (!ParsePort(argv[++i], options.port)) return false;
    } else if (argument == "--data" && hasValue) {
      options.dataFolder = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// Every connection takes a descriptor: the program may use as many as the
// system lets it, and serves no more connections than it then can, keeping
// some for its files. Should they run out all the same (a limit too low to
// keep any), a connection that never logged in makes room for a newcomer.
void FitConnectionsToDescriptors(simbackend::ServerOptions& options) {
  constexpr rlim_t kKeptForFiles = 64;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur <= kKeptForFiles) return;
  options.maxConnections = std::min<std::size_t>(options.maxConnections, limit.rlim_cur - kKeptForFiles);
  options.maxAnonymousConnections = std::min(options.maxAnonymousConnections, options.maxConnections);
}

// The most bytes of log lines that wait for standard output while the
// back end serves; beyond them lines are left out and counted.
constexpr std::size_t kMostQueuedOutput = 256 * 1024;

// SIGINT and SIGTERM, taken by a thread of their own from the start: the
// start may take long (a large journal, an output nobody reads), and must
// not keep the program from ending. Once the server runs, a signal (or the
// close command) stops it in order, and a second one while it stops ends
// the program at once.
class StopSignals {
 public:
  // Before any other thread starts, so that every thread blocks them.
  StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    std::thread([this] { Take(); }).detach();
  }

  // The server runs: from now on a signal stops it in order.
  void Running() {
    std::lock_guard lock(mutex_);
    running_ = true;
  }

  // The close command: the server stops, and its day is closed.
  void CloseDay() {
    std::lock_guard lock(mutex_);
    closesDay_ = true;
    signalled_.notify_all();
  }
  // A thread of the server cannot go on: it stops, and the program fails.
  void Fail(const std::string& what) {
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = what;
    signalled_.notify_all();
  }

  // Waits for what stops the server; its name.
  std::string WaitForStop() {
    std::unique_lock lock(mutex_);
    signalled_.wait(lock, [&] { return signal_ != 0 || closesDay_ || !failure_.empty(); });
    if (!failure_.empty()) return "a failure: " + failure_;
    if (signal_ != 0) return signal_ == SIGINT ? "SIGINT" : "SIGTERM";
    return "the close command";
  }
  // What stopped it: a failure, or else the close command, which closes the day.
  bool Failed() {
    std::lock_guard lock(mutex_);
    return !failure_.empty();
  }
  bool ClosesDay() {
    std::lock_guard lock(mutex_);
    return closesDay_ && signal_ == 0 && failure_.empty();
  }

 private:
  void Take() {
    for (;;) {
      int received = 0;
      if (sigwait(&signals_, &received) != 0) continue;
      std::lock_guard lock(mutex_);
      if (!running_ || signal_ != 0 || closesDay_ || !failure_.empty()) EndAsUnhandled(received);
      signal_ = received;
      signalled_.notify_all();
    }
  }

  // Ends the program as the signal ends one that does not take it, at
  // once: whatever the start or the stop was doing is left as a kill
  // leaves it, which the journal is made to survive.
  [[noreturn]] static void EndAsUnhandled(int received) {
    // Not on the standard output, which may be what holds the start up.
    static constexpr char kEnded[] = "simbackend: ended by a signal before it was running or while it stopped\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kEnded, sizeof kEnded - 1);
    std::signal(received, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, received);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(received);
    std::abort();  // not reached: the signal ends the program
  }

  sigset_t signals_;
  std::mutex mutex_;  // guards running_, signal_, closesDay_ and failure_
  std::condition_variable signalled_;
  bool running_ = false;
  int signal_ = 0;
  bool closesDay_ = false;
  std::string failure_;
};

// The commands of the standard input, taken by a thread of their own while
// the server serves; their results go to `output`.
class InputCommands {
 public:
  // The thread reading the input shares what it needs: it may wait on the
  // input to the end of the process, long after the server stopped.
  InputCommands(simbackend::Server& server, simbackend::LineOutput& output, StopSignals& stops)
      : target_(std::make_shared<Target>(server, output, stops)) {
    std::thread([target = target_] { Read(*target); }).detach();
  }
  // The server stops: commands from now on reach nothing.
  ~InputCommands() {
    std::lock_guard lock(target_->mutex);
    target_->server = nullptr;
  }
  InputCommands(const InputCommands&) = delete;
  InputCommands& operator=(const InputCommands&) = delete;

 private:
  struct Target {
    Target(simbackend::Server& server, simbackend::LineOutput& output, StopSignals& stops)
        : server(&server), output(output), stops(stops) {}
    std::mutex mutex;  // guards server, held while a command runs
    simbackend::Server* server;
    simbackend::LineOutput& output;  // lives to the end of the process, as does
    StopSignals& stops;
  };

  static void Read(Target& target) {
    std::string line;
    while (std::getline(std::cin, line)) Run(target, line);
  }

  static void Run(Target& target, const std::string& line) {
    std::istringstream words(line);
    std::string command, customer, title, text;
    words >> command >> customer >> title;
    std::getline(words >> std::ws, text);
    if (command == "close" && customer.empty()) {
      target.stops.CloseDay();
      return;
    }
    if (command != "box" || title.empty()) {
      if (!command.empty()) target.output.Write("simbackend: unknown command; box CUSTOMER TITLE TEXT, or close");
      return;
    }
    std::lock_guard lock(target.mutex);
    if (target.server == nullptr) return;
    const std::size_t reached = target.server->PushMessageBox(customer, title, text);
    target.output.Write("simbackend: box pushed to " + std::to_string(reached) + " connection(s) of " + customer);
  }

  const std::shared_ptr<Target> target_;
};

int Run(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  simbackend::ServerOptions options;
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.dataFolder.empty()) options.dataFolder = simbackend::DefaultDataFolder();
  options.journalFolder = options.dataFolder;
  FitConnectionsToDescriptors(options);
  // A journal that reaches the file size limit fails its write, which the
  // back end refuses as it refuses one on a full disk; it does not die. Nor
  // does it when the reader of its output goes.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  // Its thread serves to the end of the process, which it may end itself.
  StopSignals& stopSignals = *new StopSignals;
  // Standard output may be a pipe that nobody reads: its lines go out from
  // a thread of their own (started after the signals are blocked), so that
  // the serving never waits for it. Lives to the end of the process, which
  // the signal thread may end at any moment.
  simbackend::LineOutput& output = *new simbackend::LineOutput(STDOUT_FILENO, kMostQueuedOutput);
  options.log = [&output](const std::string& line) { output.Write(line); };
  options.onFailure = [&stopSignals](const std::string& what) { stopSignals.Fail(what); };
  std::string error;
  const std::unique_ptr<simbackend::Server> server = simbackend::Server::Start(options, error);
  if (!server) {
    output.Drain();
    std::fprintf(stderr, "simbackend: %s\n", error.c_str());
    return 1;
  }
  // It serves: no line waits for the output any more.
  output.StopWaiting();
  // Orders fill in pieces, as in a market where others trade too.
  server->SetFillBehaviour({simbackend::FillBehaviour::Mode::kPieces, options.quoteSeed});
  // Said once a signal stops it in order: whoever reads the line may stop
  // it at once.
  stopSignals.Running();
  output.WriteKept("simbackend listening on 127.0.0.1:" + std::to_string(server->Port()));
  output.Write("simbackend: trading day " + server->TradingDay());
  {
    const InputCommands commands(*server, output, stopSignals);
    output.WriteKept("simbackend stopping on " + stopSignals.WaitForStop());
  }
  int status = stopSignals.Failed() ? 1 : 0;
  if (stopSignals.ClosesDay()) {
    if (server->CloseDay(error)) {
      output.WriteKept("simbackend: the trading day " + server->TradingDay() +
                       " is closed; the next start begins a new one");
    } else {
      output.WriteKept("simbackend: the trading day " + server->TradingDay() + " is not closed: " + error);
      status = 1;
    }
  }
  server->Stop();
  output.WriteKept("simbackend stopped");
  // A second signal ends the program while it waits.
  output.Drain();
  return status;
}

}  // namespace

// What runs out before the program serves (memory, a thread that cannot be
// started) ends it with a line that says what; once it serves, a thread that
// cannot go on stops it in order (ServerOptions::onFailure), the journal as
// it was.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "simbackend: cannot go on: %s\n", simbackend::FailureText(exception).c_str());
    return 1;
  }
}
