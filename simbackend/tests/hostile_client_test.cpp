// The back end against clients that misbehave: oversized and flooded
// requests, connections that never log in, and clients that stop reading
// what is pushed to them. None of them costs the others anything.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/functions.h"
#include "portal/frame.h"
#include "server_fixture.h"
#include "simbackend/backend_data.h"

namespace simbackend_test {
namespace {

using namespace std::chrono_literals;
using simbackend::Server;

constexpr const char* kMalformed = "9003";

// A request signed by the demo trader whose text is `fields` fields long
// (each closed by "|") or, with `padTo`, exactly that many bytes long.
std::string QuoteServersRequest(std::size_t fields, std::size_t padTo = 0) {
  const std::size_t own = fields - 8;  // the head and the business frame
  std::vector<std::string> parameters(own);
  std::string text = RequestText(2, 5451, "10001", "111111", parameters);
  if (padTo > text.size()) text.insert(text.size() - 1, padTo - text.size(), 'p');
  return text;
}

using HostileClientTest = ServerFixture;

// While it lives, this process may open only `free` descriptors more: its
// soft limit is set where that many numbers below it are unused.
class FewDescriptors {
 public:
  explicit FewDescriptors(std::size_t free) {
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      open.insert(std::stoi(entry.path().filename().string()));
    // The listing's own descriptor, closed by now, is in it.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &before_);
    limit = before_;
    std::size_t unused = 0;
    for (limit.rlim_cur = 0; unused < free; ++limit.rlim_cur)
      if (!open.contains(static_cast<int>(limit.rlim_cur)) || IsClosed(static_cast<int>(limit.rlim_cur))) ++unused;
    set_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  FewDescriptors(const FewDescriptors&) = delete;
  FewDescriptors& operator=(const FewDescriptors&) = delete;

  bool Set() const { return set_; }

 private:
  static bool IsClosed(int descriptor) { return ::fcntl(descriptor, F_GETFD) < 0; }

  rlimit before_{};
  bool set_ = false;
};

TEST_F(HostileClientTest, RequestsBeyondTheBoundsGetTheMalformedRefusalAndTheConnectionGoesOn) {
  auto client = LoggedIn("10001", "111111");
  struct Case {
    const char* what;
    std::string text;
    const char* status;  // field 4 of the answer
  };
  const Case cases[] = {
      {"as many fields as a request may have", QuoteServersRequest(Server::kMaxRequestFields), "Y"},
      {"one field more", QuoteServersRequest(Server::kMaxRequestFields + 1), "N"},
      {"a text of the largest size", QuoteServersRequest(10, Server::kMaxRequestBytes), "Y"},
      {"one byte more", QuoteServersRequest(10, Server::kMaxRequestBytes + 1), "N"},
      {"a flood of separators within the size", std::string(Server::kMaxRequestBytes, '|'), "N"},
      {"the largest frame there is, all separators", std::string(portal::kMaxFrameTextSize, '|'), "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = client->Call(c.text);
    ASSERT_EQ(Field(answer, 4), c.status) << answer.substr(0, 100);
    if (Field(answer, 4) == "N") {
      EXPECT_EQ(Field(answer, 5), kMalformed);
      EXPECT_EQ(Field(answer, 6), "请求格式错误！");
    }
    EXPECT_EQ(Field(client->Call(RequestText(3, 5451, "10001", "111111")), 4), "Y") << "the connection goes on";
  }
  // What is kept of the requests is bounded per text.
  for (const simbackend::ReceivedRequest& request : server_->Requests())
    EXPECT_LE(request.text.size(), Server::kMaxRecordedTextBytes);
}

TEST_F(HostileClientTest, OnlyLoginsAndTheRequestsOfLoggedInSessionsAreRecordedWithinTheirBytes) {
  auto anonymous = Connect();
  anonymous->Call(QuoteServersRequest(10, 60000));
  anonymous->Call("junk");
  anonymous->Call(TradingLoginText(1, "10001", "wrong"));
  auto client = LoggedIn("10001", "111111");
  const std::size_t requests = Server::kMaxRecordedBytes / Server::kMaxRecordedTextBytes + 10;
  for (std::size_t i = 0; i < requests; ++i) client->Call(QuoteServersRequest(10, 60000));

  ASSERT_TRUE(server_->WaitForRequests(requests + 2, kWait));
  const std::vector<simbackend::ReceivedRequest> kept = server_->Requests();
  std::size_t bytes = 0;
  for (const simbackend::ReceivedRequest& request : kept) {
    EXPECT_EQ(request.function, 5451);
    EXPECT_EQ(request.text.size(), Server::kMaxRecordedTextBytes);
    bytes += request.text.size();
  }
  EXPECT_LE(bytes, Server::kMaxRecordedBytes);
  EXPECT_EQ(kept.size(), Server::kMaxRecordedBytes / Server::kMaxRecordedTextBytes) << "the latest that fit";

  server_->ClearRequests();
  Connect()->Call(TradingLoginText(1, "10001", "wrong"));
  ASSERT_TRUE(server_->WaitForRequests(1, kWait));
  EXPECT_EQ(server_->Requests().at(0).function, 5001) << "a refused login is kept";
}

class SilentConnectionTest : public ServerFixture {
 protected:
  void SetUp() override {
    simbackend::ServerOptions options;
    options.loginDeadline = 2s;
    options.maxAnonymousConnections = 1024;
    StartServer(options);
  }
};

TEST_F(SilentConnectionTest, ManyDoNotLockOutALoginAndGoAtTheirDeadlineWhileQuietLoggedInOnesStay) {
  auto listener = LoggedIn("10001", "111111");  // a terminal that only listens for pushes
  auto loggedOut = LoggedIn("20001", "222222");
  ASSERT_EQ(Field(loggedOut->Call(RequestText(2, 5461, "20001", "222222", {"100", "", "", ""})), 4), "Y");
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 256; ++i) silent.push_back(Connect());
  ASSERT_TRUE(server_->WaitForConnectionCount(258, kWait));

  auto fresh = LoggedIn("10001", "111111");

  for (const auto& client : silent) EXPECT_TRUE(client->WaitClosed());
  EXPECT_TRUE(loggedOut->WaitClosed()) << "a logout starts the deadline again";
  EXPECT_TRUE(server_->WaitForConnectionCount(2, kWait));
  for (RawClient* quiet : {listener.get(), fresh.get()})
    EXPECT_EQ(Field(quiet->Call(RequestText(5, 5451, "10001", "111111")), 4), "Y");
}

TEST(ConnectionCapTest, AConnectionBeyondTheCapOfLoggedInOnesIsClosedAndOneThatEndsMakesRoom) {
  simbackend::ServerOptions options;
  options.maxConnections = 2;
  std::string error;
  const auto server = Server::Start(options, error);
  ASSERT_NE(server, nullptr) << error;
  auto first = std::make_unique<RawClient>(server->Port());
  RawClient second(server->Port());
  for (RawClient* client : {first.get(), &second})
    ASSERT_EQ(Field(client->Call(TradingLoginText(1, "10001", "111111")), 4), "Y");
  RawClient beyond(server->Port());
  EXPECT_TRUE(beyond.WaitClosed());

  first.reset();
  ASSERT_TRUE(server->WaitForConnectionCount(1, kWait));
  RawClient next(server->Port());
  EXPECT_EQ(Field(next.Call(TradingLoginText(1, "10001", "111111")), 4), "Y");
}

// Clients that connect, send junk and close again and again without
// logging in cost the log a few lines: the first events of the interval
// one by one, the rest counted once the interval is over (here at the
// stop). A login and the close of its connection are told whole, the login
// with the peer whose opening may have been counted only.
TEST(ConnectionLogTest, EventsOfConnectionsThatNeverLogInAreCountedPastTheIntervalsLines) {
  std::mutex mutex;  // guards log
  std::vector<std::string> log;
  simbackend::ServerOptions options;
  options.log = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    log.push_back(line);
  };
  options.anonymousLinesPerInterval = 4;
  options.anonymousLogInterval = std::chrono::hours(1);
  std::string error;
  const auto server = Server::Start(options, error);
  ASSERT_NE(server, nullptr) << error;
  constexpr int kCycles = 500;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    // Answered: accepted, and so counted, before its close.
    ASSERT_EQ(Field(RawClient(server->Port()).Call("junk"), 5), kMalformed) << cycle;
  }
  ASSERT_TRUE(server->WaitForConnectionCount(0, kWait));
  ASSERT_EQ(Field(RawClient(server->Port()).Call(TradingLoginText(1, "10001", "111111")), 4), "Y");
  ASSERT_TRUE(server->WaitForConnectionCount(0, kWait));
  server->Stop();

