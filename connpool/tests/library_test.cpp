// The library against a scripted middleware: creation, connection states,
// pushed data, middleware trace lines, the server test, and a connect or a
// close that a shut-down overtakes.
#include "library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_middleware.h"
#include "test_support.h"

namespace connpool {
namespace {

using testing::FakeMiddleware;

// What the host's hooks received; the hooks run on the test's thread here.
struct HostLog {
  // Each trace as "type text"; the tests compare these whole strings, so the single space between
  // the two parts matters.
  std::vector<std::string> traces;
  // Each state change as "connection old->new", where old is whatever the library reports as old
  // (see the state test).
  std::vector<std::string> states;
  std::vector<std::string> pushes;  // a summary of each push block
};
// The hooks are plain functions with no context argument, so they reach the running fixture's log
// through this pointer; it is null outside a test.
HostLog* hostLog = nullptr;

// Dereferences hostLog unchecked, so a trace raised after the fixture's destructor cleared the
// pointer would crash.
void OnTrace(int type, const char* text) { hostLog->traces.push_back(std::to_string(type) + " " + text); }
void OnState(int connection, int oldState, int newState) {
  hostLog->states.push_back(std::to_string(connection) + " " + std::to_string(oldState) + "->" +
                            std::to_string(newState));
}
// Reads the block while it lives: the library frees a push block afterwards.
void OnResult(CallBlock* block) {
  // Only the first sub-call goes into the summary; the push blocks seen here carry one.
  const SubCall& subCall = block->SubCalls()[0];
  // Fields are joined by "/" and the packets follow ":". For example: "接收通讯推送/1/0/first/", then
  // the second name cut to 63 characters, then "/0/1/1/0/15001/1:15001,a,b,;".
  std::string summary = std::string(block->title) + "/" + std::to_string(block->connection) + "/" +
                        std::to_string(block->priority) + "/" + block->second + "/" + block->third + "/" +
                        std::to_string(block->hostValue) + "/" + std::to_string(block->subCallCount) + "/" +
                        std::to_string(block->processed) + "/" + std::to_string(subCall.requestNumber) + "/" +
                        std::to_string(subCall.functionNumber) + "/" + std::to_string(subCall.singlePacket) + ":";
  const BorrowedList results(subCall.results);
  for (int index = 0; index < results->Count(); ++index) {
    // Each result value is itself a packed list, one per packet, and is read in place as a block.
    const BorrowedList packet(reinterpret_cast<const PackedBlock*>(results->ValueAt(index).data()));
    for (int field = 0; field < packet->Count(); ++field) summary += std::string(packet->TextAt(field)) + ",";
    summary += ";";
  }
  hostLog->pushes.push_back(summary);
}

class LibraryTest : public ::testing::Test {
 protected:
  // Set before any library exists, so a hook raised during creation already finds this log.
  LibraryTest() { hostLog = &log; }
  ~LibraryTest() override {
    // Shuts the library down while hostLog still points at the log, since hooks may run during
    // shutdown.
    if (library) library->Shutdown();
    hostLog = nullptr;
  }

  // Clears error first, so a check sees only this call's message. The 70-character second name is
  // longer than the block field that carries it.
  std::unique_ptr<Library> Create(int count, const MiddlewareApi& with) {
    error.clear();
    const LibrarySetup setup{
        .hooks = {OnTrace, OnState, OnResult}, .firstName = "first", .secondName = longName, .connectionCount = count};
    return Library::Create(with, mac, setup, {}, error);
  }

