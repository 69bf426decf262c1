// What a connection tells its listener: pushes and state changes.
#include "connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "middleware.h"
#include "middleware/test_server.h"
#include "socket_connect.h"

using namespace std::chrono_literals;

namespace {

// Each callback appends under one mutex and wakes every waiter. Pushes are kept as
// "connection:data" strings and states as {connection, old, new} triples, so a test can compare
// whole sequences at once.
class RecordingListener : public halvost::ConnectionListener {
 public:
  void OnPush(int connection, std::string_view data) override {
    std::lock_guard lock(mutex_);
    pushes_.push_back(std::to_string(connection) + ":" + std::string(data));
    changed_.notify_all();
  }
  void OnStateChange(int connection, int oldState, int newState) override {
    std::lock_guard lock(mutex_);
    states_.push_back({connection, oldState, newState});
    changed_.notify_all();
  }
  std::vector<std::string> WaitForPushes(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after 10 s and returns whatever has arrived, possibly fewer than `count`, so
    // callers check the size themselves.
    changed_.wait_for(lock, 10s, [&] { return pushes_.size() >= count; });
    return pushes_;
  }
  std::vector<std::vector<int>> WaitForStates(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return states_.size() >= count; });
    return states_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> pushes_;
  std::vector<std::vector<int>> states_;
};

class ConnectionTest : public testing::Test {
 protected:
  std::shared_ptr<halvost::Connection> Open() {
    // Five seconds per server place. EXPECT_GE does not stop the test, so a failed connect still
    // hands -1 to Start.
    const int fd = halvost::ConnectToFirstServer(server.ConnectRecord(), 5s).fd;
    EXPECT_GE(fd, 0);
    // Every connection gets number 7, and every expectation below names that number.
    return halvost::Connection::Start(7, fd, listener);
  }

  halvost::TestServer server;
  RecordingListener listener;
};

TEST_F(ConnectionTest, PushedLinesReachTheListenerWithTheirTerminators) {
  auto connection = Open();
  // The server knows the client only once it accepted it.
  server.Answer(1, "Y|");
  std::string answer;
  // The round trip proves the server has accepted this client. Push writes only to clients the
  // server already knows, so a push sent earlier could miss the connection.
  ASSERT_EQ(connection->Call(1, "R|", answer, nullptr, 10s), kHalvostOk);
  server.Push("A|push|");
  const auto pushes = listener.WaitForPushes(1);
  ASSERT_EQ(pushes.size(), 1u);
  // TestServer::Push appends a '\0' to the line, and the listener receives it unchanged after the
  // "7:" prefix.
  EXPECT_EQ(pushes[0], std::string("7:A|push|") + '\0');
  connection->Close();
}

TEST_F(ConnectionTest, ReportsConnectedThenClosedOrBroken) {
  auto closed = Open();
  closed->Close();
  // Closing a connection nobody has used still reports both steps: Connecting to Connected, then
  // Connected to Closed.
  EXPECT_EQ(listener.WaitForStates(2), (std::vector<std::vector<int>>{{7, kHalvostConnecting, kHalvostConnected},
                                                                      {7, kHalvostConnected, kHalvostClosed}}));

  // The second connection reuses number 7 and the same listener. Its states follow the first two,
  // which is why the test waits for 4 and checks index 3.
  auto broken = Open();
  server.Answer(1, "Y|");
  std::string answer;
  ASSERT_EQ(broken->Call(1, "R|", answer, nullptr, 10s), kHalvostOk);
  // The server shuts its sockets down, so the client sees the stream end. It reports Broken rather
  // than the Closed that its own Close gives.
  server.DropConnections();
  const auto states = listener.WaitForStates(4);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[3], (std::vector<int>{7, kHalvostConnected, kHalvostBroken}));
  EXPECT_FALSE(broken->IsOpen());
}

}  // namespace

namespace {

// The hooks are bare function pointers with no context argument, so they record into globals
// shared by the tests of this namespace.
std::mutex hookMutex;
std::condition_variable hookCalled;
std::vector<std::string> hookEvents;

void RecordPush(int connection, const char* data, int length) {
  std::lock_guard lock(hookMutex);
  hookEvents.push_back("push " + std::to_string(connection) + ":" +
                       std::string(data, static_cast<std::size_t>(length)));
  hookCalled.notify_all();
}

void RecordState(int connection, int oldState, int newState) {
  std::lock_guard lock(hookMutex);
  hookEvents.push_back("state " + std::to_string(connection) + ":" + std::to_string(oldState) + ">" +
                       std::to_string(newState));
  hookCalled.notify_all();
}

std::vector<std::string> WaitForHookEvents(std::size_t count) {
  std::unique_lock lock(hookMutex);
  hookCalled.wait_for(lock, 10s, [&] { return hookEvents.size() >= count; });
  return hookEvents;
}

TEST(Middleware, HandsPushesAndStatesToTheHooksOfItsStartRecord) {
  // The globals outlive earlier tests, so they are emptied first.
  hookEvents.clear();
  halvost::TestServer server;
  server.Answer(1, "Y|");
  halvost::Middleware middleware;
  HalvostStartRecord start{};
  start.size = sizeof start;
  start.stateHook = RecordState;
  start.receiveHook = RecordPush;
  ASSERT_EQ(middleware.TakeStartRecord(start), kHalvostOk);
  const HalvostConnectRecord record = server.ConnectRecord();
  std::string answer;
  // Passing the record makes this call open connection 2.
  ASSERT_EQ(middleware.Call(2, &record, 1, "R|", answer, nullptr, 0), kHalvostOk);
  server.Push("P|");
  // Waiting for the connected state and the push first fixes their order, so the close state is
  // the third event.
  WaitForHookEvents(2);
  middleware.CloseAll();
  EXPECT_EQ(WaitForHookEvents(3),
            (std::vector<std::string>{"state 2:3>5", std::string("push 2:P|") + '\0', "state 2:5>6"}));
}

TEST(Middleware, ClosingAllConnectionsEndsEveryWaitingCall) {
  halvost::TestServer server;
  server.Answer(1, "Y|");
  // Answers to function 9 are held, so the two calls below wait until the connections close.
  server.Hold(9);
  halvost::Middleware middleware;
  const HalvostConnectRecord record = server.ConnectRecord();
  std::string answer;
  ASSERT_EQ(middleware.Call(1, &record, 1, "R|", answer, nullptr, 0), kHalvostOk);
  ASSERT_EQ(middleware.Call(2, &record, 1, "R|", answer, nullptr, 0), kHalvostOk);
  auto waitOn = [&](int connection) {
    return std::async(std::launch::async, [&middleware, connection] {
      std::string held;
      // No record, so the call uses the open connection. The 60000 ms limit exceeds the 10 s wait,
      // so only the close can end it.
      return middleware.Call(connection, nullptr, 9, "R|", held, nullptr, 60000);
    });
  };
  auto first = waitOn(1);
  auto second = waitOn(2);
  // Four frames: the two logins and the two held requests, so both calls are waiting before
  // CloseAll.
  ASSERT_TRUE(server.WaitForReceived(4, 10s));
  middleware.CloseAll();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get(), kHalvostTransport);
  EXPECT_EQ(second.get(), kHalvostTransport);
  // Once closed, a call without a record does not reopen the connection.
  EXPECT_EQ(middleware.Call(1, nullptr, 1, "R|", answer, nullptr, 0), kHalvostNotConnected);
}

}  // namespace
