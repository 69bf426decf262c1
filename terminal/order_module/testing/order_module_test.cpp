/*
 * Shared fixtures for the order module tests: row builders for the engine's tables, a shell that
 * records each delivered order result, a user whose answers the test scripts, and a test base over
 * a scripted back end. OrderModuleTest::SetUp scripts the back end's answers, starts the engine,
 * then the module. Tests then add rows, hand tasks to the module and call PumpUntil, NextResult or
 * WaitForRequests, which deliver the module's results on the calling thread until a condition
 * holds. Requests and Parameters read back what the back end was sent, by function number, in send
 * order.
 */
#include "order_module/testing/order_module_test.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "client/operation_frame.h"
#include "client/order_push_hooks.h"
#include "engine/testing/rows.h"
#include "platform/message.h"
#include "platform/question.h"
#include "transport/transport.h"

namespace order_module_testing {

// The name and abbreviation are fixed; closeToday and marketOrders are the seat's flags as text,
// "1" or "0" in the tests.
engine::ExchangeSeatRow Seat(const char* exchange, const char* seat, const char* closeToday, const char* marketOrders) {
  return engine_testing::ExchangeSeat({.exchange = exchange,
                                       .name = "上期所",
                                       .abbreviation = "sfe",
                                       .seat = seat,
                                       .closeToday = closeToday,
                                       .marketOrders = marketOrders});
}

// Lots counts all held lots of cu2701 and todayLots the part bought today, so Position("0", 6, 4)
// holds 2 older lots.
engine::PositionSummaryRow Position(const char* buySell, int lots, int todayLots) {
  return engine_testing::Summary({.account = kAccount,
                                  .exchange = "S",
                                  .contract = "cu2701",
                                  .lots = std::to_string(lots),
                                  .tradeCode = "TC01",
                                  .todayLots = std::to_string(todayLots),
                                  .buySell = buySell,
                                  .seat = "S001"});
}

// Both the order's seat and its ordering seat are S001; state is the order's state letter, "a"
// where the tests want it pending.
engine::OrderRow Order(const char* account, const char* orderNo, const char* buySell, const char* openClose,
                       const char* state, int lots) {
  return engine_testing::Order({.account = account,
                                .exchange = "S",
                                .orderNo = orderNo,
                                .contract = "cu2701",
                                .state = state,
                                .buySell = buySell,
                                .openClose = openClose,
                                .lots = std::to_string(lots),
                                .seat = "S001",
                                .orderSeat = "S001"});
}

std::string Parameter(const std::vector<std::string>& fields, std::size_t k) {
  // Parameter k sits three fields after the start; a request too short gives an empty string, e.g.
  // with 10 fields k = 6 reads fields[9] while k = 7 gives "".
  return k + 3 < fields.size() ? fields[k + 3] : std::string();
}

// --- ResultShell

void ResultShell::OnOrderResults(const transport::CGlobalStringList& items) {
  RecordingShell::OnOrderResults(items);
  // The messages a result carries are fetched from the module by the key in item 2.
  const transport::CxDataSet* messages = module_.DeliveredMessages(items.GetAt(2));
  // A missing message set ends the call before anything is appended, so a waiting NextResult times
  // out instead of reading a partial result.
  ASSERT_NE(messages, nullptr);
  results.push_back({items.GetAt(0), items.GetAt(1), client_testing::ListTexts(messages->View()), items.GetAt(3)});
}

// --- ScriptedUser

ScriptedUser::ScriptedUser() {
  // Questions come from the module's thread while the test thread reads them, so every handler and
  // accessor takes mutex_.
  platform::SetQuestionHandler([this](std::string_view question, std::string_view) {
    std::lock_guard lock(mutex_);
    questions_.emplace_back(question);
    // With no scripted answer left the question is answered no; answers are used first in, first
    // out.
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  });
  platform::SetMessageHandler([this](std::string_view text, std::string_view) {
    std::lock_guard lock(mutex_);
    boxes_.emplace_back(text);
  });
}

ScriptedUser::~ScriptedUser() {
  // Removes both handlers so no later question or box reaches this object once it is destroyed.
  platform::SetQuestionHandler(nullptr);
  platform::SetMessageHandler(nullptr);
}

void ScriptedUser::WillAnswer(std::initializer_list<bool> answers) {
  std::lock_guard lock(mutex_);
  // Appends behind answers still queued, so answers from several calls are used in call order.
  answers_.insert(answers_.end(), answers);
}

std::vector<std::string> ScriptedUser::Questions() const {
  std::lock_guard lock(mutex_);
  return questions_;
}

std::vector<std::string> ScriptedUser::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

// --- OrderModuleTest

void OrderModuleTest::SetUp() {
  client_testing::AddAccount(kAccount, "111111", 0);
  // Each order send (5011) is answered with the next order number, from 801, in field 5 and the
  // request's parameters echoed into other fields; the counter sits in a shared_ptr so every copy
  // of the handler shares it, and is atomic because handlers can run off the test thread.
  backEnd.Answer(
      5011, [nextOrderNo = std::make_shared<std::atomic<int>>(801)](const engine_testing::SentRequest& request) {
        const std::vector<std::string> fields = request.Fields();
        const std::string seat = Parameter(fields, 13);
        return std::vector<std::string>{client_testing::AnswerLine(46, {{5, std::to_string((*nextOrderNo)++)},
                                                                        {6, Parameter(fields, 5)},
                                                                        {8, Parameter(fields, 6)},
                                                                        {10, "n"},
                                                                        {12, Parameter(fields, 7)},
                                                                        {14, Parameter(fields, 8)},
                                                                        {18, Parameter(fields, 10)},
                                                                        {19, Parameter(fields, 11)},
                                                                        {32, seat},
                                                                        {34, seat}})};
      });
  // Each cancel (5012) gets the same accepting answer.
  backEnd.Answer(5012, {"A|m|1|Y|"});
  backEnd.refuseAsync = true;
  StartEngine(SendingCallbacks(backEnd.Sync(), backEnd.Async()));
  ASSERT_TRUE(engine.MakeReady());
  ASSERT_TRUE(module.Start());
}

void OrderModuleTest::TearDown() {
  // The module's thread stops before the operation engine is uninstalled and the engine stopped,
  // so no task runs against them.
  module.Stop();
  client::InstallOperationEngine(nullptr);
  engine.Stop();
}

std::vector<std::vector<std::string>> OrderModuleTest::Requests(int function) const {
  std::vector<std::vector<std::string>> found;
  for (const engine_testing::SentRequest& request : backEnd.Sent()) {
    if (request.function == function) found.push_back(request.Fields());
  }
  return found;
}

std::vector<std::string> OrderModuleTest::Parameters(int function, std::size_t k) const {
  std::vector<std::string> values;
  for (const auto& fields : Requests(function)) values.push_back(Parameter(fields, k));
  return values;
}

bool OrderModuleTest::PumpUntil(const std::function<bool()>& condition) {
  // The condition is checked first, so one already true returns at once without delivering; each
  // round delivers the module's results on this thread, then sleeps 1 ms.
  const auto deadline = std::chrono::steady_clock::now() + client_testing::kBound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    module.DeliverResults();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

DeliveredResult OrderModuleTest::NextResult() {
  const std::size_t before = resultShell.results.size();
  EXPECT_TRUE(PumpUntil([&] { return resultShell.results.size() > before; })) << "no result came";
  // On timeout the expectation fails and an empty result is returned, so callers' checks fail
  // rather than index past the end.
  return resultShell.results.size() > before ? resultShell.results[before] : DeliveredResult{};
}

bool OrderModuleTest::WaitForRequests(int function, std::size_t count) {
  // The count covers all requests of the function since SetUp, so callers pass the count taken
  // before plus what they await.
  return PumpUntil([&] { return Requests(function).size() >= count; });
}

void OrderModuleTest::QueueState(const char* orderNo, const char* state, const char* volume, const char* remaining) {
  // Pushes a state change for the order on seat S001: volume is the order's lots and remaining
  // what is unfilled, so ("801", "p", "5", "3") reports 2 lots filled.
  module.QueueOrderStateChange(client::MakeOrderStateChange("S001", orderNo, "S001", state, volume, remaining));
}

}  // namespace order_module_testing