  const std::string longName = std::string(70, 'n');
  HostLog log;
  FakeMiddleware middleware;
  // Members initialize in declaration order, so middleware exists before Api() is taken from it,
  // and api before mac reads its localMac.
  const MiddlewareApi api = middleware.Api();
  MacAddressCache mac{api.localMac};
  std::string error;
  std::unique_ptr<Library> library;
};

TEST_F(LibraryTest, CreationChecksTheMiddlewareAndTheConnectionCount) {
  MiddlewareApi incomplete = api;
  // With the function at index 11 missing, creation is refused before the middleware is touched.
  incomplete.call = nullptr;
  EXPECT_EQ(Create(3, incomplete), nullptr);
  EXPECT_EQ(error, "通讯中间件缺少序号为11的函数！");
  // Zero, negative and one past kMaxConnections are each refused with the count in the text.
  for (int count : {0, -1, kMaxConnections + 1}) {
    EXPECT_EQ(Create(count, api), nullptr);
    EXPECT_EQ(error, "创建通讯线程池时，连接数：" + std::to_string(count) + "，非法！");
  }
  // None of the refusals above reached the middleware.
  EXPECT_TRUE(middleware.events.empty());

  middleware.initializeCode = kHalvostBadArgument;
  EXPECT_EQ(Create(3, api), nullptr);
  EXPECT_EQ(error, "错误-1");
  middleware.initializeCode = kHalvostOk;
  // Initialize now succeeds but start fails, so the library must clean up what initialize set up.
  middleware.startCode = kHalvostNotInitialised;
  EXPECT_EQ(Create(3, api), nullptr);
  EXPECT_EQ(error, "错误-8");
  // The failed initialize left nothing to clean up. The failed start did leave something, so it
  // was followed by cleanup.
  EXPECT_EQ(middleware.events, (std::vector<std::string>{"initialize", "initialize", "start", "cleanup"}));
  EXPECT_TRUE(log.traces.empty());
}

TEST_F(LibraryTest, TheStartRecordCarriesTheSettingsAndOneSpareNumber) {
  middleware.events.clear();
  library = Create(kMaxConnections, api);
  ASSERT_NE(library, nullptr) << error;
  const HalvostStartRecord& record = middleware.startRecord;
  EXPECT_EQ(record.size, sizeof(HalvostStartRecord));
  EXPECT_STREQ(record.productName, "");
  EXPECT_EQ(record.maxQueuedRequests, 999);
  EXPECT_EQ(record.answerTimeoutMs, 15000);
  EXPECT_EQ(record.connectTimeoutSeconds, 5);
  EXPECT_EQ(record.reconnectTries, 3);
  EXPECT_EQ(record.heartbeatSeconds, 3);
  EXPECT_EQ(record.compress, 1);
  EXPECT_EQ(record.sendBufferKb, 64);
  EXPECT_EQ(record.receiveBufferKb, 64);
  EXPECT_EQ(record.traceOn, 1);
  EXPECT_EQ(record.reportStates, 1);
  // One number beyond those asked for is reserved for the server test and is never counted as
  // free.
  EXPECT_EQ(record.connectionCount, kMaxConnections + 1);
  EXPECT_EQ(library->FreeConnectionCount(), kMaxConnections);

  library->Shutdown();
  // The second Shutdown must find nothing left to stop.
  library->Shutdown();
  EXPECT_EQ(middleware.events, (std::vector<std::string>{"initialize", "start", "stop", "cleanup"}))
      << "the middleware is stopped once";
}

TEST_F(LibraryTest, StatesReachTheHostOnlyWhenTheyChange) {
  library = Create(2, api);
  ASSERT_NE(library, nullptr) << error;
  // Each case is one middleware state call and what the host should see from it.
  const struct {
    int connection;
    int oldState;
    int newState;
    const char* reported;  // null: nothing reaches the hook
  } cases[] = {
      {0, kHalvostConnecting, kHalvostConnected, "0 2->1"},
      {0, kHalvostConnected, kHalvostConnected, nullptr},
      {0, kHalvostConnected, kHalvostBroken, "0 1->2"},
      {0, kHalvostConnecting, kHalvostBroken, nullptr},  // 2 -> 2 again
      {0, kHalvostBroken, kHalvostClosed, nullptr},
      {1, 7, 9, nullptr},  // unknown states map to 0, which is what was stored
      {1, kHalvostConnecting, kHalvostConnected, "1 2->1"},
      {1, kHalvostConnected, 99, "1 1->0"},
      {2, kHalvostConnecting, kHalvostConnected, "2 2->1"},  // the spare number of the server test
      {3, kHalvostConnecting, kHalvostConnected, nullptr},
      {-1, kHalvostConnecting, kHalvostConnected, nullptr},
  };
  // Cases run in order on one library, since each outcome depends on the state the earlier cases
  // stored. In case 4, Connecting is passed as the old state, yet nothing is reported: the stored
  // state and the new one both map to 2.
  for (const auto& c : cases) {
    const std::size_t before = log.states.size();
    log.traces.clear();
    // Called directly here, as the middleware's thread would, so the hooks run on this thread.
    library->OnStateChange(c.connection, c.oldState, c.newState);
    if (c.reported) {
      ASSERT_EQ(log.states.size(), before + 1) << c.connection << " " << c.newState;
      EXPECT_EQ(log.states.back(), c.reported);
    } else {
      EXPECT_EQ(log.states.size(), before) << c.connection << " " << c.newState;
    }
    // Every call is traced at type 3 with the middleware's raw numbers, whether or not the host
    // hears of it.
    EXPECT_EQ(log.traces, (std::vector<std::string>{"3 状态推送，连接号：" + std::to_string(c.connection) +
                                                    ", 原状态：" + std::to_string(c.oldState) + ", 新状态：" +
                                                    std::to_string(c.newState) + "。"}));
  }
}

TEST_F(LibraryTest, PushedLinesReachTheResultHookAsBlocksOfOneDoneSubCall) {
  library = Create(2, api);
  ASSERT_NE(library, nullptr) << error;
  // An exact-size heap copy, its last line without terminator: a read past
  // its length is caught by the address sanitizer.
  const char raw[] = "R|m|0|15001|a|b|\0\0R|m|0|15002||Pellora|10001|pw|\0R|m|0|15003|c|";
  // Drops the terminator the literal adds, so the last line really ends without one.
  const std::string data(raw, sizeof raw - 1);
  const auto copy = std::make_unique<char[]>(data.size());
  std::memcpy(copy.get(), data.data(), data.size());
  library->OnReceive(1, copy.get(), static_cast<int>(data.size()));

  // The push's title, connection 1, priority 0, both setup names (the second cut to 63 n's), host
  // value 0, one sub-call, one processed, and request number 0.
  const std::string head = "接收通讯推送/1/0/first/" + std::string(63, 'n') + "/0/1/1/0/";
  EXPECT_EQ(log.pushes,
            (std::vector<std::string>{head + "15001/1:15001,a,b,;", head + "15002/1:15002,,Pellora,10001,pw,;",
                                      head + "15003/1:15003,c,;"}));
  // Only the trace masks the password; the push block still carries "pw". The first trace gives
  // the whole data length.
  EXPECT_EQ(log.traces, (std::vector<std::string>{
                            "3 收到推送数据(CID=1)，长度为：" + std::to_string(data.size()) + "。",
                            "4 接收通讯推送(CID=1)：R|m|0|15001|a|b|",
                            "4 接收通讯推送(CID=1)：R|m|0|15002||Pellora|10001|********|",
                            "4 接收通讯推送(CID=1)：R|m|0|15003|c|",
                        }));
}

TEST_F(LibraryTest, MiddlewareTraceLinesAreCommunicationLinesWithPasswordsMasked) {
  library = Create(2, api);
  ASSERT_NE(library, nullptr) << error;
  // Both the old and the new password of this change request are masked.
  library->OnMiddlewareTrace("发送：R|m|4|5014||Pellora|10001|old|new|");
  // A null line must produce no trace at all.
  library->OnMiddlewareTrace(nullptr);
  EXPECT_EQ(log.traces, (std::vector<std::string>{"4 发送：R|m|4|5014||Pellora|10001|********|********|"}));
}

TEST_F(LibraryTest, TheServerTestTriesEachEnabledPlaceAloneOnTheSpareNumber) {
  library = Create(3, api);
  ASSERT_NE(library, nullptr) << error;
  ServerInfo info{};
  const char* hosts[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
  // Hosts are filled but no place is enabled yet.
  for (int place = 0; place < 3; ++place) std::strcpy(info.servers[place].host, hosts[place]);
  middleware.events.clear();
  // With nothing enabled, the answer is 1 and the middleware is never asked.
  EXPECT_EQ(library->TestServer(info), 1) << "no server enabled";
  EXPECT_TRUE(middleware.events.empty()) << "the middleware is not asked";

  // Places 0 and 2 are enabled; place 1 keeps its host but must be skipped.
  WriteInt32(info.servers[0].enabled, 1);
  WriteInt32(info.servers[2].enabled, 1);
  const struct {
    std::deque<int> results;
    int expected;
    std::size_t tried;
  } cases[] = {
      {{kHalvostServerUnreachable, kHalvostOk}, 1, 2},
      {{kHalvostOk}, 1, 1},
      {{kHalvostServerUnreachable, kHalvostServerUnreachable}, 2, 2},
      {{kHalvostTimedOut, kHalvostServerUnreachable}, 2, 2},
      {{kHalvostServerUnreachable, kHalvostTimedOut}, 0, 2},
  };
  for (const auto& c : cases) {
    middleware.events.clear();
    middleware.testResults = c.results;
    EXPECT_EQ(library->TestServer(info), c.expected);
    ASSERT_EQ(middleware.events.size(), c.tried);
    // The 3 is the spare number: count 3 uses numbers 0 to 2.
    EXPECT_EQ(middleware.events[0], "test 3 10.0.0.1");
    if (c.tried > 1) {
      EXPECT_EQ(middleware.events[1], "test 3 10.0.0.3");
    }
  }
}

TEST_F(LibraryTest, AFailedLogInClosesWhatTheMiddlewareMayHaveOpened) {
  library = Create(2, api);
  ASSERT_NE(library, nullptr) << error;
  middleware.events.clear();
  ServerInfo info{};
  // An empty log-in sub-call, so the request carries only the MAC, the request number and the
  // function.
  CallBlockPtr login = NewCallBlock({}, 1);
  // Number -1 picks the lowest free number, 0. The fake's connect fails with code -3.
  EXPECT_EQ(library->Connect(-1, info, login->SubCalls()[0], error), -1);
  EXPECT_EQ(error, "错误-3");
  // The library closes number 0 even though the log-in failed, in case the middleware opened it.
  EXPECT_EQ(middleware.events, (std::vector<std::string>{"close 0"}));
  EXPECT_EQ(log.traces, (std::vector<std::string>{"4 请求(CID=0)：R|00-11-22-33-44-55|0|0|",
                                                  "1 通讯错误(CID=0)：错误-3", "2 建立连接失败：错误-3"}));
  // The failed number is free again.
  EXPECT_EQ(library->FreeConnectionCount(), 2);
}

// A middleware one of whose calls, the log-in or the close, waits once
// entered until the test lets it go on; the log-in then answers acceptance.
// What the library asks of it meanwhile is noted.
class HeldMiddleware {
 public:
  // Which call blocks once entered.
  enum class Held { kLogIn, kClose };

  // The functions of `base` with these in their place; they live as long as
  // the test program. Starts a fresh note.
  static const MiddlewareApi& Over(const MiddlewareApi& base, Held what) {
    {
      std::lock_guard lock(mutex);
      held = what;
      entered = false;
      released = false;
      events.clear();
    }
    api = base;
    // Holds only when the log-in is chosen, then writes an acceptance reply, so a held connect
    // ends as a successful log-in.
    api.connect = [](int, HalvostParam, HalvostParam, HalvostParam, HalvostParam, const char*, char* reply, int,
                     HalvostParam, HalvostParam) {
      if (held == Held::kLogIn) Hold();
      std::strcpy(reply, "R|m|1|Y|ok|");
      return static_cast<int>(kHalvostOk);
    };
    api.stop = [] { return Note("stop"); };
    // Notes the close on entry and again on return. This lets the order of events show whether
    // stop or cleanup came in between.
    api.close = [](int connection) {
      const std::string event = "close " + std::to_string(connection);
      Note(event);
      if (held != Held::kClose) return static_cast<int>(kHalvostOk);
      Hold();
      return Note(event + " returned");
    };
    api.cleanup = [] { return Note("cleanup"); };
    // Returns the static copy, which outlives any library built on it.
    return api;
  }
  // Unbounded: the condition reads the static state under the mutex.
  static void WaitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex);
    changed.wait(lock, condition);
  }
  static void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // Returns the middleware's success code, so the stop and cleanup lambdas can return it directly.
  static int Note(const std::string& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    changed.notify_all();
    return kHalvostOk;
  }

