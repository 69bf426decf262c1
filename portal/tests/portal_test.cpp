// The portal library through its exported functions, against loopback test
// servers. Every wait is bounded; the answer time-out is long unless a test
// is about it, so that an early return proves the abort or close did it.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "portal/Orvanet.h"
#include "portal/frame.h"
#include "portal/testing/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using portal_testing::Echo;
using portal_testing::HoldAll;
using portal_testing::LoopbackServer;
using testing::ElementsAre;
using testing::HasSubstr;

// Every wait for a callback, a future or the server uses this bound, so a hang fails the test
// after 10 s instead of stalling the run.
constexpr auto kBound = 10s;  // no wait of a test lasts longer
// 60 s is six times kBound: a send that ends within kBound cannot have ended by its answer
// time-out.
constexpr int kLongAnswerTimeoutMs = 60000;

// One call of the state callback; in the expected lists the middle field holds the state left and
// the last the state entered, e.g. {2, DISCONNECTED, CONNECTED} after a first connect.
struct StateChange {
  int connection;
  int flag;
  int state;
  // Defaulted equality lets ElementsAre and EXPECT_EQ compare whole records.
  friend bool operator==(const StateChange&, const StateChange&) = default;
};

// What the callbacks saw. The callbacks take no context, so the recorder is
// one global, reset by every test.
struct Recorder {
  // Guards every field below: the callbacks run on the library's threads while the test thread
  // reads.
  std::mutex mutex;
  // Notified after each record, so a WaitUntil in progress checks its predicate again.
  std::condition_variable changed;
  std::vector<StateChange> states;
  std::vector<std::string> pushes;
  std::vector<std::thread::id> pushThreads;
  std::vector<std::string> logs;
  std::vector<std::uint16_t> rotation;  // ports handed out by the next-server callback, in turn
  // Counts up without wrapping; the modulo in NextServer picks the port. With rotation {dead,
  // live}, calls 0 and 1 give dead then live, call 2 gives dead again.
  std::size_t nextServer = 0;
  // Recorded on every call, also when the rotation is empty and the callback answers 0.
  std::vector<int> nextServerConnections;

  // The predicate runs with the mutex held, so it may read the vectors directly; the result is
  // false when kBound passed with the predicate still false.
  template <typename Ready>
  bool WaitUntil(Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kBound, ready);
  }
};

// SetUp points this at the running test's recorder before OV_Start, so the callbacks write into
// the fixture they belong to.
Recorder* recorder = nullptr;

// The callbacks have no context argument, hence the global; each one locks, records and notifies.
void RecordState(int connection, int flag, int state) {
  std::lock_guard lock(recorder->mutex);
  recorder->states.push_back({connection, flag, state});
  recorder->changed.notify_all();
}

// Copies exactly `length` bytes, so zero bytes inside a push survive; the thread id lets a test
// check which thread delivered it.
void RecordPush(int, const char* data, int length) {
  std::lock_guard lock(recorder->mutex);
  recorder->pushes.emplace_back(data, static_cast<std::size_t>(length));
  recorder->pushThreads.push_back(std::this_thread::get_id());
  recorder->changed.notify_all();
}

// Copies up to the first zero byte.
void RecordLog(int, const char* text) {
  std::lock_guard lock(recorder->mutex);
  recorder->logs.emplace_back(text);
  recorder->changed.notify_all();
}

// Answers 0 (no server) when the test set no rotation; otherwise fills the port and the loopback
// address and answers 1.
int NextServer(int connection, char* address, int addressSize, unsigned short* port) {
  std::lock_guard lock(recorder->mutex);
  recorder->nextServerConnections.push_back(connection);
  if (recorder->rotation.empty()) return 0;
  *port = recorder->rotation[recorder->nextServer++ % recorder->rotation.size()];
  // snprintf cuts the text to addressSize bytes, terminator included.
  std::snprintf(address, static_cast<std::size_t>(addressSize), "127.0.0.1");
  return 1;
}

// A port on which nothing listens: a server opened and closed again.
std::uint16_t DeadPort() {
  // Opened and closed at once: the port stays unused afterwards unless something else happens to
  // bind it.
  LoopbackServer server(Echo);
  server.Close();
  return server.Port();
}

// ok is the call's verdict; text is the answer on success and the reason on failure, both appended
// by OV_AppendToString.
struct Result {
  bool ok = false;
  std::string text;
};

