/*
 * Runs the transport end to end against loopback servers whose script either answers each request
 * text at once or holds it (nullopt) until the test answers it by sequence number or drops the
 * client. The fixture starts communication; Connect logs a slot in, which makes the login the
 * first request each server sees; requests then run with ExecuteRequest on the calling thread,
 * with ExecuteOnAnotherThread and Await, or are handed over with PostRequest, their results later
 * taken from the result queue. The tests cover pre-emption by priority, the order of waiting
 * requests, multi-packet answers fetched by a window of follow-ups, row sinks, bounds on answers,
 * settings read from the system file at start, closing slots, pushes and reconnection through the
 * gateway list.
 */
#include "transport/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/separated_fields.h"
#include "platform/testing/temporary_folder.h"
#include "portal/testing/loopback_server.h"
#include "transport/answer_bounds.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/request_queue.h"
#include "transport/request_record.h"
#include "transport/server_rotation.h"
#include "transport/testing/request_texts.h"
#include "transport/testing/transport_calls.h"
#include "transport/testing/transport_fixture.h"

namespace {

using portal_testing::LoopbackServer;
using transport::RequestPtr;
using transport_testing::Await;
using transport_testing::ExecuteOnAnotherThread;
using transport_testing::ExpectWaitingAndQueuedRequestLost;
using transport_testing::NextResult;
using transport_testing::Outcome;
using transport_testing::TakeResults;

// A done status with 0 rows to follow, so no follow-ups are sent for it.
constexpr const char* kDone = "R|srv|0|Y|0|";
constexpr int kHeldFunction = 5100;

// FieldValue counts fields from 1, so field 4 of "R|address|sequence|function|" is the function
// number; text that is no decimal gives -1, which no script below matches.
int FunctionOf(const std::string& text) { return transport::ParseDecimal(platform::FieldValue(text, 4)).value_or(-1); }

// Holds the requests of kHeldFunction and answers every other one as done.
std::optional<std::string> HoldSlowRequests(const std::string& request) {
  // A held request stays unanswered until the test calls Answer or the connection ends.
  if (FunctionOf(request) == kHeldFunction) return std::nullopt;
  return kDone;
}

// The function numbers of the requests a server received, logins left out.
std::vector<int> Functions(const LoopbackServer& server) {
  std::vector<int> functions;
  for (const auto& request : server.Requests()) {
    // Function 5001 is the login.
    if (FunctionOf(request.text) != 5001) functions.push_back(FunctionOf(request.text));
  }
  return functions;
}

class TransportTest : public transport_testing::TransportFixture {
 protected:
  TransportTest() : TransportFixture("1.0.0") {}

  // The login becomes request 0 on the server, which is why the tests below wait for two requests
  // before the first business request is in flight.
  static void Connect(int slot, const LoopbackServer& server) {
    OV_ConnectBlock block = transport_testing::LoopbackConnectBlock(slot, server.Port());
    std::string answer;
    std::string message;
    ASSERT_TRUE(transport::ConnectSlot(block, answer, message, "R|mac|1|5001||Pellora|c01|pw|")) << message;
    EXPECT_EQ(answer, LoopbackServer::kLoginAnswer);
  }

  // Parameters: the title, or the business frame with its password when
  // one is given.
  static RequestPtr Request(const char* title, int function, int priority, bool singlePacket = true,
                            const char* password = nullptr) {
    transport::CxDataSet parameters;
    // A password builds a business frame, so that masking can be checked in the message of a
    // cancelled request.
    if (password) {
      parameters = transport_testing::BusinessFrame("10001", password);
    } else {
      parameters.AddText(title);
    }
    return transport_testing::BuildRequest(title, function, priority, 0, singlePacket, parameters);
  }

