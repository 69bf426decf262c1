// Hosts that load the library with dlopen and call its exports by name, as a
// host program does: unloading it with a pool still standing, and two copies
// of it in one process. The program does not link the library, which would
// keep it loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connpool/Linkara.h"
#include "connpool/call_transport.h"
#include "middleware/test_server.h"
#include "platform/testing/temporary_folder.h"

using namespace std::chrono_literals;

namespace connpool {
namespace {

using halvost::TestServer;

constexpr auto kBound = 10s;
constexpr int kHeldFunction = 5100;
constexpr int kAnsweredFunction = 5200;

// The exports, looked up by name in a loaded copy of the library.
struct Exports {
  explicit Exports(void* library)
      : create(Find<decltype(&LinkaraCreate)>(library, "LinkaraCreate")),
        destroy(Find<decltype(&LinkaraDestroy)>(library, "LinkaraDestroy")),
        connect(Find<decltype(&LinkaraConnect)>(library, "LinkaraConnect")),
        doFunctionAsync(Find<decltype(&LinkaraDoFunctionSA)>(library, "LinkaraDoFunctionSA")),
        freeConnectionCount(Find<decltype(&LinkaraGetFreeConnectionCount)>(library, "LinkaraGetFreeConnectionCount")) {}
  bool Complete() const { return create && destroy && connect && doFunctionAsync && freeConnectionCount; }

  template <typename Function>
  static Function Find(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
  }

  decltype(&LinkaraCreate) create;
  decltype(&LinkaraDestroy) destroy;
  decltype(&LinkaraConnect) connect;
  decltype(&LinkaraDoFunctionSA) doFunctionAsync;
  decltype(&LinkaraGetFreeConnectionCount) freeConnectionCount;
};

// What the host's hooks receive, on the library's threads. A finished
// block is the host's, and freed here.
class Host {
 public:
  void Push(int connection) {
    Change([&] { ++pushes_[connection == 0 ? 0 : 1]; });
  }
  void Returned(CallBlock* block) {
    const int result = block->SubCalls()[0].resultCode;
    FreeCallBlock(block);
    Change([&] { results_.push_back(result); });
  }

  bool WaitForPushes(int connection, int count) {
    return WaitFor([&] { return pushes_[connection] >= count; });
  }
  int Pushes(int connection) {
    std::lock_guard lock(mutex_);
    return pushes_[connection];
  }
  bool WaitForReturned(std::size_t count) {
    return WaitFor([&] { return results_.size() >= count; });
  }
  // The result code of each block returned, in the order of return.
  std::vector<int> Results() {
    std::lock_guard lock(mutex_);
    return results_;
  }

 private:
  template <typename Update>
  void Change(Update update) {
    std::lock_guard lock(mutex_);
    update();
    changed_.notify_all();
  }
  template <typename Condition>
  bool WaitFor(Condition condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, condition);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int pushes_[2] = {};  // on connection 0 and on any other
  std::vector<int> results_;
};

Host* host = nullptr;

void OnResult(CallBlock* block) {
  if (std::strcmp(block->title, "接收通讯推送") == 0) {
    host->Push(block->connection);
  } else {
    host->Returned(block);
  }
}

class LinkaraHostTest : public ::testing::Test {
 protected:
  LinkaraHostTest() {
    host = &log;
    server.Answer(1258, "R|m|1|Y|欢迎|");
    server.Answer(kHeldFunction, "R|m|1|Y|ok|");
    server.Hold(kHeldFunction);
    server.Answer(kAnsweredFunction, "R|m|1|Y|ok|");
  }
  ~LinkaraHostTest() override { host = nullptr; }

  ServerInfo Info() const {
    ServerInfo info{};
    WriteInt32(info.serverCount, 1);
    WriteInt32(info.servers[0].enabled, 1);
    std::strcpy(info.servers[0].host, "127.0.0.1");
    WriteUint16(info.servers[0].port, server.Port());
    return info;
  }

  int Create(const Exports& linkara, int count) {
    return linkara.create(nullptr, nullptr, OnResult, "first", "second", count, error, sizeof error);
  }
  int Connect(const Exports& linkara, int number) {
    CallBlockPtr login = NewCallBlock({}, 1);
    EXPECT_TRUE(SetSubCall(*login, 0, {.requestNumber = 1, .functionNumber = 5001}));
    const ServerInfo info = Info();
    return linkara.connect(number, &info, &login->SubCalls()[0], error, sizeof error);
  }
  // Queues a call, the host's again once the result hook hands it back.
  bool CallAsync(const Exports& linkara, int number, int function) {
    CallBlockPtr block = NewCallBlock({.title = "call"}, 1);
    if (block == nullptr ||
        !SetSubCall(*block, 0, {.requestNumber = 2, .functionNumber = function, .singlePacket = true}))
      return false;
    if (linkara.doFunctionAsync(number, block.get(), error, sizeof error) != 1) return false;
    block.release();
    return true;
  }