// A null abort means nothing but the answer, the time-out or the connection's end can finish the
// wait.
Result Send(int connection, const std::string& request, platform::Event* abort = nullptr) {
  Result result;
  result.ok = OV_SendAndRecv(connection, 5002, abort, request.data(), static_cast<int>(request.size()),
                             OV_AppendToString, &result.text) != 0;
  return result;
}

// Value-initialised, so every field not set here (the proxy kind among them) starts as zero; tests
// that need a bad field overwrite it after this call.
OV_ConnectBlock MakeBlock(int connection, std::uint16_t port, const std::string& login) {
  OV_ConnectBlock block{};
  orvanet::SetI32(block.connection, connection);
  // EXPECT rather than ASSERT: a text that does not fit is reported while the block is still
  // returned.
  EXPECT_TRUE(orvanet::SetText(block.loginText, login));
  EXPECT_TRUE(orvanet::SetText(block.serverAddress, "127.0.0.1"));
  orvanet::SetI32(block.serverPort, port);
  return block;
}

Result Connect(OV_ConnectBlock& block) {
  Result result;
  result.ok = OV_Connect(&block, OV_AppendToString, &result.text) != 0;
  return result;
}

class PortalTest : public testing::Test {
 protected:
  // The login every fixture test connects with; the server's first request is compared to it.
  static constexpr const char* kLogin = "R|00-11-22-33-44-55|600001|5001||Pellora|8001|secret|";

  // The recorder must be in place before Start, since callbacks may fire as soon as the library
  // runs.
  void SetUp() override {
    recorder = &recorder_;
    // Three reconnect attempts by default; the tests about time-outs or reconnects restart with
    // their own values.
    Start(kLongAnswerTimeoutMs, 3);
  }

  // OV_Stop runs before the fixture, and so recorder_, is destroyed.
  void TearDown() override { OV_Stop(); }

  // Only the answer time-out and the reconnect attempts vary between tests; the other start values
  // stay fixed.
  void Start(int answerTimeoutMs, int reconnectAttempts) {
    std::string message;
    ASSERT_EQ(OV_Start("Pellora", "1.0", reconnectAttempts, answerTimeoutMs, 5, 0, 3, 3, RecordState, RecordPush,
                       RecordLog, NextServer, OV_AppendToString, &message),
              1)
        << message;
  }

  // A running library refuses a second OV_Start (see StartsOnceWithUsableValues), so it is stopped
  // first.
  void Restart(int answerTimeoutMs, int reconnectAttempts) {
    OV_Stop();
    Start(answerTimeoutMs, reconnectAttempts);
  }

  // Connects number 0 to `server` and waits until the connection reported itself.
  void ConnectTo(LoopbackServer& server) {
    // Number 0 is the connection every test using this helper works with.
    OV_ConnectBlock block = MakeBlock(0, server.Port(), kLogin);
    const Result connected = Connect(block);
    ASSERT_TRUE(connected.ok) << connected.text;
    // The state callback may come after OV_Connect returns; waiting here lets later checks of
    // States() start from the connect record.
    ASSERT_TRUE(recorder_.WaitUntil([&] { return !recorder_.states.empty(); }));
  }

  // Returns a copy taken under the lock, so the caller can inspect it while callbacks keep
  // recording.
  std::vector<StateChange> States() {
    std::lock_guard lock(recorder_.mutex);
    return recorder_.states;
  }

  Recorder recorder_;
};

// Connection number 2 checks that the number in the block is kept, not reassigned.
TEST_F(PortalTest, SendsTheLoginFirstAndThenCarriesRequests) {
  LoopbackServer server(Echo);
  OV_ConnectBlock block = MakeBlock(2, server.Port(), kLogin);
  const Result connected = Connect(block);
  ASSERT_TRUE(connected.ok) << connected.text;
  EXPECT_EQ(connected.text, "R|srv|1|Y|0|");
  EXPECT_EQ(orvanet::GetI32(block.connection), 2);
  EXPECT_EQ(OV_GetConnectionState(2), OV_STATE_CONNECTED);

  const Result answered = Send(2, "R|00-11-22-33-44-55|600002|5002||Pellora|8001|secret|");
  EXPECT_TRUE(answered.ok);
  // The Echo server answers a request with "A:" before its text.
  EXPECT_EQ(answered.text, "A:R|00-11-22-33-44-55|600002|5002||Pellora|8001|secret|");

  const auto requests = server.Requests();
  // Index 0 is the login, index 1 the request sent above.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, kLogin);
  EXPECT_NE(requests[0].sequence, requests[1].sequence);
  // Distinct sequences are what lets an answer find its request.
  EXPECT_NE(requests[1].sequence, 0u) << "0 marks a push";
  ASSERT_TRUE(recorder_.WaitUntil([&] { return !recorder_.states.empty(); }));
  // Waited for above, because the state report may lag behind the successful Connect.
  EXPECT_THAT(States(), ElementsAre(StateChange{2, OV_STATE_DISCONNECTED, OV_STATE_CONNECTED}));
}