  static void Post(RequestPtr record) {
    std::string message;
    // PostRequest takes the record over and empties the pointer; the finished record comes back
    // through the result queue.
    ASSERT_TRUE(transport::PostRequest(record, message)) << message;
    EXPECT_FALSE(record);
  }
};

// The priority-0 request is held on the slot; the urgent request cancels it outright, so it is
// never sent again and the server sees just the two functions.
TEST_F(TransportTest, PriorityTwoCancelsARunningPriorityZeroRequest) {
  LoopbackServer server(HoldSlowRequests);
  Connect(0, server);
  RequestPtr slow = Request("慢查询", kHeldFunction, 0, true, "secret");
  auto pending = ExecuteOnAnotherThread(*slow);
  ASSERT_TRUE(server.WaitForRequests(2));

  RequestPtr urgent = Request("下单", 5011, 2);
  std::string message;
  EXPECT_TRUE(transport::ExecuteRequest(*urgent, message)) << message;
  EXPECT_EQ(transport::CheckReplyResult(0, message, urgent.get()), 0);

  const Outcome outcome = Await(pending);
  EXPECT_FALSE(outcome.ok);
  // The message reaches output lines and message boxes: its password is masked.
  const std::string cancelled =
      "优先级等于零的通讯操作被取消：" + transport::MaskPasswordFields(slow->subRequests[0].requestText) + "。";
  EXPECT_EQ(cancelled.find("secret"), std::string::npos);
  EXPECT_EQ(outcome.message, cancelled);
  EXPECT_EQ(transport::CheckReplyResult(0, message, slow.get()), transport::kReplyFailureCode);
  EXPECT_EQ(message, cancelled);
  EXPECT_EQ(Functions(server), (std::vector<int>{kHeldFunction, 5011}));
}

// A priority-1 request is put back in the queue rather than cancelled; it is sent again after the
// urgent one with the same text, sequence number included, and then succeeds.
TEST_F(TransportTest, PriorityTwoRequeuesARunningPriorityOneRequest) {
  std::atomic<int> slowSeen{0};
  LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
    // Held the first time only; the repeat is answered.
    if (FunctionOf(request) == kHeldFunction && slowSeen++ == 0) return std::nullopt;
    return kDone;
  });
  Connect(0, server);
  RequestPtr fundQuery = Request("查询资金", kHeldFunction, 1);
  auto pending = ExecuteOnAnotherThread(*fundQuery);
  ASSERT_TRUE(server.WaitForRequests(2));

  RequestPtr urgent = Request("下单", 5011, 2);
  std::string message;
  EXPECT_TRUE(transport::ExecuteRequest(*urgent, message)) << message;

  const Outcome outcome = Await(pending);
  EXPECT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(transport::CheckReplyResult(0, message, fundQuery.get()), 0) << message;
  EXPECT_EQ(Functions(server), (std::vector<int>{kHeldFunction, 5011, kHeldFunction}));
  const auto requests = server.Requests();
  EXPECT_EQ(requests[3].text, requests[1].text);  // the same sub-request, sent again
}

// The held priority-2 request keeps the slot busy while five more wait; answering it frees the
// slot, and the waiting ones go out highest priority first, in arrival order within each priority:
// b before d, c before e.
TEST_F(TransportTest, WaitingRequestsAreSentByPriority) {
  LoopbackServer server(HoldSlowRequests);
  Connect(0, server);
  Post(Request("占用", kHeldFunction, 2));
  ASSERT_TRUE(server.WaitForRequests(2));

  // While the slot is busy: waiting 2, 1, 0, then a further 1 and a further 0.
  Post(Request("a", 5201, 2));
  Post(Request("b", 5202, 1));
  Post(Request("c", 5203, 0));
  Post(Request("d", 5204, 1));
  Post(Request("e", 5205, 0));
  server.Answer(server.Requests()[1].sequence, kDone);

  // Six results: the held request and the five that waited.
  const std::vector<RequestPtr> results = TakeResults(6);
  ASSERT_EQ(results.size(), 6u);
  for (const RequestPtr& result : results) EXPECT_EQ(result->errorFlag, 0u) << result->errorText;
  EXPECT_EQ(Functions(server), (std::vector<int>{kHeldFunction, 5201, 5202, 5204, 5203, 5205}));
}