  Host log;
  TestServer server;
  char error[256] = {};
};

// Pushes one line to every client of the server, again and again, until it
// goes.
class Pusher {
 public:
  explicit Pusher(TestServer& server)
      : thread_([this, &server] {
          while (!stop_) {
            server.Push("R|m|0|15001|a|");
            std::this_thread::sleep_for(100us);
          }
        }) {}
  ~Pusher() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A host unloads the library while a pool stands, without LinkaraDestroy:
// the library ends the pool before its code goes (the middleware's threads
// would otherwise call into it), hands the blocks still in flight back to
// the host, closes the connections and is gone.
TEST_F(LinkaraHostTest, UnloadingWithAPoolStandingEndsThePoolFirst) {
#if defined(__SANITIZE_THREAD__)
  constexpr int kRounds = 10;
#else
  constexpr int kRounds = 100;
#endif
  constexpr int kConnections = 2;
  constexpr int kCallsPerConnection = 3;
  enum class Activity { kIdle, kCallsInFlight, kPushesArriving };
  const struct {
    const char* name;
    Activity activity;
    bool middlewareStays;  // another library of the host keeps it loaded
  } cases[] = {
      {"idle", Activity::kIdle, false},
      {"calls in flight", Activity::kCallsInFlight, false},
      {"pushes arriving", Activity::kPushesArriving, false},
      {"idle, middleware stays", Activity::kIdle, true},
      {"calls in flight, middleware stays", Activity::kCallsInFlight, true},
      {"pushes arriving, middleware stays", Activity::kPushesArriving, true},
  };
  std::size_t returned = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* middleware = c.middlewareStays ? dlopen(HALVOST_LIBRARY, RTLD_NOW | RTLD_LOCAL) : nullptr;
    ASSERT_EQ(middleware != nullptr, c.middlewareStays) << dlerror();
    std::optional<Pusher> pusher;
    if (c.activity == Activity::kPushesArriving) pusher.emplace(server);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      void* library = dlopen(LINKARA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(library, nullptr) << dlerror();
      const Exports linkara(library);
      ASSERT_TRUE(linkara.Complete());
      ASSERT_EQ(Create(linkara, kConnections), 1) << error;
      for (int number = 0; number < kConnections; ++number) ASSERT_EQ(Connect(linkara, number), number) << error;
      if (c.activity == Activity::kCallsInFlight) {
        const std::size_t before = server.Received().size();
        for (int number = 0; number < kConnections; ++number) {
          for (int call = 0; call < kCallsPerConnection; ++call) {
            ASSERT_TRUE(CallAsync(linkara, number, kHeldFunction)) << error;
          }
        }
        // The first call of each connection waits for its answer, the
        // others wait in its queue.
        ASSERT_TRUE(server.WaitForReceived(before + kConnections, kBound));
        returned += kConnections * kCallsPerConnection;
      }
      if (c.activity == Activity::kPushesArriving) {
        ASSERT_TRUE(log.WaitForPushes(0, log.Pushes(0) + 1));
        ASSERT_TRUE(log.WaitForPushes(1, log.Pushes(1) + 1));
      }
      ASSERT_EQ(dlclose(library), 0);
      ASSERT_EQ(dlopen(LINKARA_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";
      EXPECT_TRUE(log.WaitForReturned(returned)) << "every block in flight came back to the host";
      EXPECT_TRUE(server.WaitForConnectedClients(0, kBound)) << "the pool's connections were closed";
    }
    pusher.reset();
    if (middleware != nullptr) {
      ASSERT_EQ(dlclose(middleware), 0);
    }
  }
}

// A host that ends without LinkaraDestroy, calls in flight: the pool ends
// before the middleware does, the blocks in flight come back to the host,
// and the process exits cleanly (a sanitizer's report would change its
// exit code).
TEST_F(LinkaraHostTest, ExitingWithAPoolStandingEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* library = dlopen(LINKARA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const Exports linkara(library);
        if (Create(linkara, 2) != 1 || Connect(linkara, 0) != 0 || Connect(linkara, 1) != 1) std::exit(1);
        for (int number : {0, 1, 1}) {
          if (!CallAsync(linkara, number, kHeldFunction)) std::exit(2);
        }
        if (!server.WaitForReceived(4, kBound)) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Another library of the host that ships its own copy of this one: the
// second copy's pool would take the first one's hooks, so it is refused,
// and the first pool keeps its pushes, its calls and its connections.
TEST_F(LinkaraHostTest, ASecondCopyOfTheLibraryIsRefusedAPoolOfItsOwn) {
  const platform_testing::TemporaryFolder folder("linkara");
  const std::string copy = folder.PathOf("libLinkara.so");
  std::filesystem::copy_file(LINKARA_LIBRARY, copy);
  void* first = dlopen(LINKARA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(first, nullptr) << dlerror();
  ASSERT_NE(second, nullptr) << dlerror();
  ASSERT_NE(first, second);
  const Exports pool(first);
  const Exports other(second);
  ASSERT_TRUE(pool.Complete() && other.Complete());

  ASSERT_EQ(Create(pool, 1), 1) << error;
  ASSERT_EQ(Connect(pool, 0), 0) << error;
  EXPECT_EQ(Create(other, 1), 0);
  EXPECT_STREQ(error, "创建通讯线程池时，通讯中间件已被本进程中的另一个通讯线程池使用！");
  other.destroy();

  server.Push("R|m|0|15001|a|");
  EXPECT_TRUE(log.WaitForPushes(0, 1)) << "the push reaches the first pool's hook";
  ASSERT_TRUE(CallAsync(pool, 0, kAnsweredFunction)) << error;
  ASSERT_TRUE(log.WaitForReturned(1));
  EXPECT_EQ(log.Results(), (std::vector<int>{kCallDone})) << "the first pool's connection stays";
  EXPECT_EQ(pool.freeConnectionCount(), 0);

  pool.destroy();
  EXPECT_EQ(Create(other, 1), 1) << "once the first pool is gone: " << error;
  other.destroy();
  EXPECT_EQ(dlclose(second), 0);
  EXPECT_EQ(dlclose(first), 0);
}

}  // namespace
}  // namespace connpool