// Connect reports success and returns the refusal text as the answer; deciding what it means is
// left to the caller, and the connection stays open until closed.
TEST_F(PortalTest, HandsARefusedLoginAnswerToTheCallerToJudge) {
  LoopbackServer server(Echo);
  server.SetLoginAnswer("R|srv|1|N|1002|密码错误|");
  OV_ConnectBlock block = MakeBlock(0, server.Port(), kLogin);
  const Result connected = Connect(block);
  EXPECT_TRUE(connected.ok);
  EXPECT_EQ(connected.text, "R|srv|1|N|1002|密码错误|");
  EXPECT_EQ(OV_DisConnect(0), 1);
}

TEST_F(PortalTest, CarriesAnAnswerOfAnyLength) {
  LoopbackServer server(Echo);
  ConnectTo(server);
  // 300000 bytes plus the three framing characters around them.
  const std::string request = "R|" + std::string(300000, 'x') + "|";
  const Result answered = Send(0, request);
  EXPECT_TRUE(answered.ok);
  EXPECT_EQ(answered.text, "A:" + request);
}

TEST_F(PortalTest, MatchesAnswersToRequestsBySequenceNumber) {
  // HoldAll keeps every request unanswered until the test calls Answer.
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  auto first = std::async(std::launch::async, [] { return Send(0, "first"); });
  // Two requests means the login plus "first": waiting here fixes "first" at index 1 and "second"
  // at index 2.
  ASSERT_TRUE(server.WaitForRequests(2));
  auto second = std::async(std::launch::async, [] { return Send(0, "second"); });
  ASSERT_TRUE(server.WaitForRequests(3));

  const auto requests = server.Requests();
  // Answering the later request first shows each waiter takes its own answer, not the next one to
  // arrive.
  server.Answer(requests[2].sequence, "answer to second");
  ASSERT_EQ(second.wait_for(kBound), std::future_status::ready);
  server.Answer(requests[1].sequence, "answer to first");
  ASSERT_EQ(first.wait_for(kBound), std::future_status::ready);

  const Result firstResult = first.get();
  const Result secondResult = second.get();
  EXPECT_TRUE(firstResult.ok);
  EXPECT_EQ(firstResult.text, "answer to first");
  EXPECT_TRUE(secondResult.ok);
  EXPECT_EQ(secondResult.text, "answer to second");
}

TEST_F(PortalTest, AbortEventEndsAWaitingSendAndASetOneSendsNothing) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  // Manual reset keeps the event set after it fires, so the second Send below still sees it set.
  platform::Event abort(platform::ResetMode::kManual);
  auto waiting = std::async(std::launch::async, [&] { return Send(0, "waiting", &abort); });
  ASSERT_TRUE(server.WaitForRequests(2));
  abort.Set();
  ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready) << "the abort must end the wait";
  const Result aborted = waiting.get();
  EXPECT_FALSE(aborted.ok);
  EXPECT_EQ(aborted.text, "通讯操作被中止！");

  const Result notSent = Send(0, "never sent", &abort);
  EXPECT_FALSE(notSent.ok);
  // Switched to Echo before the reset, so the request after it gets an answer.
  server.SetScript(Echo);
  abort.Reset();
  EXPECT_EQ(Send(0, "after", &abort).text, "A:after");
  const auto requests = server.Requests();
  // Login, "waiting" and "after": the send under the set event never reached the server.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].text, "after") << "a send whose abort event is already set sends nothing";
}

