// The terminal's transport against the simulated back end over loopback:
// synchronous round trips on one slot, and pushed lines from the back end
// into the result queue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "simbackend/server.h"
#include "transport/request_queue.h"
#include "transport/request_record.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace {

// The same customer logs in, goes into each round trip's parameters and is the target of every
// push, so all three uses must agree.
constexpr const char* kCustomer = "10001";
constexpr const char* kPassword = "111111";

// The plain trading login's 28 fields:
// "R|addr|seq|5001||Pellora|customer|password|ip|1|1||date|version|||||||1|||||||".
std::string LoginText() {
  std::string text = "R|" + transport::LocalMachineAddress() + "|1|5001||Pellora|" + kCustomer + "|" + kPassword + "|" +
                     transport::LocalIpAddress() + "|1|1||20091204|1.0.0.1|";
  // Fields 15 to 28 each end in "|" and are empty, except field 21, which carries "1".
  for (int field = 15; field <= 28; ++field) text += field == 21 ? "1|" : "|";
  return text;
}

// One back end and one logged-in slot for the whole run.
class Session {
 public:
  // A function-local static, so the back end starts and the slot logs in on the first Get from
  // either benchmark, and both then share them; the destructor stops communication at exit.
  static Session& Get() {
    static Session session;
    return session;
  }

  simbackend::Server& Server() { return *server_; }

 private:
  Session() {
    std::string message;
    server_ = simbackend::Server::Start(simbackend::ServerOptions{}, message);
    // Any failed setup step ends the process through Fail, since neither benchmark can run without
    // a connected slot.
    if (!server_ || !transport::StartCommunication("1.0.0.1", message)) Fail(message);
    OV_ConnectBlock block{};
    orvanet::SetI32(block.connection, 0);
    orvanet::SetText(block.serverAddress, "127.0.0.1");
    orvanet::SetI32(block.serverPort, server_->Port());
    std::string answer;
    // The login text travels with the connect; the answer is not examined.
    if (!transport::ConnectSlot(block, answer, message, LoginText())) Fail(message);
  }
  ~Session() { transport::StopCommunication(); }

  [[noreturn]] static void Fail(const std::string& message) {
    std::fprintf(stderr, "transport_bench: %s\n", message.c_str());
    std::exit(1);
  }

  std::unique_ptr<simbackend::Server> server_;
};

void SynchronousRoundTrip(benchmark::State& state) {
  Session::Get();
  transport::CxDataSet parameters;
  for (const char* text : {"", "Pellora", kCustomer, kPassword}) parameters.AddText(text);
  const std::string address = transport::LocalMachineAddress();
  std::string message;
  // The clock spans the whole loop, so the reported rate is iterations divided by all the time
  // spent, e.g. 20,000 trips in 2 s gives 10,000 trips/s.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A function the back end refuses at once: a full round trip, no work.
    transport::RequestPtr request = transport::BuildRequestCommand(
        "测试", 1, 0, 2, "", address, transport::GetNextSequenceNo(), 5999, true, parameters, message);
    // A refused build or a failed execution reports the message and leaves the loop.
    if (!request || !transport::ExecuteRequest(*request, message)) {
      state.SkipWithError(message.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bench::ReportFigure(state, static_cast<double>(state.iterations()) / seconds, "trips/s", 0, bench::Better::kHigher);
}
BENCHMARK(SynchronousRoundTrip)->UseRealTime();

void PushedLinesIntoResultQueue(benchmark::State& state) {
  Session& session = Session::Get();
  const auto linesPerPush = static_cast<std::size_t>(state.range(0));
  // Each push carries range(0) copies of one quote line.
  const std::vector<std::string> lines(linesPerPush,
                                       "R|sim|0|15001|sfe|cu2607|铜2607|71230.0|71250.0|71240.0|12|8|315640|");
  for (auto _ : state) {
    session.Server().Push(kCustomer, lines);
    std::size_t taken = 0;
    // Each push gets its own ten-second deadline, so a lost push fails the benchmark rather than
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken < linesPerPush) {
      // The loop counts lines rather than items, since one item can carry several lines.
      if (const transport::RequestPtr item = transport::TheResultQueue().TakeNext()) {
        // A received block's lines arrive as one item.
        taken += transport::PushLineCount(*item);
      } else if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("pushed lines did not arrive");
        return;
      } else {
        // Yields between empty polls so the receiving threads can run.
        std::this_thread::yield();
      }
    }
  }
  // Items are pushed lines, so the reported rate is in lines per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PushedLinesIntoResultQueue)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

}  // namespace