// The status line announces three rows; each follow-up is function 0, which the script answers
// with the follow-up's own sequence field (field 3).
TEST_F(TransportTest, MultiPacketAnswersCollectOneLinePerFollowUp) {
  LoopbackServer server([](const std::string& request) -> std::optional<std::string> {
    switch (FunctionOf(request)) {
      case 5300: return "R|srv|0|Y|3|";
      case 0: return "R|row|" + platform::FieldValue(request, 3) + "|";
      default: return kDone;
    }
  });
  Connect(0, server);
  RequestPtr rows = Request("查询成交", 5300, 2, false);
  std::string message;
  ASSERT_TRUE(transport::ExecuteRequest(*rows, message)) << message;
  const transport::SubRequest& answered = rows->subRequests[0];
  ASSERT_EQ(answered.answer.GetCount(), 4u);
  EXPECT_EQ(transport::AnswerLine(answered, 0), "R|srv|0|Y|3|");
  // A follow-up carries the sub-request's own sequence number and no parameters.
  const std::string followUp =
      "R|" + transport::LocalMachineAddress() + "|" + std::to_string(answered.sequenceNo) + "|0|";
  EXPECT_EQ(transport::AnswerLine(answered, 3), "R|row|" + std::to_string(answered.sequenceNo) + "|");
  EXPECT_EQ(server.Requests().back().text, followUp);
  EXPECT_EQ(rows->done, 1);
  transport::CxDataSet split;
  // Three rows come back after the status line is skipped.
  EXPECT_TRUE(transport::SplitReplyRows(0, *rows, 2, 1, split));
  EXPECT_EQ(split.GetCount(), 3u);

  // A done status that announces 0 rows sends no follow-up, leaving one line in the answer.
  RequestPtr none = Request("查询委托", 5301, 2, false);
  ASSERT_TRUE(transport::ExecuteRequest(*none, message)) << message;
  EXPECT_EQ(none->subRequests[0].answer.GetCount(), 1u);
  EXPECT_EQ(Functions(server), (std::vector<int>{5300, 0, 0, 0, 5301}));
}

// The follow-up count is read before it goes up: call 1 is held, call 2 answers row 2, and after
// the requeue calls 3 and 4 answer rows 3 and 4.
TEST_F(TransportTest, APreemptedFollowUpIsRequeuedAtItsSubRequest) {
  std::atomic<int> followUps{0};
  LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
    switch (FunctionOf(request)) {
      case 5400: return "R|srv|0|Y|2|";
      case 0:
        // The first follow-up is held until the request is pre-empted.
        if (followUps++ == 0) return std::nullopt;
        return "R|row|" + std::to_string(followUps.load()) + "|";
      default: return kDone;
    }
  });
  Connect(0, server);
  RequestPtr rows = Request("查询持仓", 5400, 1, false);
  auto pending = ExecuteOnAnotherThread(*rows);
  // Both follow-ups are in flight at once.
  ASSERT_TRUE(server.WaitForRequests(4));

  RequestPtr urgent = Request("撤单", 5012, 2);
  std::string message;
  EXPECT_TRUE(transport::ExecuteRequest(*urgent, message)) << message;
  const Outcome outcome = Await(pending);
  EXPECT_TRUE(outcome.ok) << outcome.message;
  // After pre-emption the whole sub-request starts again from its status request, and the row
  // answered before the cut (row 2) is dropped.
  EXPECT_EQ(Functions(server), (std::vector<int>{5400, 0, 0, 5012, 5400, 0, 0}));
  // Only the lines of the answer that was sent again: its status and two rows.
  ASSERT_EQ(rows->subRequests[0].answer.GetCount(), 3u);
  EXPECT_EQ(transport::AnswerLine(rows->subRequests[0], 1), "R|row|3|");
  EXPECT_EQ(transport::AnswerLine(rows->subRequests[0], 2), "R|row|4|");
}

// Answers function 5300 with a status line announcing `rows` rows and holds
// every follow-up for the test to answer.
portal_testing::Script AnnounceAndHold(std::size_t rows) {
  return [rows](const std::string& request) -> std::optional<std::string> {
    switch (FunctionOf(request)) {
      case 5300: return "R|srv|0|Y|" + std::to_string(rows) + "|";
      case 0: return std::nullopt;
      default: return kDone;
    }
  };
}