TEST_F(PortalTest, GivesUpAfterTheAnswerTimeOutAndDropsTheLateAnswer) {
  // A 200 ms answer time-out, short enough that Send returns by its own time-out within kBound.
  Restart(200, 3);
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  const Result slow = Send(0, "slow");
  EXPECT_FALSE(slow.ok);
  EXPECT_THAT(slow.text, HasSubstr("超时"));

  ASSERT_TRUE(server.WaitForRequests(2));
  // The answer comes after its waiter gave up; the test waits for the log line that reports it
  // dropped.
  server.Answer(server.Requests()[1].sequence, "late answer");
  ASSERT_TRUE(recorder_.WaitUntil([&] {
    return std::any_of(recorder_.logs.begin(), recorder_.logs.end(),
                       [](const std::string& line) { return line.find("丢弃过期的应答") != std::string::npos; });
  }));
  server.SetScript(Echo);
  const Result next = Send(0, "next");
  EXPECT_TRUE(next.ok);
  EXPECT_EQ(next.text, "A:next");
  // The following request still works over the same connection.
  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_CONNECTED) << "a time-out leaves the connection up";
}

// The pipelined calls: sends that do not wait, answers taken by sequence.
int SendOnly(int connection, const std::string& request, std::string& reason, platform::Event* abort = nullptr) {
  return OV_SendOnly(connection, 0, abort, request.data(), static_cast<int>(request.size()), OV_AppendToString,
                     &reason);
}

Result Receive(int connection, int sequence, platform::Event* abort = nullptr) {
  Result result;
  // Takes the answer for one sequence, waiting for it if needed.
  result.ok = OV_RecvAnswer(connection, sequence, abort, OV_AppendToString, &result.text) != 0;
  return result;
}

// Sends `count` requests "0", "1", ... without waiting; their sequences.
std::vector<int> SendMany(int connection, int count) {
  std::vector<int> sequences;
  for (int i = 0; i < count; ++i) {
    std::string reason;
    sequences.push_back(SendOnly(connection, std::to_string(i), reason));
    EXPECT_GT(sequences.back(), 0) << reason;
  }
  return sequences;
}

// Index i + 1 on the server side, because index 0 is the login.
TEST_F(PortalTest, PipelinedRequestsTakeTheirOwnAnswersWhateverOrderTheyComeIn) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  const std::vector<int> sequences = SendMany(0, 3);
  ASSERT_TRUE(server.WaitForRequests(4));
  const auto requests = server.Requests();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[static_cast<std::size_t>(i) + 1].text, std::to_string(i)) << "sent in order";
    EXPECT_EQ(requests[static_cast<std::size_t>(i) + 1].sequence, static_cast<std::uint32_t>(sequences[i]));
  }
  // The last answer first; the first is taken before the others are in.
  server.Answer(requests[3].sequence, "answer 2");
  // Answer 2 arrives while no one waits for it and has to be held until asked for; answer 0 is
  // taken before answer 1 is even sent.
  server.Answer(requests[1].sequence, "answer 0");
  EXPECT_EQ(Receive(0, sequences[0]).text, "answer 0");
  server.Answer(requests[2].sequence, "answer 1");
  for (int i = 1; i < 3; ++i) {
    const Result answer = Receive(0, sequences[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "answer " + std::to_string(i));
  }
  // A second Receive for a sequence whose answer was already taken fails with a reason naming that
  // sequence.
  const Result again = Receive(0, sequences[0]);
  EXPECT_FALSE(again.ok) << "an answer is taken once";
  EXPECT_EQ(again.text, "请求[序号" + std::to_string(sequences[0]) + "]没有等待中的应答！");
  // Sequence 0 is refused outright as invalid.
  EXPECT_EQ(Receive(0, 0).text, "请求序号0无效！");
}

// Abandoning answers 1 the first time and 0 the second, for the same sequence.
TEST_F(PortalTest, AnAbandonedRequestsAnswerIsDroppedAndTheOthersStillCome) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  const std::vector<int> sequences = SendMany(0, 2);
  ASSERT_TRUE(server.WaitForRequests(3));
  EXPECT_EQ(OV_Abandon(0, sequences[0]), 1);
  EXPECT_EQ(OV_Abandon(0, sequences[0]), 0) << "given up once";
  const auto requests = server.Requests();
  // Both answers sent; only the abandoned one's is logged as dropped, and the other Receive still
  // gets its own.
  server.Answer(requests[1].sequence, "unwanted");
  server.Answer(requests[2].sequence, "wanted");
  EXPECT_EQ(Receive(0, sequences[1]).text, "wanted");
  ASSERT_TRUE(recorder_.WaitUntil([&] {
    return std::any_of(recorder_.logs.begin(), recorder_.logs.end(),
                       [](const std::string& line) { return line.find("丢弃过期的应答") != std::string::npos; });
  }));
  // An abandoned sequence cannot be received afterwards.
  EXPECT_FALSE(Receive(0, sequences[0]).ok);
}