  static inline MiddlewareApi api;
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline Held held = Held::kLogIn;  // written before the library runs
  static inline bool entered = false;
  static inline bool released = false;
  static inline std::vector<std::string> events;

 private:
  // Sets entered for WaitFor, then blocks until Release. Since only Over clears released, later
  // holds in the same test pass at once.
  static void Hold() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [] { return released; });
  }
};

// A connect whose log-in ends after the pool was shut down closes the
// connection it opened, before the middleware is cleaned up.
TEST_F(LibraryTest, AConnectOutlastingTheShutdownClosesWhatItOpened) {
  library = Create(2, HeldMiddleware::Over(api, HeldMiddleware::Held::kLogIn));
  ASSERT_NE(library, nullptr) << error;
  ServerInfo info{};
  CallBlockPtr login = NewCallBlock({}, 1);
  std::string connectError;
  int connected = 0;
  // This thread blocks inside the held log-in.
  std::thread connecting([&] { connected = library->Connect(-1, info, login->SubCalls()[0], connectError); });
  HeldMiddleware::WaitFor([] { return HeldMiddleware::entered; });
  // Shutdown starts while the log-in is held.
  std::thread shutting([&] { library->Shutdown(); });
  // Waits until shutdown has stopped the middleware, then lets the log-in finish.
  HeldMiddleware::WaitFor([] { return !HeldMiddleware::events.empty(); });
  HeldMiddleware::Release();
  connecting.join();
  shutting.join();
  EXPECT_EQ(connected, -1);
  // The connect sees the pool gone and refuses, but only after closing number 0.
  EXPECT_EQ(connectError, "建立连接时，还没有创建通讯线程池！");
  std::lock_guard lock(HeldMiddleware::mutex);
  EXPECT_EQ(HeldMiddleware::events, (std::vector<std::string>{"stop", "close 0", "cleanup"}));
}