// For window 2 and 5 rows the rounds wait for 4, 6 and 7 requests, and in each round at most the
// window is in flight.
TEST_F(TransportTest, AWindowOfFollowUpsIsInFlightAndTheRowsKeepTheirOrder) {
  struct Case {
    int window;
    std::size_t rows;
  };
  for (const Case c : {Case{1, 3}, Case{2, 5}, Case{8, 3}}) {
    SCOPED_TRACE("window " + std::to_string(c.window) + ", rows " + std::to_string(c.rows));
    transport::SetFollowUpWindow(c.window);
    LoopbackServer server(AnnounceAndHold(c.rows));
    Connect(0, server);
    RequestPtr record = Request("查询成交", 5300, 2, false);
    auto pending = ExecuteOnAnotherThread(*record);
    // Each round answers what is in flight, the newest first: the slot keeps
    // the window full and takes the rows in the order it asked for them.
    for (std::size_t answered = 0; answered < c.rows;) {
      const std::size_t inFlight = std::min(static_cast<std::size_t>(c.window), c.rows - answered);
      // For example, with window 2 and 2 rows already answered, 2 + 2 + 2 = 6 requests should have
      // arrived.
      const std::size_t requests = 2 + answered + inFlight;  // the login and the status request first
      EXPECT_TRUE(server.WaitForRequests(requests));
      // A 50 ms wait for one request more shows that nothing is sent past the window.
      EXPECT_FALSE(server.WaitForRequests(requests + 1, std::chrono::milliseconds(50))) << "no more than the window";
      const auto received = server.Requests();
      // received[0] is the login and received[1] the status request, so row r's follow-up is
      // received[1 + r].
      for (std::size_t row = answered + inFlight; row > answered; --row)
        server.Answer(received[1 + row].sequence, "R|row|" + std::to_string(row) + "|");
      answered += inFlight;
    }
    const Outcome outcome = Await(pending);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    const transport::SubRequest& answer = record->subRequests[0];
    ASSERT_EQ(answer.answer.GetCount(), c.rows + 1);
    for (std::size_t row = 1; row <= c.rows; ++row)
      EXPECT_EQ(transport::AnswerLine(answer, row), "R|row|" + std::to_string(row) + "|");
    std::string message;
    // Closing the slot lets the next case connect slot 0 again to its new server.
    ASSERT_TRUE(transport::CloseSlot(0, message)) << message;
  }
}

// Keeps the rows it is handed, with the sub-request each belongs to.
class RowsKept : public transport::AnswerRowSink {
 public:
  void ExpectRows(int index, std::size_t count) override { announced.emplace_back(index, count); }
  void TakeRow(int index, std::string_view row) override { rows.emplace_back(index, row); }
  std::vector<std::pair<int, std::size_t>> announced;
  std::vector<std::pair<int, std::string>> rows;
};

TEST_F(TransportTest, ARowSinkTakesTheRowsInOrderInPlaceOfTheAnswerList) {
  // An atomic cannot be copied, so the row counter sits behind a shared_ptr and the lambda stays
  // copyable; every request that is not a follow-up gets a status line announcing 300 rows.
  LoopbackServer server([rows = std::make_shared<std::atomic<int>>(0)](const std::string& request) {
    if (FunctionOf(request) == 0) return "R|row|" + std::to_string(++*rows) + "|";
    return std::string("R|srv|0|Y|300|");
  });
  Connect(0, server);
  RowsKept sink;
  RequestPtr record = Request("查询成交", 5003, 2, false);
  record->rowSink = &sink;
  std::string message;
  ASSERT_TRUE(transport::ExecuteRequest(*record, message)) << message;
  // With a sink set, the 300 rows go to the sink in order, and the answer list keeps only the
  // status line.
  EXPECT_EQ(sink.announced, (std::vector<std::pair<int, std::size_t>>{{0, 300}}));
  ASSERT_EQ(sink.rows.size(), 300u);
  for (std::size_t row = 0; row < sink.rows.size(); ++row) {
    EXPECT_EQ(sink.rows[row].first, 0);
    EXPECT_EQ(sink.rows[row].second, "R|row|" + std::to_string(row + 1) + "|");
  }
  ASSERT_EQ(record->subRequests[0].answer.GetCount(), 1u);
  EXPECT_EQ(transport::AnswerLine(record->subRequests[0], 0), "R|srv|0|Y|300|");
}