TEST_F(PortalTest, AWaitForAnAnswerEndsAtTheAbortAndTheAnswerIsThenDropped) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  platform::Event abort(platform::ResetMode::kManual);
  const std::vector<int> sequences = SendMany(0, 2);
  ASSERT_TRUE(server.WaitForRequests(3));
  auto waiting = std::async(std::launch::async, [&] { return Receive(0, sequences[0], &abort); });
  // 100 ms without a result shows the Receive is really waiting, so the abort below is what ends
  // it.
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "it waits for its answer";
  abort.Set();
  ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready) << "the abort must end the wait";
  EXPECT_EQ(waiting.get().text, "通讯操作被中止！");

  std::string reason;
  // A send under a set abort answers 0 with the abort reason, and the server count below stays at
  // 3 (login plus two).
  EXPECT_EQ(SendOnly(0, "never sent", reason, &abort), 0);
  EXPECT_EQ(reason, "通讯操作被中止！");
  EXPECT_EQ(server.Requests().size(), 3u) << "a send under a set abort sends nothing";
  // The aborted wait gave its sequence up, so its answer can no longer be taken.
  EXPECT_FALSE(Receive(0, sequences[0]).ok) << "an aborted wait gives its sequence up";
  server.Answer(server.Requests()[2].sequence, "the other");
  EXPECT_EQ(Receive(0, sequences[1]).text, "the other");
}

TEST_F(PortalTest, AnAnswerTimesOutCountedFromItsSendButOneAlreadyInIsStillTaken) {
  // 2 s: long enough to tell a time-out counted from the send from one counted from the Receive.
  constexpr auto kAnswerTimeout = 2000ms;
  Restart(static_cast<int>(kAnswerTimeout.count()), 3);
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  const std::vector<int> sequences = SendMany(0, 2);
  ASSERT_TRUE(server.WaitForRequests(3));
  // The second answered and read: the push sent behind it has come.
  server.Answer(server.Requests()[2].sequence, "kept");
  server.Push("behind the answer");
  ASSERT_TRUE(recorder_.WaitUntil([&] { return !recorder_.pushes.empty(); }));
  // Past the time-out of both sends.
  std::this_thread::sleep_for(kAnswerTimeout + 100ms);
  // A time-out counted from the receive would make it wait the whole
  // time-out again.
  const auto start = std::chrono::steady_clock::now();
  const Result late = Receive(0, sequences[0]);
  // Less than 2000 ms means the Receive did not start a fresh time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswerTimeout) << "its time-out ran from the send";
  EXPECT_FALSE(late.ok);
  EXPECT_THAT(late.text, HasSubstr("超时"));
  // Received after its time-out passed, yet taken, because its answer was already in.
  const Result kept = Receive(0, sequences[1]);
  EXPECT_TRUE(kept.ok);
  EXPECT_EQ(kept.text, "kept");
  // The time-out of one request leaves the connection connected.
  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_CONNECTED);
}

TEST_F(PortalTest, ADropFinishesEveryRequestInFlightWithTheTransportError) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  // Four requests; index 2 on the server side is sequences[1], answered before the drop.
  const std::vector<int> sequences = SendMany(0, 4);
  ASSERT_TRUE(server.WaitForRequests(5));
  server.Answer(server.Requests()[2].sequence, "answered before");
  auto waiting = std::async(std::launch::async, [&] { return Receive(0, sequences[0]); });
  // The Receive for sequences[0] may start before or after the drop; either way it must end with
  // the transport error.
  server.DropClient();
  ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready) << "the drop must end the wait";
  EXPECT_EQ(waiting.get().text, "通讯连接中断！");
  // An answer already received before the drop is still handed over.
  EXPECT_EQ(Receive(0, sequences[1]).text, "answered before") << "an answer that came first stays the answer";
  // sequences[2] and [3] never had answers and end with the same error as the waiting one.
  for (std::size_t i = 2; i < sequences.size(); ++i) {
    const Result lost = Receive(0, sequences[i]);
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.text, "通讯连接中断！");
  }
}