  const std::string login = "connection " + std::to_string(kCycles + 1);
  std::vector<std::string> anonymous;
  std::vector<std::string> counts;
  std::vector<std::string> whole;
  for (const std::string& line : log)
    (line.starts_with("simbackend: ") ? counts : line.starts_with(login + " ") ? whole : anonymous).push_back(line);
  EXPECT_EQ(anonymous.size(), 4u);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_TRUE(whole[0].starts_with(login + " from 127.0.0.1:") &&
              whole[0].ends_with(": customer 10001 logged in (trading)"))
      << whole[0];
  EXPECT_EQ(whole[1], login + " closed by the client");
  ASSERT_EQ(counts.size(), 1u);
  int countedOpened = -1;
  int countedClosed = -1;
  int refused = -1;
  ASSERT_EQ(std::sscanf(counts[0].c_str(),
                        "simbackend: %d connections opened, %d closed and %d refused without a login within 3600000 ms",
                        &countedOpened, &countedClosed, &refused),
            3)
      << counts[0];
  EXPECT_TRUE(counts[0].ends_with(" ms were not logged one by one")) << counts[0];
  EXPECT_EQ(refused, 0);
  const auto opened = std::count_if(anonymous.begin(), anonymous.end(), [](const std::string& line) {
    return line.find(" opened from ") != std::string::npos;
  });
  const auto closed = static_cast<std::ptrdiff_t>(anonymous.size()) - opened;
  EXPECT_EQ(countedOpened + opened, kCycles + 1) << "the login's connection opened too";
  EXPECT_EQ(countedClosed + closed, kCycles);
}

// Connections that never log in, far more than may wait at once, come
// between genuine logins: each newcomer closes the oldest that waits for
// nothing it sent, and every login gets in and stays.
TEST(ConnectionCapTest, IdleConnectionsMakeRoomAndEveryLoginGetsIn) {
  simbackend::ServerOptions options;
  options.maxConnections = 48;
  options.maxAnonymousConnections = 16;
  std::string error;
  const auto server = Server::Start(options, error);
  ASSERT_NE(server, nullptr) << error;
  std::vector<std::unique_ptr<RawClient>> idle;
  std::vector<std::unique_ptr<RawClient>> traders;
  for (int round = 0; round < 20; ++round) {
    for (int flood = 0; flood < 40; ++flood) idle.push_back(std::make_unique<RawClient>(server->Port()));
    auto trader = std::make_unique<RawClient>(server->Port());
    const std::string answer = trader->Call(TradingLoginText(1, "10001", "111111"));
    ASSERT_EQ(Field(answer, 4), "Y") << "round " << round << ": " << answer;
    traders.push_back(std::move(trader));
  }
  // The last trader came in beside the newest of the idle ones, room made
  // for it.
  const std::size_t waiting = options.maxAnonymousConnections - 1;
  ASSERT_TRUE(server->WaitForConnectionCount(traders.size() + waiting, kWait)) << server->ConnectionCount();
  for (std::size_t closed = 0; closed + waiting < idle.size(); ++closed) EXPECT_TRUE(idle[closed]->WaitClosed());
  for (const auto& trader : traders) EXPECT_EQ(Field(trader->Call(RequestText(5, 5451, "10001", "111111")), 4), "Y");
}

// Quote connections subscribed to as many contracts of the demo data as a
// subscription takes (all of them, or the first kMaxSubscribedContracts),
// stepped by the test.
class SlowClientTest : public ServerFixture {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(simbackend::LoadBackendData(SIMBACKEND_SOURCE_DATA_FOLDER, data_, error)) << error;
    simbackend::ServerOptions options;
    options.quoteInterval = 0ms;
    StartServer(options);
    subscribed_ = std::min(data_.contracts.size(), simbackend::Functions::kMaxSubscribedContracts);
  }