TEST_F(TransportTest, AConnectionDropInsideAPipelinedAnswerFailsItsRequestAndTheSlotGoesOn) {
  LoopbackServer server(AnnounceAndHold(1000));
  // Listing this server as the only gateway makes the reconnection after the drop come back to it.
  transport::TheServerRotation().SetGateways({{"127.0.0.1", server.Port()}}, 0);
  Connect(0, server);
  ASSERT_TRUE(states_.WaitFor(OV_STATE_DISCONNECTED, OV_STATE_CONNECTED));
  const std::size_t before = states_.Count();
  RequestPtr record = Request("查询成交", 5300, 2, false);
  auto pending = ExecuteOnAnotherThread(*record);
  // The login, the status request and a full default window of follow-ups are in flight before the
  // drop.
  ASSERT_TRUE(server.WaitForRequests(2 + transport::kDefaultFollowUpWindow));
  const auto received = server.Requests();
  // One row arrives before the client is dropped, yet none of the answer is kept.
  server.Answer(received[2].sequence, "R|row|1|");
  server.DropClient();
  const Outcome outcome = Await(pending);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, "通讯连接中断！");
  EXPECT_EQ(record->subRequests[0].answer.GetCount(), 0u) << "no part of the answer is kept";
  EXPECT_FALSE(record->unanswered) << "its status line came: the back end answered it";

  // After the reconnection the slot serves a new request and gets a full answer for it.
  ASSERT_TRUE(states_.WaitFor(OV_STATE_RECONNECTING, OV_STATE_CONNECTED, before));
  RequestPtr order = Request("下单", 5011, 2);
  std::string message;
  EXPECT_TRUE(transport::ExecuteRequest(*order, message)) << message;
  EXPECT_EQ(transport::CheckReplyResult(0, message, order.get()), 0) << message;
  EXPECT_FALSE(order->unanswered);
}

// The window is read when communication starts, so each case restarts communication; values below
// 1 give 1, values past the maximum give the maximum, and text that is no number gives the
// default.
TEST_F(TransportTest, TheFollowUpWindowIsASettingOfTheSystemFile) {
  constexpr const char* kSystemFile = "\\Config\\SysParam.ini";
  platform_testing::TemporaryFolder folder("follow-up-window");
  std::filesystem::create_directory(folder.PathOf("Config"));
  platform::SetProgramFolder(folder.Path());
  struct Case {
    const char* value;  // null: no such key
    int window;
  };
  // The missing-key case must come first: once written, the key stays in the file for the cases
  // after it.
  for (const Case c :
       {Case{nullptr, transport::kDefaultFollowUpWindow}, Case{"1", 1}, Case{"64", 64}, Case{"0", 1}, Case{"-5", 1},
        Case{"100000", transport::kMaxFollowUpWindow}, Case{"many", transport::kDefaultFollowUpWindow}}) {
    SCOPED_TRACE(c.value ? c.value : "missing");
    if (c.value) {
      ASSERT_TRUE(platform::WriteIniString(kSystemFile, "Communication", "FollowUpWindow", c.value));
    }
    transport::StopCommunication();
    std::string message;
    ASSERT_TRUE(transport::StartCommunication("1.0.0", message)) << message;
    EXPECT_EQ(transport::FollowUpWindow(), c.window);
  }
  // The program folder is reset so that later tests do not read this temporary file.
  platform::SetProgramFolder("");
}

// A request the back end does not answer ends after the time-out that the
// system file sets, never below its least.
TEST_F(TransportTest, TheAnswerTimeOutIsASettingOfTheSystemFile) {
  constexpr const char* kSystemFile = "\\Config\\SysParam.ini";
  platform_testing::TemporaryFolder folder("answer-timeout");
  std::filesystem::create_directory(folder.PathOf("Config"));
  platform::SetProgramFolder(folder.Path());
  // 1500 ms is kept as given; 0 is raised to the least allowed time-out.
  for (const auto& [value, timeoutMs] : {std::pair{"1500", 1500}, std::pair{"0", transport::kMinAnswerTimeoutMs}}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(platform::WriteIniString(kSystemFile, "Communication", "AnswerTimeoutMs", value));
    transport::StopCommunication();
    std::string message;
    ASSERT_TRUE(transport::StartCommunication("1.0.0", message)) << message;
    LoopbackServer server(HoldSlowRequests);
    Connect(0, server);
    RequestPtr held = Request("慢查询", kHeldFunction, 0);
    EXPECT_FALSE(transport::ExecuteRequest(*held, message));
    // The request went out and got no answer, so it is marked unanswered, and the message names
    // the time-out in milliseconds.
    EXPECT_TRUE(held->unanswered);
    EXPECT_NE(message.find("的应答超时（" + std::to_string(timeoutMs) + "毫秒）"), std::string::npos) << message;
  }
  platform::SetProgramFolder("");
}