TEST_F(PortalTest, DeliversEveryPushedLineOnThePortalsThread) {
  LoopbackServer server(Echo);
  ConnectTo(server);
  // One push holding two lines with an empty line between them: the pair of zero bytes yields the
  // empty middle line.
  server.Push("R|x|0|15001|a|\0\0R|x|0|15006|委托被取消!|\0"s);
  // No zero byte at the end; the recorder then sees one appended.
  server.Push("unterminated");
  // Two pushes recorded means two deliveries, not one per line.
  ASSERT_TRUE(recorder_.WaitUntil([&] { return recorder_.pushes.size() == 2; }));

  std::lock_guard lock(recorder_.mutex);
  EXPECT_EQ(recorder_.pushes[0], "R|x|0|15001|a|\0\0R|x|0|15006|委托被取消!|\0"s);
  EXPECT_THAT(portal::SplitPushLines(recorder_.pushes[0]),
              ElementsAre("R|x|0|15001|a|", "", "R|x|0|15006|委托被取消!|"));
  EXPECT_EQ(recorder_.pushes[1], "unterminated\0"s) << "every line handed over ends with a zero byte";
  // The push came on a thread other than the test's.
  EXPECT_NE(recorder_.pushThreads[0], std::this_thread::get_id());
}

TEST_F(PortalTest, RefusesADisconnectFromInsideACallback) {
  // Static because the lambda below must stay captureless to convert to a plain function pointer.
  static std::atomic<int> result{-1};
  // Reset by hand, since a static keeps its value from any earlier run in the process.
  result = -1;
  OV_Stop();
  std::string message;
  // A second library with only the push callback; state, log and next-server callbacks are null.
  ASSERT_EQ(OV_Start(
                "Pellora", "1.0", 3, kLongAnswerTimeoutMs, 5, 0, 3, 3, nullptr,
                [](int connection, const char*, int) {
                  // Joining its own thread would hang the connection for good.
                  result = OV_DisConnect(connection);
                  // Notify under the recorder's mutex so the WaitUntil below sees the new result.
                  std::lock_guard lock(recorder->mutex);
                  recorder->changed.notify_all();
                },
                nullptr, nullptr, OV_AppendToString, &message),
            1)
      << message;
  LoopbackServer server(Echo);
  OV_ConnectBlock block = MakeBlock(0, server.Port(), kLogin);
  ASSERT_TRUE(Connect(block).ok);
  // The push makes the callback run on the library's own thread.
  server.Push("line\0"s);
  ASSERT_TRUE(recorder_.WaitUntil([] { return result != -1; }));
  // 0: the disconnect is refused and the connection stays up.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_CONNECTED);
}

TEST_F(PortalTest, ReconnectsThroughTheNextServerAfterADropAndSendsTheLoginAgain) {
  LoopbackServer first(HoldAll);
  LoopbackServer second(Echo);
  // The dead port comes first, so the first reconnect try fails and the second one succeeds.
  recorder_.rotation = {DeadPort(), second.Port()};
  ConnectTo(first);
  auto waiting = std::async(std::launch::async, [] { return Send(0, "in flight"); });
  ASSERT_TRUE(first.WaitForRequests(2));
  // Closing the first server is the drop that starts the reconnect.
  first.Close();

  ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready) << "a drop must end the waiting send";
  const Result lost = waiting.get();
  EXPECT_FALSE(lost.ok);
  EXPECT_EQ(lost.text, "通讯连接中断！");

  ASSERT_TRUE(recorder_.WaitUntil(
      [&] { return recorder_.states.back().state == OV_STATE_CONNECTED && recorder_.states.size() > 1; }));
  // A failed try goes from RECONNECTING back to RETRY_WAIT; the second try ends in CONNECTED.
  EXPECT_THAT(States(), ElementsAre(StateChange{0, OV_STATE_DISCONNECTED, OV_STATE_CONNECTED},
                                    StateChange{0, OV_STATE_CONNECTED, OV_STATE_RETRY_WAIT},
                                    StateChange{0, OV_STATE_RETRY_WAIT, OV_STATE_RECONNECTING},
                                    StateChange{0, OV_STATE_RECONNECTING, OV_STATE_RETRY_WAIT},
                                    StateChange{0, OV_STATE_RETRY_WAIT, OV_STATE_RECONNECTING},
                                    StateChange{0, OV_STATE_RECONNECTING, OV_STATE_CONNECTED}));
  {
    std::lock_guard lock(recorder_.mutex);
    // One next-server call per try, both for connection 0.
    EXPECT_THAT(recorder_.nextServerConnections, ElementsAre(0, 0));
  }
  ASSERT_TRUE(second.WaitForRequests(1));
  // The login goes again on the new server before any other request.
  EXPECT_EQ(second.Requests()[0].text, kLogin);
  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_CONNECTED);
  EXPECT_EQ(Send(0, "again").text, "A:again");
}