// A close on a host's thread that is still closing when the pool is shut
// down ends before the middleware is cleaned up: the number it closes could
// otherwise be a connection of the next pool.
TEST_F(LibraryTest, ACloseOutlastingTheMiddlewaresStopEndsBeforeItsCleanUp) {
  // No hooks: the worker, stopped before the close, traces on its own thread.
  LibrarySetup setup;
  // Default setup, so no hooks are called; only the connection count is set.
  setup.connectionCount = 2;
  library = Library::Create(HeldMiddleware::Over(api, HeldMiddleware::Held::kClose), mac, setup, {}, error);
  ASSERT_NE(library, nullptr) << error;
  ServerInfo info{};
  CallBlockPtr login = NewCallBlock({}, 1);
  // Held is kClose, so this log-in is not held.
  ASSERT_EQ(library->Connect(-1, info, login->SubCalls()[0], error), 0) << error;
  std::string closeError;
  bool closed = false;
  // This thread stays inside the middleware's close of number 0.
  std::thread closing([&] { closed = library->Disconnect(0, closeError); });
  HeldMiddleware::WaitFor([] { return HeldMiddleware::entered; });
  std::thread shutting([&] { library->Shutdown(); });
  // Proves the shutdown stopped the middleware while the close was still held.
  HeldMiddleware::WaitFor([] {
    return std::find(HeldMiddleware::events.begin(), HeldMiddleware::events.end(), "stop") !=
           HeldMiddleware::events.end();
  });
  HeldMiddleware::Release();
  closing.join();
  shutting.join();
  EXPECT_TRUE(closed) << closeError;
  std::lock_guard lock(HeldMiddleware::mutex);
  // Cleanup comes only after the held close has returned.
  EXPECT_EQ(HeldMiddleware::events, (std::vector<std::string>{"close 0", "stop", "close 0 returned", "cleanup"}));
}

TEST(MacAddressCache, AsksUntilTheMiddlewareAnswersThenKeepsTheText) {
  // Static because the lambda must be capture-free; reset in case the test runs more than once.
  static int asked = 0;
  asked = 0;
  MacAddressCache cache([](char* buffer, int size) -> int {
    // The first ask fails, so Get returns empty text and must not keep it.
    if (++asked == 1) return kHalvostTransport;
    // The second ask succeeds with "AA-BB-CC-DD-EE-02"; snprintf is bounded by the size the cache
    // offers.
    std::snprintf(buffer, static_cast<std::size_t>(size), "AA-BB-CC-DD-EE-%02d", asked);
    return kHalvostOk;
  });
  EXPECT_EQ(cache.Get(), "");
  EXPECT_EQ(cache.Get(), "AA-BB-CC-DD-EE-02");
  EXPECT_EQ(cache.Get(), "AA-BB-CC-DD-EE-02");
  // The third Get came from the kept text without asking again.
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace connpool