// One request is in flight, held, and one waits in the queue when the slot is closed: both end as
// lost.
TEST_F(TransportTest, ClosingASlotFinishesEveryRequestOnIt) {
  LoopbackServer server(HoldSlowRequests);
  Connect(0, server);
  RequestPtr waiting = Request("慢查询", kHeldFunction, 2);
  auto pending = ExecuteOnAnotherThread(*waiting);
  ASSERT_TRUE(server.WaitForRequests(2));
  Post(Request("排队", 5202, 0));

  std::string message;
  ASSERT_TRUE(transport::CloseSlot(0, message)) << message;
  ASSERT_NO_FATAL_FAILURE(ExpectWaitingAndQueuedRequestLost(pending));
  EXPECT_TRUE(waiting->unanswered) << "it went out: the back end may have done it";

  // After the close the slot is free again: it is the first one found, and every slot counts as
  // free.
  EXPECT_FALSE(transport::IsSlotConnected(0));
  EXPECT_EQ(transport::FindFreeSlot(), 0);
  EXPECT_EQ(transport::CountFreeSlots(), transport::kSlotCount);
  RequestPtr late = Request("下单", 5011, 2);
  EXPECT_FALSE(transport::ExecuteRequest(*late, message));
  EXPECT_EQ(message, "执行操作[下单]时，还没有建立通讯连接！");
  // A second close fails, while DisconnectSlot on the closed slot still returns true; kSlotCount
  // is one past the last slot, so that call fails.
  EXPECT_FALSE(transport::CloseSlot(0, message));
  EXPECT_EQ(message, "断开连接错误[连接号：-1]：断连状态时又进行了断连操作");
  EXPECT_TRUE(transport::DisconnectSlot(0, message));
  EXPECT_FALSE(transport::DisconnectSlot(transport::kSlotCount, message));
}

TEST_F(TransportTest, APushBlockQueuesItsNonEmptyLinesInOrder) {
  LoopbackServer server(HoldSlowRequests);
  Connect(1, server);
  ASSERT_TRUE(states_.WaitFor(OV_STATE_DISCONNECTED, OV_STATE_CONNECTED));
  // Slot 1 gets a block of two lines, with an empty line between them, pushed by the server.
  const char block[] = "R|p|0|15001|cu2405|\0\0R|p|0|15006|notice|\0";
  server.Push(std::string(block, sizeof block - 1));

  // The socket may hand the block over in more than one read: the lines
  // come in order, whichever items carry them.
  std::vector<std::string> lines;
  while (lines.size() < 2) {
    const RequestPtr item = NextResult();
    ASSERT_NE(item, nullptr) << "lines so far: " << lines.size();
    EXPECT_TRUE(item->IsPush());
    EXPECT_EQ(item->connection, 1);
    for (std::uint32_t line = 0; line < transport::PushLineCount(*item); ++line) {
      lines.emplace_back(transport::PushLineAt(*item, line));
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"R|p|0|15001|cu2405|", "R|p|0|15006|notice|"}));
}