TEST_F(PortalTest, ReportsTheConnectionLostWhenEveryReconnectTryIsRefused) {
  // Two reconnect attempts, both sent to a server that refuses the login.
  Restart(kLongAnswerTimeoutMs, 2);
  LoopbackServer first(Echo);
  LoopbackServer refusing(Echo);
  refusing.SetLoginAnswer("R|srv|1|N|1002|密码错误|");
  recorder_.rotation = {refusing.Port()};
  ConnectTo(first);
  first.Close();

  // Waits for the final DISCONNECTED after the retries run out.
  ASSERT_TRUE(recorder_.WaitUntil([&] { return recorder_.states.back().state == OV_STATE_DISCONNECTED; }));
  EXPECT_EQ(States().back(), (StateChange{0, OV_STATE_RETRY_WAIT, OV_STATE_DISCONNECTED}));
  // Each try got as far as sending the login before it was refused.
  EXPECT_EQ(refusing.Requests().size(), 2u) << "two tries, each refused at its login";
  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_DISCONNECTED);
  // Sends on the lost connection fail with the transport error.
  EXPECT_EQ(Send(0, "nothing").text, "通讯连接中断！");
  EXPECT_EQ(OV_DisConnect(0), 1) << "the lost connection is still the caller's to close";
}

TEST_F(PortalTest, DisconnectEndsAWaitingSendWithATransportError) {
  LoopbackServer server(HoldAll);
  ConnectTo(server);
  auto waiting = std::async(std::launch::async, [] { return Send(0, "waiting"); });
  ASSERT_TRUE(server.WaitForRequests(2));
  // A disconnect the caller asks for, while a send is waiting on the connection.
  EXPECT_EQ(OV_DisConnect(0), 1);
  ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
  const Result closed = waiting.get();
  EXPECT_FALSE(closed.ok);
  // This closed-by-caller text differs from the one a dropped connection gives.
  EXPECT_EQ(closed.text, "通讯连接已关闭！");

  EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_DISCONNECTED);
  // The second disconnect finds nothing left to close.
  EXPECT_EQ(OV_DisConnect(0), 0);
  EXPECT_EQ(States().size(), 1u) << "a disconnect the caller asked for is not reported back, nor reconnected";
  EXPECT_FALSE(Send(0, "after").ok);
}