  // Subscribes; the full quotes that follow stay unread.
  void SubscribeAll(RawClient& client) {
    ASSERT_EQ(Field(client.Call(QuoteLoginText(1, "quote", "quote123")), 4), "Y");
    std::string contracts;
    for (std::size_t i = 0; i < subscribed_; ++i) {
      const simbackend::Contract& contract = data_.contracts.at(i);
      contracts += data_.exchanges[contract.exchange].id + "," + contract.code + ";";
    }
    const std::string answer = client.Call(RequestText(2, 5450, "10001", "111111", {contracts, "-1", "3", "1"}));
    ASSERT_EQ(Field(answer, 5), std::to_string(subscribed_)) << answer;
  }

  // The lines of the next push, which must come.
  static std::vector<std::string> NextPush(RawClient& client, std::chrono::milliseconds wait = kWait) {
    std::vector<std::string> lines;
    for (std::optional<portal::Frame> frame = client.NextFrame(wait); frame; frame = client.NextFrame(wait)) {
      if (frame->kind != portal::FrameKind::kPush) continue;
      for (const std::string_view line : portal::SplitPushLines(frame->text)) lines.emplace_back(line);
      break;
    }
    return lines;
  }

  simbackend::BackendData data_;
  std::size_t subscribed_ = 0;
};