// After the drop, slot 0 passes through retry-wait and reconnecting back to connected; the login
// is sent again on the server's second connection before the order.
TEST_F(TransportTest, RequestsGoOnAfterThePortalReconnects) {
  LoopbackServer server(HoldSlowRequests);
  transport::TheServerRotation().SetGateways({{"127.0.0.1", server.Port()}}, 0);
  Connect(0, server);
  ASSERT_TRUE(states_.WaitFor(OV_STATE_DISCONNECTED, OV_STATE_CONNECTED));
  const std::size_t before = states_.Count();

  server.DropClient();
  ASSERT_TRUE(states_.WaitFor(OV_STATE_RECONNECTING, OV_STATE_CONNECTED, before));
  const std::vector<std::tuple<int, int, int>> expected = {{0, OV_STATE_CONNECTED, OV_STATE_RETRY_WAIT},
                                                           {0, OV_STATE_RETRY_WAIT, OV_STATE_RECONNECTING},
                                                           {0, OV_STATE_RECONNECTING, OV_STATE_CONNECTED}};
  const auto changes = states_.Changes();
  EXPECT_EQ(std::vector(changes.begin() + static_cast<std::ptrdiff_t>(before), changes.end()), expected);

  RequestPtr order = Request("下单", 5011, 2);
  std::string message;
  EXPECT_TRUE(transport::ExecuteRequest(*order, message)) << message;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].connection, 2);  // the login again, on the new connection
  EXPECT_EQ(FunctionOf(requests[1].text), 5001);
  EXPECT_EQ(requests[2].connection, 2);
  EXPECT_EQ(FunctionOf(requests[2].text), 5011);
}

// Closing each server in turn moves slot 0 to the next row of the gateway list, and each order
// reaches only the server now in use.
TEST_F(TransportTest, ADroppedConnectionMovesOnThroughTheGatewayList) {
  LoopbackServer first(HoldSlowRequests);
  LoopbackServer second(HoldSlowRequests);
  LoopbackServer third(HoldSlowRequests);
  transport::TheServerRotation().SetGateways(
      {{"127.0.0.1", first.Port()}, {"127.0.0.1", second.Port()}, {"127.0.0.1", third.Port()}}, 0);
  Connect(0, first);

  LoopbackServer* current = &first;
  for (LoopbackServer* next : {&second, &third}) {
    const std::size_t before = states_.Count();
    current->Close();
    current = next;
    ASSERT_TRUE(states_.WaitFor(OV_STATE_RECONNECTING, OV_STATE_CONNECTED, before));
    RequestPtr order = Request("下单", 5011, 2);
    std::string message;
    EXPECT_TRUE(transport::ExecuteRequest(*order, message)) << message;
    EXPECT_EQ(Functions(*next), (std::vector<int>{5011}));
  }
  // Two drops from row 0 leave row 2 current.
  EXPECT_EQ(transport::TheServerRotation().CurrentGateway(), 2);
}

// A back end that announces and sends whatever the test asks of an answer:
// the status line announces `announced` packets; each follow-up is answered
// with a row of `rowBytes` bytes, or held when `rowBytes` is 0.
struct HostileAnswers {
  std::string announced;
  std::size_t rowBytes = 0;

  // Follow-ups (function 0) get a row or are held; any other request gets the status line with
  // whatever count text was set.
  std::optional<std::string> operator()(const std::string& request) const {
    if (FunctionOf(request) == 0) {
      if (rowBytes == 0) return std::nullopt;
      return "R|row|" + std::string(rowBytes, 'r') + "|";
    }
    return "R|srv|0|Y|" + announced + "|";
  }
};