TEST_F(PortalTest, RefusesAConnectThatCannotWork) {
  LoopbackServer server(Echo);
  ConnectTo(server);
  const std::string login = kLogin;
  struct Case {
    const char* name;
    OV_ConnectBlock block;
    const char* reason;
  };
  // The order matters: the corrections below pick cases by index.
  std::vector<Case> cases = {
      {"number in use", MakeBlock(0, server.Port(), login), "连接号0已经建立连接！"},
      {"negative number", MakeBlock(-1, server.Port(), login), "连接号-1无效！"},
      {"number too large", MakeBlock(OV_MAX_CONNECTIONS, server.Port(), login), "连接号64无效！"},
      {"empty login", MakeBlock(1, server.Port(), ""), "登录请求为空！"},
      {"login without its zero", MakeBlock(1, server.Port(), login), "登录请求超长！"},
      {"unknown proxy kind", MakeBlock(1, server.Port(), login), "不支持的代理类型6！"},
      {"no address", MakeBlock(1, server.Port(), login), "服务器地址为空！"},
      {"port zero", MakeBlock(1, 0, login), "服务器端口0无效！"},
      {"port too large", MakeBlock(1, 0, login), "服务器端口65536无效！"},
      {"nothing listening", MakeBlock(1, DeadPort(), login), "连接服务器127.0.0.1:"},
      // A stray byte in the address from a damaged settings file: named,
      // escaped rather than printed raw.
      {"a stray byte after the address", MakeBlock(1, server.Port(), login), "找不到服务器127.0.0.1\\x81:"},
  };
  // The whole login buffer filled with 'x' leaves no terminating zero.
  std::memset(cases[4].block.loginText, 'x', sizeof cases[4].block.loginText);
  // Kind 6 is set here because the helper leaves the proxy kind at zero.
  orvanet::SetI32(cases[5].block.proxyKind, 6);
  std::memset(cases[6].block.serverAddress, 0, sizeof cases[6].block.serverAddress);
  // 65536 does not fit the helper's uint16_t port and would wrap to 0, so it is written into the
  // block afterwards.
  orvanet::SetI32(cases[8].block.serverPort, 65536);
  // The stray byte sits right after the address text.
  std::strcpy(cases[10].block.serverAddress, "127.0.0.1\x81");

  for (Case& c : cases) {
    const Result refused = Connect(c.block);
    EXPECT_FALSE(refused.ok) << c.name;
    EXPECT_THAT(refused.text, HasSubstr(c.reason)) << c.name;
  }
  // No case left connection 1 connected.
  EXPECT_EQ(OV_GetConnectionState(1), OV_STATE_DISCONNECTED);
  // Only connection 0's login reached the server: no refused case sent anything.
  EXPECT_EQ(server.Requests().size(), 1u) << "only the first connection logged in";
}

TEST_F(PortalTest, StartsOnceWithUsableValues) {
  std::string message;
  // Refused because SetUp already started the library, whatever the arguments.
  EXPECT_EQ(OV_Start("Pellora", "1.0", 999, 15000, 5, 3, 3, 3, nullptr, nullptr, nullptr, nullptr, OV_AppendToString,
                     &message),
            0);
  EXPECT_EQ(message, "通讯库已经启动！");
  OV_Stop();
  message.clear();
  // Refused because of its values: the answer time-out is 0.
  EXPECT_EQ(
      OV_Start("Pellora", "1.0", 999, 0, 5, 3, 3, 3, nullptr, nullptr, nullptr, nullptr, OV_AppendToString, &message),
      0);
  EXPECT_EQ(message, "通讯库启动参数无效！");

  // With the library stopped, a connect is refused before any address is tried; TearDown then
  // stops an already stopped library.
  OV_ConnectBlock block = MakeBlock(0, DeadPort(), kLogin);
  message.clear();
  EXPECT_EQ(OV_Connect(&block, OV_AppendToString, &message), 0);
  EXPECT_EQ(message, "通讯库尚未启动！");
}

// "00-11-22-33-44-55": six pairs of upper-case hexadecimal digits.
bool IsHardwareAddressText(std::string_view text) {
  // 17 = six pairs of digits plus five dashes.
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Positions 2, 5, 8, 11 and 14 (i % 3 == 2) must be dashes; every other one an upper-case
    // hexadecimal digit.
    const bool ok = i % 3 == 2 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

// A plain test without the fixture: no library started and no recorder involved.
TEST(LocalAddresses, AreTheHardwareAddressAndIpTextOfThisMachine) {
  char machine[64] = {};
  ASSERT_EQ(OV_GetLocalMachineAddr(machine, sizeof machine), 1);
  EXPECT_TRUE(IsHardwareAddressText(machine)) << machine;
  char tooSmall[17] = {};
  // 17 characters plus the terminator need 18 bytes, so a 17-byte buffer is refused.
  EXPECT_EQ(OV_GetLocalMachineAddr(tooSmall, sizeof tooSmall), 0) << "17 characters need 18 bytes";
  // The refused call leaves the buffer an empty string.
  EXPECT_EQ(tooSmall[0], '\0');

  char ip[64] = {};
  ASSERT_EQ(OV_GetLocalIpAddr(ip, sizeof ip), 1);
  in_addr parsed{};
  // The text must parse as a dotted IPv4 address.
  EXPECT_EQ(::inet_pton(AF_INET, ip, &parsed), 1) << ip;
}

}  // namespace