TEST_F(SlowClientTest, ASubscriberThatStopsReadingGetsTheLatestQuotesAndNobodyWaitsForIt) {
  RawClient slow(server_->Port(), 4096);
  SubscribeAll(slow);
  RawClient fast(server_->Port());
  SubscribeAll(fast);
  ASSERT_EQ(NextPush(fast).size(), subscribed_);

  // Far more than the sockets between the back end and the slow client hold.
  constexpr int kSteps = 600;
  std::vector<std::string> latest;
  for (int step = 0; step < kSteps; ++step) {
    ASSERT_EQ(server_->AdvanceQuotes(), 2u) << "step " << step;
    latest = NextPush(fast);
    ASSERT_EQ(latest.size(), subscribed_) << "step " << step;
  }
  EXPECT_EQ(server_->ConnectionCount(), 2u) << "a slow subscriber is not dropped";

  // Catching up, the slow client comes to the quotes the fast one has, and
  // skipped the steps that were replaced while it did not read.
  int pushes = 0;
  std::vector<std::string> last;
  while (last != latest) {
    std::vector<std::string> lines = NextPush(slow);
    if (lines.empty()) break;
    last = std::move(lines);
    ++pushes;
  }
  EXPECT_EQ(last, latest);
  EXPECT_LT(pushes, kSteps);
}

TEST_F(SlowClientTest, PushesOfAnAccountAreNeverDroppedAClientThatDoesNotTakeThemIsClosed) {
  RawClient slow(server_->Port(), 4096);
  ASSERT_EQ(Field(slow.Call(TradingLoginText(1, "10001", "111111")), 4), "Y");
  auto other = LoggedIn("10001", "111111");
  const std::string filler(60000, 'x');

  constexpr int kMostPushes = 2000;
  int pushed = 0;
  for (std::size_t reached = 2; reached == 2 && pushed < kMostPushes; ++pushed) {
    reached = server_->Push("10001", {"R||0|15006|" + std::to_string(pushed) + "|" + filler + "|"});
    ASSERT_GE(reached, 1u);
    const std::optional<std::string> line = other->NextPushLine();
    ASSERT_TRUE(line);
    ASSERT_EQ(Field(*line, 5), std::to_string(pushed)) << "the client that reads gets every push at once";
  }
  EXPECT_LT(pushed, kMostPushes) << "the slow client is closed once its queue passes its bound";
  EXPECT_GT(static_cast<std::size_t>(pushed) * filler.size(), Server::kMaxQueuedBytes);

  // What the slow client got before its close is every push from the first
  // on, none left out.
  int received = 0;
  while (const std::optional<std::string> line = slow.NextPushLine()) {
    ASSERT_EQ(Field(*line, 5), std::to_string(received));
    ++received;
  }
  EXPECT_TRUE(slow.WaitClosed());
  EXPECT_GT(received, 0);
  EXPECT_LT(received, pushed);
  EXPECT_TRUE(server_->WaitForConnectionCount(1, kWait));
}

// Out of descriptors, held by connections that never log in: a login is
// still answered, for the oldest of them is closed to make room, and the log
// says once why a connection could not be accepted, and when they are again.
TEST_F(HostileClientTest, WithNoDescriptorLeftALoginIsAnsweredAndTheLogSaysWhyOnce) {
  std::mutex logMutex;
  std::vector<std::string> log;
  simbackend::ServerOptions options = SteppedOptions();
  options.loginDeadline = 1h;  // none is closed for its deadline meanwhile
  options.log = [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  };
  ASSERT_NO_FATAL_FAILURE(StartServer(options));
  constexpr std::size_t kIdle = 20;
  std::vector<std::unique_ptr<RawClient>> idle;
  std::string answer;
  {
    // Each connection takes a descriptor here and one at the back end: the
    // last client's is the last there is.
    std::optional<FewDescriptors> few(std::in_place, 2 * kIdle + 1);
    ASSERT_TRUE(few->Set());
    for (std::size_t client = 0; client < kIdle; ++client) idle.push_back(Connect());
    ASSERT_TRUE(server_->WaitForConnectionCount(kIdle, kWait));
    RawClient login(server_->Port());
    ASSERT_TRUE(login.Connected());
    answer = login.Call(TradingLoginText(1, "10001", "111111"));
    // Descriptors are given back before the login's connection ends: the
    // sanitizers check a type they meet for the first time (the end of a
    // client's stream, read by the back end) through a pipe of their own.
    few.reset();
  }
  EXPECT_EQ(Field(answer, 4), "Y") << answer;
  EXPECT_TRUE(idle.front()->WaitClosed()) << "the oldest made room";
  // With descriptors free again.
  EXPECT_EQ(Field(LoggedIn("10001", "111111")->Call(RequestText(2, 5451, "10001", "111111")), 4), "Y");
  server_.reset();  // it logs until it stops
  const auto count = [&](const std::string& text) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
  };
  EXPECT_EQ(count("cannot accept a connection: Too many open files; the oldest connection that has not logged in is "
                  "closed to make room"),
            1)
      << ::testing::PrintToString(log);
  EXPECT_EQ(count("connections are accepted again; 1 found no descriptor free"), 1) << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace simbackend_test