TEST_F(TransportTest, AnAnswerPastWhatItsFunctionCanReturnFailsAtOnceAndFreesTheSlot) {
  // The messages below give the two bounds: 100000 packets for 5134, and 10000 packets or 8388608
  // bytes for 5451.
  constexpr int kOrders = 5134;   // a long list
  constexpr int kServers = 5451;  // a short one
  struct Case {
    const char* what;
    int function;
    HostileAnswers answers;
    bool ok;
    std::size_t followUps;  // sent before the request ended
    const char* message;
  };
  const HostileAnswers wideRows{"10000", 60000};
  // The status line is 16 bytes and each row 60007; if the byte bound is the 8388608 the message
  // names, 139 rows fit after the status line and the 140th crosses it, which is rowsPastBytes.
  const std::size_t statusBytes = wideRows("R|m|1|5451|")->size();
  const std::size_t rowBytes = wideRows("R|m|1|0|")->size();
  const std::size_t rowsPastBytes = (transport::kShortListBound.bytes - statusBytes) / rowBytes + 1;
  const Case cases[] = {
      {"a million packets",
       kOrders,
       {"1000000", 0},
       false,
       0,
       "功能号5134的应答宣称1000000个后续数据包，超过上限100000个，请求失败！"},
      {"more packets than any number holds",
       kOrders,
       {"99999999999999999999999", 0},
       false,
       0,
       "功能号5134的应答宣称99999999999999999999999个后续数据包，超过上限100000个，请求失败！"},
      {"one packet past a short list's bound",
       kServers,
       {"10001", 0},
       false,
       0,
       "功能号5451的应答宣称10001个后续数据包，超过上限10000个，请求失败！"},
      {"rows past a short list's bytes", kServers, wideRows, false, rowsPastBytes,
       "功能号5451的应答超过上限8388608字节，请求失败！"},
      {"a count that is no number: the status line alone", kServers, {"x", 0}, true, 0, ""},
      {"a short list within its bounds", kServers, {"3", 60000}, true, 3, ""},
  };
  // One follow-up at a time, so that none is in flight past the one that
  // failed.
  transport::SetFollowUpWindow(1);
  // One server serves every case; only its script changes between cases.
  LoopbackServer server(HoldSlowRequests);
  Connect(0, server);
  // An announced count past the bound fails before any follow-up goes out; the byte bound fails on
  // the row that crosses it; a count that is no number ends with the status line alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs on the same slot, so a request that failed must leave the slot free for the
    // next one.
    server.SetScript(c.answers);
    const std::size_t before = server.Requests().size();
    // A follow-up that went out would wait for its held answer until the
    // answer time-out and end with the time-out's message: the message, not
    // the time taken, shows that the request failed at once.
    RequestPtr record = Request("查询", c.function, 2, false);
    auto pending = ExecuteOnAnotherThread(*record);
    const Outcome outcome = Await(pending);
    EXPECT_EQ(outcome.ok, c.ok) << outcome.message;
    EXPECT_EQ(outcome.message, c.message);
    std::string message;
    EXPECT_EQ(transport::CheckReplyResult(0, message, record.get()), c.ok ? 0 : transport::kReplyFailureCode);
    // The status request and the follow-ups counted for the case, nothing more.
    EXPECT_EQ(server.Requests().size() - before, 1 + c.followUps);

    // The slot serves the next request at once.
    server.SetScript(HoldSlowRequests);
    RequestPtr next = Request("下单", 5011, 2);
    EXPECT_TRUE(transport::ExecuteRequest(*next, message)) << message;
  }
}

// Three pushes sent before the login answer are kept as push items, each holding the notice line.
TEST_F(TransportTest, PushesBeforeTheLoginAnswerAreKeptWithinTheirBoundAndPastItTheLoginIsRefused) {
  LoopbackServer server(HoldSlowRequests);
  const std::string notice = std::string("R|p|0|15006|early|\0", 19);
  server.SetLoginPrelude(notice, 3);
  Connect(0, server);
  const std::vector<RequestPtr> early = TakeResults(3);
  ASSERT_EQ(early.size(), 3u);
  for (const RequestPtr& push : early) EXPECT_EQ(transport::AnswerLine(push->subRequests[0], 0), "R|p|0|15006|early|");

  // 150 MB of pushes, and the login answer only after them.
  LoopbackServer flooding(HoldSlowRequests);
  // 150 blocks of 1 MiB before the login answer cross the 1048576-byte bound, so the login is
  // refused and slot 1 stays disconnected.
  flooding.SetLoginPrelude(std::string(1 << 20, 'p'), 150);
  OV_ConnectBlock block = transport_testing::LoopbackConnectBlock(1, flooding.Port());
  std::string answer, message;
  EXPECT_FALSE(transport::ConnectSlot(block, answer, message, "R|mac|2|5001||Pellora|c01|pw|"));
  EXPECT_EQ(message, "登录应答之前收到的数据超过1048576字节，协议错误，连接被拒绝！");
  EXPECT_FALSE(transport::IsSlotConnected(1));
  // Nothing of the flood reaches the result queue.
  EXPECT_EQ(transport::TheResultQueue().TakeNext(), nullptr) << "none of the flood was kept";

  // With the prelude cleared, the same server and slot connect normally, so a refused login leaves
  // the slot usable.
  flooding.SetLoginPrelude("", 0);
  Connect(1, flooding);
}

}  // namespace
